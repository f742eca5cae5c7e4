#!/bin/sh
# The static program's tarball holds, in one folder of its name, the
# program, its manual page, README.md and LICENSE; the program needs
# nothing from the system (no loader, no shared library) and extracts the
# sample pack as it was packed.
# Usage: tarball_test.sh CPACK BUILD_DIR NAME SOURCE_DIR: makes NAME.tar.gz
# in a scratch folder with BUILD_DIR's CPack configuration, or, with CPACK
# "-", checks BUILD_DIR/NAME.tar.gz as it is. TOLVEX_EMULATOR runs a
# program of another processor.
set -eu
cpack=$1 build=$2 name=$3 source=$4
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

if [ "$cpack" = - ]; then
    tarball=$build/$name.tar.gz
else
    "$cpack" -G TGZ --config "$build/CPackConfig.cmake" -B "$tmp" >"$tmp/cpack.log" 2>&1 ||
        { cat "$tmp/cpack.log"; exit 1; }
    tarball=$tmp/$name.tar.gz
fi
[ -f "$tarball" ] || { echo "no $tarball"; exit 1; }

tar -tzf "$tarball" | grep -v '/$' | sort >"$tmp/files"
printf '%s\n' "$name/LICENSE" "$name/README.md" "$name/tolvex" "$name/tolvex.1" >"$tmp/expected"
diff -u "$tmp/expected" "$tmp/files"
mkdir "$tmp/root"
tar -xzf "$tarball" -C "$tmp/root"
dir=$tmp/root/$name
cmp "$source/man/tolvex.1" "$dir/tolvex.1"
cmp "$source/README.md" "$dir/README.md"
cmp "$source/LICENSE" "$dir/LICENSE"

# Static: no program interpreter, no shared library needed.
readelf -lW "$dir/tolvex" >"$tmp/headers"
! grep -q 'INTERP' "$tmp/headers" || { echo "tolvex asks for a loader:"; cat "$tmp/headers"; exit 1; }
readelf -dW "$dir/tolvex" >"$tmp/dynamic" 2>&1 || true
! grep -q 'NEEDED' "$tmp/dynamic" || { echo "tolvex needs libraries:"; cat "$tmp/dynamic"; exit 1; }

mkdir "$tmp/out"
status=0
${TOLVEX_EMULATOR:-} "$dir/tolvex" "$source/sample/sample.mox" "$tmp/out" >"$tmp/log" </dev/null ||
    status=$?
[ "$status" -eq 0 ] || { echo "the sample pack ended with $status:"; cat "$tmp/log"; exit 1; }
grep -q 'Tolvex: 3 file(s) processed\.' "$tmp/log" || { cat "$tmp/log"; exit 1; }
# The comment after the banner's two lines, with CR LF line ends.
tr -d '\r' <"$tmp/log" | tail -n +3 | head -c "$(wc -c <"$source/sample/files/comment.txt")" |
    cmp - "$source/sample/files/comment.txt"
cmp "$source/sample/files/README.TXT" "$tmp/out/README.TXT"
cmp "$source/sample/files/DOCS/MANUAL.TXT" "$tmp/out/MANUAL.TXT"
cmp "$source/sample/files/PALETTE.BIN" "$tmp/out/PALETTE.BIN"
[ "$(ls "$tmp/out" | wc -l)" -eq 3 ] || { echo "more than the sample's files:"; ls "$tmp/out"; exit 1; }
echo "$name.tar.gz: static, whole, and the sample extracts as packed"
