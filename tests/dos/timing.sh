#!/usr/bin/env bash
# tests/dos/timing.sh [TOLVEX.COM...]: the time of TOLVEX.COM at a 386's
# speed, DOSBox at a fixed 3000 cycles, extracting a pack of one entry of
# 8 MiB, beside a plain copy of the same bytes in the same blocks of 16,000
# bytes (copy16k.s), in one run. Each is its own DOSBox session, timed from
# outside less the time of a session that runs nothing; the median of
# RUNS (default 3). Prints the seconds and the ratio to the copy. More than
# one TOLVEX.COM may be given, to compare builds (default
# build-dos/TOLVEX.COM); the pack comes from the Linux build's mkpack.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
runs=${RUNS:-3}
[ $# -gt 0 ] || set -- "$top/build-dos/TOLVEX.COM"
mkpack=$top/build/mkpack
[ -x "$mkpack" ] || { echo "timing: build the Linux build's mkpack first" >&2; exit 2; }
w=$(mktemp -d)
trap 'rm -rf "$w"' EXIT
mkdir "$w/c"
cxx=$(command -v clang++ || command -v clang++-14)
"$cxx" -m16 -c "$top/tests/dos/copy16k.s" -o "$w/copy16k.o"
ld -m elf_i386 -Ttext=0x100 --oformat=binary -e _start "$w/copy16k.o" -o "$w/c/COPY16K.COM"
head -c $((8 << 20)) /dev/urandom > "$w/c/PLAIN.DAT"
"$mkpack" "$w/c/BIG.MOX" 'EIGHT.DAT'="$w/c/PLAIN.DAT"
printf '[cpu]\ncore=normal\ncycles=fixed 3000\n[sblaster]\nsbtype=none\n[speaker]\npcspeaker=false\n[joystick]\njoysticktype=none\n' > "$w/dosbox.conf"

session() {  # DOS commands; prints the milliseconds the session took
  local args=() s0 s1
  for c in "$@"; do args+=(-c "$c"); done
  s0=$(date +%s%N)
  SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 600 dosbox -conf "$w/dosbox.conf" -noconsole \
    -c "mount c $w/c" -c "c:" "${args[@]}" -c exit >/dev/null 2>&1
  s1=$(date +%s%N)
  echo $(((s1 - s0) / 1000000))
}
median() { printf '%s\n' "$@" | sort -n | sed -n "$((($# + 1) / 2))p"; }
timed() {  # DOS commands run; the median of the runs less an empty session's
  local t=() e=()
  for _ in $(seq "$runs"); do
    e+=("$(session "ECHO.")")
    t+=("$(session "$@")")
  done
  echo $(($(median "${t[@]}") - $(median "${e[@]}")))
}

copy=$(timed "COPY16K.COM")
cmp "$w/c/PLAIN.DAT" "$w/c/COPY.DAT"
printf 'DOSBox, fixed 3000 cycles, 8 MiB in blocks of 16,000 bytes, median of %d:\n' "$runs"
printf '  %-40s %6.2f s\n' "copy (copy16k)" "$(echo "$copy / 1000" | bc -l)"
for com in "$@"; do
  cp "$com" "$w/c/TOLVEX.COM"
  rm -f "$w/c/EIGHT.DAT"
  t=$(timed "DEL EIGHT.DAT" "TOLVEX.COM BIG.MOX > OUT.TXT")
  cmp "$w/c/PLAIN.DAT" "$w/c/EIGHT.DAT"
  printf '  %-40s %6.2f s  %5.1fx the copy\n' "tolvex ($com)" "$(echo "$t / 1000" | bc -l)" \
    "$(echo "$t / $copy" | bc -l)"
done
