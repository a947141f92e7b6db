#!/usr/bin/env bash
# Install what is missing, build the game (only the game: the tests and benchmarks build with
# ./test.sh), and start it: ./run.sh [zestlow options]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
"$root/tools/setup.sh" --target zestlow "$root/build" >&2
exec "$root/build/zestlow" "$@"
