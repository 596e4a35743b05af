#!/usr/bin/env bash
# Split tunnelling against real tunnels in a private lab, as a user who is not root but a member of the helper's
# group, with packet captures on the user namespace's outer interface:
#   1. connected, with an excluded program (one running before, moved by its path; one started through the
#      client's launcher) and an excluded range: those leave with the user's own address, while the user's other
#      programs, another user's copy of the excluded program, and name lookups go only through the tunnel;
#   2. kill switch on and the tunnel down: only the excluded programs (and the excluded range) get out;
#   3. exclusions off: the firewall, the rules, the routes and the cgroup are as they were before.
set -euo pipefail
source "$(dirname "$0")/lab_test_support.sh"
require_netns

driver="$KORVANE_BUILD_DIR/tests/lab_end_to_end"
helper="$KORVANE_BUILD_DIR/tools/tunnel_helper/korvane-tunnel-helper"
echo_service="$KORVANE_BUILD_DIR/tools/demo_service/korvane-demo-service"
[ -x "$driver" ] && [ -x "$helper" ] && [ -x "$echo_service" ] ||
    fail "build lab_end_to_end, korvane-tunnel-helper and korvane-demo-service first"

lab_up_for_test 32s
interface="${LAB_PREFIX}0"
socket="$KORVANE_LAB_DIR/helper.sock"
# The user, and another user on the same machine; ids no account uses, so no real process is ever touched.
user=$((3200000 + $$ % 100000 * 2))
other=$((user + 1))
group=$user
# A cgroup folder of this test's own, so helpers of other tests running meanwhile never meet it.
cgroup="korvane-split-$LAB_PREFIX"
work=$(mktemp -d)
chmod 755 "$work"
pids=()
# The program the launcher starts is detached (not a child of this script): it ends with the lab's namespaces.
finish() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    in_helper_ns "$helper" --restore-internet --interface "$interface" --state-dir "$KORVANE_LAB_DIR/helper" \
        --split-cgroup "$cgroup" \
        >/dev/null 2>&1 || true
    rm -f "/var/run/wireguard/$interface.sock"
    lab_down_for_test
    rm -rf "$work"
}
trap finish EXIT

# The helper sees cgroup v2 where a systemd machine has it; `ip netns exec` gives it a /sys of its own.
in_helper_ns() {
    ip netns exec "$LAB_USER_NS" sh -c 'mount -t cgroup2 cgroup2 /sys/fs/cgroup && exec "$@"' sh "$@"
}
as_user() { # uid command...: a process wholly of that user, in the user's namespace
    local uid=$1
    shift
    ip netns exec "$LAB_USER_NS" setpriv --reuid="$uid" --regid="$group" --clear-groups "$@"
}

chmod o+rx "$KORVANE_LAB_DIR"
chmod o+r "$KORVANE_LAB_DIR/seed.json"
mkdir -p "$KORVANE_LAB_DIR/helper"
in_helper_ns "$helper" --socket "$socket" --group "$group" --interface "$interface" \
    --state-dir "$KORVANE_LAB_DIR/helper" --dns resolv-conf --backend userspace --split-cgroup "$cgroup" \
    >"$work/helper.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -S "$socket" ] && break; sleep 0.1; done
[ -S "$socket" ] || fail "the helper did not listen: $(cat "$work/helper.log")"

# The excluded range's host: a second IP echo beside the first.
ip netns exec "$LAB_PREFIX-inet" ip addr add 198.51.100.250/32 dev br0
ip netns exec "$LAB_PREFIX-inet" "$echo_service" --host 198.51.100.250 --port 80 >"$work/echo250.log" 2>&1 &
pids+=($!)

# The excluded program is a program of its own (a copy of bash): the helper knows programs by executable.
mkdir -p "$work/bin"
cp /bin/bash "$work/bin/excluded-app"
cat >"$work/bin/launched-app" <<'EOF'
#!/bin/bash
exec "$(dirname "$0")/../probe" 198.51.100.1 "$(dirname "$0")/../launched.txt"
EOF
# One line per second: the time, and the address the echo saw (or FAIL).
cat >"$work/probe" <<'EOF'
#!/bin/bash
while :; do
    answer=$(timeout 1 bash -c '
        exec 3<>/dev/tcp/'"$1"'/80 || exit 1
        printf "GET /ip HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n" >&3
        cat <&3' 2>/dev/null | tr -d '\r' | sed -n 's/.*"query" *: *"\([^"]*\)".*/\1/p')
    echo "$(date +%s.%N) ${answer:-FAIL}" >>"$2"
    [ -n "${3:-}" ] && getent ahostsv4 whoami.lab >/dev/null 2>&1
    sleep 0.3
done
EOF
chmod 755 "$work/bin/excluded-app" "$work/bin/launched-app" "$work/probe"
mkdir "$work/home"
chown "$user:$group" "$work/home"
touch "$work"/{moved,launched,other,plain,range}.txt
chmod 666 "$work"/*.txt

# Running before anything is excluded: the helper moves it by its path.
as_user "$user" "$work/bin/excluded-app" "$work/probe" 198.51.100.1 "$work/moved.txt" &
pids+=($!)
# Another user's copy of the very same program: never the user's to exclude.
as_user "$other" "$work/bin/excluded-app" "$work/probe" 198.51.100.1 "$work/other.txt" &
pids+=($!)
# The user's other programs, with name lookups.
as_user "$user" /bin/bash "$work/probe" 198.51.100.1 "$work/plain.txt" dns &
pids+=($!)
as_user "$user" /bin/bash "$work/probe" 198.51.100.250 "$work/range.txt" &
pids+=($!)

mkfifo "$work/commands"
as_user "$user" env QT_QPA_PLATFORM=offscreen HOME="$work/home" KORVANE_LAB_DIR="$KORVANE_LAB_DIR" \
    KORVANE_LAB_PREFIX="$LAB_PREFIX" KORVANE_TUNNEL_HELPER_SOCKET="$socket" KORVANE_LAB_SPLIT=1 \
    KORVANE_LAB_SPLIT_APPS="$work/bin/excluded-app" KORVANE_LAB_SPLIT_RANGES="198.51.100.250/32" \
    "$driver" <"$work/commands" >"$work/driver.out" 2>"$work/driver.log" &
pids+=($!)
exec 7>"$work/commands"
answers=0
client() { # command expected-answer
    echo "$1" >&7
    answers=$((answers + 1))
    for _ in $(seq 600); do [ "$(wc -l <"$work/driver.out")" -ge "$answers" ] && break; sleep 0.1; done
    local got
    got=$(sed -n "${answers}p" "$work/driver.out")
    [ "$got" = "$2" ] || fail "client '$1': expected '$2', got '${got:-nothing}' ($(tail -5 "$work/driver.log"))"
}
snapshot() { # file: what the feature may change in the user's namespace
    {
        ip netns exec "$LAB_USER_NS" nft list ruleset
        ip netns exec "$LAB_USER_NS" ip rule
        ip netns exec "$LAB_USER_NS" ip -6 rule
        ip netns exec "$LAB_USER_NS" ip route show table all
        ip netns exec "$LAB_USER_NS" ip -6 route show table all
        in_helper_ns ls /sys/fs/cgroup/"$cgroup" 2>&1 || true
    } | sed "/local fe80::[0-9a-f:]* dev $interface /d" >"$1" # a new tunnel interface gets a new link-local address
}
capture() { # file
    ip netns exec "$LAB_USER_NS" tcpdump -i eth0 -Q out -n -U -w "$1" >/dev/null 2>&1 &
    capture_pid=$!
    pids+=($capture_pid)
    sleep 1
}
stop_capture() {
    kill "$capture_pid"
    wait "$capture_pid" 2>/dev/null || true
}
window() { date +%s.%N; }
# The answers a probe got from a time on, one per line.
answers_since() { awk -v from="$2" '$1 >= from { print $2 }' "$1"; }
all_are() { # probe-file from expected: every answer since then is `expected`, and there was at least one
    local seen
    seen=$(answers_since "$1" "$2" | sort | uniq -c | tr -s ' ')
    [ -n "$seen" ] && [ "$(answers_since "$1" "$2" | sort -u)" = "$3" ] ||
        fail "$(basename "$1" .txt): expected only '$3', saw:$(echo "$seen" | tr '\n' ';')"
}
watch_outer() { # pcap-file: the outer interface captured for three seconds of probing, from `from` on
    capture "$1"
    from=$(window)
    sleep 3
    stop_capture
}
answers_are() { # excluded plain: since `from`, the excluded programs and range got one answer, the others the other
    all_are "$work/moved.txt" "$from" "$1"
    all_are "$work/launched.txt" "$from" "$1"
    all_are "$work/range.txt" "$from" "$1"
    all_are "$work/plain.txt" "$from" "$2"
    all_are "$work/other.txt" "$from" "$2"
}
matching() { tcpdump -tt -n -r "$1" "$2" 2>/dev/null; }
count() { matching "$@" | wc -l; }
own=203.0.113.10
exit_address=198.51.100.11
wireguard="(udp and dst port 51820 and (dst host 198.51.100.11 or dst host 198.51.100.12 or dst host 198.51.100.13))"
link="arp or (ip6 and (src net fe80::/10 or dst net ff00::/8 or src host ::))"
link+=" or (icmp6 and ip6[40] >= 133 and ip6[40] <= 137)"
excluded="(ip and src host $own and tcp and (dst host 198.51.100.1 or dst host 198.51.100.250) and port 80)"

echo "== before: connected with the kill switch on, nothing excluded"
client connect connected
sleep 1
snapshot "$work/before.txt"

echo "== excluded program and range while connected"
client "exclude on" stored
client apply applied
client "launch $work/bin/launched-app" launched
sleep 1.5
watch_outer "$work/connected.pcap"
answers_are "$own" "$exit_address"
[ "$(count "$work/connected.pcap" "$excluded and dst host 198.51.100.1")" -gt 0 ] ||
    fail "no plain packet of the excluded programs on the outer interface"
[ "$(count "$work/connected.pcap" "$excluded and dst host 198.51.100.250")" -gt 0 ] ||
    fail "no plain packet to the excluded range on the outer interface"
[ "$(count "$work/connected.pcap" "$wireguard")" -gt 0 ] || fail "no WireGuard traffic captured"
[ "$(count "$work/connected.pcap" "port 53")" -eq 0 ] || fail "a name lookup left outside the tunnel"
leaks=$(count "$work/connected.pcap" "not ($wireguard or $link or $excluded)")
[ "$leaks" -eq 0 ] || { matching "$work/connected.pcap" "not ($wireguard or $link or $excluded)" | head >&2; fail "$leaks packets of other programs left outside the tunnel"; }
echo "connected: excluded programs and range leave as $own; the rest, DNS and the other user's copy, tunnelled"

echo "== kill switch holding, tunnel down"
client disconnect disconnected
sleep 1.5
watch_outer "$work/held.pcap"
answers_are "$own" FAIL
[ "$(count "$work/held.pcap" "$excluded")" -gt 0 ] || fail "the excluded programs did not get out while blocked"
leaks=$(count "$work/held.pcap" "not ($wireguard or $link or $excluded)")
[ "$leaks" -eq 0 ] || { matching "$work/held.pcap" "not ($wireguard or $link or $excluded)" | head >&2; fail "$leaks blocked packets left"; }
echo "held: only the excluded programs and range got out"

echo "== exclusions off"
client connect connected
client "exclude off" stored
client apply applied
sleep 1
snapshot "$work/after.txt"
diff -u "$work/before.txt" "$work/after.txt" >&2 || fail "turning the exclusions off left something behind"
from=$(window)
sleep 2
all_are "$work/moved.txt" "$from" "$exit_address"
client quit bye
echo "off: ruleset, rules, routes and cgroups as before; the once excluded program is tunnelled again"
echo "PASS"
