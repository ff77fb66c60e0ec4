#!/usr/bin/env python3
"""Fails on a temporary that g++ 12 destroys twice inside an awaited expression.

g++ 12 runs the destructor of a temporary made by aggregate initialisation (`Targets{.unit = u}`,
`{.unit = u}` for a parameter, `std::array<T, 2>{...}`) or of a lambda's closure whose captures
need destroying (`[held] { ... }`) twice when the full expression that makes it holds a
`co_await`, wherever in that expression it stands: a shared pointer released once too often, a
string freed twice. Temporaries of classes with constructors (strings, vectors, functions, tasks)
are destroyed once. Such a temporary is built in a statement of its own and then handed over.

The check parses each source of src/ that awaits with clang-query, with the include paths and
definitions its compile command in the build has (in a unity build, the batch that holds it). Before that it checks itself on tests/scripts/coawait_temporaries/: every line
of planted.cpp marked "refused" must be found, and nothing in safe.cpp.

  check_coawait_temporaries.py BUILD_DIR [SOURCE ...]
BUILD_DIR holds compile_commands.json (a configured build of the project with the app). With no
sources it checks every source under src/ that holds "co_await". ZV_JOBS sets how many files parse at once.
"""
import concurrent.futures
import json
import os
import re
import shlex
import subprocess
import sys
import tempfile
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
FIXTURES = ROOT / "tests" / "scripts" / "coawait_temporaries"

# A temporary that needs destroying (the compiler binds it for its destructor) made by an
# aggregate's initialiser list or a lambda, inside a full expression that awaits in the same
# function as the temporary.
MATCHER = (
    "cxxBindTemporaryExpr("
    "anyOf(has(initListExpr()), has(lambdaExpr())),"
    "forFunction(functionDecl().bind(\"fn\")),"
    "hasAncestor(exprWithCleanups(hasDescendant(coawaitExpr(forFunction(functionDecl(equalsBoundNode(\"fn\"))))))))"
)
PARSE_ERROR = re.compile(r"^\S+:\d+:\d+: (fatal )?error: ")
BINDS = re.compile(r'^(?P<file>[^:\s]+):(?P<line>\d+):(?P<col>\d+): note: "root" binds here')


def translation_units(build, sources):
    """The build's compile commands that parse `sources`: each file's own, or in a unity build the
    batch that includes it. Returns (unit, flags) pairs; the flags are the command's include paths
    and definitions, without its precompiled header."""
    database = build / "compile_commands.json"
    if not database.is_file():
        sys.exit(f"check_coawait_temporaries: no {database}: configure a build first")
    wanted = {source.resolve() for source in sources}
    covered, units = set(), {}
    for entry in json.loads(database.read_text()):
        unit = Path(entry["directory"], entry["file"]).resolve()
        parsed = {unit}
        if "Unity" in unit.parts and unit.is_file():
            parsed = {Path(name).resolve() for name in UNITY_INCLUDE.findall(unit.read_text())}
        if parsed & wanted and unit not in units:
            covered |= parsed & wanted
            units[unit] = command_flags(entry)
    missing = sorted(wanted - covered)
    if missing:
        sys.exit("check_coawait_temporaries: not compiled by " + str(build) + ":\n  " +
                 "\n  ".join(str(path.relative_to(ROOT)) for path in missing))
    return list(units.items())


def command_flags(entry):
    words = entry.get("arguments") or shlex.split(entry["command"])
    # The build's commands are g++'s; Boost 1.74's Asio finds clang's coroutines over libstdc++ only
    # when told, as the clang build tells it.
    flags, i = ["-std=c++20", "-DBOOST_ASIO_HAS_CO_AWAIT=1"], 0
    while i < len(words):
        word = words[i]
        if word in ("-isystem", "-I", "-D") and i + 1 < len(words):
            flags += [word, words[i + 1]]
            i += 1
        elif word.startswith(("-I", "-D")) and len(word) > 2:
            flags.append(word)
        i += 1
    return flags


UNITY_INCLUDE = re.compile(r'^#include "([^"]+)"', re.MULTILINE)


def awaiting_sources():
    listed = subprocess.run(["git", "-C", str(ROOT), "grep", "-l", "co_await", "--", "src/*.cpp"],
                            capture_output=True, text=True, check=False)
    return [ROOT / line for line in listed.stdout.split()]


def findings(unit, script):
    """The places in our own sources where a refused temporary is made, parsing `unit`."""
    source, flags = unit
    run = subprocess.run(["clang-query", "-f", script, str(source), "--", *flags, "-Wno-everything"],
                         capture_output=True, text=True, check=False)
    places = set()
    for line in run.stdout.splitlines():
        match = BINDS.match(line)
        if match:
            path = Path(match["file"]).resolve()
            if ROOT in path.parents and "build" not in path.relative_to(ROOT).parts[:1]:
                places.add((path, int(match["line"]), int(match["col"])))
    # clang-query answers 0 even when the source did not parse, and a source it could not read
    # whole would pass unchecked: any error fails the check.
    errors = [line for line in (run.stdout + run.stderr).splitlines() if PARSE_ERROR.search(line)]
    if run.returncode != 0 or errors:
        raise RuntimeError(f"clang-query could not parse {source}:\n" + "\n".join(errors[:20] or [run.stderr[-2000:]]))
    return places


def check(units, jobs):
    with tempfile.NamedTemporaryFile("w", suffix=".query", delete=False) as query:
        query.write("set output diag\nset bind-root true\nmatch " + MATCHER + "\n")
    try:
        with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
            found = set()
            for places in pool.map(lambda unit: findings(unit, query.name), units):
                found |= places
        return sorted(found)
    finally:
        os.unlink(query.name)


def refused_lines(fixture):
    return {number for number, text in enumerate(fixture.read_text().splitlines(), 1) if "// refused" in text}


def self_check(jobs):
    planted, safe = FIXTURES / "planted.cpp", FIXTURES / "safe.cpp"
    flags = ["-std=c++20", "-I", str(ROOT / "src")]
    found = check([(planted, flags), (safe, flags)], jobs)
    refused = refused_lines(planted)
    lines = {line for path, line, _ in found if path == planted}
    wrong = [f"{path.relative_to(ROOT)}:{line}" for path, line, _ in found if path != planted]
    if refused - lines or lines - refused or wrong:
        sys.exit("check_coawait_temporaries: the check itself is broken: missed planted lines "
                 f"{sorted(refused - lines)}, found {sorted(lines - refused)} unmarked, and in safe forms {wrong}")


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    build = Path(sys.argv[1]).resolve()
    jobs = int(os.environ.get("ZV_JOBS") or os.cpu_count() or 2)
    self_check(jobs)
    sources = [Path(name).resolve() for name in sys.argv[2:]] or awaiting_sources()
    units = translation_units(build, sources)
    found = check(units, jobs)
    for path, line, col in found:
        print(f"{path.relative_to(ROOT)}:{line}:{col}: a temporary made by aggregate initialisation or a lambda "
              "that owns its captures lives in an awaited expression, and g++ 12 destroys it twice: build it "
              "in a statement of its own")
    if found:
        sys.exit(f"check_coawait_temporaries: {len(found)} temporaries to take out of awaited expressions")
    print(f"co_await temporaries: none in {len(sources)} sources ({len(units)} translation units)")


if __name__ == "__main__":
    main()
