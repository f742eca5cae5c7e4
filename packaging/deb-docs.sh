#!/bin/sh
# Adds to a staged /usr tree what Debian asks of every package: the
# copyright file in the machine-readable format, the changelog made from
# CHANGELOG.md, and the manual page compressed, all compressed files with
# gzip -9n so the same sources give the same bytes.
# Usage: deb-docs.sh STAGED_USR SOURCE_DIR MAINTAINER
set -euf
umask 022
usr=$1 source=$2 maintainer=$3
doc=$usr/share/doc/tolvex
mkdir -p "$doc"

gzip -9nf "$usr/share/man/man1/tolvex.1"
for page in tolvex-mount.1 tolvex-open-folder.1; do
    if [ -f "$usr/share/man/man1/$page" ]; then
        gzip -9nf "$usr/share/man/man1/$page"
    fi
done

# LICENSE is its title, the copyright line, then the licence's text.
{
    echo 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/'
    echo 'Upstream-Name: Tolvex'
    echo
    echo 'Files: *'
    sed -n 's/^Copyright (c) /Copyright: /p' "$source/LICENSE"
    echo 'Comment: The MIT licence, as LICENSE in the source states it.'
    echo 'License: Expat'
    sed '1,/^Copyright/d' "$source/LICENSE" | sed '1{/^$/d;}' | sed 's/^$/./; s/^/ /'
} >"$doc/copyright"

# Each release in CHANGELOG.md is a "## VERSION - YYYY-MM-DD HH:MM UTC"
# heading over "- " items, continued on lines indented by two spaces.
version=
stamp=
trailer() {
    [ -z "$version" ] || printf '\n -- %s  %s\n' "$maintainer" "$stamp"
}
while IFS= read -r line; do
    case $line in
    '## '*)
        trailer
        # shellcheck disable=SC2086
        set -- ${line#'## '}
        [ $# -eq 5 ] && [ "$2" = - ] && [ "$5" = UTC ] ||
            { echo "deb-docs.sh: unexpected release heading: $line" >&2; exit 1; }
        [ -z "$version" ] || echo
        version=$1
        stamp=$(LC_ALL=C date -u -R -d "$3 $4 UTC")
        printf 'tolvex (%s) unstable; urgency=medium\n\n' "$version"
        ;;
    '- '*)
        [ -z "$version" ] || printf '  * %s\n' "${line#'- '}"
        ;;
    '  '*)
        [ -z "$version" ] || printf '    %s\n' "${line#'  '}"
        ;;
    esac
done <"$source/CHANGELOG.md" >"$doc/changelog"
trailer >>"$doc/changelog"
gzip -9nf "$doc/changelog"
