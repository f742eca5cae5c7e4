#!/bin/sh
# With the Debian package installed (its triggers having updated the
# desktop's databases), a pack is opened as a desktop without a desktop
# environment of its own opens it: xdg-open's generic mode finds its type
# by its content, the package's desktop entry as the type's default, and
# runs the entry in a terminal emulator (Terminal=true), on an X server of
# the test's own (Xvfb) with xterm. The pack is extracted into a folder
# beside it, the window holds its last line until a key, and the key ends
# it; the same through GIO (gio open), as GNOME Files opens it, and two
# packs opened together (gio launch, as a file manager opens a selection)
# in one window, each into the folder beside it. Run by
# .ci/check-package; a screenshot of the held window is left in
# SHOT (optional) for a person to look at.
# Usage: desktop_open_test.sh SOURCE_DIR [SHOT]
set -eu
source=$1 shot=${2:-}
for tool in xdg-open xdg-mime Xvfb xterm xdotool import; do
    command -v "$tool" >/dev/null 2>&1 || { echo "$tool is not installed"; exit 1; }
done
tmp=$(mktemp -d)
xvfb=
opener=
cleanup() {
    [ -z "$opener" ] || kill "$opener" 2>/dev/null || true
    [ -z "$xvfb" ] || kill "$xvfb" 2>/dev/null || true
    rm -rf "$tmp"
}
trap cleanup EXIT

# A user of the test's own, with nothing of the machine's user, and no
# desktop environment: xdg-open and xdg-mime take their generic ways.
export HOME="$tmp/home" XDG_CONFIG_HOME="$tmp/home/.config" XDG_DATA_HOME="$tmp/home/.local/share"
unset XDG_DATA_DIRS XDG_CONFIG_DIRS XDG_CURRENT_DESKTOP XDG_SESSION_DESKTOP DESKTOP_SESSION \
    KDE_FULL_SESSION KDE_SESSION_VERSION GNOME_DESKTOP_SESSION_ID MATE_DESKTOP_SESSION_ID \
    BROWSER TERMINAL 2>/dev/null || true
export LC_ALL=C.UTF-8
mkdir -p "$HOME" "$tmp/Downloads" "$tmp/elsewhere"

# The type by content alone, the way xdg-mime's generic mode asks for it
# (with mimetype, which Debian's xdg-utils recommends, and by GLib, as GNOME
# Files does); and the default application for it.
cp "$source/sample/sample.mox" "$tmp/Downloads/GAMES-NOEXT"
type=$(xdg-mime query filetype "$tmp/Downloads/GAMES-NOEXT")
[ "$type" = application/x-tolvex-pack ] || { echo "xdg-mime: a pack without its extension is $type"; exit 1; }
if command -v gio >/dev/null 2>&1; then
    gio info -a standard::content-type "$tmp/Downloads/GAMES-NOEXT" |
        grep -qx '  standard::content-type: application/x-tolvex-pack' ||
        { echo "gio:"; gio info -a standard::content-type "$tmp/Downloads/GAMES-NOEXT"; exit 1; }
fi
printf 'not a pack\n' >"$tmp/Downloads/notes"
[ "$(xdg-mime query filetype "$tmp/Downloads/notes")" != "$type" ] || { echo "xdg-mime: a text is a pack"; exit 1; }
default=$(xdg-mime query default application/x-tolvex-pack)
[ "$default" = tolvex.desktop ] || { echo "xdg-mime: the default for packs is '$default'"; exit 1; }
echo "xdg-mime: a pack without its extension is $type by its content, opened by $default"

# An X server of the test's own, on a free display.
Xvfb -displayfd 3 -screen 0 1280x400x24 -nolisten tcp 3>"$tmp/display" >"$tmp/xvfb.log" 2>&1 &
xvfb=$!
i=0
until [ -s "$tmp/display" ]; do
    i=$((i + 1))
    [ "$i" -lt 100 ] || { echo "Xvfb did not start:"; cat "$tmp/xvfb.log"; exit 1; }
    sleep 0.1
done
export DISPLAY=":$(cat "$tmp/display")"

# Debian's xdg-open runs a Terminal=true entry in $TERMINAL (with -e when
# it is one word) or x-terminal-emulator, and only when it has no terminal
# of its own: it is started here in a session without one. The terminal is
# named, so that the test is xterm's whatever the machine's default, and
# logs what it shows.
cp "$source/sample/sample.mox" "$tmp/Downloads/GAMES.MOX"
export TERMINAL="xterm -geometry 120x16+0+0 -fa Monospace -fs 11 -l -lf $tmp/screen.log -e"
(cd "$tmp/elsewhere" && exec setsid xdg-open "$tmp/Downloads/GAMES.MOX" </dev/null >"$tmp/open.log" 2>&1) &
opener=$!

# The files come beside the pack, then the window waits with its last line.
last="Files extracted to $tmp/Downloads/GAMES. Press any key to close this window."
i=0
until [ -f "$tmp/screen.log" ] && tr -d '\r' <"$tmp/screen.log" | grep -qxF "$last"; do
    i=$((i + 1))
    if [ "$i" -ge 300 ] || ! kill -0 "$opener" 2>/dev/null; then
        echo "no held last line; xdg-open:"; cat "$tmp/open.log"
        echo "the terminal showed:"; cat "$tmp/screen.log" 2>/dev/null || true
        exit 1
    fi
    sleep 0.1
done
for f in README.TXT DOCS/MANUAL.TXT PALETTE.BIN; do
    cmp "$source/sample/files/$f" "$tmp/Downloads/GAMES/${f#DOCS/}"
done
[ -z "$(ls -A "$tmp/elsewhere")" ] || { echo "files made where xdg-open started:"; ls -A "$tmp/elsewhere"; exit 1; }
# tolvex itself, under the terminal under xdg-open, still waits.
descendant() {
    ps -eo pid=,ppid=,comm= | awk -v top="$1" -v name="$2" '
        { parent[$1] = $2; comm[$1] = $3 }
        END { for (p in comm) if (comm[p] == name) for (q = p; q in parent; q = parent[q])
                  if (parent[q] == top) { print p; exit } }'
}
# Whether the process ends (a zombie counts) within so many tenths of a
# second.
ended() {
    n=0
    while ps -o stat= -p "$1" | grep -q '^[^Z]'; do
        n=$((n + 1))
        [ "$n" -lt "$2" ] || return 1
        sleep 0.1
    done
}
sleep 1
kill -0 "$opener" 2>/dev/null || { echo "the window closed without a key"; exit 1; }
held=$(descendant "$opener" tolvex)
[ -n "$held" ] || { echo "no tolvex under xdg-open:"; ps -eo pid,ppid,comm; exit 1; }
window=$(xdotool search --sync --class xterm | head -n 1)
[ -n "$window" ] || { echo "no terminal window"; exit 1; }
[ -z "$shot" ] || import -window root "$shot"
echo "held: $last"

# One key closes it, and xdg-open ends well with it.
xdotool windowfocus --sync "$window" key space
i=0
while kill -0 "$opener" 2>/dev/null; do
    i=$((i + 1))
    [ "$i" -lt 100 ] || { echo "the window did not close at the key"; exit 1; }
    sleep 0.1
done
status=0
wait "$opener" || status=$?
opener=
[ "$status" -eq 0 ] || { echo "xdg-open ended with $status:"; cat "$tmp/open.log"; exit 1; }
ended "$held" 50 || { echo "tolvex ($held) still runs"; exit 1; }
echo "closed by a key; xdg-open ended with 0"

# GNOME Files and other programs of GLib open it through GIO, which runs a
# Terminal=true entry in the first terminal of its own list it finds
# (xterm is one): the same folder, the same wait.
if command -v gio >/dev/null 2>&1; then
    rm -rf "$tmp/Downloads/GAMES"
    (cd "$tmp/elsewhere" && setsid gio open "$tmp/Downloads/GAMES.MOX" </dev/null >"$tmp/gio.log" 2>&1) ||
        { echo "gio open failed:"; cat "$tmp/gio.log"; exit 1; }
    run="tolvex --hold -d -- $tmp/Downloads/GAMES.MOX"
    i=0
    held=
    until [ -n "$held" ] && [ -f "$tmp/Downloads/GAMES/PALETTE.BIN" ] &&
          [ "$(wc -c <"$tmp/Downloads/GAMES/PALETTE.BIN")" -eq 17920 ]; do
        i=$((i + 1))
        [ "$i" -lt 300 ] || { echo "gio open: nothing extracted"; cat "$tmp/gio.log"; exit 1; }
        sleep 0.1
        held=$(ps -eo pid=,args= | awk -v run="$run" '{ pid = $1; sub(/^ *[0-9]+ /, "") } $0 == run { print pid }')
    done
    for f in README.TXT DOCS/MANUAL.TXT PALETTE.BIN; do
        cmp "$source/sample/files/$f" "$tmp/Downloads/GAMES/${f#DOCS/}"
    done
    sleep 1
    ps -o stat= -p "$held" | grep -q '^[^Z]' || { echo "gio open: the window closed without a key"; exit 1; }
    window=$(xdotool search --sync --onlyvisible --name . | tail -n 1)
    xdotool windowfocus --sync "$window" key space
    ended "$held" 100 || { echo "gio open: the window did not close at the key"; exit 1; }
    echo "gio open: extracted beside the pack, held, closed by a key"

    # Several packs selected in a file manager and opened together: GIO
    # hands the entry all of them (%F), as GNOME Files does, and they open
    # in one window, each into a folder beside it, held until one key.
    rm -rf "$tmp/Downloads/GAMES"
    mkdir "$tmp/Tools"
    cp "$source/sample/sample.mox" "$tmp/Tools/KIT.MOX"
    entry=
    for d in "$XDG_DATA_HOME" $(echo "${XDG_DATA_DIRS:-/usr/local/share:/usr/share}" | tr : ' '); do
        [ -f "$d/applications/$default" ] && { entry=$d/applications/$default; break; }
    done
    [ -n "$entry" ] || { echo "no $default in the data folders"; exit 1; }
    (cd "$tmp/elsewhere" && setsid gio launch "$entry" "$tmp/Downloads/GAMES.MOX" "$tmp/Tools/KIT.MOX" \
        </dev/null >"$tmp/launch.log" 2>&1) || { echo "gio launch failed:"; cat "$tmp/launch.log"; exit 1; }
    run="tolvex --hold -d -- $tmp/Downloads/GAMES.MOX $tmp/Tools/KIT.MOX"
    i=0
    held=
    until [ -n "$held" ] && [ "$(wc -c <"$tmp/Downloads/GAMES/PALETTE.BIN" 2>/dev/null)" = 17920 ] &&
          [ "$(wc -c <"$tmp/Tools/KIT/PALETTE.BIN" 2>/dev/null)" = 17920 ]; do
        i=$((i + 1))
        [ "$i" -lt 300 ] || { echo "gio launch: not both extracted"; ps -eo pid,args | grep tolvex; cat "$tmp/launch.log"; exit 1; }
        sleep 0.1
        held=$(ps -eo pid=,args= | awk -v run="$run" '{ pid = $1; sub(/^ *[0-9]+ /, "") } $0 == run { print pid }')
    done
    [ "$(echo "$held" | wc -l)" -eq 1 ] || { echo "gio launch: more than one tolvex: $held"; exit 1; }
    for f in README.TXT DOCS/MANUAL.TXT PALETTE.BIN; do
        cmp "$source/sample/files/$f" "$tmp/Downloads/GAMES/${f#DOCS/}"
        cmp "$source/sample/files/$f" "$tmp/Tools/KIT/${f#DOCS/}"
    done
    [ -z "$(ls -A "$tmp/elsewhere")" ] || { echo "files made where gio started:"; ls -A "$tmp/elsewhere"; exit 1; }
    sleep 1
    ps -o stat= -p "$held" | grep -q '^[^Z]' || { echo "gio launch: the window closed without a key"; exit 1; }
    window=$(xdotool search --sync --onlyvisible --name . | tail -n 1)
    xdotool windowfocus --sync "$window" key space
    ended "$held" 100 || { echo "gio launch: the window did not close at the key"; exit 1; }
    echo "gio launch of two packs: one window, each beside its pack, held, closed by a key"
fi
