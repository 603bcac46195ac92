#!/usr/bin/env bash
# Times `varneth-papers list` over one teacher directory of PAPERS papers of
# 30 questions each, in one run, against two yardsticks on the same files:
#   - pinned to one core (taskset -c 0): list against the floor, a C program
#     (bench/reader_floor.c, built here with cc) that only opens, reads and
#     closes every file of the directory;
#   - unpinned (all cores): list against
#     grep -r -h -o -P '^第.*?题: \K.+', which prints the same bytes (checked
#     before timing).
# Prints median and best wall time of RUNS runs of each (the two commands of
# a pair run in turn), the two ratios and the number of cores.
#
# Usage: bench/reader-vs-floor.sh [PAPERS [RUNS]]     (defaults: 10000, 15)
# The program is $VARNETH_PAPERS, else build/default/tools/varneth-papers.
# Needs cc, taskset and a grep with -P. The papers and the floor program go
# into a scratch directory under $TMPDIR (or /tmp), removed at the end.
set -euo pipefail

papers=${1:-10000}
runs=${2:-15}
repo=$(cd "$(dirname "$0")/.." && pwd)
tool=${VARNETH_PAPERS:-$repo/build/default/tools/varneth-papers}
if [[ ! -x "$tool" ]]; then
  echo "varneth-papers not found at $tool; build the default preset first" >&2
  exit 2
fi
if ! [[ "$papers" =~ ^[1-9][0-9]*$ && "$papers" -le 86400 &&
  "$runs" =~ ^[1-9][0-9]*$ ]]; then
  echo "usage: $0 [PAPERS (1 to 86400) [RUNS]]" >&2
  exit 2
fi
for needed in cc taskset grep; do
  if ! command -v "$needed" >/dev/null; then
    echo "$needed not found" >&2
    exit 2
  fi
done
if ! echo x | grep -q -P 'x' 2>/dev/null; then
  echo "grep cannot do -P" >&2
  exit 2
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/varneth-floor-XXXXXX")
trap 'rm -rf "$work"' EXIT
teacher_dir="$work/exams/bench"
mkdir -p "$teacher_dir"
floor="$work/reader_floor"
cc -O2 -o "$floor" "$repo/bench/reader_floor.c"

# Papers in the paper file format, named by time stamps one second apart,
# with primary-level questions from a fixed seed.
LC_ALL=C awk -v n="$papers" -v dir="$teacher_dir" 'BEGIN {
  srand(20240305)
  split(" + | - | * | / ", ops, "|")
  for (i = 0; i < n; i++) {
    stamp = sprintf("20240305_%02d%02d%02d", int(i / 3600), int(i / 60) % 60, i % 60)
    file = dir "/" stamp ".txt"
    printf "用户名: bench (bench)\n生成时间: %s\n题目数量: 30\n", stamp > file
    printf "==============================\n\n" > file
    for (k = 1; k <= 30; k++) {
      q = int(rand() * 100) + 1
      for (m = int(rand() * 4) + 1; m > 0; m--)
        q = q ops[int(rand() * 4) + 1] (int(rand() * 100) + 1)
      printf "第%d题: %s = ?\n\n", k, q > file
    }
    close(file)
  }
}'

run_list() { (cd "$work" && "$tool" list bench); }
run_list_one_core() { (cd "$work" && taskset -c 0 "$tool" list bench); }
run_floor_one_core() { taskset -c 0 "$floor" "$teacher_dir"; }
run_grep() { LC_ALL=C grep -r -h -o -P '^第.*?题: \K.+' "$teacher_dir"; }

# Everything timed must do the whole job: grep and list print the same
# bytes, on one core and on all, and the floor reads every paper.
run_list >"$work/list.out"
run_list_one_core >"$work/list1.out"
run_grep >"$work/grep.out"
if ! cmp -s "$work/list.out" "$work/grep.out"; then
  echo "varneth-papers list and grep print different bytes" >&2
  exit 1
fi
if ! cmp -s "$work/list.out" "$work/list1.out"; then
  echo "varneth-papers list prints other bytes on one core" >&2
  exit 1
fi
got=$(wc -l <"$work/list.out")
if [[ "$got" -ne $((papers * 30)) ]]; then
  echo "varneth-papers listed $got questions, expected $((papers * 30))" >&2
  exit 1
fi
if [[ "$(run_floor_one_core)" != "$papers files, "* ]]; then
  echo "the floor did not read every paper" >&2
  exit 1
fi
rm -f "$work"/*.out

# Prints "median best median best" in milliseconds over $runs runs each of
# commands $1 and $2, run in turn, so that whatever else the machine does
# weighs on both alike.
time_pair() {
  local first=() second=() i start end
  "$1" >/dev/null # warm the page cache
  "$2" >/dev/null
  for ((i = 0; i < runs; i++)); do
    start=$(date +%s%N)
    "$1" >/dev/null
    end=$(date +%s%N)
    first+=($(((end - start) / 1000)))
    start=$(date +%s%N)
    "$2" >/dev/null
    end=$(date +%s%N)
    second+=($(((end - start) / 1000)))
  done
  local stats=()
  for samples in "${first[*]}" "${second[*]}"; do
    stats+=($(printf '%s\n' $samples | sort -n |
      awk '{ v[NR] = $1 } END { printf "%.2f %.2f", v[int((NR + 1) / 2)] / 1000, v[1] / 1000 }'))
  done
  echo "${stats[*]}"
}

read -r list1_median list1_best floor_median floor_best \
  < <(time_pair run_list_one_core run_floor_one_core)
read -r list_median list_best grep_median grep_best \
  < <(time_pair run_list run_grep)

cores=$(nproc 2>/dev/null || echo "?")
echo "$papers papers of 30 questions, $runs runs each, $cores cores (wall time, ms)"
printf '%-34s %10s %10s\n' command median best
awk -v l1m="$list1_median" -v l1b="$list1_best" -v fm="$floor_median" \
  -v fb="$floor_best" -v lm="$list_median" -v lb="$list_best" \
  -v gm="$grep_median" -v gb="$grep_best" 'BEGIN {
  printf "%-34s %10.2f %10.2f\n", "list, one core", l1m, l1b
  printf "%-34s %10.2f %10.2f\n", "floor (open/read/close), one core", fm, fb
  printf "%-34s %10.2f %10.2f\n", "list, all cores", lm, lb
  printf "%-34s %10.2f %10.2f\n", "grep -r -o -P, all cores", gm, gb
  printf "one core: list takes %.2fx the floor (median; best %.2fx)\n", l1m / fm, l1b / fb
  printf "all cores: list takes %.2fx grep (median; best %.2fx)\n", lm / gm, lb / gb
}'
