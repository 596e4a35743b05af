#!/usr/bin/env bash
# with_accessibility_bus.sh COMMAND...: runs COMMAND on its own X server (Xvfb, a free display) in its own D-Bus
# session, where the accessibility bus starts on demand, with Qt's accessibility bridge on. Runs beside other
# instances of itself: nothing is shared with them or with the desktop. Exits 77 (skipped) with one line when the
# accessibility bus truly cannot be started here.
set -euo pipefail

skip() {
    echo "SKIP: no accessibility bus here: $*"
    exit 77
}

if [ "${1:-}" != "--inside" ]; then
    for tool in Xvfb dbus-run-session /usr/libexec/at-spi-bus-launcher /usr/bin/python3; do
        command -v "$tool" >/dev/null || skip "$tool is not installed (scripts/setup installs it)"
    done
    /usr/bin/python3 -c 'import pyatspi' 2>/dev/null || skip "python3-pyatspi is not installed (scripts/setup installs it)"
    work=$(mktemp -d)
    xvfb_pid=""
    cleanup() {
        [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
        rm -rf "$work"
    }
    trap cleanup EXIT
    # Xvfb picks a free display and writes its number to the descriptor.
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
    xvfb_pid=$!
    for _ in $(seq 100); do
        [ -s "$work/display" ] && break
        kill -0 "$xvfb_pid" 2>/dev/null || skip "Xvfb did not start: $(head -c 200 "$work/xvfb.log")"
        sleep 0.05
    done
    [ -s "$work/display" ] || skip "Xvfb gave no display"
    export DISPLAY=":$(head -n1 "$work/display")"
    mkdir -m 700 "$work/runtime"
    export XDG_RUNTIME_DIR="$work/runtime"
    export GSETTINGS_BACKEND=memory
    set +e
    dbus-run-session -- "$0" --inside "$@"
    status=$?
    set -e
    exit "$status"
fi

shift
# The reader's side starts the accessibility bus (the session bus activates its launcher); no answer means no bus.
if ! timeout 20 /usr/bin/python3 -c 'import pyatspi; pyatspi.Registry.getDesktop(0).childCount' >/dev/null 2>&1; then
    skip "the session bus could not start it"
fi
export QT_QPA_PLATFORM=xcb
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
export QT_ACCESSIBILITY=1
exec "$@"
