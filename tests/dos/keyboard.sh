#!/usr/bin/env bash
# tests/dos/keyboard.sh WORK SCREENSHOT: the keyboard in DOSBox, on a
# display of Xvfb, with keys typed by xdotool: the overwrite question, and
# Ctrl-C and Ctrl-Break during a run. Standard
# output is the screen here, so everything the run shows is drawn by the
# program itself; the screen is kept as SCREENSHOT, to be looked at. WORK
# holds TOLVEX.COM and EL.BAT in c/ (from .ci/dos-tests).
#
# The pack: FIRST.TXT, new, whose file shows that the run has begun;
# README.TXT, which is there and gets "s" after keys the question
# ignores (a letter, a function key, Ctrl-C); a name of glyphs ☺◙♪ (bytes
# 1, 10, 13), which DOS can't have in a name and gets as G___.TXT, shown so;
# KEEP.TXT, which is there and gets "n".
#
# Ctrl-C, or Ctrl-Break, a second into the copy of a pack of 8 MB, which
# takes DOSBox several seconds at its default speed, ends the run as on the
# other systems: status 130 or 131, standard output written out, the file
# kept as far as it got. DOSBox's keyboard BIOS drops Ctrl+Pause, the PC's
# Ctrl-Break: BREAKKEY.COM (breakkey.s), left resident before the run, does
# for it what a PC's BIOS does.
set -euo pipefail
w=$1
shot=$2
top=$(cd "$(dirname "$0")/../.." && pwd)
q="$w/q"
rm -rf "$q" && mkdir "$q"
cp "$w/c/TOLVEX.COM" "$w/c/EL.BAT" "$q/"
printf 'new README\r\n' > "$w/readme"
printf 'glyphs\r\n' > "$w/glyphs"
printf 'new KEEP\r\n' > "$w/keep"
printf 'old README\r\n' > "$q/README.TXT"
printf 'old KEEP\r\n' > "$q/KEEP.TXT"
# Its comment's controls act on standard output, the screen here: a tab, a
# backspace (over the "X") and ESC, which is no control there and is drawn.
printf 'Tab:\there; ab: aX\bb; esc: \033\n' > "$w/comment"
"$top/build/mkpack" "$q/Q.MOX" -c "$w/comment" 'FIRST.TXT'="$w/keep" 'README.TXT'="$w/readme" "$(printf 'G\001\012\015.TXT')"="$w/glyphs" \
  'KEEP.TXT'="$w/keep"
# The run starts on two rows of yellow on blue, painted through DOSBox's
# ANSI driver, with the cursor at the start of the second: the program draws
# in those colours, and a row scrolled in is blanked in them.
printf '@ECHO OFF\r\nCLS\r\nECHO \033[1;33;44m%79s\033[0m\r\nECHO \033[1;33;44m%79s\033[0m\r\nECHO \033[2A\r\nTOLVEX.COM Q.MOX\r\n' \
  "" "" > "$q/Q.BAT"

# keys_run DIR COMMAND READY SCREENSHOT KEYS...: COMMAND in DOSBox in DIR,
# then EL.BAT writes its status to ST.EL; the keys are typed a second after
# the file READY appears in DIR (by then the program waits at its question;
# keys typed before the question are dropped by it), 0.3 s apart, "wait" a
# second.
keys_run() {
  local dir=$1 command=$2 ready=$3 screenshot=$4
  shift 4
  cat > "$dir/run.sh" <<EOS
#!/usr/bin/env bash
set -u
SDL_AUDIODRIVER=dummy dosbox -conf "$w/dosbox.conf" -noconsole -c "mount c $dir" -c "c:" -c "CLS" \\
  -c "$command" -c "CALL EL.BAT ST" >"$dir/dosbox.log" 2>&1 &
pid=\$!
win=
for _ in \$(seq 50); do
  win=\$(xdotool search --class dosbox 2>/dev/null | tail -1) && [ -n "\$win" ] && break
  sleep 0.2
done
[ -n "\$win" ] || { echo "no DOSBox window; DOSBox said:" >&2; cat "$dir/dosbox.log" >&2; kill \$pid 2>/dev/null; exit 3; }
for _ in \$(seq 150); do [ -e "$dir/$ready" ] && break; sleep 0.2; done
sleep 1
for k in $*; do
  if [ "\$k" = wait ]; then sleep 1; else xdotool key --window "\$win" "\$k" 2>/dev/null; sleep 0.3; fi
done
for _ in \$(seq 100); do [ -s "$dir/ST.EL" ] && break; sleep 0.2; done
sleep 1
import -window root "$screenshot"
kill \$pid
wait \$pid 2>/dev/null
exit 0
EOS
  chmod +x "$dir/run.sh"
  # The X server takes a free display itself and says which (-displayfd):
  # xvfb-run -a looks for one from a number and then starts the server, and
  # two runs at once (another checkout's tests on this machine) could both
  # take the same one.
  # A DOSBox that shows no window at all (seen now and then on a loaded
  # machine, its X server just started) is started once more.
  local tries=0 rc=0
  while :; do
    rc=0
    rm -f "$dir/display"
    Xvfb -displayfd 3 -screen 0 720x420x24 -nolisten tcp 3>"$dir/display" >"$dir/xvfb.log" 2>&1 &
    local xvfb=$! i=0
    until [ -s "$dir/display" ]; do
      i=$((i + 1))
      [ "$i" -lt 100 ] || { echo "Xvfb did not start:" >&2; cat "$dir/xvfb.log" >&2; kill "$xvfb" 2>/dev/null; exit 1; }
      sleep 0.1
    done
    DISPLAY=":$(cat "$dir/display")" "$dir/run.sh" || rc=$?
    kill "$xvfb" 2>/dev/null || true
    wait "$xvfb" 2>/dev/null || true
    tries=$((tries + 1))
    [ "$rc" = 3 ] && [ "$tries" -lt 3 ] || break
    echo "no DOSBox window: trying again"
    rm -f "$dir/ST.EL" "$dir/$ready"
  done
  return 0
}

echo "== the question, in DOSBox under Xvfb"
keys_run "$q" "CALL Q.BAT" FIRST.TXT "$shot" x F1 ctrl+c s wait ctrl+c n

fail=0
[ "$(tr -d '\r\n ' < "$q/ST.EL" 2>/dev/null)" = 0 ] || { echo "FAIL question: status $(cat "$q/ST.EL" 2>/dev/null)" >&2; fail=1; }
cmp "$w/readme" "$q/README.TXT" || { echo "FAIL question: README.TXT not replaced after s" >&2; fail=1; }
cmp "$w/glyphs" "$q/G___.TXT" || { echo "FAIL question: G___.TXT" >&2; fail=1; }
printf 'old KEEP\r\n' | cmp - "$q/KEEP.TXT" || { echo "FAIL question: KEEP.TXT replaced after n" >&2; fail=1; }
[ "$fail" = 0 ] && echo "ok question: s, n, ignored keys; the screen in $shot"

# The resident stand-in for the BIOS's Ctrl-Break, built as the program is.
cxx=$(command -v clang++ || command -v clang++-14)
"$cxx" -m16 -c "$top/tests/dos/breakkey.s" -o "$w/breakkey.o"
ld -m elf_i386 -Ttext=0x100 --oformat=binary -e _start "$w/breakkey.o" -o "$w/BREAKKEY.COM"
head -c 8000000 /dev/urandom > "$w/eight"
b="$w/break"
for key in ctrl+c ctrl+Pause; do
  want=130
  [ "$key" = ctrl+Pause ] && want=131
  echo "== $key during a run, in DOSBox under Xvfb"
  rm -rf "$b" && mkdir "$b"
  cp "$w/c/TOLVEX.COM" "$w/c/EL.BAT" "$w/BREAKKEY.COM" "$b/"
  "$top/build/mkpack" "$b/BIG.MOX" 'EIGHT.DAT'="$w/eight"
  printf '@ECHO OFF\r\nBREAKKEY.COM\r\nTOLVEX.COM BIG.MOX > OUT.TXT\r\n' > "$b/B.BAT"
  keys_run "$b" "CALL B.BAT" EIGHT.DAT "$w/break.png" "$key"
  got=$(tr -d '\r\n ' < "$b/ST.EL" 2>/dev/null || echo none)
  size=$(stat -c %s "$b/EIGHT.DAT" 2>/dev/null || echo 0)
  if [ "$got" != "$want" ] || [ "$size" -ge 8000000 ] || ! grep -q "File packed by" "$b/OUT.TXT"; then
    echo "FAIL $key: status $got, EIGHT.DAT $size bytes; standard output:" >&2
    cat "$b/OUT.TXT" >&2 || true
    fail=1
  else
    echo "ok $key: status $got after $size of 8000000 bytes, standard output written out"
  fi
done
exit "$fail"
