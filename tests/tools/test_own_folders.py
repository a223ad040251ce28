"""Test executables run with a temp folder of their own, sticky and open to
everyone as /tmp is, and with fresh home, data, configuration and cache
folders: nothing is left in the temp folder but the engine's folders (its
configuration and the test run's lock folder) and the user's runtime folder,
each the user's alone, and nothing at all in the user's folders.
    test_own_folders.py EXECUTABLE FILTER [EXECUTABLE FILTER ...]"""
import os
import stat
import subprocess
import sys
import tempfile
import unittest

RUNS = list(zip(sys.argv[1::2], sys.argv[2::2]))
UID = os.geteuid()
ENGINE_FOLDERS = ("zelvo-firebird-%d" % UID, "zelvo-test-fblock-%d" % UID)
RUNTIME_FOLDER = "zelvo-runtime-%d" % UID
USER_FOLDERS = ("HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME")


def files_below(folder):
    return sorted(os.path.relpath(os.path.join(root, f), folder)
                  for root, _, files in os.walk(folder) for f in files)


class OwnFolders(unittest.TestCase):
    def test_the_tests_leave_no_file_in_the_users_folders_and_no_folder_open_to_others(self):
        self.assertTrue(RUNS, "no executable given")
        with tempfile.TemporaryDirectory() as base:
            tmp = os.path.join(base, "tmp")
            os.mkdir(tmp)
            os.chmod(tmp, 0o1777)
            env = dict(os.environ, TMPDIR=tmp, QT_QPA_PLATFORM="offscreen")
            for name in USER_FOLDERS:
                env[name] = os.path.join(base, name.lower())
                os.mkdir(env[name])
            for name in ("GTEST_TOTAL_SHARDS", "GTEST_SHARD_INDEX", "GTEST_OUTPUT", "XDG_RUNTIME_DIR"):
                env.pop(name, None)
            for exe, gtest_filter in RUNS:
                r = subprocess.run([exe, "--gtest_filter=" + gtest_filter], env=env, capture_output=True,
                                   text=True)
                self.assertEqual(r.returncode, 0, r.stdout[-4000:] + r.stderr[-4000:])
            for name in USER_FOLDERS:
                self.assertEqual(files_below(env[name]), [], name)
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
                left += [os.path.join(entry, f) for f in files_below(path)]
            self.assertEqual(left, [])
            self.assertIn(ENGINE_FOLDERS[1], os.listdir(tmp))  # the lock folder was made there
            # Without a runtime folder given, the tests make the user's own.
            self.assertIn(RUNTIME_FOLDER, os.listdir(tmp))
            self.assertEqual(stat.S_IMODE(os.lstat(os.path.join(tmp, RUNTIME_FOLDER)).st_mode), 0o700)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
