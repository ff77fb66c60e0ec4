#!/usr/bin/env bash
# Builds the libFuzzer targets of tests/fuzz with clang, AddressSanitizer and UBSan (build/fuzz),
# then runs each for the given number of seconds on its seed corpus. Fails on any finding: a crash,
# a sanitizer report, a broken property, a leak, a timeout or running out of memory. New inputs are
# kept in build/fuzz/corpus/<target>, findings in build/fuzz/findings/.
#   scripts/fuzz.sh <seconds> [target...]      (targets: card card_file saved_deck_row board_map
#                                                effect_file ui_settings wav zone_file battle_file
#                                                audio_settings; all when none given)
#   ZV_JOBS=n   parallel build jobs
#   ZV_UNITY=OFF  build one source at a time (the default builds in batches)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
if [ $# -lt 1 ] || ! [[ "$1" =~ ^[0-9]+$ ]]; then
  echo "usage: scripts/fuzz.sh <seconds> [target...]" >&2
  exit 2
fi
seconds="$1"
shift
build="$root/build/fuzz"
jobs="${ZV_JOBS:-$(nproc)}"

# Where each target's seeds come from (folders separated by ":"): the game's own assets, and the
# inputs of faults mended before, kept under tests/fuzz/corpus.
corpus="$root/tests/fuzz/corpus"
declare -A seeds=(
  [card]="$root/assets/cards:$corpus/card"
  [card_file]="$root/assets/cards:$corpus/card"
  [saved_deck_row]="$corpus/saved_deck_row"
  [board_map]="$root/assets/maps:$corpus/board_map"
  [effect_file]="$root/assets/vfx"
  [ui_settings]="$corpus/ui_settings"
  [wav]="$root/assets/audio:$corpus/wav"
  [zone_file]="$root/assets/world_maps:$corpus/zone_file"
  [battle_file]="$root/assets/battles:$corpus/battle_file"
  [audio_settings]="$corpus/audio_settings"
)
targets=(card card_file saved_deck_row board_map effect_file ui_settings wav zone_file battle_file audio_settings)
[ $# -gt 0 ] && targets=("$@")
for target in "${targets[@]}"; do
  [ -n "${seeds[$target]:-}" ] || { echo "fuzz: unknown target $target" >&2; exit 2; }
done

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_CXX_FLAGS_DEBUG="-O1 -gline-tables-only" -DZV_FUZZ=ON -DZV_WERROR=ON -DZV_UNITY="${ZV_UNITY:-ON}" >/dev/null
cmake --build "$build" -j "$jobs" --target zv_fuzz

export ASAN_OPTIONS="detect_leaks=1:allocator_may_return_null=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
mkdir -p "$build/findings"
# Each target runs as one process of its own, up to the job count at once: libFuzzer uses one core a run.
fuzz_one() {
  local target="$1" work="$build/corpus/$1" log="$build/findings/$1.log" status=0
  local seed_dirs
  mkdir -p "$work"
  IFS=: read -ra seed_dirs <<<"${seeds[$target]}"
  "$build/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -dict="$root/tests/fuzz/json.dict" -artifact_prefix="$build/findings/$target-" \
    "$work" "${seed_dirs[@]}" >"$log" 2>&1 || status=$?
  echo "$status" >"$build/findings/$target.status"
}
running=0
for target in "${targets[@]}"; do
  rm -f "$build/findings/$target.status"
  echo "fuzz: $target for ${seconds}s"
  fuzz_one "$target" &
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then
    wait -n || true
    running=$((running - 1))
  fi
done
wait

failed=()
summary=()
for target in "${targets[@]}"; do
  work="$build/corpus/$target"
  log="$build/findings/$target.log"
  status="$(cat "$build/findings/$target.status" 2>/dev/null || echo 99)"
  runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)"
  speed="$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)"
  coverage="$(grep -o 'cov: [0-9]*' "$log" | tail -1 | cut -d' ' -f2)"
  summary+=("$(printf '%-15s %10s runs %8s/s  cov %6s  corpus %5s' "$target" "${runs:-?}" "${speed:-?}" \
    "${coverage:-?}" "$(find "$work" -type f | wc -l)")")
  if [ "$status" -ne 0 ]; then
    failed+=("$target")
    echo "fuzz: $target found a problem (exit $status); see $log" >&2
    grep -E 'ERROR|runtime error|fuzz property|SUMMARY|Test unit written' "$log" | head -20 >&2 || true
  fi
done

printf '%s\n' "${summary[@]}"
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz: findings in ${failed[*]}" >&2
  exit 1
fi
echo "fuzz: ${#targets[@]} targets, ${seconds}s each, no findings"
