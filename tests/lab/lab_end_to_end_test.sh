#!/usr/bin/env bash
# The client against real tunnels in a private lab, then the kill switch's promise measured by capturing packets
# on the user namespace's outer interface:
#   1. connect, the seamless switch, a three-hop chain and disconnect, with the public IP and DNS checked;
#   2. kill switch on: connect, switch, the server drops its peer, disconnect, and a client killed with SIGKILL;
#      nothing leaves but WireGuard to the lab's endpoints and what the local-network rule allows (ARP, IPv6
#      link-local, the local subnet without DNS);
#   3. kill switch off: the same capture sees plain traffic after a disconnect, so the check can fail.
set -euo pipefail
source "$(dirname "$0")/lab_test_support.sh"
require_netns

driver="$KORVANE_BUILD_DIR/tests/lab_end_to_end"
helper="$KORVANE_BUILD_DIR/tools/tunnel_helper/korvane-tunnel-helper"
[ -x "$driver" ] && [ -x "$helper" ] || fail "build lab_end_to_end and korvane-tunnel-helper first"

lab_up_for_test e2e
interface="${LAB_PREFIX}0"
socket="$KORVANE_LAB_DIR/helper.sock"
work=$(mktemp -d)
pids=()
finish() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    ip netns exec "$LAB_USER_NS" "$helper" --restore-internet --interface "$interface" \
        --state-dir "$KORVANE_LAB_DIR/helper" >/dev/null 2>&1 || true
    rm -f "/var/run/wireguard/$interface.sock"
    lab_down_for_test
    rm -rf "$work"
}
trap finish EXIT

mkdir -p "$KORVANE_LAB_DIR/helper"
ip netns exec "$LAB_USER_NS" "$helper" --socket "$socket" --group root --interface "$interface" \
    --state-dir "$KORVANE_LAB_DIR/helper" --dns resolv-conf --backend userspace >"$work/helper.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -S "$socket" ] && break; sleep 0.1; done
[ -S "$socket" ] || fail "the helper did not listen: $(cat "$work/helper.log")"

drive() { # test functions of the driver, run as the client inside the user's namespace
    ip netns exec "$LAB_USER_NS" env QT_QPA_PLATFORM=offscreen KORVANE_LAB_DIR="$KORVANE_LAB_DIR" \
        KORVANE_LAB_PREFIX="$LAB_PREFIX" KORVANE_TUNNEL_HELPER_SOCKET="$socket" "$driver" "$@"
}

# Plain traffic the user's machine keeps trying meanwhile: the IP echo, the own resolver, IPv6 to the router.
probe() {
    ip netns exec "$LAB_USER_NS" bash -c '
        while :; do
            timeout 1 bash -c "exec 3<>/dev/tcp/198.51.100.1/80" 2>/dev/null
            dig +short +time=1 +tries=1 @203.0.113.1 probe.lab >/dev/null 2>&1
            ping -6 -c1 -W1 2001:db8:1::1 >/dev/null 2>&1
            sleep 0.3
        done' &
    pids+=($!)
}
capture() { # file: outgoing packets on the user's outer interface
    ip netns exec "$LAB_USER_NS" tcpdump -i eth0 -Q out -n -U -w "$1" >/dev/null 2>&1 &
    capture_pid=$!
    pids+=($capture_pid)
    sleep 1
}
stop_capture() {
    sleep 1
    kill "$capture_pid"
    wait "$capture_pid" 2>/dev/null || true
}
# What the kill switch allows by design; anything else in the capture is a leak.
allowed="(udp and dst port 51820 and (dst host 198.51.100.11 or dst host 198.51.100.12 or dst host 198.51.100.13))"
allowed+=" or arp or (ip6 and (src net fe80::/10 or dst net ff00::/8 or src host ::))"
allowed+=" or (icmp6 and ip6[40] >= 133 and ip6[40] <= 137)" # neighbour discovery
allowed+=" or (ip and dst net 203.0.113.0/24 and not port 53)"
# Packets of a capture matching a filter, from a time (seconds since 1970) on.
matching() { tcpdump -tt -n -r "$1" "$2" 2>/dev/null | awk -v from="${3:-0}" '$1 >= from'; }
count() { matching "$@" | wc -l; }

echo "== through the lab"
drive connectShowsTheExitAddressAndUsesTheServersResolver aPickWhileConnectedSwitchesWithoutADisconnect \
    disconnectReturnsTheOwnAddress aThreeHopChainEndsOnTheThirdHopsExit

echo "== kill switch on"
probe
capture "$work/on.pcap"
drive killSwitchHoldsThroughSwitchDropAndDisconnect
# A client killed outright: the helper sees its connection end, takes the tunnel down and keeps the block.
ip netns exec "$LAB_USER_NS" env QT_QPA_PLATFORM=offscreen KORVANE_LAB_DIR="$KORVANE_LAB_DIR" \
    KORVANE_TUNNEL_HELPER_SOCKET="$socket" KORVANE_LAB_HOLD=1 \
    "$driver" >"$work/holder.log" 2>&1 &
holder=$!
for _ in $(seq 300); do grep -q "^connected" "$work/holder.log" && break; sleep 0.1; done
grep -q "^connected" "$work/holder.log" || fail "the holder did not connect: $(cat "$work/holder.log")"
kill -9 "$holder"
sleep 4
stop_capture
armed_at=$(cat "$KORVANE_LAB_DIR/armed-at")
tunnelled=$(count "$work/on.pcap" "udp and dst port 51820" "$armed_at")
leaks=$(count "$work/on.pcap" "not ($allowed)" "$armed_at")
[ "$tunnelled" -gt 0 ] || fail "no WireGuard traffic was captured, so the capture proves nothing"
if [ "$leaks" -ne 0 ]; then
    matching "$work/on.pcap" "not ($allowed)" "$armed_at" | head -20 >&2
    fail "$leaks packets left outside the tunnel with the kill switch on"
fi
echo "kill switch on: $tunnelled WireGuard packets, no leak"

echo "== kill switch off"
drive turnTheKillSwitchOff
capture "$work/off.pcap"
drive connectAndDisconnectWithoutTheKillSwitch
sleep 2
stop_capture
plain=$(count "$work/off.pcap" "not ($allowed)")
[ "$plain" -gt 0 ] || fail "with the kill switch off no plain packet was seen after the disconnect"
echo "kill switch off: $plain plain packets after the disconnect, as expected"
echo "PASS"
