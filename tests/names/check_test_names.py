"""Fails when a test case would not read as words: a CTest name ending in a bare index (an
INSTANTIATE_TEST_SUITE_P without a name generator) or carrying GoogleTest's printout of its
parameter (a gtest_discover_tests without NO_PRETTY_VALUES), or a parameter that GoogleTest can
only print as bytes (a parameter type without a PrintTo).

Usage: check_test_names.py <ctest> <build-dir>
"""
import json
import re
import subprocess
import sys

ctest, build = sys.argv[1], sys.argv[2]
listing = json.loads(subprocess.run([ctest, "--test-dir", build, "--show-only=json-v1"], check=True,
                                    capture_output=True, text=True).stdout)
problems = []
programs = set()
for test in listing["tests"]:
    name = test["name"]
    if re.search(r"/[0-9]+$", name) or "GetParam()" in name or "#" in name:
        problems.append(f"CTest name {name!r}")
    command = test.get("command", [])
    # gtest_discover_tests's own tests: the program, then the filter that picks the case.
    if len(command) > 1 and command[1].startswith("--gtest_filter="):
        programs.add(command[0])
if not programs:
    problems.append("no GoogleTest program among the tests")

for program in sorted(programs):
    listed = subprocess.run([program, "--gtest_list_tests"], check=True, capture_output=True, text=True).stdout
    for line in listed.splitlines():
        if re.search(r"GetParam\(\) = .*-byte object <", line):
            problems.append(f"{program}: {line.strip()}")

for problem in problems:
    print("not readable:", problem)
print(f"checked {len(listing['tests'])} test names and {len(programs)} GoogleTest programs")
sys.exit(1 if problems else 0)
