#!/usr/bin/env bash
# Fails when a C++ file of the project is not formatted by .clang-format, or when rule code under
# src/game/ reaches a process-wide object (an `::instance()`, or the process log instead of the
# match's log channel): a match is a closed value that two threads can run side by side.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
if rule_globals=$(git ls-files -co --exclude-standard -- 'src/game/*.cpp' 'src/game/*.h' |
  xargs -r grep -nE '::instance\(\)|\blog::(info|warning|error|write)\(' -- ); then
  echo "rule code under src/game/ must not reach process-wide objects; use the match's context:" >&2
  echo "$rule_globals" >&2
  exit 1
fi

mapfile -t files < <(git ls-files -co --exclude-standard -- 'src/*.cpp' 'src/*.h' 'tests/*.cpp' 'tests/*.h' 'bench/*.cpp' 'bench/*.h' 'tools/*.cpp' 'tools/*.h')
[ ${#files[@]} -eq 0 ] && exit 0
clang-format --dry-run --Werror "${files[@]}"
echo "format: ${#files[@]} files clean"
