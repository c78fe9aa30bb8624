#!/usr/bin/env python3
"""The verdict on one run of a GoogleTest program, judged by the results it wrote, not by how it ended.

Under Wine on a busy machine a test program can be killed after its last test, while it exits, so its
exit code says nothing about its tests. What it wrote does: GoogleTest writes its XML results once,
at the end of the run, and writes the list of its tests (--gtest_list_tests) the same way. A run
passes when its results name every listed test that its filter picks, none of them failed, and they
name no test that is not listed. No results, results cut short (not XML), a listed test missing, a
failure: the run fails, whatever its exit code.

Usage: gtest_verdict.py LIST_XML RESULTS_XML EXIT_CODE [FILTER]
Prints one line, the verdict and why; exits 0 when the run passed and 1 when it did not.
"""
import re
import signal
import sys
import xml.etree.ElementTree as ElementTree

# The result GoogleTest gives a DISABLED_ test: listed, reported, never run.
SUPPRESSED = "suppressed"


def read_xml(path):
    """The root of the XML file at path, or None when there is no such file or it is not XML (a
    writer that was stopped halfway leaves an unclosed element)."""
    try:
        return ElementTree.parse(path).getroot()
    except (OSError, ElementTree.ParseError):
        return None


def test_cases(root):
    """Each <testcase> under <testsuite> as ("Suite.Test", element), in file order."""
    return [(suite.get("name", "") + "." + case.get("name", ""), case)
            for suite in root.iter("testsuite") for case in suite.iter("testcase")]


def pattern_regex(patterns):
    """One regex for GoogleTest's ':'-separated patterns, where '*' is any string and '?' one
    character, matched against the whole name."""
    alternatives = ["".join(".*" if c == "*" else "." if c == "?" else re.escape(c) for c in p)
                    for p in patterns.split(":") if p]
    return re.compile("(?:" + "|".join(alternatives) + ")\\Z") if alternatives else None


def filter_matches(test_filter):
    """What --gtest_filter=test_filter lets run: the positive patterns (all when there are none)
    minus those after the first '-'."""
    positive, _, negative = test_filter.partition("-")
    wanted = pattern_regex(positive) or re.compile(".*")
    unwanted = pattern_regex(negative)
    return lambda name: wanted.match(name) and not (unwanted and unwanted.match(name))


def how_it_ended(exit_code):
    """How a process that left complete results then ended, in words for the summary; empty when it
    exited cleanly. timeout(1) gives 124 when its limit ran out and 128+N for a child killed by
    signal N; Python and the shell give a signal's death as -N or 128+N."""
    if exit_code == 0:
        return ""
    if exit_code == 124:
        return "timed out after its results were written"
    number = -exit_code if exit_code < 0 else exit_code - 128
    if 0 < number < 65:
        try:
            name = signal.Signals(number).name
        except ValueError:
            name = "signal %d" % number
        return "killed after its results were written (exit code %d, %s)" % (exit_code, name)
    return "ended with exit code %d after its results were written" % exit_code


def names(tests, most=5):
    shown = ", ".join(tests[:most])
    return shown + (", and %d more" % (len(tests) - most) if len(tests) > most else "")


def verdict(list_path, results_path, exit_code, test_filter=""):
    """(passed, summary) for one run: its list of tests, its results and its exit code."""
    listed = read_xml(list_path)
    if listed is None:
        return False, "no complete list of its tests in %s" % list_path
    matches = filter_matches(test_filter)
    expected = [name for name, _ in test_cases(listed) if matches(name)]
    if not expected:
        return False, ("its list has no test that the filter '%s' picks" % test_filter
                       if test_filter else "its list has no test")
    results = read_xml(results_path)
    if results is None:
        return False, ("no complete results: it crashed or was killed before writing them "
                       "(exit code %d)" % exit_code)
    reported = test_cases(results)
    failed = [name for name, case in reported
              if case.find("failure") is not None or case.find("error") is not None]
    if failed:
        return False, "%d failed: %s" % (len(failed), names(failed))
    # A failure outside any test (a global set-up) is counted at the top without a <testcase>.
    if int(results.get("failures", "0")) or int(results.get("errors", "0")):
        return False, "its results count failures outside the tests"
    seen = {name for name, _ in reported}
    missing = [name for name in expected if name not in seen]
    if missing:
        return False, ("%d of %d tests have no result: %s (exit code %d)"
                       % (len(missing), len(expected), names(missing), exit_code))
    wanted = set(expected)
    unlisted = [name for name in seen if name not in wanted]
    if unlisted:
        return False, "results for tests that are not on its list: %s" % names(sorted(unlisted))
    outcomes = [case.get("result", "") for _, case in reported]
    skipped, suppressed = outcomes.count("skipped"), outcomes.count(SUPPRESSED)
    summary = "%d of %d tests passed" % (len(expected) - skipped - suppressed, len(expected))
    asides = ["%d skipped" % skipped] * bool(skipped) + ["%d disabled" % suppressed] * bool(
        suppressed) + [how_it_ended(exit_code)] * bool(exit_code)
    return True, "; ".join([summary] + asides)


def main(arguments):
    if len(arguments) not in (3, 4):
        print("usage: gtest_verdict.py LIST_XML RESULTS_XML EXIT_CODE [FILTER]", file=sys.stderr)
        return 2
    list_path, results_path, exit_code = arguments[:3]
    passed, summary = verdict(list_path, results_path, int(exit_code), "".join(arguments[3:]))
    print(("passed: " if passed else "FAILED: ") + summary)
    return 0 if passed else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
