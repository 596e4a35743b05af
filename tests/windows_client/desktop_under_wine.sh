#!/bin/sh
# The Windows KorvaneVPN.exe on a screen, under Wine with the windows platform on a private Xvfb, driven by keyboard
# against the demo service on loopback: its window carries the title "KorvaneVPN"; before anyone signs in it has no
# icon in the notification area, and once a user has signed in (consent, username and password) it has exactly one,
# the tray icon that also carries its notifications.
# Usage: desktop_under_wine.sh <wine64> <prefix> <KorvaneVPN.exe> <demo service> <port>
set -eu
wine="$1" prefix="$2" exe="$3" demo="$4" port="$5"
work=$(mktemp -d)
. "$(dirname "$0")/desktop_session.sh"
trap 'session_end; rm -rf "$work"' EXIT

start_display
prepare_prefix
start_demo "$port"
start_client

for property in WM_NAME _NET_WM_NAME; do
    title=$(xprop -id "$window" "$property" | sed -n 's/^[^=]*= "\(.*\)"$/\1/p')
    [ "$title" = "KorvaneVPN" ] || session_fail "the window's $property is \"$title\", not \"KorvaneVPN\""
done
echo "window title: KorvaneVPN"

give_consent
sleep 2
icons=$(tray_icon_count)
[ "$icons" -eq 0 ] || session_fail "$icons notification-area icons before anyone signed in, not none"

make_account winuser29 password123 482916
sign_in winuser29 password123
# Signed in, at the PIN that guards the window.
icons=$(tray_icon_count)
[ "$icons" -eq 1 ] || session_fail "$icons notification-area icons once signed in, not one"
echo "notification area: no icon signed out, one icon signed in"
