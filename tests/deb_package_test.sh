#!/bin/sh
# `cpack -G DEB` makes a Debian package of the program, its manual page,
# copyright file and changelog, the desktop's files and the magic(5) entry,
# with the control fields a package needs; the packaged program runs and
# file(1) knows a pack by the packaged entry.
# Usage: deb_package_test.sh CPACK BUILD_DIR VERSION SOURCE_DIR ARCH, ARCH
# the package's architecture (and TOLVEX_EMULATOR as for install_test.sh).
# Exit 77 (skipped) without dpkg-deb.
set -eu
cpack=$1 build=$2 version=$3 source=$4 arch=$5
command -v dpkg-deb >/dev/null 2>&1 || { echo "dpkg-deb is not installed"; exit 77; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

"$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$tmp" >"$tmp/cpack.log" 2>&1 ||
    { cat "$tmp/cpack.log"; exit 1; }
set -- "$tmp"/*.deb
[ $# -eq 1 ] && [ -f "$1" ] || { echo "expected one .deb, found: $*"; exit 1; }
deb=$1
[ "$(basename "$deb")" = "tolvex_${version}_${arch}.deb" ] ||
    { echo "unexpected package file name $(basename "$deb")"; exit 1; }

dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $6 }' | sort >"$tmp/files"
printf '%s\n' ./usr/bin/tolvex ./usr/share/applications/tolvex.desktop \
    ./usr/share/doc/tolvex/changelog.gz ./usr/share/doc/tolvex/copyright \
    ./usr/share/doc/tolvex/tolvex.magic ./usr/share/icons/hicolor/scalable/apps/tolvex.svg \
    ./usr/share/man/man1/tolvex.1.gz ./usr/share/mime/packages/tolvex.xml >"$tmp/expected"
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
${TOLVEX_EMULATOR:-} "$tmp/root/usr/bin/tolvex" >"$tmp/out" </dev/null || status=$?
[ "$status" -eq 1 ] || { echo "packaged tolvex without arguments ended with $status"; exit 1; }
grep -q 'Usage: Tolvex <MOXNAME>' "$tmp/out" || { echo "no usage line:"; cat "$tmp/out"; exit 1; }

# Compressed with -9n: no name, no time stamp, best compression, so the
# same sources give the same package.
doc=$tmp/root/usr/share/doc/tolvex
for gz in "$tmp/root/usr/share/man/man1/tolvex.1.gz" "$doc/changelog.gz"; do
    header=$(od -An -tx1 -j3 -N6 "$gz" | tr -d ' \n')
    [ "$header" = 000000000002 ] || { echo "$gz: gzip header flags, time, level: $header"; exit 1; }
done
gzip -dc "$tmp/root/usr/share/man/man1/tolvex.1.gz" | cmp - "$source/man/tolvex.1"
grep -q "^\.TH TOLVEX 1 .* \"Tolvex $version\"" "$source/man/tolvex.1" ||
    { echo "the manual page is not of version $version:"; grep '^\.TH' "$source/man/tolvex.1"; exit 1; }

# The copyright file holds the whole licence, under LICENSE's copyright line.
grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' "$doc/copyright" ||
    { echo "copyright is not in the machine-readable format:"; cat "$doc/copyright"; exit 1; }
grep -qx 'Copyright: 2026 the Tolvex developers' "$doc/copyright" ||
    { echo "copyright lacks the copyright line:"; cat "$doc/copyright"; exit 1; }
sed '1,/^License: /d; s/^ //; s/^\.$//' "$doc/copyright" >"$tmp/licence"
sed '1,/^Copyright/d' "$source/LICENSE" | sed '1d' | diff -u - "$tmp/licence"

# The changelog has every release of CHANGELOG.md, this one first.
gzip -dc "$doc/changelog.gz" >"$tmp/changelog"
[ "$(head -n 1 "$tmp/changelog")" = "tolvex ($version) unstable; urgency=medium" ] ||
    { echo "the changelog does not begin with $version:"; head -n 3 "$tmp/changelog"; exit 1; }
releases=$(grep -c '^## ' "$source/CHANGELOG.md")
[ "$(grep -c '^tolvex (' "$tmp/changelog")" -eq "$releases" ] &&
    [ "$(grep -c '^ -- .*  [A-Z][a-z][a-z], [0-9]' "$tmp/changelog")" -eq "$releases" ] ||
    { echo "expected $releases releases:"; cat "$tmp/changelog"; exit 1; }

# file(1) with the packaged magic(5) entry, alone and before the system's
# own, knows a pack by its content and nothing else as one.
if command -v file >/dev/null 2>&1; then
    magic=$doc/tolvex.magic
    cp "$source/sample/sample.mox" "$tmp/GAMES"
    [ "$(file -b -m "$magic" "$tmp/GAMES")" = "Tolvex pack, 3 entries" ] ||
        { echo "file -m: $(file -b -m "$magic" "$tmp/GAMES")"; exit 1; }
    [ "$(file -b --mime-type -m "$magic" "$tmp/GAMES")" = application/x-tolvex-pack ] ||
        { echo "file --mime-type -m: $(file -b --mime-type -m "$magic" "$tmp/GAMES")"; exit 1; }
    [ "$(file -b -m "$magic:/usr/share/misc/magic" "$tmp/GAMES")" = "Tolvex pack, 3 entries" ] ||
        { echo "file -m with the system's: $(file -b -m "$magic:/usr/share/misc/magic" "$tmp/GAMES")"; exit 1; }
    # the signature's sixth byte is the NUL
    printf 'xx--0--x' >"$tmp/almost"
    case $(file -b -m "$magic" "$tmp/almost") in
    *Tolvex*) echo "file -m takes a wrong signature for a pack"; exit 1 ;;
    esac
fi
