#!/usr/bin/env python3
"""Fails on a parameterized suite whose cases print their parameter as bytes or as a pointer.

GoogleTest prints a parameter it has no printer for as its bytes ("64-byte object <40-E4 ...>") and
a pointer as its address, and CMake's test discovery puts that text into the ctest names: such a
case can only be told from its neighbours by its number. Each parameter type gets a PrintTo in its
own namespace that prints what tells the cases apart (zv::test::printedName then names the cases
by it).

The check runs each test binary of the build with --gtest_list_tests and names every suite whose
listed GetParam() is bytes or an address. Before that it checks itself on tests/scripts/test_names/:
every suite of planted.txt must be found, and none of readable.txt.

  check_test_names.py BUILD_DIR [BINARY ...]
With no binaries it checks every executable in BUILD_DIR/tests. The real-window suite, which runs
only on X, is listed under xvfb-run.
"""
import os
import re
import shutil
import subprocess
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
FIXTURES = ROOT / "tests" / "scripts" / "test_names"

# What GoogleTest prints for an object it has no printer for, and for a pointer.
UNPRINTED = re.compile(r"\b\d+-byte object <|\b0x[0-9a-fA-F]+\b")
# A printed string or character, whose text may say anything.
QUOTED = re.compile(r'"(?:[^"\\]|\\.)*"|\'(?:[^\'\\]|\\.)*\'')
PARAM = "  # GetParam() = "


def unprinted_suites(listing):
    """The suites of a --gtest_list_tests listing whose parameter prints as bytes or a pointer, in
    listing order."""
    suites, suite = [], None
    for line in listing.splitlines():
        if line and not line.startswith(" "):
            suite = line.split()[0].rstrip(".")
        elif PARAM in line and suite not in suites:
            value = QUOTED.sub('""', line.split(PARAM, 1)[1])
            if UNPRINTED.search(value):
                suites.append(suite)
    return suites


def listing_of(binary):
    command = [str(binary), "--gtest_list_tests"]
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen", ASAN_OPTIONS="detect_leaks=0")
    if "real_window" in binary.name:
        xvfb = shutil.which("xvfb-run")
        if not xvfb:
            print(f"check_test_names: {binary.name} not listed: it runs only on X and xvfb-run is missing",
                  file=sys.stderr)
            return None
        command = [xvfb, "-a", "-s", "-screen 0 1280x720x24"] + command
        env["QT_QPA_PLATFORM"] = "xcb"
    done = subprocess.run(command, env=env, capture_output=True, text=True, timeout=300)
    if done.returncode != 0:
        sys.exit(f"check_test_names: {binary} --gtest_list_tests failed ({done.returncode}):\n{done.stderr}")
    return done.stdout


def self_check():
    planted = (FIXTURES / "planted.txt").read_text()
    expected = [line.rstrip(".") for line in planted.splitlines() if line and not line.startswith(" ")]
    found = unprinted_suites(planted)
    wrong = unprinted_suites((FIXTURES / "readable.txt").read_text())
    if found != expected or wrong:
        sys.exit(f"check_test_names: the check itself is broken: missed planted suites "
                 f"{sorted(set(expected) - set(found))}, and found readable ones {wrong}")


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    self_check()
    build = Path(sys.argv[1])
    binaries = [Path(name) for name in sys.argv[2:]]
    if not binaries:
        folder = build / "tests"
        binaries = sorted(path for path in folder.iterdir()
                          if path.is_file() and os.access(path, os.X_OK)) if folder.is_dir() else []
        if not binaries:
            sys.exit(f"check_test_names: no test binaries in {folder}: build the tests first")
    offences = []
    for binary in binaries:
        listing = listing_of(binary)
        if listing is not None:
            offences += [f"{binary.name}: {suite}" for suite in unprinted_suites(listing)]
    if offences:
        print("check_test_names: these suites print their parameter as bytes or a pointer; give its type a "
              "PrintTo(const T&, std::ostream*) in its own namespace that prints what tells the cases apart, "
              "and name cases numbered only by it with zv::test::printedName:", file=sys.stderr)
        print("\n".join(f"  {offence}" for offence in offences), file=sys.stderr)
        sys.exit(1)
    print(f"check_test_names: every parameterized suite of {len(binaries)} binaries prints its parameters")


if __name__ == "__main__":
    main()
