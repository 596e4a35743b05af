#!/usr/bin/env bash
# The lab works inside its namespaces and nothing of it reaches the machine's own network: while traffic
# crosses the lab (the IP echo, resolvers, WireGuard handshakes), a capture on every interface of the
# machine's own namespace sees no packet for a lab address, and the machine's routes name none.
set -euo pipefail
source "$(dirname "$0")/lab_test_support.sh"
require_netns

lab_up_for_test isol
capture_pid=""
lab_capture_pid=""
finish() {
    # The captures end with the test, also when a check fails half-way.
    for pid in $capture_pid $lab_capture_pid; do kill "$pid" 2>/dev/null || true; done
    lab_down_for_test
}
trap finish EXIT

capture=$(mktemp)
tcpdump -i any -n -U -w "$capture" "$LAB_ADDRESS_FILTER" >/dev/null 2>&1 &
capture_pid=$!
# The same capture inside the lab proves the traffic below really flows.
lab_capture=$(mktemp)
ip netns exec "$LAB_PREFIX-inet" tcpdump -i u0 -n -U -w "$lab_capture" >/dev/null 2>&1 &
lab_capture_pid=$!
sleep 1

# Traffic that crosses every link of the lab: the echo from the user, each server's resolver and peers.
expect_eq "own address at the echo" "203.0.113.10" "$(lab_public_ip)"
expect_eq "the user's resolver" "203.0.113.1" "$(lab_resolve "$LAB_USER_NS" 203.0.113.1 whoami.lab)"
for n in 1 2 3; do
    expect_eq "server $n resolver" "10.66.$n.1" "$(lab_resolve "${LAB_PREFIX}-srv$n" "10.66.$n.1" whoami.lab)"
    ip netns exec "${LAB_PREFIX}-user" ping -c1 -W2 "198.51.100.1$n" >/dev/null ||
        fail "server $n is not reachable from the user's namespace"
done

sleep 1
kill "$capture_pid" "$lab_capture_pid"
wait "$capture_pid" "$lab_capture_pid" 2>/dev/null || true
leaked=$(tcpdump -n -r "$capture" 2>/dev/null | wc -l)
seen_in_lab=$(tcpdump -n -r "$lab_capture" 2>/dev/null | wc -l)
rm -f "$capture" "$lab_capture"
[ "$seen_in_lab" -gt 0 ] || fail "the capture inside the lab saw nothing, so the outside capture proves nothing"
expect_eq "packets for lab addresses on the machine's own interfaces" 0 "$leaked"

routes=$( (ip route show table all; ip -6 route show table all) | grep -E "$LAB_ADDRESS_REGEX" || true)
expect_eq "machine routes naming a lab address" "" "$routes"
echo "PASS: the lab stays inside its namespaces"
