#!/usr/bin/python3
"""The test command counts what ctest reports as ctest means it: a small
project whose tests pass, fail, hang, crash, skip themselves, lack their
program or lose their fixture, run by this machine's ctest, and its JUnit
file read by the test command's own reader."""

import importlib.machinery
import importlib.util
import subprocess
import tempfile
import textwrap
import unittest
from pathlib import Path

SCRIPTS = Path(__file__).resolve().parent


def test_command():
    loader = importlib.machinery.SourceFileLoader("test_command", str(SCRIPTS / "test"))
    spec = importlib.util.spec_from_loader("test_command", loader)
    module = importlib.util.module_from_spec(spec)
    loader.exec_module(module)
    return module


command = test_command()

PROJECT = textwrap.dedent("""\
    cmake_minimum_required(VERSION 3.25)
    project(results NONE)
    enable_testing()
    add_test(NAME passes COMMAND true)
    add_test(NAME fails COMMAND sh -c "echo the fault; exit 1")
    add_test(NAME hangs COMMAND sleep 30)
    set_tests_properties(hangs PROPERTIES TIMEOUT 1)
    add_test(NAME crashes COMMAND sh -c "kill -SEGV $$")
    add_test(NAME skips COMMAND sh -c "echo no 32-bit code here; exit 77")
    set_tests_properties(skips PROPERTIES SKIP_RETURN_CODE 77)
    add_test(NAME has_no_program COMMAND ${CMAKE_BINARY_DIR}/no-such-program)
    add_test(NAME setup_fails COMMAND false)
    set_tests_properties(setup_fails PROPERTIES FIXTURES_SETUP broken)
    add_test(NAME needs_the_fixture COMMAND true)
    set_tests_properties(needs_the_fixture PROPERTIES FIXTURES_REQUIRED broken)
    add_test(NAME skipped_setup COMMAND sh -c "exit 77")
    set_tests_properties(skipped_setup PROPERTIES FIXTURES_SETUP optional SKIP_RETURN_CODE 77)
    add_test(NAME after_a_skipped_setup COMMAND true)
    set_tests_properties(after_a_skipped_setup PROPERTIES FIXTURES_REQUIRED optional)
    add_test(NAME disabled COMMAND true)
    set_tests_properties(disabled PROPERTIES DISABLED TRUE)
    """)

EXPECTED = {
    "passes": "passed",
    "fails": "failed",
    "hangs": "failed",
    "crashes": "failed",
    "skips": "skipped",
    "has_no_program": "failed",
    "setup_fails": "failed",
    "needs_the_fixture": "failed",
    "skipped_setup": "skipped",
    "after_a_skipped_setup": "passed",
    "disabled": "failed",
}


class CtestResults(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.TemporaryDirectory()
        top = Path(cls.scratch.name)
        (top / "CMakeLists.txt").write_text(PROJECT)
        # Ninja, as the project's presets: make need not be installed.
        configured = subprocess.run(["cmake", "-G", "Ninja", "-S", top, "-B", top / "build"],
                                    capture_output=True, text=True)
        if configured.returncode != 0:
            raise RuntimeError(f"the project did not configure:\n{configured.stdout}{configured.stderr}")
        cls.junit = top / "results.xml"
        ran = subprocess.run(["ctest", "--test-dir", top / "build", "--output-junit", cls.junit],
                             capture_output=True, text=True)
        cls.status = ran.returncode
        cls.found = command.read_junit(cls.junit)

    @classmethod
    def tearDownClass(cls):
        cls.scratch.cleanup()

    def test_each_test_counts_as_ctest_ended_it(self):
        self.assertEqual({name: result.state for name, result in self.found.items()}, EXPECTED)

    def test_a_failure_keeps_what_the_test_printed(self):
        self.assertIn("the fault", self.found["fails"].output)

    def test_only_a_declared_skip_is_a_skip(self):
        self.assertIn("SKIP_RETURN_CODE", self.found["skips"].why)
        self.assertIn("not run", self.found["has_no_program"].why)
        self.assertIn("not run", self.found["needs_the_fixture"].why)

    def test_ctest_itself_says_that_tests_failed(self):
        self.assertNotEqual(self.status, 0)


class RegisteredTests(unittest.TestCase):
    def test_a_registered_test_missing_from_the_results_failed(self):
        found = {"a": command.Result("a", "passed"), "b": command.Result("b", "skipped")}
        counted = command.against(["a", "b", "c"], found, "not run to its end")
        self.assertEqual([(r.name, r.state, r.why) for r in counted],
                         [("a", "passed", ""), ("b", "skipped", ""), ("c", "failed", "not run to its end")])

    def test_a_reported_test_that_was_not_registered_counts_too(self):
        found = {"a": command.Result("a", "failed", "boom")}
        self.assertEqual([r.name for r in command.against([], found, "")], ["a"])


class ShellScripts(unittest.TestCase):
    def test_shell_scripts_are_known_by_their_first_line_or_name(self):
        cases = {
            "bash": (b"#!/bin/bash\necho\n", True),
            "env": (b"#!/usr/bin/env bash\n", True),
            "sh": (b"#!/bin/sh -eu\n", True),
            "python": (b"#!/usr/bin/python3\n", False),
            "text": (b"bash is mentioned here\n", False),
            "lib.sh": (b"rig_wait() { :; }\n", True),
        }
        with tempfile.TemporaryDirectory() as scratch:
            for name, (text, shell) in cases.items():
                path = Path(scratch, name)
                path.write_bytes(text)
                self.assertEqual(command.is_shell(path), shell, name)


if __name__ == "__main__":
    unittest.main()
