#!/usr/bin/env bash
# Builds and runs the benchmarks (never part of the tests): scripts/bench.sh [name...]
set -e
here=$(cd "$(dirname "$0")" && pwd)
. "$here/setup.sh"
set -e
cmake -S "$QPX_ROOT" -B "$QPX_BUILD" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$QPX_ROOT/cmake/mingw-i686.cmake" >/dev/null
cmake --build "$QPX_BUILD" -j"$(nproc)"
names=${*:-$(cd "$QPX_BUILD/bench" 2>/dev/null && ls *.exe 2>/dev/null | sed 's/\.exe$//')}
for n in $names; do echo "== $n"; (cd "$QPX_BUILD/bench" && wine "./$n.exe"); done
