#!/usr/bin/env bash
# Builds the fuzz programs with clang (address and undefined-behaviour sanitizers) into
# build-fuzz/ and runs each one for SECONDS (default 10), as many at once as there are cores
# (ZL_JOBS, when set).
#   tests/fuzz/run.sh [SECONDS] [NAME...]     NAME: scene, template, replay, csv_row, ...
# The corpus of each program grows in build-fuzz/corpus/NAME (seeded from assets/, tests/assets/
# and tests/fuzz/seeds/ on every run); an input that crashes, leaks, times out or runs out of
# memory is written to build-fuzz/findings/ and the script fails.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
seconds="${1:-10}"
[ $# -gt 0 ] && shift
build="$root/build-fuzz"
fuzz="$root/tests/fuzz"

"$root/tools/setup.sh" "$build" --preset fuzz
export SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=offscreen

# Per program: the seed files or folders, the longest input and the dictionary.
declare -A seeds=(
  [scene]="assets/scenes tests/fuzz/seeds/scene tests/app/fixtures"
  [template]="assets/templates tests/assets/templates tests/fuzz/seeds/template"
  [replay]="tests/assets/replays tests/fuzz/seeds/replay"
  [csv_row]="tests/fuzz/seeds/csv_row"
  [sheet_book]="tests/fuzz/seeds/sheet_book"
  [game_data]="assets/resources/data_def_rel.json"
  [course]="assets/resources/output.json"
  [wav]="assets/sounds tests/fuzz/seeds/wav"
  [ogg]="tests/fuzz/seeds/ogg"
)
declare -A max_len=([wav]=65536 [csv_row]=1024 [replay]=4096)
declare -A dict=([replay]=replay.dict [csv_row]="" [wav]=wav.dict [ogg]=ogg.dict)

names=("$@")
if [ ${#names[@]} -eq 0 ]; then
  for src in "$fuzz"/*_fuzz.cpp; do names+=("$(basename "$src" _fuzz.cpp)"); done
fi

summary="$build/fuzz-summary.txt"
mkdir -p "$build/findings"

# One program for `seconds`: its line of the summary in fuzz-NAME.line, and the exit status
# of the run in it when it found something.
fuzz_one() {
  local name="$1"
  local program="$build/tests/fuzz/${name}_fuzz"
  local limit="${max_len[$name]:-16384}"
  local corpus="$build/corpus/$name"
  mkdir -p "$corpus"
  # Seeds longer than the longest input would only be cut short; they are left out.
  for s in ${seeds[$name]:-}; do
    find "$root/$s" -maxdepth 1 -type f -size -"$((limit + 1))"c -exec cp -n -t "$corpus" {} +
  done
  local args=(-max_total_time="$seconds" -max_len="$limit" -timeout=10 -rss_limit_mb=2048
              -artifact_prefix="$build/findings/$name-" -print_final_stats=1)
  local d="${dict[$name]-json.dict}"
  [ -n "$d" ] && args+=(-dict="$fuzz/$d")
  local log="$build/fuzz-$name.log"
  local result=0
  "$program" "${args[@]}" "$corpus" >"$log" 2>&1 || result=$?
  local runs
  runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)"
  local line="$name: ${runs:-?} executions in $seconds s, corpus of $(find "$corpus" -type f | wc -l) inputs"
  [ $result -ne 0 ] && line="$line: FINDING (exit $result), see $log and $build/findings/"
  echo "$line" > "$build/fuzz-$name.line"
}

for name in "${names[@]}"; do
  [ -x "$build/tests/fuzz/${name}_fuzz" ] || { echo "zestlow: no fuzz program ${name}_fuzz" >&2; exit 2; }
  rm -f "$build/fuzz-$name.line"
done
# Each program is one process on one core: as many run at once as there are cores, each for
# the whole of its seconds.
at_once="${ZL_JOBS:-$(nproc 2>/dev/null || echo 2)}"
for name in "${names[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$at_once" ]; do wait -n || true; done
  fuzz_one "$name" &
done
wait

status=0
: > "$summary"
for name in "${names[@]}"; do
  line="$(cat "$build/fuzz-$name.line" 2>/dev/null || echo "$name: FAILED to run, see $build/fuzz-$name.log")"
  [[ "$line" == *": FINDING "* || "$line" == *": FAILED "* ]] && status=1
  echo "$line" | tee -a "$summary"
done
exit $status
