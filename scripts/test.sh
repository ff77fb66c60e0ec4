#!/usr/bin/env bash
# Configures, builds and runs every test. ZV_SANITIZE=ON builds with AddressSanitizer and
# UndefinedBehaviorSanitizer. Warnings are errors here as in CI (ZV_WERROR=OFF to relax locally).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
sanitize="${ZV_SANITIZE:-OFF}"
werror="${ZV_WERROR:-ON}"
[ "${CI:-}" = "true" ] && werror=ON
build="$root/build/test"
[ "$sanitize" = "ON" ] && build="$root/build/test-sanitize"
jobs="${ZV_JOBS:-$(nproc)}"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DZV_SANITIZE="$sanitize" -DZV_WERROR="$werror" -DZV_BUILD_TESTS=ON -DZV_BUILD_BENCH=ON >/dev/null
cmake --build "$build" -j "$jobs"
export QT_QPA_PLATFORM=offscreen
cd "$build"
ctest --output-on-failure -j "$jobs" "$@"
