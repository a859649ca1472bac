#!/usr/bin/env python3
"""The whole suite's results, read from CTest's JUnit files (ctest
--output-junit), one file per tree and one for the failures' second run.

  test_summary.py --list FILE --seconds N [--passed N] [--failure TEXT]...
                  TREE=JUNIT[,RERUN_JUNIT]...

Prints the skips grouped by their reason, each reason once with the trees
it applies to, then what passed only on its second try and what failed, and
last one line of counts and time; FILE gets every test's result, one a line.
A tree whose JUnit file is missing (ctest did not finish) counts as a
failure. The status is 1 when anything failed.
"""
import argparse
import os
import re
import sys
import xml.etree.ElementTree as ET

# What XML 1.0 cannot hold, which a test's output may: control characters.
NOT_XML = re.compile(rb"[\x00-\x08\x0b\x0c\x0e-\x1f]")
# GoogleTest's parameter tail: "name  # GetParam() = value".
PARAMETER_TAIL = re.compile(r"  # GetParam\(\) = .*$")


def read_cases(path):
    """The test cases of one JUnit file: name, status, output, skip note."""
    with open(path, "rb") as f:
        text = NOT_XML.sub(b"?", f.read())
    root = ET.fromstring(text)
    cases = []
    for case in root.iter("testcase"):
        skipped = case.find("skipped")
        out = case.find("system-out")
        cases.append({
            "name": case.get("name", ""),
            "status": case.get("status", ""),
            "output": out.text if out is not None and out.text else "",
            "note": skipped.get("message", "") if skipped is not None else "",
        })
    return cases


def skip_reason(case):
    """Why a test skipped: the line after GoogleTest's "Skipped" mark, or else
    the last line it printed ("...: skipped: " taken off), or else CTest's."""
    if case["status"] == "disabled":
        return "disabled"
    lines = [line.rstrip() for line in case["output"].splitlines()]
    lines = [line for line in lines if line and not line.startswith("[This part of the test output")]
    for i, line in enumerate(lines):
        if line.endswith(": Skipped") and i + 1 < len(lines) and not lines[i + 1].startswith("["):
            return lines[i + 1]
    for line in reversed(lines):
        if line.startswith("[  SKIPPED ]") or line.startswith("[  PASSED  ]"):
            continue
        if line.startswith("[==========]") or line.startswith("[----------]"):
            continue
        return re.sub(r"^.*skipped: ", "", line)
    return case["note"] or "no reason given"


def duration(seconds):
    minutes, seconds = divmod(seconds, 60)
    return f"{minutes} min {seconds} s" if minutes else f"{seconds} s"


def short(name):
    return PARAMETER_TAIL.sub("", name)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--list", required=True)
    parser.add_argument("--seconds", type=int, required=True)
    parser.add_argument("--passed", type=int, default=0)
    parser.add_argument("--failure", action="append", default=[])
    parser.add_argument("--phase", action="append", default=[],
                        help="NAME=SECONDS: a step of the run and how long it took")
    parser.add_argument("trees", nargs="*")
    args = parser.parse_args()

    passed = args.passed
    failures = list(args.failure)
    second_tries = []
    reasons = {}  # reason -> {"trees": [...], "count": n}
    rows = []
    for given in args.trees:
        tree, _, files = given.partition("=")
        junit, _, rerun = files.partition(",")
        if not os.path.exists(junit):
            failures.append(f"the tests of {tree} (ctest wrote no results)")
            continue
        again = {}
        if rerun and os.path.exists(rerun):
            again = {c["name"]: c["status"] for c in read_cases(rerun)}
        for case in read_cases(junit):
            name, status = case["name"], case["status"]
            if status == "run":
                passed += 1
                rows.append((tree, "passed", name, ""))
            elif status == "fail":
                if again.get(name) == "run":
                    passed += 1
                    second_tries.append(f"{short(name)} ({tree})")
                    rows.append((tree, "passed on a second try", name, ""))
                else:
                    failures.append(f"{short(name)} ({tree})")
                    rows.append((tree, "failed", name, ""))
            else:
                reason = skip_reason(case)
                entry = reasons.setdefault(reason, {"trees": [], "count": 0})
                entry["count"] += 1
                if tree not in entry["trees"]:
                    entry["trees"].append(tree)
                rows.append((tree, "skipped", name, reason))
    skipped = sum(e["count"] for e in reasons.values())

    with open(args.list, "w", encoding="utf-8") as f:
        f.write("# Every test of scripts/test.sh's last run: tree, result, name and,\n"
                "# for a skip, its reason; separated by tabs.\n")
        for row in rows:
            f.write("\t".join(row).rstrip("\t") + "\n")

    if reasons:
        count = "1 reason" if len(reasons) == 1 else f"{len(reasons)} reasons"
        print(f"test.sh: {skipped} skipped, for {count}:")
        for reason, entry in sorted(reasons.items(), key=lambda r: (-r[1]["count"], r[0])):
            tests = "1 test" if entry["count"] == 1 else f"{entry['count']} tests"
            print(f"  {reason} ({tests}; {', '.join(entry['trees'])})")
    if second_tries:
        print(f"test.sh: passed only on a second try: {'; '.join(second_tries)}")
    if failures:
        print(f"test.sh: failed: {'; '.join(failures)}")
    if args.phase:
        steps = []
        for given in args.phase:
            name, _, took = given.rpartition("=")
            steps.append(f"{name} {duration(int(took))}")
        print(f"test.sh: where the time went: {'; '.join(steps)}")
    minutes, seconds = divmod(args.seconds, 60)
    print(f"test.sh: {passed} passed, {len(failures)} failed, {skipped} skipped, "
          f"in {minutes} min {seconds} s (each test's result: {args.list})")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
