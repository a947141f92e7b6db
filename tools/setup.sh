#!/usr/bin/env bash
# Shared by run.sh and test.sh: install the Debian packages this machine lacks, then
# configure and build into the given build directory (incremental after the first run).
#   tools/setup.sh [--target NAME] BUILD_DIR [extra cmake arguments, e.g. --preset sanitize...]
# --target builds that one target (and what it needs) instead of everything. The builds'
# settings are the presets of CMakePresets.json. ZL_WERROR=ON in the environment (as .ci/run
# sets it) configures the build anew with warnings as errors, ZL_LINE_TABLES=ON with debug
# information of source lines only.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
target=()
if [ "${1:-}" = "--target" ]; then
  target=(--target "$2"); shift 2
fi
build_dir="$1"; shift

packages=(
  build-essential cmake pkg-config ccache
  libsdl2-dev libgl1-mesa-dri libepoxy-dev libstb-dev libbullet-dev
  libsqlite3-dev libcurl4-openssl-dev libpcre2-dev nlohmann-json3-dev
  libgtest-dev libgmock-dev libbenchmark-dev libvorbis-dev dpkg-dev
  fonts-ipafont-gothic xvfb xauth
)
# The fuzz build (tests/fuzz/run.sh) needs clang and its sanitizer and libFuzzer runtimes.
for arg in "$@"; do
  [ "$arg" = "fuzz" ] && packages+=(clang-14 libclang-rt-14-dev)
done
"$root/tools/install_packages.sh" "${packages[@]}"

jobs="${ZL_JOBS:-$(nproc 2>/dev/null || echo 2)}"
ci_settings=()
[ -n "${ZL_WERROR:-}" ] && ci_settings+=(-DZL_WERROR="$ZL_WERROR")
[ -n "${ZL_LINE_TABLES:-}" ] && ci_settings+=(-DZL_LINE_TABLES="$ZL_LINE_TABLES")
if [ ${#ci_settings[@]} -gt 0 ]; then
  cmake -S "$root" -B "$build_dir" "$@" "${ci_settings[@]}"
elif [ ! -f "$build_dir/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build_dir" "$@"
fi
cmake --build "$build_dir" -j "$jobs" "${target[@]}"
