"""Test executables run with a temp folder of their own, sticky and open to
everyone as /tmp is: nothing is left in it but the engine's folders (its
configuration and the test run's lock folder), and those are the user's alone.
    test_temp_folder.py EXECUTABLE FILTER [EXECUTABLE FILTER ...]"""
import os
import stat
import subprocess
import sys
import tempfile
import unittest

RUNS = list(zip(sys.argv[1::2], sys.argv[2::2]))
ENGINE_FOLDERS = ("zelvo-firebird-%d" % os.geteuid(), "zelvo-test-fblock-%d" % os.geteuid())


class TempFolder(unittest.TestCase):
    def test_the_tests_leave_no_file_and_no_folder_open_to_others(self):
        self.assertTrue(RUNS, "no executable given")
        with tempfile.TemporaryDirectory() as base:
            tmp = os.path.join(base, "tmp")
            os.mkdir(tmp)
            os.chmod(tmp, 0o1777)
            env = dict(os.environ, TMPDIR=tmp, QT_QPA_PLATFORM="offscreen")
            for name in ("GTEST_TOTAL_SHARDS", "GTEST_SHARD_INDEX", "GTEST_OUTPUT"):
                env.pop(name, None)
            for exe, gtest_filter in RUNS:
                r = subprocess.run([exe, "--gtest_filter=" + gtest_filter], env=env, capture_output=True,
                                   text=True)
                self.assertEqual(r.returncode, 0, r.stdout[-4000:] + r.stderr[-4000:])
            left = []
            for entry in sorted(os.listdir(tmp)):
                path = os.path.join(tmp, entry)
                st = os.lstat(path)
                if not stat.S_ISDIR(st.st_mode):
                    left.append(entry)
                    continue
                self.assertEqual(st.st_mode & 0o022, 0, "%s is %o" % (entry, stat.S_IMODE(st.st_mode)))
                if entry in ENGINE_FOLDERS:
                    continue
                for root, _, files in os.walk(path):
                    left += [os.path.relpath(os.path.join(root, f), tmp) for f in files]
            self.assertEqual(left, [])
            self.assertIn(ENGINE_FOLDERS[1], os.listdir(tmp))  # the lock folder was made there


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
