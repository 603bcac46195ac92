#!/bin/sh
# Rates the web front end's systemd unit as a security review would:
# `systemd-analyze security` must give an overall exposure of 2.0 or lower.
# Exit 77 (skipped) where systemd-analyze is not installed.
set -eu
unit=$1
command -v systemd-analyze >/dev/null 2>&1 || exit 77
out=$(systemd-analyze security --offline=yes "$unit" 2>&1) || {
  echo "$out"
  exit 1
}
level=$(printf '%s\n' "$out" | sed -n 's/.*Overall exposure level for [^:]*: \([0-9.]*\).*/\1/p')
echo "exposure: $level"
[ -n "$level" ] || { echo "$out"; exit 1; }
awk -v level="$level" 'BEGIN { exit !(level <= 2.0) }'
