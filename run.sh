#!/bin/sh
# Installs what is missing, builds an optimised zrv and starts it with the given files.
set -e
here=$(cd "$(dirname "$0")" && pwd)
"$here/scripts/setup.sh"
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S "$here" -B "$here/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZRV_TESTS=OFF -DZRV_BENCH=OFF >/dev/null
cmake --build "$here/build/release" -j "$jobs" --target zrv
# Started from the caller's folder: relative file names name the caller's files.
exec "$here/build/release/apps/zrv" "$@"
