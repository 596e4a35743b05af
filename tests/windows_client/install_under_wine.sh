#!/bin/sh
# The installer as an administrator runs it, under Wine: both it and the program are signed by the build's
# certificate; a silent install puts the program in Program Files with its Start-menu shortcut and uninstall
# entry; the program starts from that shortcut (headless) and asks the demo service for its app settings; a silent
# uninstall removes program, shortcut and entry and keeps the user's settings.
# Usage: install_under_wine.sh <wine64> <prefix> <installer folder> <demo service> <port> <version>
set -eu
installers="$3" demo="$4" port="$5" version="$6"
. "$(dirname "$0")/wine_session.sh"
setup="$installers/KorvaneVPN-$version-setup.exe"
registry_value() { # <value name>
    "$wine" reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\KorvaneVPN' /v "$1" 2>/dev/null |
        tr -d '\r' | sed -n "s/^ *$1 *REG_[A-Z_]* *//p"
}

[ -f "$setup" ] || fail "no installer $setup"
osslsigncode verify -CAfile "$installers/signing_certificate.pem" -in "$setup" >"$work/verify.log" 2>&1 ||
    fail "the installer's signature does not verify: $(cat "$work/verify.log")"

program="$WINEPREFIX/drive_c/Program Files/KorvaneVPN"
shortcut="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/KorvaneVPN.lnk"
"$wine" "$setup" /S
"$wineserver" -w
for file in KorvaneVPN.exe Uninstall.exe Qt6Core.dll Qt6Gui.dll Qt6Widgets.dll Qt6Network.dll \
    platforms/qwindows.dll platforms/qoffscreen.dll styles/qwindowsvistastyle.dll tls/qschannelbackend.dll \
    data/app_assets/assets/images/korvane_window.png; do
    [ -f "$program/$file" ] || fail "the install has no $file"
done
for file in KorvaneVPN.exe Uninstall.exe; do
    osslsigncode verify -CAfile "$installers/signing_certificate.pem" -in "$program/$file" >"$work/verify.log" 2>&1 ||
        fail "the installed $file is not signed by the build's certificate: $(cat "$work/verify.log")"
done
[ -f "$shortcut" ] || fail "no Start-menu shortcut"
[ "$(registry_value DisplayVersion)" = "$version" ] || fail "the uninstall entry's version is '$(registry_value DisplayVersion)'"
registry_value UninstallString | grep -qF 'C:\Program Files\KorvaneVPN\Uninstall.exe' ||
    fail "the uninstall entry's command is '$(registry_value UninstallString)'"
echo "silent install: signed program, shortcut and uninstall entry in place"

"$demo" --port "$port" --state "$work/demo_state.json" >"$work/demo.log" 2>&1 &
demo_pid=$!
wait_for "$work/demo.log" "demo service on" 20
rm -rf "$WINEPREFIX"/drive_c/users/*/AppData/Roaming/KorvaneVPN "$WINEPREFIX"/drive_c/users/*/AppData/Local/KorvaneVPN
WINEQT_QPA_PLATFORM=offscreen WINEQT_QPA_FONTDIR='Z:\usr\share\fonts\truetype\dejavu' \
    "$wine" start 'C:\ProgramData\Microsoft\Windows\Start Menu\Programs\KorvaneVPN.lnk'
wait_for "$work/demo.log" "GET /api/app-settings -> 200" 60
echo "started from the shortcut: the installed program asked for its app settings"
# The preferences file: any file of the profile could be a save's short-lived temporary one.
settings=$(find "$WINEPREFIX"/drive_c/users/*/AppData -path '*KorvaneVPN*' -name preferences.json -type f | head -n 1)
[ -n "$settings" ] || fail "the started program left no settings in the user's profile"

# The uninstaller ends the running program itself.
"$wine" 'C:\Program Files\KorvaneVPN\Uninstall.exe' /S
"$wineserver" -w
[ ! -e "$program" ] || fail "the uninstall left $(find "$program" | head -n 5)"
[ ! -e "$shortcut" ] || fail "the uninstall left the shortcut"
[ -z "$(registry_value DisplayName)" ] || fail "the uninstall left the uninstall entry"
[ -f "$settings" ] || fail "the uninstall removed the user's settings, which were not asked for"
echo "silent uninstall: program, shortcut and entry gone, the user's settings kept"
