#!/usr/bin/env bash
# The lab that bench_startup's connected idle run needs, brought up and taken down with the lab tests' own steps:
#
#   connected_lab.sh up <helper> <demo service> <out folder>
#       the lab (prefix kvtb27), the tunnel helper (userspace WireGuard) and the demo service with the lab's seed in
#       the user's namespace, and an account registered there; writes into <out folder> the account's token
#       ("token"), the first catalogue server ("server.json"), the helper's socket path ("socket"), the user's
#       namespace ("namespace") and the helper's process id ("helper.pid"). Exits 77 when namespaces cannot be made.
#   connected_lab.sh down <helper>
#       restores what the helper changed and removes the lab.
set -euo pipefail
source "$(dirname "$0")/../tests/lab/lab_test_support.sh"

tag=b27
command=${1:-}
helper=${2:-}

if [ "$command" = down ]; then
    export KORVANE_LAB_PREFIX="kvt$tag"
    export KORVANE_LAB_DIR="${TMPDIR:-/tmp}/korvane-lab-$KORVANE_LAB_PREFIX"
    LAB_PREFIX=$KORVANE_LAB_PREFIX
    LAB_USER_NS="$LAB_PREFIX-user"
    if ip netns list | grep -q "^$LAB_USER_NS"; then
        ip netns exec "$LAB_USER_NS" "$helper" --restore-internet --interface "${LAB_PREFIX}0" \
            --state-dir "$KORVANE_LAB_DIR/helper" >/dev/null 2>&1 || true
    fi
    rm -f "/var/run/wireguard/${LAB_PREFIX}0.sock"
    lab_down_for_test
    exit 0
fi

[ "$command" = up ] && [ $# -eq 4 ] || fail "usage: connected_lab.sh up <helper> <demo service> <out folder> | down <helper>"
service=$3
out=$4
if [ "$(id -u)" -ne 0 ] || ! ip netns add "kvb27cap$$" 2>/dev/null; then
    echo "network namespaces cannot be made here (needs root with CAP_NET_ADMIN)" >&2
    exit 77
fi
ip netns del "kvb27cap$$"
command -v curl >/dev/null || fail "curl is missing (run scripts/setup)"

lab_up_for_test "$tag"
socket="$KORVANE_LAB_DIR/helper.sock"
mkdir -p "$KORVANE_LAB_DIR/helper"
# Both end with the lab: taking it down ends every process in its namespaces.
ip netns exec "$LAB_USER_NS" "$helper" --socket "$socket" --group root --interface "${LAB_PREFIX}0" \
    --state-dir "$KORVANE_LAB_DIR/helper" --dns resolv-conf --backend userspace \
    >"$KORVANE_LAB_DIR/helper.log" 2>&1 </dev/null &
echo $! >"$out/helper.pid"
ip netns exec "$LAB_USER_NS" "$service" --host 127.0.0.1 --port 8765 --seed "$KORVANE_LAB_DIR/seed.json" \
    >"$KORVANE_LAB_DIR/service.log" 2>&1 </dev/null &
for _ in $(seq 100); do [ -S "$socket" ] && break; sleep 0.1; done
[ -S "$socket" ] || fail "the helper did not listen: $(cat "$KORVANE_LAB_DIR/helper.log")"

answer=""
for _ in $(seq 50); do
    answer=$(ip netns exec "$LAB_USER_NS" curl -s -H 'Content-Type: application/json' \
        -d '{"username":"bench27","display_name":"Bench","device_id":"bench","password":"password123"}' \
        http://127.0.0.1:8765/api/user_registration || true)
    [ -n "$answer" ] && break
    sleep 0.1
done
token=$(jq -r '.data.access_token // .access_token // empty' <<<"$answer")
[ -n "$token" ] || fail "no account could be registered: $answer"
printf '%s' "$token" >"$out/token"
jq -c '.servers[0]' "$KORVANE_LAB_DIR/seed.json" >"$out/server.json"
printf '%s' "$socket" >"$out/socket"
printf '%s' "$LAB_USER_NS" >"$out/namespace"
