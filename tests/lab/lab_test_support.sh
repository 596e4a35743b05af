# Shared by the lab's shell tests: bring a private lab up and down, ask it things, compare answers.
# Each test uses its own namespace prefix, so tests and a running demo lab never meet.

ROOT_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
LAB_ADDRESS_FILTER="net 203.0.113.0/24 or net 198.51.100.0/24 or net 10.66.0.0/16 or net 2001:db8::/32"
LAB_ADDRESS_REGEX='203\.0\.113\.|198\.51\.100\.|10\.66\.|2001:db8:'

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

expect_eq() { # what expected actual
    [ "$2" = "$3" ] || fail "$1: expected '$2', got '$3'"
}

require_netns() {
    if [ "${KORVANE_SKIP_NETNS:-0}" = 1 ]; then
        echo "SKIP: KORVANE_SKIP_NETNS=1"
        exit 0
    fi
    if [ "$(id -u)" -ne 0 ] || ! ip netns add kvcap$$ 2>/dev/null; then
        fail "network namespaces need root with CAP_NET_ADMIN (set KORVANE_SKIP_NETNS=1 to skip)"
    fi
    ip netns del kvcap$$
}

lab_up_for_test() { # tag
    export KORVANE_LAB_PREFIX="kvt$1"
    export KORVANE_LAB_DIR="${TMPDIR:-/tmp}/korvane-lab-$KORVANE_LAB_PREFIX"
    LAB_PREFIX=$KORVANE_LAB_PREFIX
    LAB_USER_NS="$LAB_PREFIX-user"
    "$ROOT_DIR/scripts/lab" up >/dev/null || fail "scripts/lab up failed"
}

lab_down_for_test() {
    "$ROOT_DIR/scripts/lab" down
    local left
    left=$(ip netns list | grep -c "^$LAB_PREFIX-" || true)
    [ "$left" -eq 0 ] || fail "scripts/lab down left $left namespaces"
}

# The address the internet's IP echo sees for a request from the user's namespace.
lab_public_ip() {
    ip netns exec "$LAB_USER_NS" bash -c '
        exec 3<>/dev/tcp/198.51.100.1/80
        printf "GET /ip HTTP/1.1\r\nHost: 198.51.100.1\r\nConnection: close\r\n\r\n" >&3
        cat <&3' | tr -d '\r' | sed -n 's/.*"query" *: *"\([^"]*\)".*/\1/p'
}

lab_resolve() { # namespace resolver name
    ip netns exec "$1" dig +short +time=2 +tries=1 "@$2" "$3" A
}
