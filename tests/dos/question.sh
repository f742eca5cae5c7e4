#!/usr/bin/env bash
# tests/dos/question.sh WORK SCREENSHOT: the overwrite question in DOSBox,
# on a display of Xvfb, answered with keys typed by xdotool. Standard
# output is the screen here, so everything the run shows is drawn by the
# program itself; the screen is kept as SCREENSHOT, to be looked at. WORK
# holds TOLVEX.COM and EL.BAT in c/ (from .ci/dos-tests).
#
# The pack: README.TXT, which is there and gets "s" after keys the question
# ignores (a letter, a function key, Ctrl-C); a name of glyphs ☺◙♪ (bytes
# 1, 10, 13), which DOS can't have in a name and gets as G___.TXT, shown as
# stored; KEEP.TXT, which is there and gets "n".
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
"$top/build/mkpack" "$q/Q.MOX" 'README.TXT'="$w/readme" "$(printf 'G\001\012\015.TXT')"="$w/glyphs" \
  'KEEP.TXT'="$w/keep"

echo "== the question, in DOSBox under Xvfb"
cat > "$q/run.sh" <<EOS
#!/usr/bin/env bash
set -u
SDL_AUDIODRIVER=dummy dosbox -conf "$w/dosbox.conf" -noconsole -c "mount c $q" -c "c:" -c "CLS" \
  -c "TOLVEX.COM Q.MOX" -c "CALL EL.BAT SQ" >/dev/null 2>&1 &
pid=\$!
win=
for _ in \$(seq 50); do
  win=\$(xdotool search --class dosbox 2>/dev/null | tail -1) && [ -n "\$win" ] && break
  sleep 0.2
done
[ -n "\$win" ] || { echo "no DOSBox window" >&2; kill \$pid; exit 1; }
# DOSBox starts and the program reaches its first question; keys typed
# before the question are dropped by it.
sleep 4
for k in x F1 ctrl+c s; do xdotool key --window "\$win" \$k 2>/dev/null; sleep 0.3; done
sleep 1
for k in ctrl+c n; do xdotool key --window "\$win" \$k 2>/dev/null; sleep 0.3; done
sleep 2
import -window root "$shot"
kill \$pid
wait \$pid 2>/dev/null
exit 0
EOS
chmod +x "$q/run.sh"
xvfb-run -a -s "-screen 0 720x420x24" "$q/run.sh"

fail=0
[ "$(tr -d '\r\n ' < "$q/SQ.EL" 2>/dev/null)" = 0 ] || { echo "FAIL question: status $(cat "$q/SQ.EL" 2>/dev/null)" >&2; fail=1; }
cmp "$w/readme" "$q/README.TXT" || { echo "FAIL question: README.TXT not replaced after s" >&2; fail=1; }
cmp "$w/glyphs" "$q/G___.TXT" || { echo "FAIL question: G___.TXT" >&2; fail=1; }
printf 'old KEEP\r\n' | cmp - "$q/KEEP.TXT" || { echo "FAIL question: KEEP.TXT replaced after n" >&2; fail=1; }
[ "$fail" = 0 ] && echo "ok question: s, n, ignored keys; the screen in $shot"
exit "$fail"
