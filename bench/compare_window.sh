#!/bin/sh
# The windowed game of an earlier commit and of the working tree side by side (see compare.sh):
#
#   xvfb-run -a -s "-screen 0 1200x2100x24" bench/compare_window.sh COMMIT [ARGS...]
#   xvfb-run -a -s "-screen 0 1200x2100x24" bench/compare_window.sh main --benchmark_filter=TenSeconds   # memory only
set -eu
base=${1:?usage: bench/compare_window.sh COMMIT [ARGS...]}
shift
exec "$(dirname "$0")/compare.sh" "$base" window_bench "$@"
