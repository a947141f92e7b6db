#!/usr/bin/env bash
# Install what is missing, build, and run the whole test suite through ctest.
#   ./test.sh              regular build in build/
#   ./test.sh --sanitize   the same tests built with address and undefined-behaviour sanitizers, in build-asan/
#   ./test.sh --fuzz [S]   every fuzz program of tests/fuzz for S seconds (default 10), as many at once as there are cores, built with clang in build-fuzz/
#   ./test.sh --lint       the format check and clang-tidy on every C and C++ file (tools/lint.sh)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
if [ "${1:-}" = "--fuzz" ]; then
  exec "$root/tests/fuzz/run.sh" "${2:-10}"
fi
if [ "${1:-}" = "--lint" ]; then
  exec "$root/tools/lint.sh"
fi
build_dir="$root/build"
cmake_args=(--preset default)
if [ "${1:-}" = "--sanitize" ]; then
  build_dir="$root/build-asan"
  cmake_args=(--preset sanitize)
fi
"$root/tools/setup.sh" "$build_dir" "${cmake_args[@]}"
export SDL_AUDIODRIVER=dummy
cd "$build_dir"
jobs="$(nproc 2>/dev/null || echo 2)"
if [ "${1:-}" = "--sanitize" ]; then
  # Mesa's GL drivers keep allocations until the process ends and are unloaded before the leak
  # check can name them; the tests that open a GL context run without the leak check (still
  # with every address and undefined-behaviour check), all others with it.
  gl_tests='^(RenderTest|CompileAsideTest|WindowRunTest|WindowPauseTest|WindowPlay|ProgramWindow|ProgramScreen|ProgramProfile|UiPaint|GameLook)'
  status=0
  ctest --output-on-failure -j "$jobs" -E "$gl_tests" || status=$?
  ASAN_OPTIONS=detect_leaks=0 ctest --output-on-failure -j "$jobs" -R "$gl_tests" || status=$?
  exit $status
fi
ctest --output-on-failure -j "$jobs"
