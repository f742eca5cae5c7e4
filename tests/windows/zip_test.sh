#!/bin/sh
# cpack -G ZIP gives tolvex-VERSION-win64.zip: tolvex.exe, the Windows
# page and the licence with CR LF line ends, and the manual page as HTML, at
# its top.
# Usage: zip_test.sh CPACK BUILD_DIR VERSION SOURCE_DIR
set -eu
cpack=$1
build=$2
version=$3
src=$4
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
(cd "$build" && "$cpack" -G ZIP -B "$out" >/dev/null)
zip="$out/tolvex-$version-win64.zip"
[ -f "$zip" ] || { echo "no $zip"; ls "$out"; exit 1; }
list=$(unzip -Z1 "$zip" | sort | tr '\n' ' ')
[ "$list" = "LICENSE.txt README.txt tolvex.exe tolvex.html " ] || { echo "zip holds: $list"; exit 1; }
mkdir "$out/x"
(cd "$out/x" && unzip -q "$zip")
for f in README.txt:packaging/windows/README.txt LICENSE.txt:LICENSE; do
  got=$out/x/${f%%:*}
  # every line end is CR LF, and the text is the source's
  if tr -d '\r' < "$got" | cmp -s - "$src/${f#*:}"; then :; else echo "$got differs from its source"; exit 1; fi
  lf=$(tr -cd '\n' < "$got" | wc -c)
  crlf=$(grep -c "$(printf '\r')\$" "$got" || true)
  [ "$lf" -gt 0 ] && [ "$lf" = "$crlf" ] || { echo "$got: $lf line ends, $crlf of them CR LF"; exit 1; }
done
# The Windows page, UTF-8 with a BOM, so that Notepad of every Windows
# reads its ¿ and ■ right.
[ "$(head -n1 "$out/x/README.txt")" = "$(printf '\357\273\277Tolvex for Windows\r')" ] ||
  { echo "README.txt does not start with a BOM and the Windows page's title"; exit 1; }
grep -q '<title>TOLVEX(1)</title>' "$out/x/tolvex.html" || { echo "tolvex.html is not the manual page"; exit 1; }
[ "$(head -c2 "$out/x/tolvex.exe")" = "MZ" ] || { echo "tolvex.exe is not a program"; exit 1; }
echo "zip: $list"
