# Sourced by the Wine checks: a Wine session of the test's prefix (arguments 1 and 2: wine64 and the prefix), a work
# folder and a demo service slot that end with the script, and the waits and failures they share.
export WINEPREFIX="$2" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY
wine="$1"
wineserver="$(dirname "$wine")/wineserver"
work=$(mktemp -d)
demo_pid=""
cleanup() {
    [ -n "$demo_pid" ] && kill "$demo_pid" 2>/dev/null
    "$wineserver" -k 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}
wait_for() { # <file> <text> <seconds>
    i=0
    while ! grep -qF "$2" "$1" 2>/dev/null; do
        i=$((i + 1))
        [ "$i" -gt $(($3 * 5)) ] && fail "no \"$2\" in $1 within $3 s: $(cat "$1")"
        sleep 0.2
    done
}
