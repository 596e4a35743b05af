#!/usr/bin/env bash
# Screenshots of the real Windows client under Wine, with the windows platform on a private Xvfb, against the demo
# service: windows_screens.sh <native build folder> <output folder> (scripts/screenshots --windows runs it). The
# client is driven as a user drives it, by keyboard: consent, sign-in page, then signed in (an account with its PIN
# made at the service, as one made on another device), the home page.
set -euo pipefail
build=$(cd "$1" && pwd) output=$2
exe=$build-windows/deploy/KorvaneVPN.exe
[ -f "$exe" ] || { echo "no $exe: run scripts/windows first" >&2; exit 1; }
cmake --build "$build" -j4 --target korvane-demo-service
wine=/usr/lib/wine/wine64
demo=$build/tools/demo_service/korvane-demo-service
prefix=$build-windows/wineprefix-screens
work=$(mktemp -d)
. tests/windows_client/desktop_session.sh
trap 'session_end; rm -rf "$work"' EXIT
shoot() { # <name>
    xwd -root -silent | xwdtopnm 2>/dev/null | pnmtopng >"$output/$1.png"
    echo "$output/$1.png"
}

mkdir -p "$output"
start_display
prepare_prefix
start_demo ""
start_client
wait_log "$work/client.log" "[Consent] Asking for consent" 60
sleep 2
shoot consent
give_consent
sleep 3
shoot sign_in
make_account screens29 password123 482916
sign_in screens29 password123
enter_pin 482916
sleep 3
shoot home
