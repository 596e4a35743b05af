#!/usr/bin/env bash
# scripts/demo as a user runs it: the script itself, headless on an X server of this test, brings up its lab, the
# tunnel helper, the demo service and the client. The test drives the real window with the keyboard only: register,
# skip past the PIN and two-factor set-up, connect. The public IP echo, asked from inside the lab's user namespace,
# must then see a server's exit address. Closing the window must leave nothing behind: no namespace, interface,
# process or nft table of the demo.
# Uses the build the suite already made (the demo only checks it is up to date). Needs root; skips otherwise.
set -euo pipefail
source "$(dirname "$0")/lab_test_support.sh"

if [ "${KORVANE_SKIP_NETNS:-0}" = 1 ] || [ "$(id -u)" -ne 0 ] || ! ip netns add "kvd25cap$$" 2>/dev/null; then
    echo "SKIP: network namespaces cannot be made here (needs root with CAP_NET_ADMIN)"
    exit 77
fi
ip netns del "kvd25cap$$"
for tool in Xvfb xdotool python3; do
    command -v "$tool" >/dev/null || fail "$tool is missing (run scripts/setup)"
done

export KORVANE_LAB_PREFIX=kvd25
LAB_PREFIX=$KORVANE_LAB_PREFIX
LAB_USER_NS="$LAB_PREFIX-user"
work=$(mktemp -d)
export KORVANE_LAB_DIR="$work/lab"
tables_before=$(nft list tables 2>/dev/null | sort)
pids=()
finish() {
    local status=$?
    [ "$status" -ne 0 ] && [ -f "$work/demo.log" ] && tail -40 "$work/demo.log" >&2
    # Only after a failure is anything of the demo's still there; taking the lab down also ends the client in it.
    if ip netns list | grep -q "^$LAB_PREFIX-"; then "$ROOT_DIR/scripts/lab" down >/dev/null 2>&1 || true; fi
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
    exit "$status"
}
trap finish EXIT

# The test's own X server; the demo runs its client on it as on any desktop.
Xvfb -displayfd 3 -screen 0 1280x900x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
export DISPLAY=":$(cat "$work/display")"
unset WAYLAND_DISPLAY XAUTHORITY

mkdir -p "$work/home"
(cd "$ROOT_DIR" && exec env -u XDG_CONFIG_HOME -u XDG_DATA_HOME -u XDG_CACHE_HOME HOME="$work/home" \
    scripts/demo >"$work/demo.log" 2>&1) &
demo=$!
pids+=($demo)

window=""
for _ in $(seq 600); do
    window=$(xdotool search --onlyvisible --name '^KorvaneVPN' 2>/dev/null | head -1 || true)
    [ -n "$window" ] && break
    kill -0 "$demo" 2>/dev/null || fail "the demo ended before its window showed"
    sleep 0.1
done
[ -n "$window" ] || fail "the client's window did not show within 60 s"

keys() { xdotool key --delay 40 "$@"; }
typed() { xdotool type --delay 20 "$1"; }
pause() { sleep "${1:-0.6}"; }
log_has() { grep -q -- "$1" "$work/demo.log"; }
wait_log() { # text seconds
    for _ in $(seq $((${2:-20} * 10))); do log_has "$1" && return 0; sleep 0.1; done
    fail "waited ${2:-20} s for \"$1\" in the client's log"
}

# Every step by keyboard, as a user without a mouse goes: the first start's consent, "Sign Up", the form (the email
# left empty, as it is optional), the PIN and the duress PIN with their acknowledgements. "Back" (Escape) on the
# recovery phrase leaves the registration chain for the sign-in page; signing in and the PIN lead to the main window.
# Picking a server in the panel connects.
xdotool windowfocus --sync "$window"
wait_log "Main window ready" 30
pause 3 # the splash, then the consent dialog
keys Tab Tab Tab Tab space Return # consent: past the two links to the box, tick it, agree
pause 1.5
keys Tab Tab Tab Tab Tab Return # sign-in page: username, password, eye, Sign In, Forgot, Sign Up
pause 1.5
keys Tab Tab
typed Demo # display name
keys Tab Tab Tab
typed demo25
keys Tab
typed demo25
keys Tab
typed password123
keys Tab Tab
typed password123
keys Tab Tab space Return # past the eye button to "I acknowledge", then create
pause 4
for pin in 135790 246802; do # the app PIN, then the duress PIN: entry, then the confirmation with its box ticked
    typed "$pin"
    pause 1
    keys Tab space shift+Tab
    typed "$pin"
    pause 3
done
keys Escape # the recovery phrase's "Back": the sign-in page, its username field focused
pause 1.5
typed demo25
keys Tab
typed password123
keys Return
pause 3
typed 135790 # the PIN gate after signing in
pause 3
keys Tab Tab Return # the server card opens the panel
pause 2
keys Tab Tab Tab # past the search field and the panel's two buttons into the list: its first country
pause 0.5
keys Return # open it
pause 0.5
keys Down # its first server
pause 0.5
keys Return
wait_log "Stage -> connected" 30

# The tunnel is real: the echo on the lab's internet sees one of the servers' exit addresses.
address=""
for _ in $(seq 150); do
    address=$(lab_public_ip || true)
    [[ "$address" =~ ^198\.51\.100\.1[123]$ ]] && break
    sleep 0.2
done
[[ "$address" =~ ^198\.51\.100\.1[123]$ ]] || fail "the IP echo saw '$address', not a server's exit address"
echo "connected: the IP echo sees $address"

# Connected, the running time is redrawn each second. The client sends it through the X socket: a shared image
# would make each redraw wait on a reply from the server first.
client=$(xdotool getwindowpid "$window")
grep -q -e 'memfd:xorg' -e '/SYSV' "/proc/$client/maps" && fail "the client paints through a shared image"

# Closing the window as a window manager does ends the client; the demo then takes everything down.
python3 - "$window" <<'EOF'
import ctypes, sys
x = ctypes.cdll.LoadLibrary("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XOpenDisplay.argtypes = [ctypes.c_char_p]
x.XInternAtom.restype = ctypes.c_ulong
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
x.XFlush.argtypes = [ctypes.c_void_p]
class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]
class Event(ctypes.Union):
    _fields_ = [("xclient", ClientMessage), ("pad", ctypes.c_long * 24)]
display = x.XOpenDisplay(None)
event = Event()
event.xclient.type = 33  # ClientMessage
event.xclient.window = int(sys.argv[1])
event.xclient.message_type = x.XInternAtom(display, b"WM_PROTOCOLS", 0)
event.xclient.format = 32
event.xclient.data[0] = x.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
x.XSendEvent(display, int(sys.argv[1]), 0, 0, ctypes.byref(event))
x.XFlush(display)
EOF
for _ in $(seq 300); do kill -0 "$demo" 2>/dev/null || break; sleep 0.1; done
kill -0 "$demo" 2>/dev/null && fail "the demo did not end within 30 s of the window closing"
wait "$demo" || fail "the demo ended with status $?"

left=$(ip netns list | grep -c "^$LAB_PREFIX-" || true)
[ "$left" -eq 0 ] || fail "the demo left $left namespaces"
ip -o link | grep -q "$LAB_PREFIX" && fail "the demo left interfaces: $(ip -o link | grep "$LAB_PREFIX")"
stray=$(ps -eo pid=,args= | grep -e "$KORVANE_LAB_DIR" -e "${LAB_PREFIX}wg" -e "${LAB_PREFIX}0" | grep -v grep || true)
[ -z "$stray" ] || fail "the demo left processes: $stray"
[ "$(nft list tables 2>/dev/null | sort)" = "$tables_before" ] || fail "the demo left nft tables behind"
ls /var/run/wireguard 2>/dev/null | grep -q "^$LAB_PREFIX" && fail "the demo left WireGuard sockets behind"
echo "PASS"
