#!/bin/sh
# Debian's package checker finds nothing in the package `cpack -G DEB`
# makes, information tags included; its whole report is printed. The
# desktop's validator finds nothing in its desktop entry either.
# Usage: deb_lintian_test.sh CPACK BUILD_DIR VERSION ARCH. Exit 77
# (skipped) without dpkg-deb, lintian or desktop-file-validate.
set -eu
cpack=$1 build=$2 version=$3 arch=$4
for tool in dpkg-deb lintian desktop-file-validate; do
    command -v "$tool" >/dev/null 2>&1 || { echo "$tool is not installed"; exit 77; }
done
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

"$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$tmp" >"$tmp/cpack.log" 2>&1 ||
    { cat "$tmp/cpack.log"; exit 1; }
deb=$tmp/tolvex_${version}_${arch}.deb
[ -f "$deb" ] || { echo "no $(basename "$deb"):"; ls "$tmp"; exit 1; }

# Information tags count too: the program is hardened and stripped as
# Debian's own are, so no tag at all may name the package.
status=0
lintian --display-info "$deb" >"$tmp/report" 2>&1 || status=$?
echo "lintian $(basename "$deb") (exit $status):"
cat "$tmp/report"
if grep -q '^[EWIX]: ' "$tmp/report"; then
    exit 1
fi
[ "$status" -eq 0 ] || { echo "lintian itself failed"; exit 1; }

dpkg-deb -x "$deb" "$tmp/root"
desktop-file-validate "$tmp/root/usr/share/applications/tolvex.desktop" >"$tmp/desktop" 2>&1 || true
echo "desktop-file-validate tolvex.desktop:"
cat "$tmp/desktop"
[ ! -s "$tmp/desktop" ] || exit 1
