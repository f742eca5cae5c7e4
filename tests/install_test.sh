#!/bin/sh
# `cmake --install` puts the program and its manual page, and nothing else,
# where a Unix system looks for them, and the installed program runs.
# Usage: install_test.sh CMAKE BUILD_DIR SOURCE_DIR; a build for another
# processor names its emulator in TOLVEX_EMULATOR.
set -eu
cmake=$1 build=$2 source=$3
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

"$cmake" --install "$build" --prefix "$tmp/root" >/dev/null

(cd "$tmp/root" && find . -type f | sort) >"$tmp/files"
printf '%s\n' ./bin/tolvex ./share/man/man1/tolvex.1 >"$tmp/expected"
diff -u "$tmp/expected" "$tmp/files"

[ -x "$tmp/root/bin/tolvex" ] || { echo "bin/tolvex is not executable"; exit 1; }
cmp "$source/man/tolvex.1" "$tmp/root/share/man/man1/tolvex.1"

status=0
${TOLVEX_EMULATOR:-} "$tmp/root/bin/tolvex" >"$tmp/out" </dev/null || status=$?
[ "$status" -eq 1 ] || { echo "installed tolvex without arguments ended with $status"; exit 1; }
grep -q 'Usage: Tolvex <MOXNAME>' "$tmp/out" || { echo "no usage line:"; cat "$tmp/out"; exit 1; }
