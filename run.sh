#!/usr/bin/env bash
# Install what is missing, build, and start the game: ./run.sh [zestlow options]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
"$root/tools/setup.sh" "$root/build" >&2
exec "$root/build/zestlow" "$@"
