"""The facts file's reader: what the build writes is read back whole, and a
file or an environment that does not give the facts stops the tool at once
with the cause."""

import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import facts  # noqa: E402

WRITTEN = """# The relay's facts for the measuring tools, from relay/mWavInOut.h and
# relay/AudioFormats.h (cmake/RelayFacts.cmake).
gate 984
format 0 1 22050 16 1Chanel,22050Hz,16bits
format 1 2 22050 16 2Chanel,22050Hz,16bits
format 2 1 44100 16 1Chanel,44100Hz,16bits
format 3 2 44100 16 2Chanel,44100Hz,16bits
"""


class FactsTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.addCleanup(self.dir.cleanup)

    def file(self, text):
        path = os.path.join(self.dir.name, f"facts{len(os.listdir(self.dir.name))}.txt")
        with open(path, "w") as f:
            f.write(text)
        return path

    def tool(self, *args, env_path=None):
        env = {k: v for k, v in os.environ.items() if k != facts.ENV}
        if env_path:
            env[facts.ENV] = env_path
        return subprocess.run([sys.executable, os.path.join(HERE, "facts.py"), *args],
                              env=env, capture_output=True, text=True)

    def test_what_the_build_writes_is_read_whole(self):
        got = facts.read(self.file(WRITTEN))
        self.assertEqual(got.gate, 984)
        self.assertEqual([tuple(f) for f in got.formats],
                         [(0, 1, 22050, 16, "1Chanel,22050Hz,16bits"),
                          (1, 2, 22050, 16, "2Chanel,22050Hz,16bits"),
                          (2, 1, 44100, 16, "1Chanel,44100Hz,16bits"),
                          (3, 2, 44100, 16, "2Chanel,44100Hz,16bits")])
        self.assertEqual(got.row(2).rate, 44100)
        self.assertIsNone(got.row(4))

    def test_the_command_line_answers_from_the_file_the_environment_names(self):
        path = self.file(WRITTEN + "format 4 2 48000 16 2Chanel,48000Hz,16bits\n")
        cases = [(("gate",), "984\n"), (("row", "4"), "2 48000 16\n"),
                 (("rates",), "48000\n44100\n22050\n")]
        for args, want in cases:
            with self.subTest(args=args):
                done = self.tool(*args, env_path=path)
                self.assertEqual((done.returncode, done.stdout), (0, want), done.stderr)
        rows = self.tool("rows", env_path=path).stdout.splitlines()
        self.assertEqual(rows[4], "4 2 48000 16 2Chanel,48000Hz,16bits")
        self.assertEqual(self.tool("--facts", path, "row", "1").stdout, "2 22050 16\n")
        missing = self.tool("row", "5", env_path=path)
        self.assertEqual(missing.returncode, 1)
        self.assertIn("no row 5", missing.stderr)

    def test_without_a_usable_file_the_tool_stops_with_the_cause(self):
        cases = {
            "no file named": (None, facts.ENV),
            "a file not there": (os.path.join(self.dir.name, "gone.txt"), "cannot read"),
            "no gate": (self.file("format 0 1 22050 16 x\n"), "no gate level"),
            "rows out of order": (self.file("gate 984\nformat 1 1 22050 16 x\n"), "out of order"),
            "a stray line": (self.file(WRITTEN + "threshold 984\n"), "no known form"),
        }
        for name, (path, cause) in cases.items():
            with self.subTest(name):
                done = self.tool("gate", env_path=path)
                self.assertNotEqual(done.returncode, 0)
                self.assertIn(cause, done.stderr)


if __name__ == "__main__":
    unittest.main()
