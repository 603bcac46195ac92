#!/usr/bin/env bash
# Times what a teacher waits for when composing: a whole
# `varneth-papers compose 张三1 <recipe> --seed S` of every built-in recipe,
# each a fresh process, against its floor `varneth-papers recipes` (the
# start of the program and the reading of the built-in recipes, which every
# compose does first). hyperfine runs each command RUNS times after WARMUP
# runs, removing the saved papers before every run, so that each compose
# starts from an empty teacher directory that exists already, as it does
# for every paper of a teacher but the first (the first also makes the
# directory, durably, once). Prints per recipe the mean and the ratio of
# the mean to the floor's, slowest first.
#
# Usage: bench/compose-vs-recipes.sh [RUNS [WARMUP]]     (defaults: 40, 5)
# The programs are $VARNETH_BIN_DIR/varneth-papers and varneth-accounts,
# else those of build/default/tools. Needs hyperfine and python3. The
# accounts and papers go into a scratch directory under $TMPDIR (or /tmp),
# removed at the end.
set -euo pipefail

runs=${1:-40}
warmup=${2:-5}
repo=$(cd "$(dirname "$0")/.." && pwd)
bin=${VARNETH_BIN_DIR:-$repo/build/default/tools}
papers=$bin/varneth-papers
accounts=$bin/varneth-accounts
for program in "$papers" "$accounts"; do
  if [[ ! -x "$program" ]]; then
    echo "$program not found; build the default preset first" >&2
    exit 2
  fi
done
if ! [[ "$runs" =~ ^[1-9][0-9]*$ && "$warmup" =~ ^[0-9]+$ ]]; then
  echo "usage: $0 [RUNS [WARMUP]]" >&2
  exit 2
fi
for needed in hyperfine python3; do
  if ! command -v "$needed" >/dev/null; then
    echo "$needed not found (scripts/install-deps installs it)" >&2
    exit 2
  fi
done

work=$(mktemp -d "${TMPDIR:-/tmp}/varneth-compose-XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
VARNETH_ACCOUNTS="$work/accounts.conf" "$accounts" init >/dev/null
export VARNETH_ACCOUNTS="$work/accounts.conf"

mapfile -t recipes < <("$papers" recipes | cut -f1)
# Every timed compose must save its paper; the teacher directory stays.
teacher_dir=
for recipe in "${recipes[@]}"; do
  saved=$("$papers" compose 张三1 "$recipe" --seed 1)
  teacher_dir=$(dirname "$saved")
  rm "$saved"
done

commands=("$papers recipes")
for recipe in "${recipes[@]}"; do
  commands+=("$papers compose 张三1 '$recipe' --seed 20270104")
done
hyperfine --shell=none --runs "$runs" --warmup "$warmup" \
  --prepare "find $work/$teacher_dir -name *.txt -delete" \
  --export-json "$work/times.json" --style none "${commands[@]}" >/dev/null

python3 - "$work/times.json" "$(nproc)" <<'EOF'
import json, sys
results = json.load(open(sys.argv[1]))["results"]
floor = results[0]
print(f"floor: varneth-papers recipes  mean {floor['mean'] * 1e3:.2f} ms "
      f"(± {floor['stddev'] * 1e3:.2f}), {sys.argv[2]} cores")
rows = []
for r in results[1:]:
    name = r["command"].split(" compose 张三1 ")[1].split(" --seed")[0].strip("'")
    rows.append((r["mean"] / floor["mean"], name, r["mean"], r["stddev"],
                 r["median"] / floor["median"]))
# The median's ratio beside the mean's: a save waits for the disk, whose
# outliers on a busy machine move the mean far more than the median.
for ratio, name, mean, stddev, median_ratio in sorted(rows, reverse=True):
    print(f"{ratio:5.2f}x  {mean * 1e3:6.2f} ms (± {stddev * 1e3:.2f})  "
          f"median {median_ratio:4.2f}x  {name}")
EOF
