#!/usr/bin/env bash
# Installs what is missing, builds the three programs, prepares the accounts
# setting on the first run (showing the initial passwords once) and starts
# Varneth in this directory.
set -euo pipefail
cd "$(dirname "$0")"

# Only the three programs: neither test framework is needed to start.
scripts/install-deps --programs
cmake --preset programs >/dev/null
cmake --build --preset programs -j "$(nproc 2>/dev/null || echo 2)" \
  --target varneth varneth-accounts varneth-papers varneth-papers-print

bin=build/programs
accounts=${VARNETH_ACCOUNTS:-accounts.conf}
if [[ ! -e "$accounts" ]]; then
  "$bin/tools/varneth-accounts" init
  echo
fi
exec "$bin/varneth"
