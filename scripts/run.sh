#!/usr/bin/env bash
# Builds and starts QuenmarkPro.exe under Wine: on the caller's display when there is
# one, else under Xvfb with a screenshot saved to build/screenshot.png.
set -e
here=$(cd "$(dirname "$0")" && pwd)
if [ -n "${DISPLAY:-}" ]; then export QPX_USE_DISPLAY=1; fi
. "$here/setup.sh"
set -e
cmake -S "$QPX_ROOT" -B "$QPX_BUILD" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$QPX_ROOT/cmake/mingw-i686.cmake" >/dev/null
cmake --build "$QPX_BUILD" -j"$(nproc)" --target QuenmarkPro
exe="$QPX_BUILD/bin/QuenmarkPro.exe"
if [ -n "${QPX_USE_DISPLAY:-}" ]; then
  # The persistent server may belong to the test display; start afresh on this one.
  wineserver -k 2>/dev/null || true
  exec wine "$exe" "$@"
fi
wine "$exe" "$@" &
pid=$!
sleep "${QPX_SHOT_AFTER:-8}"
import -display "$DISPLAY" -window root "$QPX_BUILD/screenshot.png" && echo "screenshot: $QPX_BUILD/screenshot.png"
wait $pid || true
