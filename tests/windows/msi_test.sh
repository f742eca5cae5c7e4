#!/bin/sh
# The installer, tolvex-VERSION-win64.msi: its tables hold what a per-user
# package needs (no elevation, HKCU only, a registry key path for every
# component in the profile and every folder there taken away again), and
# under Wine, in a prefix of the test's own, it installs quietly into
# %LOCALAPPDATA%\Programs\Tolvex with its registry values and an entry in
# the Apps list; a pack opened through the association as Explorer opens
# it (the verb's command read from the registry, %1 put in, started in
# another folder) is extracted beside itself, into a folder of its name,
# and "Extract here" puts the files beside it; uninstalling, as the Apps
# list does, leaves nothing.
# The double-click runs on an X server of the test's own (Xvfb), where the
# console of the program's own is a window: it waits on its last line
# until xdotool presses a key, and a screenshot of it is left in SHOT
# (optional) for a person to look at.
# Usage: msi_test.sh MSI TOLVEX_EXE VERSION SOURCE_DIR WINE [SHOT]
set -eu
msi=$1 exe=$2 version=$3 source=$4 wine=$5 shot=${6:-}
for tool in msiinfo Xvfb xdotool import; do
    command -v "$tool" >/dev/null 2>&1 || { echo "$tool is not installed"; exit 1; }
done
fail() { printf '%s\n' "$*"; exit 1; }

# ---- The tables, as far as the checks of Windows Installer's own
# validation (ICE) apply to a package for one user.
table() { msiinfo export "$msi" "$1" | tail -n +4 | tr -d '\r'; }
words=$(msiinfo suminfo "$msi" | sed -n 's/^Source: \([0-9]*\) .*/\1/p')
# 2: compressed; 8: no elevation asked for
[ "$words" = 10 ] || fail "summary word count $words, not 10 (compressed, no elevation)"
props=$(table Property)
has_prop() { printf '%s\n' "$props" | grep -qxF "$1	$2" || fail "no property $1=$2"; }
has_prop ProductName Tolvex
has_prop ProductVersion "$version"
has_prop Manufacturer "The Tolvex developers"
has_prop ARPNOMODIFY 1
if printf '%s\n' "$props" | grep -q '^ALLUSERS	'; then fail "ALLUSERS is set: not a per-user package"; fi
# Every registry value under HKCU (root 1), none under HKCR or HKLM.
registry=$(table Registry)
if printf '%s\n' "$registry" | awk -F '\t' '$2 != 1' | grep -q .; then
    fail "registry values outside HKCU: $(printf '%s\n' "$registry" | awk -F '\t' '$2 != 1')"
fi
# ICE38: a component in the profile has a HKCU registry value as its key
# path; ICE64: each folder of the profile it makes is removed.
components=$(table Component)
removes=$(table RemoveFile)
for dir in $(table Directory | awk -F '\t' '$2 != "" && $2 != "TARGETDIR" { print $1 }'); do
    printf '%s\n' "$removes" | awk -F '\t' -v d="$dir" '$4 == d && $5 == 2' | grep -q . ||
        fail "ICE64: the folder $dir is not removed on uninstall"
done
printf '%s\n' "$components" | awk -F '\t' '{ print $1 "|" $2 "|" $4 "|" $6 }' |
while IFS='|' read -r comp guid attrs key; do
    [ $((attrs & 4)) -eq 4 ] || fail "ICE38: component $comp has no registry key path"
    printf '%s\n' "$registry" | awk -F '\t' -v k="$key" -v c="$comp" '$1 == k && $6 == c' | grep -q . ||
        fail "ICE38: the key path of $comp is not one of its registry values"
    case $guid in {????????-????-????-????-????????????}) ;; *) fail "component $comp: GUID $guid" ;; esac
done
echo "msi tables: per user, no elevation, HKCU only, key paths and folders removed"

# ---- Under Wine, in a prefix of the test's own.
[ -x "$wine" ] || fail "no Wine at $wine"
wineserver=$(dirname "$wine")/wineserver64
[ -x "$wineserver" ] || wineserver=$(dirname "$wine")/wineserver
scratch=$(mktemp -d)
export TMPDIR="$scratch" WINEPREFIX="$scratch/prefix" WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
xvfb=
opener=
cleanup() {
    [ -z "$opener" ] || kill "$opener" 2>/dev/null || true
    "$wineserver" -k 2>/dev/null || true
    "$wineserver" -w 2>/dev/null || true
    [ -z "$xvfb" ] || kill "$xvfb" 2>/dev/null || true
    rm -rf "$scratch"
}
trap cleanup EXIT
# Wine's windows on an X server of the test's own, on a free display.
unset WAYLAND_DISPLAY
Xvfb -displayfd 3 -screen 0 1024x480x24 -nolisten tcp 3>"$scratch/display" >"$scratch/xvfb.log" 2>&1 &
xvfb=$!
i=0
until [ -s "$scratch/display" ]; do
    i=$((i + 1))
    [ "$i" -lt 100 ] || fail "Xvfb did not start: $(cat "$scratch/xvfb.log")"
    sleep 0.1
done
export DISPLAY=":$(cat "$scratch/display")"
mkdir -p "$WINEPREFIX"
"$wine" wineboot -i >/dev/null 2>&1 || true
user=$(ls "$WINEPREFIX/drive_c/users" | grep -vx Public | head -n 1)
[ -n "$user" ] || fail "wineboot made no user"
local_app="$WINEPREFIX/drive_c/users/$user/AppData/Local"
[ ! -e "$local_app/Programs" ] || fail "the new prefix already has $local_app/Programs"
win_dir="C:\\users\\$user\\AppData\\Local\\Programs\\Tolvex\\"
win_exe="${win_dir}tolvex.exe"
win() { printf 'Z:%s' "$1" | tr / '\\'; }
# The registry as text, to look for anything of the program's later on.
export_registry() {
    for hive in HKCU HKLM; do
        "$wine" reg export "$hive" "$scratch/$hive.reg" /y >/dev/null 2>&1 || fail "reg export $hive"
        iconv -f UTF-16LE -t UTF-8 "$scratch/$hive.reg" | tr -d '\r'
    done
}
export_registry >"$scratch/before.txt"

cp "$msi" "$scratch/tolvex.msi"
(cd "$scratch" && "$wine" msiexec /i tolvex.msi /qn) || fail "msiexec /i ended with $?"
for f in tolvex.exe README.txt LICENSE.txt tolvex.html; do
    [ -f "$local_app/Programs/Tolvex/$f" ] || fail "not installed: $f"
done
cmp "$exe" "$local_app/Programs/Tolvex/tolvex.exe"

# The values read back: KEY, the value's name ("" for the key's own), the data.
value() {
    if [ -z "$2" ]; then set -- "$1" /ve; else set -- "$1" /v "$2"; fi
    "$wine" reg query "$1" "$2" ${3:+"$3"} 2>/dev/null | tr -d '\r' |
        sed -n 's/^    .*    REG_[A-Z_]*    \{0,1\}//p'
}
classes='HKCU\Software\Classes'
while IFS='|' read -r key name data; do
    got=$(value "$key" "$name")
    [ "$got" = "$data" ] || fail "$key [$name]: '$got', not '$data'"
done <<EOF
$classes\\.mox||Tolvex.Pack
$classes\\.mox\\OpenWithProgids|Tolvex.Pack|
$classes\\Tolvex.Pack||Tolvex pack
$classes\\Tolvex.Pack\\DefaultIcon||"$win_exe",0
$classes\\Tolvex.Pack\\shell||open
$classes\\Tolvex.Pack\\shell\\open\\command||"$win_exe" -d "%1"
$classes\\Tolvex.Pack\\shell\\extracthere||Extract &here
$classes\\Tolvex.Pack\\shell\\extracthere\\command||"$win_exe" --here "%1"
$classes\\Applications\\tolvex.exe\\SupportedTypes|.mox|
HKCU\\Software\\Tolvex|InstallDir|$win_dir
EOF
if "$wine" reg query 'HKLM\Software\Classes\.mox' >/dev/null 2>&1; then
    fail "the association was made for every user"
fi
# The Apps list: the product, and the uninstall it runs.
product=$("$wine" uninstaller --list | tr -d '\r' | sed -n 's/^\({[0-9A-F-]*}\)|||Tolvex$/\1/p')
[ -n "$product" ] || fail "Tolvex is not in the Apps list: $("$wine" uninstaller --list)"
# (looked for a few times: on a loaded machine the query failed once, the
# Apps list naming the product, and passed when the test ran again)
arp=
for try in 1 2 3 4 5; do
    for root in HKCU HKLM; do
        k="$root\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\$product"
        if "$wine" reg query "$k" >/dev/null 2>&1; then arp=$k; fi
    done
    [ -z "$arp" ] || break
    sleep 1
done
[ -n "$arp" ] || fail "no uninstall entry for $product"
[ "$(value "$arp" DisplayName)" = Tolvex ] || fail "DisplayName: $(value "$arp" DisplayName)"
[ "$(value "$arp" DisplayVersion)" = "$version" ] || fail "DisplayVersion: $(value "$arp" DisplayVersion)"
[ "$(value "$arp" Publisher)" = "The Tolvex developers" ] || fail "Publisher: $(value "$arp" Publisher)"
uninstall=$(value "$arp" UninstallString)
[ "$uninstall" = "MsiExec.exe /X$product" ] || fail "UninstallString: $uninstall"
printf "%s\n" "installed for $user: $win_dir, the association and the Apps list's entry ($product)"

# ---- A pack opened as Explorer opens it: the verb's command from the
# registry with %1 the pack's path, started in another folder, as from the
# Desktop, search results or another program's "open with". The pack's
# folder and name have blanks, which the command's quotes keep.
# (Its output goes to a file: the console is not the program's own, and
# nothing waits.)
packs="$scratch/old packs"
mkdir -p "$packs" "$scratch/elsewhere"
cp "$source/sample/sample.mox" "$packs/MY GAMES.MOX"
pack_win=$(win "$packs/MY GAMES.MOX")
run_verb() { # VERB: the command's program and its arguments, %1 put in
    cmd=$(value "$classes\\Tolvex.Pack\\shell\\$1\\command" "")
    exe_part=${cmd#\"}
    exe_part=${exe_part%%\"*}
    args=${cmd#\""$exe_part"\" }
    case $args in
    '-d "%1"') (cd "$scratch/elsewhere" && "$wine" "$exe_part" -d "$pack_win" </dev/null >"$scratch/$1.log" 2>&1) ;;
    '--here "%1"') (cd "$scratch/elsewhere" && "$wine" "$exe_part" --here "$pack_win" </dev/null >"$scratch/$1.log" 2>&1) ;;
    *) fail "the $1 verb's arguments: $args" ;;
    esac || fail "the $1 verb ended with $?: $(cat "$scratch/$1.log")"
    [ -z "$(ls -A "$scratch/elsewhere")" ] || fail "the $1 verb made files where it ran: $(ls -A "$scratch/elsewhere")"
}
same_files() { # FOLDER
    for f in README.TXT DOCS/MANUAL.TXT PALETTE.BIN; do
        cmp "$source/sample/files/$f" "$1/${f#DOCS/}" || fail "not extracted into $1: ${f#DOCS/}"
    done
}
run_verb open
same_files "$packs/MY GAMES"
rm -rf "$packs/MY GAMES"
run_verb extracthere
same_files "$packs"
rm -f "$packs/README.TXT" "$packs/MANUAL.TXT" "$packs/PALETTE.BIN"

# The double-click itself, through ShellExecute, from another folder: a
# console window of the program's own, which waits on its last line for a
# key. Wine reads associations from HKLM only (it does not merge HKCU's
# classes into HKCR, as Windows does), so for this the user's classes are
# copied there and taken away again.
for key in .mox Tolvex.Pack; do
    "$wine" reg copy "$classes\\$key" "HKLM\\Software\\Classes\\$key" /s /f >/dev/null 2>&1 ||
        fail "reg copy $key"
done
(cd "$scratch/elsewhere" && exec "$wine" start /wait /unix "$packs/MY GAMES.MOX" </dev/null >"$scratch/start.log" 2>&1) &
opener=$!
i=0
until [ -f "$packs/MY GAMES/PALETTE.BIN" ] && [ "$(wc -c <"$packs/MY GAMES/PALETTE.BIN")" -eq 17920 ]; do
    i=$((i + 1))
    if [ "$i" -ge 300 ] || ! kill -0 "$opener" 2>/dev/null; then
        fail "the double-click extracted nothing: $(cat "$scratch/start.log")"
    fi
    sleep 0.1
done
same_files "$packs/MY GAMES"
[ -z "$(ls -A "$scratch/elsewhere")" ] || fail "files made where start ran: $(ls -A "$scratch/elsewhere")"
sleep 2
kill -0 "$opener" 2>/dev/null || fail "the console window closed without a key"
window=$(xdotool search --onlyvisible --name . | head -n 1)
[ -n "$window" ] || fail "no console window"
[ -z "$shot" ] || import -window root "$shot"
xdotool windowfocus --sync "$window" key space
i=0
while kill -0 "$opener" 2>/dev/null; do
    i=$((i + 1))
    [ "$i" -lt 100 ] || fail "the console window did not close at the key"
    sleep 0.1
done
status=0
wait "$opener" || status=$?
opener=
[ "$status" -eq 0 ] || fail "the double-click's run ended with $status: $(cat "$scratch/start.log")"
for key in .mox Tolvex.Pack; do
    "$wine" reg delete "HKLM\\Software\\Classes\\$key" /f >/dev/null 2>&1 || fail "reg delete $key"
done
echo "opened through the association: into \"MY GAMES\" beside the pack, held until a key; Extract here beside it"

# ---- Uninstalled as the Apps list does it, quietly: no file, folder or
# registry value of the program's is left.
(cd "$scratch" && "$wine" msiexec /x "$product" /qn) || fail "msiexec /x ended with $?"
[ ! -e "$local_app/Programs" ] || fail "left behind: $(find "$local_app/Programs")"
left=$(find "$WINEPREFIX/drive_c" -iname '*tolvex*' -o -iname '*.msi' | head)
[ -z "$left" ] || fail "files left behind: $left"
export_registry >"$scratch/after.txt"
if grep -i -e tolvex -e '\.mox' "$scratch/after.txt"; then fail "registry values left behind"; fi
# Windows Installer's own empty bookkeeping keys, the console window's
# settings and Wine's own aside, the registry has nothing it lacked before.
diff "$scratch/before.txt" "$scratch/after.txt" | sed -n 's/^> \[\(.*\)\]$/\1/p' |
    grep -v -e '^HKEY_CURRENT_USER\\Software\\Microsoft\\Installer' -e '^HKEY_CURRENT_USER\\Software\\Wine' \
        -e '^HKEY_CURRENT_USER\\Console' \
        -e '^HKEY_LOCAL_MACHINE\\Hardware' -e '^HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Installer' \
        >"$scratch/new-keys" || true
[ ! -s "$scratch/new-keys" ] || fail "keys left behind: $(cat "$scratch/new-keys")"
echo "uninstalled: no file, folder or registry value left"
