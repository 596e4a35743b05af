#!/bin/sh
# Reads KorvaneVPN.exe as Windows will: the DLLs it loads (the four Qt modules it is built on and never the SVG
# module, which the client does without), its version block and its icon.
# Usage: check_pe.sh <KorvaneVPN.exe> <version>
set -eu
exe="$1" version="$2"
fail() { echo "FAIL: $*" >&2; exit 1; }

dlls=$(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^[[:space:]]*DLL Name: //p')
for module in Qt6Core Qt6Gui Qt6Widgets Qt6Network; do
    echo "$dlls" | grep -qx "$module.dll" || fail "$exe does not load $module.dll; it loads: $dlls"
done
echo "$dlls" | grep -qi svg && fail "$exe loads an SVG module: $dlls"
echo "loads: $(echo "$dlls" | tr '\n' ' ')"

# The version block's strings are UTF-16; every other byte is dropped to read them.
strings_of_version=$(wrestool -x --raw -t 16 "$exe" | tr -d '\000')
for field in "ProductName" "FileDescription" "OriginalFilename"; do
    echo "$strings_of_version" | grep -q "$field" || fail "the version block has no $field"
done
echo "$strings_of_version" | grep -q "KorvaneVPN.exe" || fail "the version block does not name KorvaneVPN.exe"
echo "$strings_of_version" | grep -qF "$version" || fail "the version block does not hold version $version"
echo "version block: KorvaneVPN $version"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
wrestool -x -t group_icon -o "$work/icon.ico" "$exe" || fail "$exe has no icon group"
sizes=$(icotool -l "$work/icon.ico" | sed -n 's/.*--width=\([0-9]*\).*/\1/p' | sort -n | tr '\n' ' ')
[ "$sizes" = "16 24 32 48 64 128 256 " ] || fail "the icon has the sizes '$sizes', not 16 to 256"
echo "icon: $sizes"
