#!/usr/bin/env bash
# Installs what is missing, builds the programs, prepares the accounts
# setting on the first run (showing the initial passwords once) and starts
# Varneth in this directory; with --web the web front end instead, with any
# further arguments (./run.sh --web --listen 0.0.0.0:8080).
set -euo pipefail
cd "$(dirname "$0")"

web=false
if [[ "${1:-}" == --web ]]; then
  web=true
  shift
fi

# Only the three programs: neither test framework is needed to start.
scripts/install-deps --programs
cmake --preset programs >/dev/null
cmake --build --preset programs -j "$(nproc 2>/dev/null || echo 2)" \
  --target varneth varneth-accounts varneth-papers varneth-papers-print \
  varneth-web

bin=build/programs
accounts=${VARNETH_ACCOUNTS:-accounts.conf}
if [[ ! -e "$accounts" ]]; then
  "$bin/tools/varneth-accounts" init
  echo
fi
if $web; then
  exec "$bin/tools/varneth-web" "$@"
fi
exec "$bin/varneth"
