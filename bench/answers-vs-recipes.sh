#!/usr/bin/env bash
# Times what a teacher waits for when asking for a paper's answers: a whole
# `varneth-papers answers 张三1 STAMP`, each a fresh process, on a 30-question
# paper of each level made by the console (`varneth`, its generators) and on
# a 30-question paper of the school notation's further kinds (decimals,
# fractions, powers, logarithms, angles of every size, equations), against
# its floor `varneth-papers recipes` (the start of the program and the
# reading of the built-in recipes). Prints per paper the mean and its ratio
# to the floor's, and the ratios of the medians and of the processor times
# (user and system), which other work on the machine disturbs less.
#
# Usage: bench/answers-vs-recipes.sh [RUNS [WARMUP]]     (defaults: 40, 5)
# With $VARNETH_BASELINE_DIR set to a directory holding another build's
# varneth-papers, that program is timed too, on the same papers and in the
# same run, each against its own floor.
# The programs are varneth-papers and varneth-accounts of $VARNETH_BIN_DIR
# and varneth there too, else those of build/default. Needs hyperfine and
# python3. The accounts and papers go into a scratch directory under $TMPDIR
# (or /tmp), removed at the end.
set -euo pipefail

runs=${1:-40}
warmup=${2:-5}
repo=$(cd "$(dirname "$0")/.." && pwd)
tools=${VARNETH_BIN_DIR:-$repo/build/default/tools}
console=${VARNETH_BIN_DIR:-$repo/build/default}/varneth
papers=$tools/varneth-papers
accounts=$tools/varneth-accounts
for program in "$console" "$papers" "$accounts"; do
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

work=$(mktemp -d "${TMPDIR:-/tmp}/varneth-answers-XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
export VARNETH_ACCOUNTS="$work/accounts.conf"
"$accounts" init >/dev/null
printf 'benchmark1\n' | "$accounts" passwd 张三1 >/dev/null

# One paper per level, a second apart so that each gets its own stamp.
for level in 小学 初中 高中; do
  printf '张三1 benchmark1\n切换为%s\n30\n-1\nquit\n' "$level" |
    "$console" >/dev/null
  sleep 1
done
stamp=$(date +%Y%m%d_%H%M%S)
# The teacher directory the console made (named after the account).
teacher_dir=$(find exams -mindepth 1 -maxdepth 1 -type d | head -n 1)
{
  printf '用户名: 张三1 (primary)\n生成时间: %s\n题目数量: 30\n' "$stamp"
  printf '==============================\n\n'
  i=0
  while IFS= read -r question; do
    i=$((i + 1))
    printf '第%d题: %s\n\n' "$i" "$question"
  done <<'EOF'
3.25 + frac(3,4) = ?
mixed(2,1,3) - frac(5,6) = ?
-7 + 3 * (-2) = ?
2^(-3) + 8^frac(2,3) = ?
16^(-frac(1,2)) * 4 = ?
sqrt(frac(8,9)) + cbrt(-8) = ?
abs(1 - sqrt(2)) = ?
sin(15°) + cos(75°) = ?
tan(2pi/3) - sin(pi/6) = ?
cos(-600°) + sin(405°) = ?
log(2,32) - log(2,4) = ?
lg(2) + lg(5) = ?
2 * lg(5) + lg(4) = ?
log(2,3) * log(3,8) = ?
lg(8) / lg(2) = ?
log(4,8) + log(frac(1,2),4) = ?
3 * (x - 2) = x + 4
2.5x + 1 = 6
frac(1,2)x - 3 = frac(1,3)
□ * 2.5 = 10
17 / 5 = ?……?
2sqrt(3) * 3sqrt(2) = ?
sin(40°) / sin(20°) / cos(20°) - 15 / 8 = ?
(1.5 - 0.25) * 4 = ?
cbrt(10) + sqrt(sqrt(2)) = ?
lg(3) + 1 = ?
-3^2 + (-3)^2 = ?
tan(pi/12) * tan(5pi/12) = ?
sin(1°) * sin(1°) + cos(1°) * cos(1°) = ?
0.1 + 0.2 = ?
EOF
} >"$teacher_dir/$stamp.txt"

mapfile -t stamps < <("$papers" index 张三1 | cut -f1)
programs=("$papers")
if [[ -n "${VARNETH_BASELINE_DIR:-}" ]]; then
  programs+=("$VARNETH_BASELINE_DIR/varneth-papers")
fi
commands=()
for program in "${programs[@]}"; do
  commands+=("$program recipes")
  for s in "${stamps[@]}"; do
    commands+=("$program answers 张三1 $s")
  done
done
hyperfine --shell=none --runs "$runs" --warmup "$warmup" \
  --export-json "$work/times.json" --style none "${commands[@]}" >/dev/null

python3 - "$work/times.json" "$(nproc)" "${#stamps[@]}" <<'EOF'
import json, sys
results = json.load(open(sys.argv[1]))["results"]
papers = int(sys.argv[3])
names = ["primary", "junior", "senior", "notation"]
for start in range(0, len(results), papers + 1):
    floor = results[start]
    program = floor["command"].split(" recipes")[0]
    print(f"{program}")
    cpu = lambda r: r["user"] + r["system"]
    print(f"floor: recipes  mean {floor['mean'] * 1e3:.2f} ms "
          f"(± {floor['stddev'] * 1e3:.2f}), median "
          f"{floor['median'] * 1e3:.2f} ms, cpu {cpu(floor) * 1e3:.2f} ms, "
          f"{sys.argv[2]} cores")
    for name, r in zip(names, results[start + 1:start + 1 + papers]):
        print(f"{r['mean'] / floor['mean']:5.2f}x  {r['mean'] * 1e3:6.2f} ms "
              f"(± {r['stddev'] * 1e3:.2f}), median "
              f"{r['median'] / floor['median']:5.2f}x, cpu "
              f"{cpu(r) / cpu(floor):5.2f}x  {name}")
EOF
