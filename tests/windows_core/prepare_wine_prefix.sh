#!/bin/sh
# Creates the Wine prefix the Windows core tests run in, once per build folder.
# Usage: prepare_wine_prefix.sh <wine64> <prefix folder>
set -eu
wine="$1"
export WINEPREFIX="$2"
export WINEDEBUG=-all
# No Mono or Gecko installer dialogs while the prefix is made.
export WINEDLLOVERRIDES="mscoree,mshtml="
wineserver="$(dirname "$wine")/wineserver"
[ -x "$wineserver" ] || wineserver="$(command -v wineserver)"

ready="$WINEPREFIX/.korvane-ready"
[ -f "$ready" ] && exit 0

# A prefix left half-made by an interrupted run is started afresh.
"$wineserver" -k 2>/dev/null || true
rm -rf "$WINEPREFIX"
"$wine" wineboot -i
# The null graphics driver gives real windows with no X display, so window tests run headless.
"$wine" reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null
# Wait for the server to write the registry and exit, so the tests' first server starts with the null driver.
"$wineserver" -w
touch "$ready"
