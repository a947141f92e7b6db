#!/usr/bin/env bash
# Install what is missing, build, and run the whole test suite through ctest.
#   ./test.sh              regular build in build/
#   ./test.sh --sanitize   the same tests built with address and undefined-behaviour sanitizers, in build-asan/
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build_dir="$root/build"
cmake_args=()
if [ "${1:-}" = "--sanitize" ]; then
  build_dir="$root/build-asan"
  cmake_args=(-DCMAKE_BUILD_TYPE=Debug -DZL_SANITIZE=ON -DZL_BUILD_BENCH=OFF)
fi
"$root/tools/setup.sh" "$build_dir" "${cmake_args[@]}"
export SDL_AUDIODRIVER=dummy
cd "$build_dir"
ctest --output-on-failure -j "$(nproc 2>/dev/null || echo 2)"
