#!/usr/bin/env bash
# Checks the Debian packages that scripts/package built: lintian (no errors), then an install into a throw-away
# root with dpkg --root (maintainer scripts run outside a chroot with DPKG_ROOT set, as they support), what landed
# there (files, libraries, the unit and its enablement, the group, the desktop entry, the AppStream data), and the
# purge, which must leave nothing of the packages behind. Skips with one line where this machine cannot do it.
# Usage: tests/packaging/check_packages.sh <folder with the .deb files>
set -euo pipefail

packages_dir=$(cd "$1" && pwd)
skip() { echo "SKIP packaging check: $*"; exit 0; }
for tool in dpkg dpkg-deb lintian desktop-file-validate appstreamcli systemctl; do
    command -v "$tool" >/dev/null || skip "$tool is not installed (scripts/setup installs it)"
done
[ "$(id -u)" -eq 0 ] || skip "installing into a throw-away root needs root"

client=$(ls "$packages_dir"/korvanevpn_*.deb)
webengine=$(ls "$packages_dir"/korvanevpn-webengine_*.deb)
root=$(mktemp -d /tmp/korvane-pkg30.XXXXXX)
trap 'rm -rf "$root" "$root.dpkg" "$root.lintian"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

echo "== lintian"
lintian --tag-display-limit 0 "$client" "$webengine" 2>&1 | grep -v 'running with root privileges' | tee "$root.lintian" || true
! grep -q '^E:' "$root.lintian" || { rm -f "$root.lintian"; fail "lintian reports errors"; }
rm -f "$root.lintian"

echo "== install into $root"
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates" "$root/var/log" "$root/etc"
touch "$root/var/lib/dpkg/status"
printf 'root:x:0:\n' >"$root/etc/group"
printf 'root:x:0:0:root:/root:/bin/sh\n' >"$root/etc/passwd"
# Dependencies (Qt, WireGuard tools) are this machine's, not the empty root's.
dpkg_root=(dpkg --root="$root" --force-script-chrootless --force-depends --log=/dev/null)
"${dpkg_root[@]}" -i "$client" "$webengine" >"$root.dpkg" 2>&1 || { cat "$root.dpkg"; fail "dpkg -i"; }
rm -f "$root.dpkg"

for file in usr/lib/korvanevpn/KorvaneVPN usr/lib/korvanevpn/korvane-tunnel-helper \
    usr/lib/korvanevpn/plugins/libkorvane_webengine.so lib/systemd/system/korvane-tunnel-helper.service \
    usr/lib/sysusers.d/korvanevpn.conf usr/share/applications/korvanevpn.desktop \
    usr/share/metainfo/com.korvanevpn.KorvaneVPN.metainfo.xml usr/share/man/man8/korvane-tunnel-helper.8.gz \
    usr/share/man/man1/korvanevpn.1.gz usr/share/doc/korvanevpn/copyright; do
    [ -e "$root/$file" ] || fail "$file is missing"
done
for size in 16 22 24 32 48 64 128 256 512; do
    file "$root/usr/share/icons/hicolor/${size}x${size}/apps/korvanevpn.png" | grep -q "PNG image data, $size x $size" ||
        fail "no ${size}px icon"
done
[ "$(readlink -f "$root/usr/bin/korvanevpn")" = "$root/usr/lib/korvanevpn/KorvaneVPN" ] || fail "korvanevpn link"
# The installed programs find their libraries without the build tree.
for binary in usr/lib/korvanevpn/KorvaneVPN usr/lib/korvanevpn/korvane-tunnel-helper \
    usr/lib/korvanevpn/plugins/libkorvane_webengine.so; do
    ! ldd "$root/$binary" | grep -q 'not found' || fail "$binary misses libraries"
    ! readelf -d "$root/$binary" | grep -q 'RUNPATH\|RPATH' || fail "$binary keeps a build path"
done
grep -q '^korvane-vpn:x:[0-9]*:' "$root/etc/group" || fail "the korvane-vpn group was not created"
[ -L "$root/etc/systemd/system/multi-user.target.wants/korvane-tunnel-helper.service" ] ||
    fail "the helper's service is not enabled"
grep -q '^ExecStart=/usr/lib/korvanevpn/korvane-tunnel-helper ' "$root/lib/systemd/system/korvane-tunnel-helper.service" ||
    fail "the unit does not start the installed helper"
if command -v systemd-analyze >/dev/null && [ -d /lib/systemd/system ]; then
    # The targets it names are the system's; lent to the root's runtime folder for the check only.
    mkdir -p "$root/run/systemd/system"
    cp -a /lib/systemd/system/*.target "$root/run/systemd/system/"
    systemd-analyze --root="$root" verify korvane-tunnel-helper.service || fail "systemd-analyze verify"
    rm -rf "$root/run"
fi
desktop-file-validate "$root/usr/share/applications/korvanevpn.desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net "$root/usr/share/metainfo/com.korvanevpn.KorvaneVPN.metainfo.xml" ||
    fail "appstreamcli validate"
# Removal: the service stops before the helper lifts the kill switch, and only on the running system.
prerm="$root/var/lib/dpkg/info/korvanevpn.prerm"
stop=$(grep -n 'systemctl stop korvane-tunnel-helper' "$prerm" | cut -d: -f1)
restore=$(grep -n 'korvane-tunnel-helper --restore-internet' "$prerm" | cut -d: -f1)
[ -n "$stop" ] && [ -n "$restore" ] && [ "$stop" -lt "$restore" ] || fail "removal must stop the service first"

echo "== purge"
"${dpkg_root[@]}" --purge korvanevpn-webengine korvanevpn >"$root.dpkg" 2>&1 || { cat "$root.dpkg"; fail "purge"; }
rm -f "$root.dpkg"
left=$(cd "$root" && find . ! -type d ! -path './var/lib/dpkg/*' ! -path './etc/group*' ! -path './etc/passwd*' \
    ! -path './etc/gshadow*' ! -path './etc/shadow*' ! -path './etc/.pwd.lock' | sort)
[ -z "$left" ] || fail "left after the purge: $left"
# The folders the packages made went with them.
[ ! -e "$root/usr" ] && [ ! -e "$root/lib" ] || fail "folders left after the purge: $(cd "$root" && find usr lib | head -5)"
echo "packages: lintian clean of errors, installed, checked and purged"
