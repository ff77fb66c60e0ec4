#!/usr/bin/env bash
# Configures, builds and runs every test through ctest (extra arguments go to ctest).
#   ZV_SANITIZE=ON   build with AddressSanitizer and UndefinedBehaviorSanitizer (build/test-sanitize)
#   ZV_SANITIZE=thread  build with ThreadSanitizer (build/test-thread); a race fails the run, e.g.
#                    ZV_SANITIZE=thread ZV_TARGET=zv_core_tests scripts/test.sh --gtest_filter='MatchDeterminism.*'
#   ZV_TARGET=name   build and run only that test binary
#   ZV_BUILD_APP=OFF configure without the Qt layers (the core, the account service and their suites)
#   ZV_WERROR=OFF    relax warnings-as-errors locally (CI always keeps them)
#   ZV_JOBS=n        parallel build and test jobs
#   ZV_COMPILER=clang  build with clang++ instead of the default g++ (build/test-clang)
#   ZV_TEST_SHARDS=n split each test binary into n ctest tests, each one process (CI: 4);
#                    0 makes every case a ctest test of its own (the default)
#   ZV_TARGET_PROCESSES=n  run the ZV_TARGET binary as n processes, each its share of the cases
#                    (CI: two a job; 1 otherwise, the default, which keeps a debugger's single process)
#   ZV_UNITY=ON|OFF  build in batches of sources; on in CI and for clang, so a clash of two files'
#                    local names shows before CI, off otherwise (an edit recompiles one file)
#   ZV_SANITIZE_APP=ON  build the Qt layers and their suites with AddressSanitizer and UBSan over an
#                    unchecked core, with g++ (build/test-sanitize-app): the screens' coroutines checked
#                    by the compiler that builds the game, for the cost of one build of the app
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
sanitize="${ZV_SANITIZE:-OFF}"
werror="${ZV_WERROR:-ON}"
[ "${CI:-}" = "true" ] && werror=ON
build="$root/build/test"
[ "$sanitize" = "ON" ] && build="$root/build/test-sanitize"
[ "$sanitize" = "thread" ] && build="$root/build/test-thread"
case "$sanitize" in
  OFF | ON | thread) ;;
  *) echo "ZV_SANITIZE must be OFF, ON or thread, not '$sanitize'" >&2 && exit 2 ;;
esac
compiler_flags=()
case "${ZV_COMPILER:-}" in
  "" | gcc) ;;
  clang)
    build="$build-clang"
    compiler_flags=(-DCMAKE_CXX_COMPILER=clang++)
    ;;
  *)
    echo "test: unknown ZV_COMPILER ${ZV_COMPILER}" >&2
    exit 2
    ;;
esac
unity=OFF
[ -n "${ZV_COMPILER:-}" ] && [ "${ZV_COMPILER}" != gcc ] && unity=ON
[ "${CI:-}" = "true" ] && unity=ON
unity="${ZV_UNITY:-$unity}"
sanitize_app="${ZV_SANITIZE_APP:-OFF}"
case "$sanitize_app" in
  OFF) ;;
  ON)
    [ "$sanitize" = "OFF" ] || { echo "ZV_SANITIZE_APP=ON does not join ZV_SANITIZE=$sanitize" >&2 && exit 2; }
    build="$build-sanitize-app"
    ;;
  *) echo "ZV_SANITIZE_APP must be ON or OFF, not '$sanitize_app'" >&2 && exit 2 ;;
esac
jobs="${ZV_JOBS:-$(nproc)}"
# CI needs no debug information, which costs build time.
debug_flags="-g"
[ "${CI:-}" = "true" ] && debug_flags="-O0"
# CI runs each test binary as a few processes instead of one per case.
shards="${ZV_TEST_SHARDS:-0}"
[ "${CI:-}" = "true" ] && shards="${ZV_TEST_SHARDS:-4}"
# A binary run on its own (ZV_TARGET) runs as this many processes side by side. CI runs two a job:
# GoogleTest deals the cases out in turn, and with more, smaller shares the long cases spread evenly.
processes="${ZV_TARGET_PROCESSES:-1}"
[ "${CI:-}" = "true" ] && processes="${ZV_TARGET_PROCESSES:-$((2 * jobs))}"
[[ "$processes" =~ ^[1-9][0-9]*$ ]] || { echo "ZV_TARGET_PROCESSES must be a count, not '$processes'" >&2 && exit 2; }

# g++ collects its garbage often by default, which costs about a tenth of a batch's time; with a
# larger heap between collections a batch takes up to 3 GB instead of 2.3, so only where every job
# has 4 GB of the machine's memory (CI's two-processor runs), decided from the total so that the
# flags, and with them the build, stay the same from one run to the next.
if [ -z "${ZV_COMPILER:-}" ] || [ "${ZV_COMPILER}" = gcc ]; then
  memory_kb="$(awk '/^MemTotal:/ {print $2}' /proc/meminfo)"
  if [ "$((memory_kb / jobs))" -ge $((4 * 1024 * 1024)) ]; then
    debug_flags="$debug_flags --param=ggc-min-expand=100 --param=ggc-min-heapsize=1048576"
  fi
fi

cmake -S "$root" -B "$build" -G Ninja "${compiler_flags[@]}" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="$debug_flags" \
  -DZV_SANITIZE="$sanitize" -DZV_WERROR="$werror" -DZV_BUILD_TESTS=ON -DZV_BUILD_BENCH=ON \
  -DZV_BUILD_APP="${ZV_BUILD_APP:-ON}" -DZV_UNITY="$unity" -DZV_TEST_SHARDS="$shards" \
  -DZV_SANITIZE_APP="$sanitize_app" >/dev/null
export QT_QPA_PLATFORM=offscreen
# A ThreadSanitizer report ends the run with a failure, also when ZV_TARGET runs a binary directly.
export TSAN_OPTIONS="${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}"

built_at=$SECONDS
if [ -n "${ZV_TARGET:-}" ]; then
  cmake --build "$build" -j "$jobs" --target "$ZV_TARGET"
  echo "test: $ZV_TARGET built in $((SECONDS - built_at)) s" >&2
  cd "$build"
  # The same throwaway data, settings and cache folders as under ctest.
  export XDG_DATA_HOME="$build/test-home/data" XDG_CONFIG_HOME="$build/test-home/config"
  export XDG_CACHE_HOME="$build/test-home/cache"
  [ "$processes" -le 1 ] && exec "tests/$ZV_TARGET" "$@"
  # Each process runs its share of the cases (GoogleTest's sharding, as under ctest); their
  # outputs follow one another once all have ended, and any failed process fails the run.
  logs="$(mktemp -d)"
  pids=()
  for ((shard = 0; shard < processes; shard++)); do
    GTEST_TOTAL_SHARDS="$processes" GTEST_SHARD_INDEX="$shard" "tests/$ZV_TARGET" "$@" >"$logs/$shard.log" 2>&1 &
    pids+=($!)
  done
  status=0
  for ((shard = 0; shard < processes; shard++)); do
    wait "${pids[$shard]}" || status=1
    echo "test: $ZV_TARGET, process $((shard + 1)) of $processes:"
    cat "$logs/$shard.log"
  done
  rm -rf "$logs"
  [ "$status" -eq 0 ] || echo "test: $ZV_TARGET failed" >&2
  exit "$status"
fi

cmake --build "$build" -j "$jobs"
echo "test: built in $((SECONDS - built_at)) s" >&2
cd "$build"
ctest --output-on-failure -j "$jobs" "$@"
