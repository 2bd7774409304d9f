#!/usr/bin/env bash
# Builds everything and runs every test suite under Wine. Set-up runs first.
set -e
here=$(cd "$(dirname "$0")" && pwd)
. "$here/setup.sh"
set -e
cmake -S "$QPX_ROOT" -B "$QPX_BUILD" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$QPX_ROOT/cmake/mingw-i686.cmake" >/dev/null
# QPX_TARGETS="a b" builds only those targets (a developer working on one suite).
# shellcheck disable=SC2086
cmake --build "$QPX_BUILD" -j"$(nproc)" ${QPX_TARGETS:+--target $QPX_TARGETS}
cd "$QPX_BUILD"
ctest --output-on-failure -j"${QPX_TEST_JOBS:-$(nproc)}" "$@"
