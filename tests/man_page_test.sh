#!/bin/sh
# The manual page is clean for every formatter on the machine: mandoc's lint
# and groff with all warnings, on the devices man(1) uses.
# Usage: man_page_test.sh PAGE. Exit 77 (skipped) when neither is installed.
set -eu
page=$1
checked=no

complain() {
    printf '%s: %s\n' "$1" "$2"
    exit 1
}

if command -v mandoc >/dev/null 2>&1; then
    out=$(mandoc -T lint -W all "$page" 2>&1) || complain "mandoc -T lint" "$out"
    [ -z "$out" ] || complain "mandoc -T lint" "$out"
    checked=yes
fi
if command -v groff >/dev/null 2>&1; then
    for device in ps utf8 ascii; do
        out=$(groff -man -ww -z -T"$device" "$page" 2>&1) || complain "groff -T$device" "$out"
        [ -z "$out" ] || complain "groff -T$device" "$out"
    done
    checked=yes
fi
[ "$checked" = yes ] || { echo "neither mandoc nor groff is installed"; exit 77; }
