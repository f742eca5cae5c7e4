#!/bin/sh
# `cpack -G DEB` makes a Debian package of the program and its manual page,
# with the control fields a package needs, and the packaged program runs.
# Usage: deb_package_test.sh CPACK BUILD_DIR VERSION. Exit 77 (skipped)
# without dpkg-deb.
set -eu
cpack=$1 build=$2 version=$3
command -v dpkg-deb >/dev/null 2>&1 || { echo "dpkg-deb is not installed"; exit 77; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

"$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$tmp" >"$tmp/cpack.log" 2>&1 ||
    { cat "$tmp/cpack.log"; exit 1; }
set -- "$tmp"/*.deb
[ $# -eq 1 ] && [ -f "$1" ] || { echo "expected one .deb, found: $*"; exit 1; }
deb=$1
arch=$(dpkg --print-architecture)
[ "$(basename "$deb")" = "tolvex_${version}_${arch}.deb" ] ||
    { echo "unexpected package file name $(basename "$deb")"; exit 1; }

dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $6 }' | sort >"$tmp/files"
printf '%s\n' ./usr/bin/tolvex ./usr/share/man/man1/tolvex.1 >"$tmp/expected"
diff -u "$tmp/expected" "$tmp/files"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = tolvex ] || { echo "Package: $(field Package)"; exit 1; }
[ "$(field Version)" = "$version" ] || { echo "Version: $(field Version)"; exit 1; }
[ "$(field Section)" = utils ] || { echo "Section: $(field Section)"; exit 1; }
[ -n "$(field Maintainer)" ] || { echo "no Maintainer"; exit 1; }
field Description | grep -q . || { echo "no Description"; exit 1; }
# The C++ runtime is linked in: only the C library is needed.
for lib in libc6; do
    field Depends | grep -q "$lib" || { echo "Depends lacks $lib: $(field Depends)"; exit 1; }
done

dpkg-deb -x "$deb" "$tmp/root"
status=0
"$tmp/root/usr/bin/tolvex" >"$tmp/out" </dev/null || status=$?
[ "$status" -eq 1 ] || { echo "packaged tolvex without arguments ended with $status"; exit 1; }
grep -q 'Usage: Tolvex <MOXNAME>' "$tmp/out" || { echo "no usage line:"; cat "$tmp/out"; exit 1; }
