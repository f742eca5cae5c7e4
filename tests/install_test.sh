#!/bin/sh
# `cmake --install` puts the program, its manual page and the desktop's
# files (the type of a pack, the desktop entry, its icon, the magic(5)
# entry), and nothing else, where a Unix system looks for them; the
# desktop's databases of the prefix then know a pack by its content, and
# the installed program runs.
# Usage: install_test.sh CMAKE BUILD_DIR SOURCE_DIR; a build for another
# processor names its emulator in TOLVEX_EMULATOR.
set -eu
cmake=$1 build=$2 source=$3
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

"$cmake" --install "$build" --prefix "$tmp/root" >"$tmp/install.log" 2>&1 ||
    { cat "$tmp/install.log"; exit 1; }

# (what update-mime-database and update-desktop-database made of them
# aside: the databases of the prefix)
(cd "$tmp/root" && find . -type f | sort) |
    awk '!/^\.\/share\/mime\// || /^\.\/share\/mime\/packages\//' |
    grep -vx '\./share/applications/mimeinfo\.cache' >"$tmp/files"
printf '%s\n' ./bin/tolvex ./share/applications/tolvex.desktop ./share/doc/tolvex/tolvex.magic \
    ./share/icons/hicolor/scalable/apps/tolvex.svg ./share/man/man1/tolvex.1 \
    ./share/mime/packages/tolvex.xml >"$tmp/expected"
diff -u "$tmp/expected" "$tmp/files"
for f in applications/tolvex.desktop doc/tolvex/tolvex.magic icons/hicolor/scalable/apps/tolvex.svg \
         mime/packages/tolvex.xml; do
    cmp "$source/packaging/linux/${f##*/}" "$tmp/root/share/$f"
done

# A pack without its extension is a pack to the prefix's own databases, and
# the desktop entry is the one that opens it.
if command -v update-mime-database >/dev/null 2>&1 && command -v mimetype >/dev/null 2>&1; then
    cp "$source/sample/sample.mox" "$tmp/GAMES"
    type=$(XDG_DATA_HOME="$tmp/none" XDG_DATA_DIRS="$tmp/root/share" mimetype -b "$tmp/GAMES")
    [ "$type" = application/x-tolvex-pack ] || { echo "a pack without its extension is $type"; exit 1; }
fi
if command -v update-desktop-database >/dev/null 2>&1; then
    grep -qx 'application/x-tolvex-pack=tolvex.desktop;' "$tmp/root/share/applications/mimeinfo.cache" ||
        { echo "mimeinfo.cache:"; cat "$tmp/root/share/applications/mimeinfo.cache"; exit 1; }
fi

[ -x "$tmp/root/bin/tolvex" ] || { echo "bin/tolvex is not executable"; exit 1; }
cmp "$source/man/tolvex.1" "$tmp/root/share/man/man1/tolvex.1"

status=0
${TOLVEX_EMULATOR:-} "$tmp/root/bin/tolvex" >"$tmp/out" </dev/null || status=$?
[ "$status" -eq 1 ] || { echo "installed tolvex without arguments ended with $status"; exit 1; }
grep -q 'Usage: Tolvex <MOXNAME>' "$tmp/out" || { echo "no usage line:"; cat "$tmp/out"; exit 1; }
