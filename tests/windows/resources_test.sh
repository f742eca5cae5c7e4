#!/bin/sh
# tolvex.exe carries a version resource with the project's version and
# LICENSE's copyright line, and a manifest: run as the invoker, Windows 7 to
# 11 supported, long paths. Both are read back from the built file.
# Usage: resources_test.sh WINDRES TOLVEX_EXE VERSION LICENSE
set -eu
windres=$1
exe=$2
version=$3
license=$4
rc=$("$windres" -i "$exe" -O rc)
fail() { echo "$1"; printf "%s\n" "$rc"; exit 1; }

has() { printf "%s\n" "$rc" | grep -qxF "$1" || fail "no line: $1"; }
numbers=$(echo "$version" | sed 's/\./, /g')
has " FILEVERSION $numbers, 0"
has " PRODUCTVERSION $numbers, 0"
has " FILETYPE 0x1"
copyright=$(grep -m1 '^Copyright ' "$license")
for value in "ProductName\", \"Tolvex" "FileDescription\", \"Tolvex pack extractor" \
             "FileVersion\", \"$version" "ProductVersion\", \"$version" \
             "OriginalFilename\", \"tolvex.exe" "LegalCopyright\", \"$copyright"; do
  has "      VALUE \"$value\""
done

# The manifest: resource 24 number 1, its text as the string lines that
# follow, with "" for each quote.
manifest=$(printf "%s\n" "$rc" | sed -n '/^1 24 /,/^END$/p' | sed -n 's/^  "\(.*\)\\n"$/\1/p' | sed 's/""/"/g')
[ -n "$manifest" ] || fail "no manifest (resource 24, number 1)"
printf "%s\n" "$manifest" | xmllint --noout - || fail "the manifest is not well-formed XML"
flat=$(printf "%s\n" "$manifest" | tr -d '\n')
for want in '<requestedExecutionLevel level="asInvoker" uiAccess="false"/>' \
            '{35138b9a-5d96-4fbd-8e2d-a2440225f93a}' '{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}' \
            '{1f676c76-80e1-4239-95bb-83d0f6d0da78}' '{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}' \
            '<longPathAware xmlns="http://schemas.microsoft.com/SMI/2016/WindowsSettings">true</longPathAware>'; do
  case "$flat" in *"$want"*) ;; *) fail "the manifest lacks $want" ;; esac
done
echo "version $version, $copyright; manifest: asInvoker, Windows 7-11, long paths"
