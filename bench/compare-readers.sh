#!/usr/bin/env bash
# Times `varneth-papers list` over one teacher directory of PAPERS papers of
# 30 questions each against two peers on the same files: grep extracting the
# same question texts, and cat of the files to /dev/null (the floor that
# reading the bytes costs). Prints median and best wall time of RUNS runs of
# each, and the ratios to varneth-papers.
#
# Usage: bench/compare-readers.sh [PAPERS [RUNS]]      (defaults: 10000, 15)
# The program is $VARNETH_PAPERS, else build/default/tools/varneth-papers.
# The papers go into a scratch directory under $TMPDIR (or /tmp), removed at
# the end.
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

work=$(mktemp -d "${TMPDIR:-/tmp}/varneth-compare-XXXXXX")
trap 'rm -rf "$work"' EXIT
teacher_dir="$work/exams/bench"
mkdir -p "$teacher_dir"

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

run_papers() { (cd "$work" && "$tool" list bench); }
run_grep() {
  (cd "$teacher_dir" && LC_ALL=C grep -h -o -P '^第.*?题: \K.+' -- *.txt)
}
run_cat() { (cd "$teacher_dir" && cat -- *.txt); }

# The peers must agree with the reader on what the papers hold.
expected=$((papers * 30))
if ! cmp -s <(run_papers | LC_ALL=C sort) <(run_grep | LC_ALL=C sort); then
  echo "varneth-papers and grep disagree on the questions" >&2
  exit 1
fi
got=$(run_papers | wc -l)
if [[ "$got" -ne "$expected" ]]; then
  echo "varneth-papers listed $got questions, expected $expected" >&2
  exit 1
fi

# Prints "median best" in milliseconds over $runs runs of command $1.
time_runs() {
  local samples=() i start end
  "$1" >/dev/null  # warm the page cache
  for ((i = 0; i < runs; i++)); do
    start=$(date +%s%N)
    "$1" >/dev/null
    end=$(date +%s%N)
    samples+=($(((end - start) / 1000)))
  done
  printf '%s\n' "${samples[@]}" | sort -n |
    awk '{ v[NR] = $1 } END { printf "%.2f %.2f\n", v[int((NR + 1) / 2)] / 1000, v[1] / 1000 }'
}

read -r papers_median papers_best < <(time_runs run_papers)
read -r grep_median grep_best < <(time_runs run_grep)
read -r cat_median cat_best < <(time_runs run_cat)

echo "$papers papers of 30 questions, $runs runs each (wall time, ms)"
printf '%-22s %10s %10s %14s\n' command median best "median ratio"
awk -v pm="$papers_median" -v pb="$papers_best" -v gm="$grep_median" \
  -v gb="$grep_best" -v cm="$cat_median" -v cb="$cat_best" 'BEGIN {
  printf "%-22s %10.2f %10.2f %14s\n", "varneth-papers list", pm, pb, "1.00"
  printf "%-22s %10.2f %10.2f %14.2f\n", "grep -o (same texts)", gm, gb, gm / pm
  printf "%-22s %10.2f %10.2f %14.2f\n", "cat > /dev/null", cm, cb, cm / pm
  printf "varneth-papers takes %.2fx the time of grep and %.2fx that of cat\n", pm / gm, pm / cm
}'
