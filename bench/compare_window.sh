#!/bin/sh
# Measures the windowed game of an earlier commit and of the working tree in one go and
# prints the figures side by side (before -> after). Needs a display: on a machine without
# one, run it under a virtual display big enough for a 1080 x 1920 window:
#
#   xvfb-run -a -s "-screen 0 1200x2100x24" bench/compare_window.sh COMMIT [ARGS...]
#
# ARGS go to both benchmark programs, e.g. --benchmark_filter=TenSeconds for the memory
# figures alone. ZL_JOBS sets the build's parallel jobs (8 by default).
#
# The earlier commit's files are unpacked into a folder inside build/, get this tree's
# window benchmark, and are built there (ccache makes a second run quick).
set -eu
base=${1:?usage: bench/compare_window.sh COMMIT [ARGS...]}
shift
root=$(git rev-parse --show-toplevel)
before="$root/build/compare-$(git rev-parse --short "$base")"
if [ ! -d "$before" ]; then
  mkdir -p "$before"
  git -C "$root" archive "$base" | tar -x -C "$before"
fi
cp "$root/bench/window_bench.cpp" "$root/bench/CMakeLists.txt" "$before/bench/"
for tree in "$before" "$root"; do
  [ -f "$tree/build/CMakeCache.txt" ] || cmake -S "$tree" -B "$tree/build" >/dev/null
  cmake --build "$tree/build" -j "${ZL_JOBS:-8}" --target window_bench >/dev/null
done
# Both programs take turns, so that a change in the machine's load falls on both.
for tree in "$before" "$root" "$before" "$root"; do
  "$tree/build/bench/window_bench" --benchmark_format=json "$@" 2>/dev/null
done | python3 -c '
import json, sys
runs = [json.loads(part) for part in sys.stdin.read().replace("}\n{", "}\x00{").split("\x00")]
def figures(run):
    return {b["name"]: {k: v for k, v in b.items() if k.endswith(("_ms", "_mb"))} for b in run["benchmarks"]}
halves = [figures(r) for r in runs]
for name in halves[0]:
    for counter in halves[0][name]:
        b = sorted(h[name][counter] for h in halves[0::2])[0]
        a = sorted(h[name][counter] for h in halves[1::2])[0]
        print(f"{name:28} {counter:10} {b:9.1f} -> {a:9.1f}   ({a / b:.2f}x)")
'
