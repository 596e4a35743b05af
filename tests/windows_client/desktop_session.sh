# Sourced by what drives the Windows client on a screen (the desktop check, scripts/screenshots --windows): a private
# Xvfb, a Wine prefix whose programs draw on it, the demo service on loopback, and the client driven as a user
# drives it, by keyboard. Needs: $wine, $exe, $demo (the demo service), $prefix and $work set by the caller; it sets
# DISPLAY and WINEPREFIX and adds what it starts to the caller's clean-up through session_end.
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wineserver="$(dirname "$wine")/wineserver"
session_pids=""

session_end() {
    "$wineserver" -k 2>/dev/null || true
    for pid in $session_pids; do kill "$pid" 2>/dev/null || true; done
}

session_fail() {
    echo "FAIL: $*" >&2
    [ -f "$work/client.log" ] && tail -n 30 "$work/client.log" >&2
    exit 1
}

# A display number nobody holds, and its server.
start_display() {
    number=$((90 + $$ % 100))
    while [ -e "/tmp/.X11-unix/X$number" ] || [ -e "/tmp/.X$number-lock" ]; do number=$((number + 1)); done
    Xvfb ":$number" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
    session_pids="$session_pids $!"
    export DISPLAY=":$number"
    i=0
    until xdpyinfo >/dev/null 2>&1; do
        i=$((i + 1))
        [ "$i" -gt 100 ] && session_fail "Xvfb on $DISPLAY did not start"
        sleep 0.1
    done
}

# Made once per prefix folder: a headless prefix uses Wine's null driver, which draws nothing on a display.
prepare_prefix() {
    [ -f "$WINEPREFIX/.korvane-ready" ] && return
    "$wineserver" -k 2>/dev/null || true
    rm -rf "$WINEPREFIX"
    "$wine" wineboot -i >/dev/null 2>&1
    # A bare prefix has no Windows UI font and falls back to a serif; a sans face stands in, as on Windows.
    for face in "MS Shell Dlg" "MS Shell Dlg 2" "Tahoma" "Segoe UI"; do
        "$wine" reg add 'HKCU\Software\Wine\Fonts\Replacements' /v "$face" /d "DejaVu Sans" /f >/dev/null 2>&1
    done
    "$wineserver" -w
    touch "$WINEPREFIX/.korvane-ready"
}

start_demo() { # <port or empty for the built-in one>
    set -- ${1:+--port "$1"}
    "$demo" "$@" --state "$work/demo_state.json" >"$work/demo.log" 2>&1 &
    session_pids="$session_pids $!"
    wait_log "$work/demo.log" "demo service on" 20
    demo_url=$(sed -n 's/.*demo service on \(http[^ ]*\).*/\1/p' "$work/demo.log" | head -n 1)
}

wait_log() { # <file> <text> <seconds>
    i=0
    while ! grep -qF "$2" "$1" 2>/dev/null; do
        i=$((i + 1))
        [ "$i" -gt $(($3 * 5)) ] && session_fail "no \"$2\" in $1 within $3 s"
        sleep 0.2
    done
}

# The client with a fresh profile, on the windows platform; `window` is its main window once it shows. Qt draws text
# with FreeType here: through Wine's GDI, Qt's font fallback for an emoji (the flag tile on the home page) reaches
# the machine's colour emoji font, whose bitmap-only glyphs Wine's GDI hands back unreadable, and the program
# crashes inside Qt's font engine. Windows has GDI fonts of its own and is not affected.
start_client() {
    rm -rf "$WINEPREFIX"/drive_c/users/*/AppData/Roaming/KorvaneVPN "$WINEPREFIX"/drive_c/users/*/AppData/Local/KorvaneVPN
    WINEQT_QPA_PLATFORM="windows:fontengine=freetype" WINEQT_FORCE_STDERR_LOGGING=1 "$wine" "$exe" >"$work/client.log" 2>&1 &
    session_pids="$session_pids $!"
    window=""
    i=0
    while [ -z "$window" ]; do
        i=$((i + 1))
        [ "$i" -gt 300 ] && session_fail "no window named KorvaneVPN within 60 s"
        window=$(xdotool search --onlyvisible --name '^KorvaneVPN$' 2>/dev/null | head -n 1 || true)
        sleep 0.2
    done
}

keys() { xdotool key --delay 60 "$@"; }
typed() { xdotool type --delay 40 "$1"; }

# An account made at the service with its app PIN, as a user who signed up on another device has one.
make_account() { # <username> <password> <PIN>
    python3 - "$demo_url" "$1" "$2" "$3" <<'EOF' || session_fail "the demo service refused the account"
import json, sys, urllib.request
url, user, password, pin = sys.argv[1:]
def post(path, body, token=None):
    headers = {"Content-Type": "application/json", "Accept": "application/json"}
    if token:
        headers["Authorization"] = "Bearer " + token
    request = urllib.request.Request(url.rstrip("/") + "/" + path, json.dumps(body).encode(), headers)
    return json.loads(urllib.request.urlopen(request, timeout=10).read())
answer = post("api/user_registration", {"username": user, "display_name": user, "password": password,
                                        "password_confirmation": password, "device_id": "windows-check"})
token = answer.get("access_token") or answer.get("data", {}).get("access_token")
post("api/user/pin/set", {"pin": pin}, token)
EOF
}

# The first start's consent, by keyboard: past the two links to the box, tick it, agree.
give_consent() {
    wait_log "$work/client.log" "[Consent] Asking for consent" 60
    sleep 1
    xdotool windowfocus --sync "$window" 2>/dev/null || true
    keys Tab Tab Tab Tab space Return
}

# The sign-in page, by keyboard: the page puts the cursor in the username. It leads to the PIN that guards the window.
sign_in() { # <username> <password>
    xdotool windowfocus --sync "$window" 2>/dev/null || true
    typed "$1"
    keys Tab
    typed "$2"
    keys Return
    wait_log "$work/demo.log" "GET /api/user -> 200" 30
    sleep 2
}

enter_pin() { # <PIN>
    typed "$1"
    wait_log "$work/demo.log" "GET /api/servers -> 200" 30
}

# How many icons the notification area shows. Without a desktop's tray to dock into, Wine draws them itself, side by
# side in squares from the left of its "Wine System Tray" window, which is shown only while it holds one.
tray_icon_count() {
    tray=$(xdotool search --onlyvisible --name '^Wine System Tray$' 2>/dev/null | head -n 1 || true)
    if [ -z "$tray" ]; then
        echo 0
        return
    fi
    xwd -id "$tray" -silent | xwdtopnm 2>/dev/null | python3 -c '
import sys
data = sys.stdin.buffer.read()
fields, at = [], 0
while len(fields) < 4:  # P6, width, height, maximum, each after white space
    while data[at:at + 1].isspace():
        at += 1
    start = at
    while not data[at:at + 1].isspace():
        at += 1
    fields.append(data[start:at])
width, height = int(fields[1]), int(fields[2])
pixels = data[at + 1:]
def pixel(x, y):
    return pixels[(y * width + x) * 3:(y * width + x) * 3 + 3]
background = pixel(width - 1, height // 2)
icons = 0
for left in range(0, width - height + 1, height):
    if any(pixel(x, y) != background for x in range(left, left + height) for y in range(height)):
        icons += 1
print(icons)'
}
