#!/usr/bin/env bash
# Times tolvex against the tools people use for the same job, on the same
# content, on tmpfs and on the disk:
#   W1  one entry of 1 GiB
#   W2  10,000 entries of 1 KiB
#   W3  100 entries of 10 MiB
# and, in a section of its own, the making of a pack of W3's files with
# tolvex -c beside GNU tar -cf.
# Peers: cp of the plain files (the copy floor), GNU tar -xf, bsdtar -xf,
# unzip -o of a stored (zip -0) archive, and tr with the same byte map.
# Runs alternate between the tools, each output folder emptied and about its
# size of memory touched and freed before every timed run. Prints medians,
# the ratio to cp (W1, W3) or to GNU tar (W2), peak RSS (GNU time's %M), and
# user-space instructions per MiB under callgrind.
#
#   bench/run.sh [--quick] [--runs N] [--workloads "W1 W2 W3"] [--fs "tmpfs disk"]
#                [--tools "tolvex cp ..."] [--also NAME=TOLVEX_BINARY]...
#
# --quick uses small sizes and runs in CI so this script keeps working.
# --also times another build of tolvex beside this one, as NAME (and
# NAME-pty), to see what a change bought.
# BUILD (default ./build) holds the built tolvex and bench helpers;
# BENCH_TMPFS (default /dev/shm, or a tmpfs mounted for the run) and
# BENCH_DISK (default /var/tmp) are the folders on tmpfs and on the disk in
# which a scratch folder for the workloads is made and removed afterwards.
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD:-$repo/build}
tmpfs_parent=${BENCH_TMPFS:-}
disk_parent=${BENCH_DISK:-/var/tmp}
quick=0
runs=3
workloads=(W1 W2 W3)
filesystems=(tmpfs disk)
tools=(tolvex tolvex-pty cp gnutar bsdtar unzip tr)
declare -A variant=()
while [ $# -gt 0 ]; do
  case "$1" in
    --quick) quick=1 ;;
    --runs) runs=$2; shift ;;
    --workloads) read -ra workloads <<<"$2"; shift ;;
    --fs) read -ra filesystems <<<"$2"; shift ;;
    --tools) read -ra tools <<<"$2"; shift ;;
    --also) variant[${2%%=*}]=${2#*=}; shift ;;
    *) echo "usage: bench/run.sh [--quick] [--runs N] [--workloads LIST] [--fs LIST]" \
            "[--tools LIST] [--also NAME=BINARY]" >&2; exit 2 ;;
  esac
  shift
done
# The ratios need their bases.
for base in cp gnutar; do
  [[ " ${tools[*]} " == *" $base "* ]] || tools+=("$base")
done
for name in "${!variant[@]}"; do
  [ -x "${variant[$name]}" ] || { echo "bench: ${variant[$name]} is not a program" >&2; exit 2; }
  tools=("$name" "$name-pty" "${tools[@]}")
done

tolvex=$build/tolvex
genpack=$build/bench/bench_genpack
relay=$build/bench/bench_relay
timed=$build/bench/bench_timed
mkpack=$build/mkpack
damage=$build/bench/bench_damage
for b in "$tolvex" "$genpack" "$relay" "$timed" "$mkpack" "$damage"; do
  [ -x "$b" ] || { echo "bench: $b is missing; build first (BUILD=$build)" >&2; exit 2; }
done
for t in /usr/bin/time bsdtar tar zip unzip tr valgrind; do
  command -v "$t" >/dev/null || { echo "bench: $t is missing" >&2; exit 2; }
done

KiB=1024; MiB=$((1024 * KiB)); GiB=$((1024 * MiB))

is_tmpfs() { [ "$(stat -f -c %T "$1" 2>/dev/null)" = tmpfs ]; }

# A tmpfs for the workloads: /dev/shm where it is one, else one of our own.
mounted=""
tmpfs_root=""
disk_root=""
cleanup() {
  if [ -n "${mpid:-}" ]; then fusermount3 -u -z "$tmpfs_root/mount/mnt" 2>/dev/null || true; fi
  [ -z "$tmpfs_root" ] || rm -rf "$tmpfs_root"
  [ -z "$disk_root" ] || rm -rf "$disk_root"
  if [ -n "$mounted" ]; then umount "$mounted" && rmdir "$mounted"; fi
}
trap cleanup EXIT
if [ -z "$tmpfs_parent" ]; then
  if is_tmpfs /dev/shm; then
    tmpfs_parent=/dev/shm
  elif [ "$(id -u)" = 0 ]; then
    mounted=$(mktemp -d /tmp/tolvex-bench-tmpfs.XXXXXX)
    mount -t tmpfs -o size=8g tmpfs "$mounted"
    tmpfs_parent=$mounted
  else
    echo "bench: /dev/shm is not a tmpfs; set BENCH_TMPFS to a folder on one" >&2
    exit 1
  fi
fi
if ! is_tmpfs "$tmpfs_parent"; then
  echo "bench: $tmpfs_parent is not on a tmpfs" >&2
  exit 1
fi
if is_tmpfs "$disk_parent"; then
  echo "bench: warning: $disk_parent is a tmpfs too; set BENCH_DISK for disk figures" >&2
fi
tmpfs_root=$(mktemp -d "$tmpfs_parent/tolvex-bench.XXXXXX")
disk_root=$(mktemp -d "$disk_parent/tolvex-bench.XXXXXX")
if [ $quick = 1 ]; then
  declare -A count=([W1]=1 [W2]=300 [W3]=8)
  declare -A size=([W1]=$((16 * MiB)) [W2]=$KiB [W3]=$MiB)
  cg_size=$((4 * MiB))
else
  declare -A count=([W1]=1 [W2]=10000 [W3]=100)
  declare -A size=([W1]=$GiB [W2]=$KiB [W3]=$((10 * MiB)))
  cg_size=$((64 * MiB))
fi

# The nibble swap as two tr sets of every byte value.
tr_from=""; tr_to=""
for ((b = 0; b < 256; b++)); do
  tr_from+=$(printf '\\%03o' $b)
  tr_to+=$(printf '\\%03o' $(( ((b & 15) << 4) | (b >> 4) )))
done

# The command line of one tool on the workload in $dir, output into $dir/out.
set_cmd() {
  local tool=$1 dir=$2
  case $tool in
    tolvex|tolvex-pty) cmd=("$tolvex" "$dir/w.mox" "$dir/out") ;;
    cp) cmd=(cp -R "$dir/plain/." "$dir/out/") ;;
    gnutar) cmd=(tar -xf "$dir/w.tar" -C "$dir/out") ;;
    bsdtar) cmd=(bsdtar -xf "$dir/w.tar" -C "$dir/out") ;;
    unzip) cmd=(unzip -o -q "$dir/w.zip" -d "$dir/out") ;;
    tr) cmd=(bash -c 'for f in "$1"/*; do tr "$2" "$3" <"$f" >"$4/${f##*/}"; done'
             _ "$dir/plain" "$tr_from" "$tr_to" "$dir/out") ;;
    *-pty) cmd=("${variant[${tool%-pty}]}" "$dir/w.mox" "$dir/out") ;;
    *) cmd=("${variant[$tool]}" "$dir/w.mox" "$dir/out") ;;
  esac
}

# tr on W2 would time 10,000 process starts, not the copy.
tool_applies() { [ "$1" != tr ] || [ "$2" != W2 ]; }

# The output must be the plain files; tr's is them swapped, so swap it back.
check_output() {
  local tool=$1 dir=$2 f
  if [ "$tool" = tr ]; then
    for f in "$dir"/plain/*; do
      tr "$tr_from" "$tr_to" <"$dir/out/${f##*/}" | cmp -s - "$f" ||
        { echo "bench: $tool wrote a wrong ${f##*/}" >&2; exit 1; }
    done
  else
    diff -rq "$dir/plain" "$dir/out" >/dev/null ||
      { echo "bench: $tool's output differs from the plain files" >&2; exit 1; }
  fi
}

# Every input is written anew afterwards, all of them in turns, so that no
# tool reads files laid out in memory better than another's (bench/relay.cpp).
make_workload() {
  local dir=$1 n=$2 bytes=$3
  rm -rf "$dir"
  mkdir -p "$dir/plain"
  "$genpack" "$dir/w.mox" "$dir/plain" "$n" "$bytes"
  tar -cf "$dir/w.tar" -C "$dir/plain" .
  (cd "$dir/plain" && zip -0 -q -r ../w.zip .)
  "$relay" "$dir/w.mox" "$dir/w.tar" "$dir/w.zip" "$dir"/plain/*
  sync
}

need_space() {
  local root=$1 bytes=$2 avail
  mkdir -p "$root"
  avail=$(( $(df -Pk "$root" | awk 'NR == 2 { print $4 }') * KiB ))
  if [ "$avail" -lt "$bytes" ]; then
    echo "bench: $root has $((avail / MiB)) MiB free, $((bytes / MiB)) MiB needed" >&2
    exit 1
  fi
}

declare -A times rss

# One timed run: GNU time reports the peak RSS, the timer the wall time.
time_tool() {
  local key=$1 tool=$2 dir=$3 bytes=$4 console=none rc=0 m
  [[ "$tool" != *-pty ]] || console=pty
  rm -rf "$dir/out"
  mkdir "$dir/out"
  sync
  set_cmd "$tool" "$dir"
  "$timed" "$bytes" $console "$dir/time" -- /usr/bin/time -f %M -o "$dir/rss" "${cmd[@]}" \
    </dev/null >/dev/null 2>"$dir/err" || rc=$?
  if [ $rc -ne 0 ]; then
    echo "bench: $tool failed ($rc):" >&2
    cat "$dir/err" >&2
    exit 1
  fi
  times[$key]+="$(cat "$dir/time") "
  m=$(tail -n 1 "$dir/rss")
  if [ -z "${rss[$key]:-}" ] || [ "$m" -gt "${rss[$key]}" ]; then rss[$key]=$m; fi
}

median() { tr ' ' '\n' <<<"$1" | grep . | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

report_workload() {
  local fs=$1 w=$2 base tool key med basemed
  if [ "$w" = W2 ]; then base=gnutar; else base=cp; fi
  basemed=$(median "${times[$fs,$w,$base]}")
  local plain=$(( count[$w] * size[$w] ))
  for tool in "${tools[@]}"; do
    tool_applies "$tool" "$w" || continue
    key=$fs,$w,$tool
    med=$(median "${times[$key]}")
    awk -v fs="$fs" -v w="$w" -v tool="$tool" -v med="$med" -v base="$basemed" \
        -v basename="$base" -v rss="${rss[$key]}" -v bytes="$plain" -v all="${times[$key]}" \
        'BEGIN {
           n = split(all, t, " "); s = ""
           for (i = 1; i <= n; i++) s = s sprintf("%s%.3f", i > 1 ? " " : "", t[i] / 1e6)
           printf "%-6s %-3s %-11s %9.3f %7.2fx %-6s %9.0f %8d   %s\n", fs, w, tool, med / 1e6,
                  med / base, basename, bytes / 1048576 / (med / 1e6), rss, s
         }'
  done
  local with without
  for tool in "${tools[@]}"; do
    [[ $tool == *-pty ]] || continue
    [ -n "${times[$fs,$w,${tool%-pty}]:-}" ] || continue
    with=$(median "${times[$fs,$w,$tool]}")
    without=$(median "${times[$fs,$w,${tool%-pty}]}")
    awk -v a="$with" -v b="$without" -v fs="$fs" -v w="$w" -v t="${tool%-pty}" \
        'BEGIN { printf "%-6s %-3s %s with a terminal as its console: %.2fx its time without\n", fs, w, t, a / b }'
  done
}

echo "tolvex benchmark$([ $quick = 1 ] && echo ' (quick sizes)'), $runs runs each, medians"
for w in "${workloads[@]}"; do
  echo "  $w: ${count[$w]} x ${size[$w]} bytes"
done
echo
printf '%-6s %-3s %-11s %9s %8s %-6s %9s %8s   %s\n' fs wl tool "median s" ratio "to" "MiB/s" "RSS KiB" "runs (s)"

for fs in "${filesystems[@]}"; do
  if [ $fs = tmpfs ]; then root=$tmpfs_root; else root=$disk_root; fi
  for w in "${workloads[@]}"; do
    bytes=$(( count[$w] * size[$w] ))
    # pack, plain files, tar, zip and their copies in the relay, then one
    # output, with room for headers
    need_space "$root" $(( 8 * bytes + 64 * MiB ))
    dir=$root/$w
    make_workload "$dir" "${count[$w]}" "${size[$w]}"
    for ((r = 1; r <= runs; r++)); do
      for tool in "${tools[@]}"; do
        tool_applies "$tool" "$w" || continue
        time_tool "$fs,$w,$tool" "$tool" "$dir" "$bytes"
        [ $r -gt 1 ] || check_output "$tool" "$dir"
      done
    done
    report_workload "$fs" "$w"
    rm -rf "$dir"
  done
done

# ---- Making a pack: tolvex -c against GNU tar -cf of the same files, W3's
# shape (100 files of 10 MiB, 1 GiB; 8 of 1 MiB with --quick), on tmpfs and
# on the disk, the runs alternating, the output removed before each. tolvex
# flushes the pack to the disk before it renames it into place and tar
# leaves its file to the system's cache, so tar followed by a sync of its
# file is timed too, and tolvex -c --from, which makes the same pack again
# from its listing (-l --json --exact) and the files. Each runs in the
# workload's folder, through the same shell, since -c stores the paths as
# given.
echo
echo "making a pack of ${count[W3]} files of ${size[W3]} bytes: tolvex -c beside tar -cf"
printf '%-6s %-14s %9s %8s %9s   %s\n' fs tool "median s" "to tar" "MiB/s" "runs (s)"
make_tools=(tolvex-c tolvex-from tar-c tar-c+sync)
for fs in "${filesystems[@]}"; do
  if [ $fs = tmpfs ]; then root=$tmpfs_root; else root=$disk_root; fi
  bytes=$(( count[W3] * size[W3] ))
  need_space "$root" $(( 3 * bytes + 64 * MiB ))
  dir=$root/make
  rm -rf "$dir"
  mkdir -p "$dir/plain"
  "$genpack" "$dir/w.mox" "$dir/plain" "${count[W3]}" "${size[W3]}"
  rm -f "$dir/w.mox"
  # tolvex-from makes the same pack again from its listing and the files.
  (cd "$dir" && "$tolvex" -c first.mox plain >/dev/null && "$tolvex" -l --json --exact first.mox \
    >list.json 2>/dev/null && rm first.mox)
  sync
  declare -A mtimes=()
  for ((r = 1; r <= runs; r++)); do
    for tool in "${make_tools[@]}"; do
      rm -f "$dir/new.mox" "$dir/new.tar"
      sync
      case $tool in
        tolvex-c) script='exec "$2" -c new.mox plain' ;;
        tolvex-from) script='exec "$2" -c --from list.json new.mox plain' ;;
        tar-c) script='exec tar -cf new.tar plain' ;;
        tar-c+sync) script='tar -cf new.tar plain && exec sync new.tar' ;;
      esac
      "$timed" "$bytes" none "$dir/time" -- bash -c "cd \"\$1\" && $script" _ "$dir" "$tolvex" \
        </dev/null >/dev/null 2>"$dir/err" || { echo "bench: $tool failed:" >&2; cat "$dir/err" >&2; exit 1; }
      mtimes[$tool]+="$(cat "$dir/time") "
      if [ $r = 1 ] && [ ${tool%-*} = tolvex ]; then
        "$tolvex" -t "$dir/new.mox" >/dev/null ||
          { echo "bench: the pack tolvex -c made does not test sound" >&2; exit 1; }
      fi
    done
  done
  tarmed=$(median "${mtimes[tar-c]}")
  for tool in "${make_tools[@]}"; do
    med=$(median "${mtimes[$tool]}")
    awk -v fs="$fs" -v tool="$tool" -v med="$med" -v base="$tarmed" -v bytes="$bytes" \
        -v all="${mtimes[$tool]}" \
        'BEGIN {
           n = split(all, t, " "); s = ""
           for (i = 1; i <= n; i++) s = s sprintf("%s%.3f", i > 1 ? " " : "", t[i] / 1e6)
           printf "%-6s %-14s %9.3f %7.2fx %9.0f   %s\n", fs, tool, med / 1e6, med / base,
                  bytes / 1048576 / (med / 1e6), s
         }'
  done
  unset mtimes
  rm -rf "$dir"
done

# ---- For collections: the SHA-256 of every entry, tolvex -t --json over
# a pack of W3's shape beside sha256sum over the same files extracted; and
# many small packs tested in one run beside one process for each (1,000
# packs of 3 entries; 100 with --quick). On tmpfs, the runs alternating.
echo
echo "checksums of ${count[W3]} files of ${size[W3]} bytes: tolvex -t --json beside sha256sum"
printf '%-22s %9s %9s %9s   %s\n' tool "median s" "to sum" "MiB/s" "runs (s)"
dir=$tmpfs_root/sums
rm -rf "$dir"
mkdir -p "$dir/plain"
bytes=$(( count[W3] * size[W3] ))
need_space "$tmpfs_root" $(( 2 * bytes + 64 * MiB ))
"$genpack" "$dir/w.mox" "$dir/plain" "${count[W3]}" "${size[W3]}"
if [ $quick = 1 ]; then small_packs=100; else small_packs=1000; fi
mkdir "$dir/many"
for ((i = 0; i < small_packs; i++)); do
  printf -v n '%04d' $i
  head -c 3000 /dev/urandom > "$dir/many/a"
  "$mkpack" "$dir/many/P$n.MOX" "README.TXT=$dir/many/a" "GAME.EXE=$dir/many/a" \
    "FILE_ID.DIZ=$dir/many/a" >/dev/null
done
rm -f "$dir/many/a"
declare -A stimes=()
sum_tools=(tolvex-t-json sha256sum many-one-run many-one-each)
for ((r = 1; r <= runs; r++)); do
  for tool in "${sum_tools[@]}"; do
    case $tool in
      tolvex-t-json) script='exec "$2" -t --json w.mox' ;;
      sha256sum) script='exec sha256sum plain/*' ;;
      many-one-run) script='exec "$2" -t many/*.MOX' ;;
      many-one-each) script='for p in many/*.MOX; do "$2" -t "$p" || exit 1; done' ;;
    esac
    "$timed" "$bytes" none "$dir/time" -- bash -c "cd \"\$1\" && $script" _ "$dir" "$tolvex" \
      </dev/null >"$dir/out" 2>"$dir/err" || { echo "bench: $tool failed:" >&2; cat "$dir/err" >&2; exit 1; }
    stimes[$tool]+="$(cat "$dir/time") "
    if [ $r = 1 ] && [ $tool = tolvex-t-json ]; then
      # The digests must be sha256sum's, file for file.
      (cd "$dir" && sha256sum plain/*) | awk '{ print $1 }' > "$dir/want"
      grep -o '"sha256":"[0-9a-f]*"' "$dir/out" | cut -d'"' -f4 > "$dir/got"
      cmp -s "$dir/want" "$dir/got" ||
        { echo "bench: tolvex -t --json gave other digests than sha256sum" >&2; exit 1; }
    fi
  done
done
for pair in "tolvex-t-json sha256sum" "many-one-run many-one-each"; do
  read -r tool base <<<"$pair"
  for t in "$tool" "$base"; do
    med=$(median "${stimes[$t]}")
    basemed=$(median "${stimes[$base]}")
    what=$bytes
    [ "${t#many}" = "$t" ] || what=0
    awk -v tool="$t" -v med="$med" -v base="$basemed" -v bytes="$what" -v all="${stimes[$t]}" \
        'BEGIN {
           n = split(all, x, " "); s = ""
           for (i = 1; i <= n; i++) s = s sprintf("%s%.3f", i > 1 ? " " : "", x[i] / 1e6)
           rate = bytes > 0 ? sprintf("%9.0f", bytes / 1048576 / (med / 1e6)) : sprintf("%9s", "-")
           printf "%-22s %9.3f %8.2fx %s   %s\n", tool, med / 1e6, med / base, rate, s
         }'
  done
done
echo "(many-*: $small_packs packs of 3 entries of 3,000 bytes)"
unset stimes
rm -rf "$dir"

# ---- Recovery (-r): a pack of W3's shape (1 GiB; 8 MiB with --quick)
# whose every entry header is damaged, so that -t -r scans it from end to
# end, beside a plain -t of the same pack undamaged, and -t -r of that one
# (nothing to scan); the data the benchmark's random bytes, and once more
# all zeros, which the scan's first test can't leave at once. On tmpfs,
# the runs alternating; the goal is a scan at half -t's speed or better.
echo
echo "recovery of ${count[W3]} entries of ${size[W3]} bytes, every header damaged: tolvex -t -r beside tolvex -t"
printf '%-22s %9s %9s %9s %9s   %s\n' tool "median s" "to -t" "MiB/s" "peak KiB" "runs (s)"
dir=$tmpfs_root/recover
rm -rf "$dir"
mkdir -p "$dir/plain"
bytes=$(( count[W3] * size[W3] ))
need_space "$tmpfs_root" $(( 4 * bytes + 64 * MiB ))
"$genpack" "$dir/w.mox" "$dir/plain" "${count[W3]}" "${size[W3]}"
rm -rf "$dir/plain"
mkdir "$dir/zeros"
head -c "${size[W3]}" /dev/zero > "$dir/zeros/Z"
zero_files=()
for ((i = 0; i < count[W3]; i++)); do zero_files+=("F$i.BIN=$dir/zeros/Z"); done
"$mkpack" "$dir/z.mox" "${zero_files[@]}" >/dev/null
rm -rf "$dir/zeros"
cp "$dir/w.mox" "$dir/wd.mox"
cp "$dir/z.mox" "$dir/zd.mox"
"$damage" "$dir/wd.mox" >/dev/null
"$damage" "$dir/zd.mox" >/dev/null
# The four written anew in turns, so their pages lie alike (relay.cpp).
"$relay" "$dir/w.mox" "$dir/wd.mox" "$dir/z.mox" "$dir/zd.mox"
declare -A rtimes=() rrss=()
rec_tools=(t t-r-sound t-r-damaged zeros-t zeros-t-r-damaged)
for ((r = 1; r <= runs; r++)); do
  for tool in "${rec_tools[@]}"; do
    case $tool in
      t) args=(-t w.mox) ;;
      t-r-sound) args=(-t -r w.mox) ;;
      t-r-damaged) args=(-t -r wd.mox) ;;
      zeros-t) args=(-t z.mox) ;;
      zeros-t-r-damaged) args=(-t -r zd.mox) ;;
    esac
    rc=0
    (cd "$dir" && "$timed" "$bytes" none "$dir/time" -- /usr/bin/time -f %M -o "$dir/rss" \
       "$tolvex" "${args[@]}" </dev/null >"$dir/out" 2>"$dir/err") || rc=$?
    # 8: damage passed over, as it must be in the damaged packs.
    if [ $rc != 0 ] && ! { [ $rc = 8 ] && [ "${tool%damaged}" != "$tool" ]; }; then
      echo "bench: tolvex ${args[*]} failed ($rc):" >&2; cat "$dir/err" "$dir/out" >&2; exit 1
    fi
    if [ $r = 1 ] && [ "${tool%damaged}" != "$tool" ] &&
       ! grep -q "Damaged: bytes [0-9]* to $(( $(stat -c %s "$dir/${args[2]}") - 1 )) passed over" "$dir/out"; then
      echo "bench: tolvex ${args[*]} did not pass over the whole pack" >&2; cat "$dir/out" >&2; exit 1
    fi
    rtimes[$tool]+="$(cat "$dir/time") "
    rrss[$tool]=$(tail -n 1 "$dir/rss")  # after the line GNU time adds for a status not 0
  done
done
for tool in "${rec_tools[@]}"; do
  base=t
  [ "${tool#zeros}" = "$tool" ] || base=zeros-t
  med=$(median "${rtimes[$tool]}")
  basemed=$(median "${rtimes[$base]}")
  awk -v tool="$tool" -v med="$med" -v base="$basemed" -v bytes="$bytes" -v rss="${rrss[$tool]}" \
      -v all="${rtimes[$tool]}" \
      'BEGIN {
         n = split(all, x, " "); s = ""
         for (i = 1; i <= n; i++) s = s sprintf("%s%.3f", i > 1 ? " " : "", x[i] / 1e6)
         printf "%-22s %9.3f %8.2fx %9.0f %9s   %s\n", tool, med / 1e6, med / base,
                bytes / 1048576 / (med / 1e6), rss, s
       }'
done
rm -rf "$dir"

echo
echo "user-space instructions per MiB, one entry of $((cg_size / MiB)) MiB on tmpfs (callgrind)"
dir=$tmpfs_root/cg
make_workload "$dir" 1 "$cg_size"
cg() {
  local tool=$1 n
  rm -rf "$dir/out"
  mkdir "$dir/out"
  set_cmd "$tool" "$dir"
  local vg=(valgrind --tool=callgrind --callgrind-out-file=/dev/null)
  if [ "$tool" = tr ]; then
    "${vg[@]}" tr "$tr_from" "$tr_to" <"$dir/plain/F00000.BIN" >"$dir/out/F00000.BIN" 2>"$dir/cg.log"
  else
    "$timed" 0 none "$dir/time" -- "${vg[@]}" "${cmd[@]}" </dev/null >/dev/null 2>"$dir/cg.log"
  fi || { cat "$dir/cg.log" >&2; exit 1; }
  n=$(sed -n 's/.*Collected : \([0-9]*\).*/\1/p' "$dir/cg.log")
  awk -v t="$tool" -v n="$n" -v mib=$((cg_size / MiB)) \
      'BEGIN { printf "  %-8s %12.0f instructions  %10.0f per MiB\n", t, n, n / mib }'
}
for tool in "${tools[@]}"; do
  [[ $tool == *-pty ]] || cg "$tool"
done
rm -rf "$dir"

# ---- The program for Node.js (an emcmake build with -DTOLVEX_NODE=ON in
# build-node, or BUILD_NODE) beside the native one, on tmpfs, in turns: each
# workload, and the start-up, `--version` alone, the median of 20 runs.
node_tolvex=${BUILD_NODE:-$repo/build-node}/tolvex.js
echo
if [ -x "$node_tolvex" ] && command -v node >/dev/null; then
  echo "the program for Node.js ($(node --version)) beside the native one, tmpfs"
  printf '%-3s %-8s %9s %9s %7s\n' wl "" "native s" "node s" ratio
  for w in "${workloads[@]}"; do
    bytes=$(( count[$w] * size[$w] ))
    need_space "$tmpfs_root" $(( 8 * bytes + 64 * MiB ))
    dir=$tmpfs_root/node-$w
    make_workload "$dir" "${count[$w]}" "${size[$w]}"
    variant[node]=$node_tolvex
    for ((r = 1; r <= runs; r++)); do
      for tool in tolvex node; do
        time_tool "node,$w,$tool" "$tool" "$dir" "$bytes"
        [ $r -gt 1 ] || check_output "$tool" "$dir"
      done
    done
    awk -v w="$w" -v a="$(median "${times[node,$w,tolvex]}")" -v b="$(median "${times[node,$w,node]}")" \
        'BEGIN { printf "%-3s %-8s %9.3f %9.3f %6.2fx\n", w, "", a / 1e6, b / 1e6, b / a }'
    rm -rf "$dir"
  done
  for ((r = 1; r <= 20; r++)); do
    for tool in tolvex node; do
      if [ $tool = node ]; then bin=$node_tolvex; else bin=$tolvex; fi
      "$timed" 0 none "$tmpfs_root/start" -- "$bin" --version </dev/null >/dev/null
      times[start,$tool]+="$(cat "$tmpfs_root/start") "
    done
  done
  awk -v a="$(median "${times[start,tolvex]}")" -v b="$(median "${times[start,node]}")" \
      'BEGIN { printf "%-12s %9.3f %9.3f %6.2fx\n", "start-up", a / 1e6, b / 1e6, b / a }'
else
  echo "Node.js line left out: no $node_tolvex (emcmake cmake -S . -B build-node -DTOLVEX_NODE=ON)"
fi

# ---- The pack as a folder: tolvex-mount against fuse-zip on a stored zip
# (zip -0) and archivemount on a tar of the same files, on tmpfs. Every step
# starts on a fresh mount, timed from the mounter's start until the folder
# is there (polled every few ms): cat of the one big entry, ls -l of the
# many entries, 4 KiB reads at random offsets of the big entry (given up
# after a budget of seconds: archivemount reads a tar through to each
# offset, and its cat of 1 GiB runs past any budget too; a step out of its
# budget once shows "inf" and is not run again), and each mounter's peak
# RSS. Then a sequential read through the
# mount set against tolvex's own extraction of the same entry: tolvex has
# no way yet to write one entry to standard output, so the extraction
# writes the file, and the cat through the mount writes it too.
mount_bin=$build/tolvex-mount
randread=$build/bench/bench_randread
echo
mount_missing=""
[ -x "$mount_bin" ] || mount_missing+=" no $mount_bin (libfuse3-dev)"
[ -x "$randread" ] || mount_missing+=" no $randread"
for t in fuse-zip archivemount fusermount3 mountpoint; do
  command -v "$t" >/dev/null || mount_missing+=" no $t"
done
[ -w /dev/fuse ] || mount_missing+=" no /dev/fuse open to this user"
if [ -n "$mount_missing" ]; then
  echo "mount lines left out:$mount_missing"
else
  if [ $quick = 1 ]; then
    m_big=$((16 * MiB)); m_many=300; m_reads=1000; m_budget=20; m_index=2000
  else
    m_big=$GiB; m_many=10000; m_reads=10000; m_budget=60; m_index=65535
  fi
  mroot=$tmpfs_root/mount
  need_space "$tmpfs_root" $(( 6 * m_big + 64 * MiB ))
  mount_tools=(tolvex-mount fuse-zip archivemount)
  declare -A marchive=([tolvex-mount]=w.mox [fuse-zip]=w.zip [archivemount]=w.tar)
  declare -A mtimes=() mrss=() mdone=()
  mpid=""

  # Mounts the workload's archive for the tool on $mroot/mnt in the
  # foreground of a child, and waits for it: the seconds go to mount_s.
  mount_start() {
    local tool=$1 wdir=$2 archive=$2/${marchive[$1]} t0 t1 i
    mkdir -p "$mroot/mnt"
    t0=$(date +%s%N)
    case $tool in
      tolvex-mount) "$mount_bin" -f "$archive" "$mroot/mnt" 2>"$mroot/err" & ;;
      fuse-zip) fuse-zip -f -r "$archive" "$mroot/mnt" 2>"$mroot/err" & ;;
      archivemount) archivemount -f -o ro "$archive" "$mroot/mnt" 2>"$mroot/err" & ;;
    esac
    mpid=$!
    for ((i = 0; i < 60000; i++)); do
      if mountpoint -q "$mroot/mnt"; then
        t1=$(date +%s%N)
        mount_s=$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.4f", (b - a) / 1e9 }')
        return 0
      fi
      kill -0 "$mpid" 2>/dev/null || break
      sleep 0.002
    done
    echo "bench: $tool did not mount $archive:" >&2
    cat "$mroot/err" >&2
    exit 1
  }
  # The mounter's peak RSS into mrss[key], then the unmount and its end;
  # one still busy with a read given up is ended after 5 seconds.
  mount_stop() {
    local key=$1 m i
    m=$(awk '/^VmHWM:/ { print $2 }' "/proc/$mpid/status")
    if [ -z "${mrss[$key]:-}" ] || [ "$m" -gt "${mrss[$key]}" ]; then mrss[$key]=$m; fi
    fusermount3 -u "$mroot/mnt" || fusermount3 -u -z "$mroot/mnt"
    for ((i = 0; i < 500; i++)); do
      kill -0 "$mpid" 2>/dev/null || break
      sleep 0.01
    done
    kill "$mpid" 2>/dev/null || true
    wait "$mpid" || true
    mpid=""
  }
  timed_s() {  # the command's wall time, in seconds, to stdout
    "$timed" 0 none "$mroot/time" -- "$@" </dev/null >/dev/null 2>"$mroot/err" ||
      { echo "bench: $* failed:" >&2; cat "$mroot/err" >&2; exit 1; }
    awk '{ printf "%.4f", $1 / 1e6 }' "$mroot/time"
  }
  # The same within the budget: "inf" when it ran out.
  timed_budget() {
    local rc=0
    "$timed" 0 none "$mroot/time" -- timeout "$m_budget" "$@" </dev/null >/dev/null \
      2>"$mroot/err" || rc=$?
    if [ $rc = 124 ]; then echo inf; return; fi
    [ $rc = 0 ] || { echo "bench: $* failed:" >&2; cat "$mroot/err" >&2; exit 1; }
    awk '{ printf "%.4f", $1 / 1e6 }' "$mroot/time"
  }
  out_of_budget() { [[ " ${mtimes[$1]:-} " == *" inf "* ]]; }
  workload() {
    local wdir=$1 n=$2 bytes=$3
    rm -rf "$wdir"
    mkdir -p "$wdir/plain"
    "$genpack" "$wdir/w.mox" "$wdir/plain" "$n" "$bytes"
    tar -cf "$wdir/w.tar" -C "$wdir/plain" .
    (cd "$wdir/plain" && zip -0 -q -r ../w.zip .)
  }

  workload "$mroot/big" 1 "$m_big"
  workload "$mroot/many" "$m_many" "$KiB"
  for ((r = 1; r <= runs; r++)); do
    for tool in "${mount_tools[@]}"; do
      mount_start "$tool" "$mroot/big"
      mtimes[mount-big,$tool]+="$mount_s "
      if ! out_of_budget "cat,$tool"; then
        mtimes[cat,$tool]+="$(timed_budget cat "$mroot/mnt/F00000.BIN") "
        if [ $r = 1 ] && ! out_of_budget "cat,$tool"; then
          cmp -s "$mroot/mnt/F00000.BIN" "$mroot/big/plain/F00000.BIN" ||
            { echo "bench: $tool read a wrong F00000.BIN" >&2; exit 1; }
        fi
      fi
      mount_stop "big,$tool"

      mount_start "$tool" "$mroot/many"
      mtimes[mount-many,$tool]+="$mount_s "
      mtimes[ls,$tool]+="$(timed_s ls -l "$mroot/mnt") "
      [ "$(ls "$mroot/mnt" | wc -l)" -eq "$m_many" ] ||
        { echo "bench: $tool shows another number of files" >&2; exit 1; }
      mount_stop "many,$tool"

      if [ "${mdone[rand,$tool]:-$m_reads}" = "$m_reads" ]; then
        mount_start "$tool" "$mroot/big"
        "$randread" "$mroot/mnt/F00000.BIN" "$m_reads" 4096 "$m_budget" >"$mroot/rand" ||
          { echo "bench: random reads through $tool failed" >&2; exit 1; }
        read -r done secs <"$mroot/rand"
        mtimes[rand,$tool]+="$secs "
        mdone[rand,$tool]=$done
        mount_stop "big,$tool"
      fi
    done
    # The same entry in sequence: through the mount into a file, and
    # extracted by tolvex, into the same tmpfs.
    rm -rf "$mroot/out" && mkdir "$mroot/out"
    mount_start tolvex-mount "$mroot/big"
    mtimes[seq,mount]+="$(timed_s sh -c 'cat "$1" >"$2"' _ "$mroot/mnt/F00000.BIN" "$mroot/out/F00000.BIN") "
    mount_stop "big,tolvex-mount"
    rm -rf "$mroot/out" && mkdir "$mroot/out"
    mtimes[seq,tolvex]+="$(timed_s "$tolvex" "$mroot/big/w.mox" "$mroot/out") "
    rm -rf "$mroot/out"
  done

  echo "the pack as a folder, on tmpfs: $runs runs each, medians (s); one entry of $m_big bytes," \
       "$m_many entries of 1 KiB"
  printf '  %-34s %10s %10s %10s\n' step tolvex-mount fuse-zip archivemount
  mrow() {
    local label=$1 step=$2 tool line
    line=$(printf '  %-34s' "$label")
    for tool in "${mount_tools[@]}"; do
      line+=$(printf ' %10.4f' "$(tr ' ' '\n' <<<"${mtimes[$step,$tool]}" | grep . | sort -g |
                                 awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }')")
    done
    echo "$line"
  }
  mrow "mount, one big entry" mount-big
  mrow "cat of the big entry" cat
  mrow "mount, $m_many entries" mount-many
  mrow "ls -l of the $m_many entries" ls
  mrow "$m_reads random 4 KiB reads" rand
  line=$(printf '  %-34s' "  reads done in ${m_budget} s")
  for tool in "${mount_tools[@]}"; do line+=$(printf ' %10s' "${mdone[rand,$tool]}"); done
  echo "$line"
  line=$(printf '  %-34s' "peak RSS KiB, big entry")
  for tool in "${mount_tools[@]}"; do line+=$(printf ' %10s' "${mrss[big,$tool]}"); done
  echo "$line"
  line=$(printf '  %-34s' "peak RSS KiB, $m_many entries")
  for tool in "${mount_tools[@]}"; do line+=$(printf ' %10s' "${mrss[many,$tool]}"); done
  echo "$line"
  awk -v m="$(median "${mtimes[seq,mount]}")" -v t="$(median "${mtimes[seq,tolvex]}")" \
      'BEGIN { printf "  sequential: cat through tolvex-mount into a file %.4f s, tolvex PACK DEST %.4f s: %.2fx\n", m, t, m / t }'
  rm -rf "$mroot/big" "$mroot/many"

  # The index alone: the most entries a pack counts, mounted once.
  workload "$mroot/index" "$m_index" 16
  mount_start tolvex-mount "$mroot/index"
  ls -l "$mroot/mnt" >/dev/null
  mount_stop "index,tolvex-mount"
  echo "  tolvex-mount of $m_index entries: mounted in $mount_s s, peak RSS ${mrss[index,tolvex-mount]} KiB"
  rm -rf "$mroot"
fi

# ---- The web edition in headless Chromium and Firefox ESR beside the
# native program and the archive tools people use in a page
# (bench/browser.mjs), where the page is built (build-web, or BUILD_WEB) and
# web/'s packages are installed (npm ci in web/).
page=${BUILD_WEB:-$repo/build-web}/tolvex.html
echo
if [ -f "$page" ] && [ -d "$repo/web/node_modules/fflate" ] && command -v chromium >/dev/null &&
   [ -x /usr/lib/firefox-esr/firefox-esr ]; then
  if [ $quick = 1 ]; then browser_mib=16; browser_runs=1; else browser_mib=256; browser_runs=$runs; fi
  node "$repo/bench/browser.mjs" "$page" "$tolvex" "$genpack" "$disk_root" "$browser_mib" "$browser_runs"
else
  echo "browser line left out: no $page, or no web/node_modules (.ci/web-tests makes both)"
fi
