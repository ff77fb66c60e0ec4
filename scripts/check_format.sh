#!/usr/bin/env bash
# Fails when a C++ file of the project is not formatted by .clang-format, or when rule code under
# src/game/ reaches a process-wide object (an `::instance()`, or the process log instead of the
# match's log channel): a match is a closed value that two threads can run side by side.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

# What under src/game/ may reach a process-wide object, each for its reason:
#   ai/ai_personality_manager.*  the computer opponents' catalogue, read-only data loaded at start-up
#   story/                       the story engine, which runs outside any match: its catalogues
#                                (read-only after start-up), the player's progress kept in the
#                                preferences, and calendar dates
#   any painting/ folder         the screens' drawing of a match's feedback (zv_app, never rule
#                                code): the icon font and the card art the views share
allowed_globals='^src/game/(ai/ai_personality_manager\.(h|cpp)|story/.*|(.*/)?painting/.*)$'
# The story engine and the network clients run outside any match, and the personality catalogue
# loads before matches start: they log to the process log. The computer opponent's decision trace
# does too until its controller exists, which is to hand it the match's channel.
outside_matches='^src/game/(story|network)/|^src/game/ai/(ai_personality_manager|ai_decision_logger)\.cpp$'
mapfile -t game_files < <(git ls-files -co --exclude-standard -- 'src/game/*.cpp' 'src/game/*.h')
offences=()
for f in "${game_files[@]}"; do
  [[ "$f" =~ $allowed_globals ]] || mapfile -t -O "${#offences[@]}" offences < <(grep -nHE '::instance\(\)' -- "$f")
  [[ "$f" =~ $outside_matches ]] ||
    mapfile -t -O "${#offences[@]}" offences < <(grep -nHE '\blog::(info|warning|error|write)\(' -- "$f")
done
if [ ${#offences[@]} -gt 0 ]; then
  echo "rule code under src/game/ must not reach process-wide objects; use the match's context:" >&2
  printf '%s\n' "${offences[@]}" >&2
  exit 1
fi

mapfile -t files < <(git ls-files -co --exclude-standard -- 'src/*.cpp' 'src/*.h' 'tests/*.cpp' 'tests/*.h' 'bench/*.cpp' 'bench/*.h' 'tools/*.cpp' 'tools/*.h')
[ ${#files[@]} -eq 0 ] && exit 0
clang-format --dry-run --Werror "${files[@]}"
echo "format: ${#files[@]} files clean"
