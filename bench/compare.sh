#!/bin/sh
# Measures a benchmark program of an earlier commit and of the working tree in one go and prints
# the figures side by side (before -> after, the lower of two runs each):
#
#   bench/compare.sh COMMIT PROGRAM [ARGS...]
#   xvfb-run -a -s "-noreset -screen 0 1200x2100x24" bench/compare.sh main scale_bench --benchmark_filter=Frame
#
# ARGS go to both programs. ZL_JOBS sets the build's parallel jobs (8 by default). The earlier
# commit's files are unpacked into a folder inside build/, get this tree's benchmark program
# (and its stage generator when theirs cannot write the scale stages), and are built there
# (ccache makes a second run quick). The windowed programs need a display, one that outlives
# its clients (-noreset): a virtual display that loses its last window resets, and the next
# program finds none.
set -eu
base=${1:?usage: bench/compare.sh COMMIT PROGRAM [ARGS...]}
program=${2:?usage: bench/compare.sh COMMIT PROGRAM [ARGS...]}
shift 2
root=$(git rev-parse --show-toplevel)
before="$root/build/compare-$(git rev-parse --short "$base")"
if [ ! -d "$before" ]; then
  mkdir -p "$before"
  git -C "$root" archive "$base" | tar -x -C "$before"
fi
cp "$root/bench/$program.cpp" "$root/bench/CMakeLists.txt" "$root"/bench/*.h "$before/bench/"
# An earlier generator that cannot write the scale stages gets this tree's.
grep -q -- "--scale" "$before/tools/stagegen.py" || cp "$root/tools/stagegen.py" "$before/tools/stagegen.py"
for tree in "$before" "$root"; do
  cmake -S "$tree" -B "$tree/build" >/dev/null  # again: the program may be new to the tree
  cmake --build "$tree/build" -j "${ZL_JOBS:-8}" --target "$program" >/dev/null
done
# Both programs take turns, so that a change in the machine's load falls on both.
out="$root/build/compare-$program.json"
for tree in "$before" "$root" "$before" "$root"; do
  "$tree/build/bench/$program" --benchmark_format=json "$@" 2>/dev/null ||
    { echo "compare: $tree/build/bench/$program failed" >&2; exit 1; }
done >"$out"
python3 - "$out" <<'PY'
import json, sys
runs = [json.loads(part) for part in open(sys.argv[1]).read().replace("}\n{", "}\x00{").split("\x00")]
def figures(run):
    return {b["name"]: {k: v for k, v in b.items() if k.endswith(("_ms", "_mb", "_us", "ratio"))}
            for b in run["benchmarks"] if not b.get("error_occurred")}
halves = [figures(r) for r in runs]
for name in halves[0]:
    for counter in halves[0][name]:
        try:
            b = min(h[name][counter] for h in halves[0::2])
            a = min(h[name][counter] for h in halves[1::2])
        except KeyError:
            continue
        ratio = a / b if b else float("nan")
        print(f"{name:32} {counter:12} {b:9.2f} -> {a:9.2f}   ({ratio:.2f}x)")
PY
