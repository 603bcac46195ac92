#!/usr/bin/env bash
# Times what a teacher waits for when printing: a whole
# `varneth-papers print 张三1 <paper> -o -` of one paper of every built-in
# recipe (the pupils' paper and the teacher's edition), each a fresh
# process, against its floor, a program that loads Cairo, Pango and the font
# and writes a one-line PDF (one_line_pdf_program). Prints per recipe and
# edition the mean and the ratio of the mean to the floor's, slowest first.
#
# Usage: bench/print-vs-one-line.sh [RUNS [WARMUP]]     (defaults: 20, 3)
# The programs are those of $VARNETH_BIN_DIR (varneth-papers,
# varneth-accounts) and $VARNETH_BENCH_DIR (one_line_pdf_program), else
# those of build/default. Needs hyperfine and python3.
set -euo pipefail

runs=${1:-20}
warmup=${2:-3}
repo=$(cd "$(dirname "$0")/.." && pwd)
bin=${VARNETH_BIN_DIR:-$repo/build/default/tools}
bench=${VARNETH_BENCH_DIR:-$repo/build/default/bench}
papers=$bin/varneth-papers
accounts=$bin/varneth-accounts
floor=$bench/one_line_pdf_program
for program in "$papers" "$accounts" "$floor"; do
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

work=$(mktemp -d "${TMPDIR:-/tmp}/varneth-print-XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
VARNETH_ACCOUNTS="$work/accounts.conf" "$accounts" init >/dev/null
export VARNETH_ACCOUNTS="$work/accounts.conf"

commands=("$floor")
while IFS= read -r recipe; do
  saved=$("$papers" compose 张三1 "$recipe" --seed 1 --allow-repeats)
  stamp=$(basename "$saved" .txt)
  commands+=("$papers print 张三1 $stamp -o -"
    "$papers print 张三1 $stamp --teacher -o -")
  printf '%s\t%s\n' "$stamp" "$recipe" >>"$work/names.tsv"
done < <("$papers" recipes | cut -f1)

hyperfine --shell=none --runs "$runs" --warmup "$warmup" \
  --export-json "$work/times.json" --style none "${commands[@]}" \
  >/dev/null 2>"$work/hyperfine.err"

python3 - "$work/times.json" "$work/names.tsv" "$(nproc)" <<'PY'
import json, sys
results = json.load(open(sys.argv[1]))["results"]
names = dict(line.rstrip("\n").split("\t") for line in open(sys.argv[2]))
floor = results[0]
print(f"floor: one-line PDF  mean {floor['mean'] * 1e3:.2f} ms "
      f"(± {floor['stddev'] * 1e3:.2f}), {sys.argv[3]} cores")
rows = []
for r in results[1:]:
    words = r["command"].split()
    stamp = words[words.index("张三1") + 1]
    edition = "教师版" if "--teacher" in words else "学生卷"
    rows.append((r["mean"] / floor["mean"], f"{names[stamp]} {edition}",
                 r["mean"], r["stddev"]))
for ratio, name, mean, stddev in sorted(rows, reverse=True):
    print(f"{ratio:5.2f}x  {mean * 1e3:6.2f} ms (± {stddev * 1e3:.2f})  {name}")
PY
