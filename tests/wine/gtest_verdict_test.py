#!/usr/bin/env python3
"""Holds the verdict on a GoogleTest run (gtest_verdict.py) to its word: complete results pass,
whatever the exit code; a crash, a kill or an exit before they are complete fails, and so does a
failed test. First on small written results, then on runs of planted_run (its path is the first
argument) through judged_run.sh, the Wine step's own runner.

Usage: gtest_verdict_test.py PLANTED_RUN [unittest arguments]
"""
import os
import subprocess
import sys
import tempfile
import unittest

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, here)
import gtest_verdict  # noqa: E402

planted_run = None


def case(name, result="completed", failure=False, status="run"):
    body = '<failure message="planted"/>' if failure else ""
    return '<testcase name="%s" status="%s" result="%s">%s</testcase>' % (name, status, result,
                                                                          body)


def suites(*groups, top=""):
    """GoogleTest's XML: groups of (suite name, [testcase elements])."""
    return ('<?xml version="1.0" encoding="UTF-8"?>\n<testsuites%s>' % top + "".join(
        '<testsuite name="%s">%s</testsuite>' % (name, "".join(cases)) for name, cases in groups) +
        "</testsuites>\n")


def listed(*groups):
    return suites(*[(name, ['<testcase name="%s"/>' % test for test in tests])
                    for name, tests in groups])


LIST = listed(("Sort", ["Ascending", "Descending"]), ("Menu", ["Six"]))
ALL_PASSED = suites(("Sort", [case("Ascending"), case("Descending")]), ("Menu", [case("Six")]))


class Verdict(unittest.TestCase):
    def judge(self, list_text, results_text, exit_code, test_filter=""):
        with tempfile.TemporaryDirectory() as folder:
            paths = []
            for name, text in (("list.xml", list_text), ("results.xml", results_text)):
                paths.append(os.path.join(folder, name))
                if text is not None:
                    with open(paths[-1], "w") as file:
                        file.write(text)
            return gtest_verdict.verdict(paths[0], paths[1], exit_code, test_filter)

    def test_results_decide_and_the_exit_code_only_shows(self):
        # (what, list, results, exit code, filter, passes, words the summary has)
        rows = [
            ("complete, clean exit", LIST, ALL_PASSED, 0, "", True, "3 of 3 tests passed"),
            ("complete, then SIGKILL", LIST, ALL_PASSED, 137, "", True,
             "killed after its results were written (exit code 137, SIGKILL)"),
            ("complete, then a signal as Python reports it", LIST, ALL_PASSED, -11, "", True,
             "killed after its results were written (exit code -11, SIGSEGV)"),
            ("complete, then the time limit", LIST, ALL_PASSED, 124, "", True,
             "timed out after its results were written"),
            ("complete, then a Windows crash code", LIST, ALL_PASSED, 5, "", True,
             "ended with exit code 5 after its results were written"),
            ("no results", LIST, None, 137, "", False, "crashed or was killed before writing"),
            ("no results, clean exit", LIST, None, 0, "", False, "before writing them (exit code 0)"),
            ("results cut short", LIST, ALL_PASSED[:-30], 137, "", False, "no complete results"),
            ("empty results file", LIST, "", 0, "", False, "no complete results"),
            ("a test missing", LIST, suites(("Sort", [case("Ascending"), case("Descending")])), 0,
             "", False, "1 of 3 tests have no result: Menu.Six"),
            ("a failed test", LIST, suites(("Sort", [case("Ascending"), case("Descending", failure=True)]),
                                           ("Menu", [case("Six")])), 0, "", False,
             "1 failed: Sort.Descending"),
            ("an error element", LIST, ALL_PASSED.replace(case("Six"), case("Six").replace(
                "</testcase>", "<error/></testcase>")), 0, "", False, "1 failed: Menu.Six"),
            ("a failure outside the tests", LIST, suites(*[("Sort", [case("Ascending"),
                                                                     case("Descending")]),
                                                           ("Menu", [case("Six")])],
                                                         top=' failures="1"'), 0, "", False,
             "failures outside the tests"),
            ("a test not on the list", LIST, ALL_PASSED.replace(
                "</testsuites>", '<testsuite name="Stray">%s</testsuite></testsuites>'
                % case("One")), 0, "", False, "not on its list: Stray.One"),
            ("no list", None, ALL_PASSED, 0, "", False, "no complete list"),
            ("list cut short", LIST[:-20], ALL_PASSED, 0, "", False, "no complete list"),
            ("an empty list", listed(), suites(), 0, "", False, "its list has no test"),
            ("skipped and disabled tests count as not run", LIST,
             suites(("Sort", [case("Ascending", "skipped"), case("Descending")]),
                    ("Menu", [case("Six", "suppressed", status="notrun")])), 0, "", True,
             "1 of 3 tests passed; 1 skipped; 1 disabled"),
            ("a filter: the tests it leaves out need no result", LIST,
             suites(("Sort", [case("Ascending"), case("Descending")])), 0, "Sort.*", True,
             "2 of 2 tests passed"),
            ("a filter: a test it picks has none", LIST, suites(("Sort", [case("Ascending")])), 0,
             "Sort.*", False, "1 of 2 tests have no result: Sort.Descending"),
            ("a filter that picks no test", LIST, suites(), 0, "Nothing.*", False,
             "no test that the filter 'Nothing.*' picks"),
        ]
        for what, list_text, results_text, exit_code, test_filter, passes, words in rows:
            with self.subTest(what):
                passed, summary = self.judge(list_text, results_text, exit_code, test_filter)
                self.assertEqual(passed, passes, summary)
                self.assertIn(words, summary)
                self.assertEqual("after its results were written" in summary,
                                 passes and exit_code != 0, summary)

    def test_filters_pick_as_googletest_does(self):
        names = ["Sort.Ascending", "Sort.Descending", "AddressSpace.Sweep", "Menu.Six",
                 "Param/Sort.Case/0", "Sort.Asc"]
        # (filter, the names it picks)
        rows = [
            ("", names),
            ("*", names),
            ("Sort.*", ["Sort.Ascending", "Sort.Descending", "Sort.Asc"]),
            ("-AddressSpace.*", [n for n in names if n != "AddressSpace.Sweep"]),
            ("AddressSpace.*", ["AddressSpace.Sweep"]),
            ("Sort.Asc", ["Sort.Asc"]),
            ("Sort.?sc", ["Sort.Asc"]),
            ("Menu.*:AddressSpace.*", ["AddressSpace.Sweep", "Menu.Six"]),
            ("Sort.*-*Desc*:*Asc", ["Sort.Ascending"]),
            ("Param/*", ["Param/Sort.Case/0"]),
            ("Sort.Ascending.", []),
        ]
        for test_filter, picked in rows:
            with self.subTest(test_filter):
                matches = gtest_verdict.filter_matches(test_filter)
                self.assertEqual([n for n in names if matches(n)], picked)


class PlantedRuns(unittest.TestCase):
    """planted_run, run as the Wine step runs its programs: one list, a run, the verdict."""

    def run_planted(self, plant, test_filter="", folder=None):
        """(exit status, verdict, log) of one judged run of planted_run in folder (a new one when
        None)."""
        if folder is None:
            with tempfile.TemporaryDirectory() as folder:
                return self.run_planted(plant, test_filter, folder)
        script = ('source "$1"; judged_run 300 "$2/list.xml" "$2/run" "$3" "$4" "--plant=$5"; '
                  'status=$?; printf "%s" "$verdict" >"$2/verdict"; exit $status')
        done = subprocess.run(
            ["bash", "-c", script, "judged_run", os.path.join(here, "judged_run.sh"), folder,
             test_filter, planted_run, plant], stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
            cwd=folder)
        with open(os.path.join(folder, "verdict")) as file:
            verdict = file.read()
        with open(os.path.join(folder, "run.log"), "rb") as file:
            log = file.read().decode()
        return done.returncode, verdict, log

    def test_each_way_a_run_ends(self):
        # (plant, filter, passes, words the verdict has)
        rows = [
            ("none", "", True, "passed: 4 of 5 tests passed; 1 disabled"),
            ("kill-after-results", "", True,
             "killed after its results were written (exit code 137, SIGKILL)"),
            ("crash-after-results", "", True,
             "killed after its results were written (exit code 139, SIGSEGV)"),
            ("skip", "", True, "3 of 5 tests passed; 1 skipped; 1 disabled"),
            ("crash-in-test", "", False, "crashed or was killed before writing them (exit code 139)"),
            ("kill-in-test", "", False, "crashed or was killed before writing them (exit code 137)"),
            ("exit-in-test", "", False, "crashed or was killed before writing them (exit code 0)"),
            ("fail", "", False, "FAILED: 1 failed: Planted.Middle"),
            # The crash is in a test that the filter leaves out, and the list is the whole
            # program's: the other suite passes alone.
            ("crash-in-test", "Other.*", True, "passed: 1 of 1 tests passed"),
            ("kill-after-results", "-Other.*", True, "3 of 4 tests passed; 1 disabled; killed"),
        ]
        for plant, test_filter, passes, words in rows:
            with self.subTest(plant=plant, test_filter=test_filter):
                status, verdict, log = self.run_planted(plant, test_filter)
                self.assertEqual(status == 0, passes, verdict)
                self.assertTrue(verdict.startswith("passed: " if passes else "FAILED: "), verdict)
                self.assertIn(words, verdict)
                # The run's own output is kept for the step's log, with LF for CR LF.
                self.assertIn("[ RUN      ] ", log)
                self.assertIn("a line that ends in CR LF\n", log)
                self.assertNotIn("\r", log)

    def test_a_run_is_not_judged_by_the_results_of_the_one_before(self):
        with tempfile.TemporaryDirectory() as folder:
            self.assertEqual(self.run_planted("none", "", folder)[0], 0)
            status, verdict, _ = self.run_planted("crash-in-test", "", folder)
            self.assertNotEqual(status, 0, verdict)
            self.assertIn("before writing them", verdict)


if __name__ == "__main__":
    if len(sys.argv) < 2 or not os.access(sys.argv[1], os.X_OK):
        sys.exit("usage: gtest_verdict_test.py PLANTED_RUN [unittest arguments]")
    planted_run = sys.argv.pop(1)
    unittest.main()
