#!/usr/bin/env bash
# Screenshots of the real Windows client under Wine, with the windows platform on a private Xvfb, against the demo
# service: windows_screens.sh <native build folder> <output folder> (scripts/screenshots --windows runs it).
set -euo pipefail
build=$1 output=$2
exe=$build-windows/deploy/KorvaneVPN.exe
[ -f "$exe" ] || { echo "no $exe: run scripts/windows first" >&2; exit 1; }
cmake --build "$build" -j4 --target korvane-demo-service
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver
export WINEPREFIX=$PWD/$build-windows/wineprefix-screens WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
display=:$((90 + RANDOM % 100))
work=$(mktemp -d)
pids=()
cleanup() {
    "$wineserver" -k 2>/dev/null || true
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT
shoot() { # <name>
    xwd -root -silent -display "$display" | xwdtopnm 2>/dev/null | pnmtopng >"$output/$1.png"
    echo "$output/$1.png"
}

Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
sleep 1
export DISPLAY=$display
# A prefix of its own: a headless prefix uses Wine's null driver, which draws nothing on a display.
if [ ! -f "$WINEPREFIX/.korvane-ready" ]; then
    rm -rf "$WINEPREFIX"
    "$wine" wineboot -i
    # A bare prefix has no Windows UI font and falls back to a serif; a sans face stands in, as on Windows.
    for face in "MS Shell Dlg" "MS Shell Dlg 2" "Tahoma" "Segoe UI"; do
        "$wine" reg add 'HKCU\Software\Wine\Fonts\Replacements' /v "$face" /d "DejaVu Sans" /f >/dev/null
    done
    "$wineserver" -w
    touch "$WINEPREFIX/.korvane-ready"
fi
rm -rf "$WINEPREFIX"/drive_c/users/*/AppData/Roaming/KorvaneVPN "$WINEPREFIX"/drive_c/users/*/AppData/Local/KorvaneVPN

"$build/tools/demo_service/korvane-demo-service" --state "$work/demo.json" >"$work/demo.log" 2>&1 &
pids+=($!)
sleep 1
mkdir -p "$output"
"$wine" "$exe" >"$work/client.log" 2>&1 &
for _ in $(seq 60); do
    grep -q "app-settings" "$work/demo.log" && break
    sleep 0.5
done
sleep 4
shoot consent
# Consent given as a user gives it: the box ticked, then "Agree & Continue" (where the centred window puts them).
xdotool mousemove 416 583 click 1
sleep 1
xdotool mousemove 791 644 click 1
sleep 4
shoot sign_in
