#!/bin/sh
# Installs what is missing, builds with the sanitizers and runs every test.
set -e
cd "$(dirname "$0")"
scripts/setup.sh
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g1 -O1" \
      -DZRV_SANITIZE=ON -DZRV_TESTS=ON -DZRV_BENCH=OFF -DZRV_UNITY=ON
cmake --build build/test -j "$jobs"
cd build/test
ctest --output-on-failure -j "$jobs" "$@"
