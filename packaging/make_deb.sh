#!/usr/bin/env bash
# Makes the Debian package of the game from a Release build of the game alone (no tests,
# benchmarks or tools), in build-release/: prints the path of zestlow_VERSION_ARCH.deb.
#   packaging/make_deb.sh
# Install it with `sudo apt install ./build-release/zestlow_*.deb`: the game goes to /usr/bin,
# its assets to /usr/share/zestlow, and it shows in the desktop's menu.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build-release"
"$root/tools/setup.sh" --target zestlow "$build" -DCMAKE_BUILD_TYPE=Release \
  -DZL_BUILD_TESTS=OFF -DZL_BUILD_BENCH=OFF -DZL_BUILD_TOOLS=OFF >&2
(cd "$build" && cpack -G DEB >&2)
ls "$build"/zestlow_*.deb
