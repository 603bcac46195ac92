#!/usr/bin/env bash
# Installs what is missing, builds, prepares the accounts setting on the first
# run (showing the initial passwords once) and starts Varneth in this directory.
set -euo pipefail
cd "$(dirname "$0")"

scripts/install-deps
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc 2>/dev/null || echo 2)"

bin=build/default
accounts=${VARNETH_ACCOUNTS:-accounts.conf}
if [[ ! -e "$accounts" ]]; then
  "$bin/tools/varneth-accounts" init
  echo
fi
exec "$bin/varneth"
