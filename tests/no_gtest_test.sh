#!/bin/sh
# Without GoogleTest, configuring says so in one line, sets up no test, and
# tolvex builds and runs. GoogleTest is kept out twice: by CMake's switch,
# and by a search root that holds nothing, as on a machine without it.
# Usage: no_gtest_test.sh CMAKE SOURCE_DIR GENERATOR CXX_COMPILER (and
# TOLVEX_EMULATOR as for install_test.sh)
set -eu
cmake=$1 source=$2 generator=$3 cxx=$4
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir "$tmp/nothing"

for how in switch root; do
    build=$tmp/build-$how
    if [ "$how" = switch ]; then
        set -- -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON
    else
        set -- -DCMAKE_FIND_ROOT_PATH="$tmp/nothing" -DCMAKE_FIND_ROOT_PATH_MODE_PACKAGE=ONLY \
            -DCMAKE_FIND_ROOT_PATH_MODE_INCLUDE=ONLY -DCMAKE_FIND_ROOT_PATH_MODE_LIBRARY=ONLY
    fi
    "$cmake" -S "$source" -B "$build" -G "$generator" -DCMAKE_CXX_COMPILER="$cxx" \
        -DCMAKE_BUILD_TYPE=Release "$@" >"$tmp/configure.log" 2>&1 ||
        { cat "$tmp/configure.log"; exit 1; }
    grep -i 'gtest\|googletest\|warning\|error' "$tmp/configure.log" >"$tmp/said" || true
    [ "$(cat "$tmp/said")" = "-- GoogleTest not found (Debian: libgtest-dev; tools/install-deps test): the tests are left out, tolvex builds without them" ] ||
        { echo "$how: configuring said:"; cat "$tmp/configure.log"; exit 1; }
    [ ! -e "$build/tests" ] || { echo "$how: the tests were set up"; exit 1; }
done

"$cmake" --build "$build" --target tolvex -j 4 >"$tmp/build.log" 2>&1 ||
    { cat "$tmp/build.log"; exit 1; }
status=0
${TOLVEX_EMULATOR:-} "$build/tolvex" >"$tmp/out" </dev/null || status=$?
[ "$status" -eq 1 ] || { echo "tolvex without arguments ended with $status"; exit 1; }
grep -q 'Usage: Tolvex <MOXNAME>' "$tmp/out" || { echo "no usage line:"; cat "$tmp/out"; exit 1; }
