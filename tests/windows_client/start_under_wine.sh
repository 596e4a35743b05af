#!/bin/sh
# Starts the Windows KorvaneVPN.exe the way a user does, headless under Wine, against the demo service on loopback:
# a first start with a fresh profile must reach the consent dialog and ask the service for its app settings; a
# second start must find the first through the single-instance mutex, hand over and end with 0.
# Usage: start_under_wine.sh <wine64> <prefix> <KorvaneVPN.exe> <demo service> <port>
set -eu
exe="$3" demo="$4" port="$5"
. "$(dirname "$0")/wine_session.sh"

# Wine passes no QT_ variables to Windows programs; it strips a WINE prefix instead.
run_client() {
    WINEQT_QPA_PLATFORM=offscreen WINEQT_QPA_FONTDIR='Z:\usr\share\fonts\truetype\dejavu' \
        WINEQT_FORCE_STDERR_LOGGING=1 "$wine" "$exe" "$@"
}

"$demo" --port "$port" --state "$work/demo_state.json" >"$work/demo.log" 2>&1 &
demo_pid=$!
wait_for "$work/demo.log" "demo service on" 20

# A fresh profile, so that the consent dialog is due.
rm -rf "$WINEPREFIX"/drive_c/users/*/AppData/Roaming/KorvaneVPN "$WINEPREFIX"/drive_c/users/*/AppData/Local/KorvaneVPN

run_client >"$work/first.log" 2>&1 &
first_pid=$!
wait_for "$work/first.log" "First frame drawn" 60
wait_for "$work/demo.log" "GET /api/app-settings -> 200" 60
wait_for "$work/first.log" "[Consent] Asking for consent" 60
echo "first start: first frame, app settings asked for, consent dialog shown"

set +e
timeout 60 sh -c "WINEQT_QPA_PLATFORM=offscreen WINEQT_FORCE_STDERR_LOGGING=1 '$wine' '$exe'" >"$work/second.log" 2>&1
second=$?
set -e
if [ "$second" -ne 0 ]; then
    echo "FAIL: the second start ended with $second; it wrote:" >&2
    cat "$work/second.log" >&2
    exit 1
fi
if ! kill -0 "$first_pid" 2>/dev/null; then
    echo "FAIL: the first copy ended when the second started:" >&2
    cat "$work/first.log" >&2
    exit 1
fi
echo "second start: handed over to the first copy and ended with 0"
