#!/usr/bin/env bash
# Serves a teacher's papers page (GET / of a logged-in teacher with PAPERS
# papers) from varneth-web and the very same bytes as a static file from
# nginx, both on the loopback interface, and loads each in turn with wrk at
# CONNECTIONS connections for SECONDS seconds. Prints requests per second
# and the 99th percentile latency of both, and the ratio of the two request
# rates (varneth-web / nginx).
#
# Usage: bench/web-vs-nginx.sh [SECONDS [CONNECTIONS [PAPERS]]]
#        (defaults: 10, 100, 10)
# The programs are taken from $VARNETH_BUILD (default build/default). Needs
# wrk, nginx and curl. Everything goes into a scratch directory under
# $TMPDIR (or /tmp), removed at the end, with both servers stopped.
set -euo pipefail

seconds=${1:-10}
connections=${2:-100}
papers=${3:-10}
repo=$(cd "$(dirname "$0")/.." && pwd)
build=${VARNETH_BUILD:-$repo/build/default}
if ! [[ "$seconds" =~ ^[1-9][0-9]*$ && "$seconds" -le 300 &&
  "$connections" =~ ^[1-9][0-9]*$ && "$connections" -le 1000 &&
  "$papers" =~ ^[1-9][0-9]*$ && "$papers" -le 1000 ]]; then
  echo "usage: $0 [SECONDS (1-300) [CONNECTIONS (1-1000) [PAPERS (1-1000)]]]" >&2
  exit 2
fi
for needed in wrk nginx curl; do
  if ! command -v "$needed" >/dev/null && [[ ! -x /usr/sbin/$needed ]]; then
    echo "$needed not found" >&2
    exit 2
  fi
done
nginx_program=$(command -v nginx || echo /usr/sbin/nginx)

work=$(mktemp -d "${TMPDIR:-/tmp}/varneth-web-bench-XXXXXX")
web_pid=
cleanup() {
  [[ -n "$web_pid" ]] && kill "$web_pid" 2>/dev/null && wait "$web_pid" || true
  [[ -f "$work/nginx.pid" ]] && kill "$(cat "$work/nginx.pid")" 2>/dev/null || true
  sleep 0.2
  rm -rf "$work"
}
trap cleanup EXIT
cd "$work"

# One teacher with PAPERS papers of 20 questions, saved at the console.
export VARNETH_ACCOUNTS=$work/accounts.conf
echo "bench-password-1" |
  "$build/tools/varneth-accounts" add 李四1 junior >/dev/null
{
  echo "李四1 bench-password-1"
  for ((i = 0; i < papers; ++i)); do echo 20; done
  echo -1
  echo quit
} | "$build/varneth" >/dev/null

# wrk's connections all come from one address: not capped as one client.
"$build/tools/varneth-web" --listen 127.0.0.1:0 --max-per-address 1000 \
  >web.out 2>web.log &
web_pid=$!
for ((i = 0; i < 100; ++i)); do
  grep -q 'http://' web.out 2>/dev/null && break
  sleep 0.05
done
web_url=$(grep -o 'http://127.0.0.1:[0-9]*/' web.out)

# Log in as a browser would, and take the page's bytes.
curl -s -c jar -b jar "${web_url}login" >login.html
csrf=$(grep -o 'name="csrf" value="[0-9a-f]*"' login.html | head -1 |
  grep -o '[0-9a-f]\{64\}')
curl -s -c jar -b jar --data-urlencode username=李四1 \
  --data-urlencode password=bench-password-1 --data "csrf=$csrf" \
  "${web_url}login" >/dev/null
session=$(awk '$6 == "varneth_session" { print $7 }' jar)
mkdir static
curl -s -H "Cookie: varneth_session=$session" "$web_url" >static/papers.html
grep -q '我的试卷' static/papers.html || {
  echo "not logged in" >&2
  exit 1
}

user_line=
[[ $(id -u) -eq 0 ]] && user_line="user root;"
# Writes the configuration for port $1.
write_nginx_conf() {
  local nginx_port=$1
  cat >nginx.conf <<CONF
  $user_line
  worker_processes auto;
  daemon on;
  pid $work/nginx.pid;
  error_log $work/nginx-error.log;
  events { worker_connections 4096; }
  http {
    access_log $work/nginx-access.log;
    client_body_temp_path $work/nginx-body;
    proxy_temp_path $work/nginx-proxy;
    fastcgi_temp_path $work/nginx-fastcgi;
    uwsgi_temp_path $work/nginx-uwsgi;
    scgi_temp_path $work/nginx-scgi;
    server {
      listen 127.0.0.1:$nginx_port;
      root $work/static;
      location = / { default_type "text/html; charset=utf-8"; try_files /papers.html =404; }
    }
  }
CONF
}
# A port outside the usual ephemeral range; another one when it is taken.
nginx_port=
for ((try = 0; try < 10; ++try)); do
  port=$(( (RANDOM % 10000) + 20000 ))
  write_nginx_conf "$port"
  if "$nginx_program" -p "$work" -c "$work/nginx.conf" 2>/dev/null; then
    nginx_port=$port
    break
  fi
done
[[ -n "$nginx_port" ]] || { echo "nginx did not start" >&2; exit 1; }
for ((i = 0; i < 100; ++i)); do
  curl -s -o nginx.html "http://127.0.0.1:$nginx_port/" && break
  sleep 0.05
done
cmp -s nginx.html static/papers.html || {
  echo "nginx does not serve the same bytes" >&2
  exit 1
}

# requests/s and p99 of one wrk run: "RPS P99_MS"
measure() {
  wrk -t4 -c"$connections" -d"${seconds}s" --latency "$@" |
    awk '/Requests\/sec:/ { rps = $2 }
         /^ +99%/ { v = $2; ms = v + 0;
                    if (v ~ /us$/) ms /= 1000; else if (v ~ /[^m]s$/) ms *= 1000;
                    p99 = ms }
         /Non-2xx/ { bad = $NF }
         END { printf "%s %.2f %s\n", rps, p99, bad + 0 }'
}

read -r web_rps web_p99 web_bad < <(measure \
  -H "Cookie: varneth_session=$session" "$web_url")
read -r nginx_rps nginx_p99 nginx_bad < <(measure "http://127.0.0.1:$nginx_port/")

echo "page: $(wc -c <static/papers.html) bytes, $papers papers; " \
  "$connections connections, ${seconds}s each, $(nproc) cores"
printf '%-12s %12s req/s   p99 %8s ms   non-2xx %s\n' \
  varneth-web "$web_rps" "$web_p99" "$web_bad" \
  nginx "$nginx_rps" "$nginx_p99" "$nginx_bad"
awk -v a="$web_rps" -v b="$nginx_rps" \
  'BEGIN { printf "ratio varneth-web / nginx: %.2f\n", a / b }'
