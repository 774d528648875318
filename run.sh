#!/bin/sh
# Installs what is missing, builds an optimised zrv and starts it with the given files.
set -e
cd "$(dirname "$0")"
scripts/setup.sh
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DZRV_TESTS=OFF -DZRV_BENCH=OFF >/dev/null
cmake --build build/release -j "$jobs" --target zrv
exec build/release/apps/zrv "$@"
