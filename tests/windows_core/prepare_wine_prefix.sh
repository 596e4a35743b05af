#!/bin/sh
# Creates the Wine prefix the Windows core tests run in, once per build folder, and starts its Wine session.
# Usage: prepare_wine_prefix.sh <wine64> <prefix folder>
set -eu
wine="$1"
export WINEPREFIX="$2"
export WINEDEBUG=-all
# No Mono or Gecko installer dialogs while the prefix is made.
export WINEDLLOVERRIDES="mscoree,mshtml="
# Never open windows on a developer's desktop; the tests use the null driver anyway.
unset DISPLAY
wineserver="$(dirname "$wine")/wineserver"
[ -x "$wineserver" ] || wineserver="$(command -v wineserver)"

ready="$WINEPREFIX/.korvane-ready"
if [ ! -f "$ready" ]; then
    # A prefix left half-made by an interrupted run is started afresh.
    "$wineserver" -k 2>/dev/null || true
    rm -rf "$WINEPREFIX"
    "$wine" wineboot -i
    # The null graphics driver gives real windows with no X display, so window tests run headless.
    "$wine" reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null
    # Let the server write the registry and exit, so the next session starts with the null driver.
    "$wineserver" -w
    touch "$ready"
fi

# Start the session's server and background processes here, detached from any output pipe: a test whose wine
# process had to start them would otherwise keep CTest waiting until the whole session ends. The server stays
# a short while after its last client and is stopped by windows_core_wine_session_end.
# A session still running from an earlier run is simply reused.
"$wineserver" -p30 </dev/null >/dev/null 2>&1 || true
"$wine" wineboot </dev/null >/dev/null 2>&1
