"""tools/run-fuzz judging the inputs a fuzzer kept for their time, with a
stand-in for the libFuzzer binary: no fuzzing build needed."""
import os
import subprocess
import sys
import tempfile
import unittest

PROJECT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
SCRIPT = os.path.join(PROJECT, "tools", "run-fuzz")

# Fuzzing (a folder among its arguments) it keeps the inputs named in KEPT as
# slow units. A replay (files only) first warms up on CPU, as fuzz_report
# loads its fonts, for a time that differs from process to process; then it
# runs each input given, printing the run's CPU time as the fuzzers' run clock
# does when the replay asks for it, and libFuzzer's line with its wall time,
# a second and a half more (a loaded machine). The CPU times are taken from the input:
# the milliseconds of its successive runs, the last repeated.
FAKE = r'''#!{python}
import os, sys, time
KEPT = {kept!r}
WARMUPS = [0.2, 1.5]
args = [a for a in sys.argv[1:] if not a.startswith("-")]
opts = dict(a[1:].split("=", 1) for a in sys.argv[1:] if a.startswith("-") and "=" in a)
if any(os.path.isdir(a) for a in args):
    for name, runs in KEPT.items():
        with open(opts["artifact_prefix"] + "slow-unit-" + name, "w") as f:
            f.write(runs)
    print("stat::number_of_executed_units: 100")
    sys.exit(0)
counter = os.path.join(os.path.dirname(os.path.abspath(__file__)), "replays")
n = int(open(counter).read()) if os.path.exists(counter) else 0
open(counter, "w").write(str(n + 1))
start = time.process_time()
while time.process_time() - start < WARMUPS[min(n, len(WARMUPS) - 1)]:
    pass
seen = {{}}
for path in args:
    runs = (open(path).read().split() or ["0"])
    i = seen.get(path, 0)
    seen[path] = i + 1
    ms = int(runs[min(i, len(runs) - 1)])
    print("Running: " + path)
    if os.environ.get("ZELVO_FUZZ_CPU_TIMES"):
        print("CPU time of the run: %d us" % (ms * 1000))
    print("Executed %s in %d ms" % (path, ms + 1500))
'''


def run_fuzz(kept):
    """run-fuzz on a build whose fuzz_report is the stand-in; its exit code,
    its output and the names left in fuzz-artifacts and fuzz-slow."""
    with tempfile.TemporaryDirectory() as build:
        os.makedirs(os.path.join(build, "bin"))
        fake = os.path.join(build, "bin", "fuzz_report")
        with open(fake, "w") as f:
            f.write(FAKE.format(python=sys.executable, kept=kept))
        os.chmod(fake, 0o755)
        r = subprocess.run(["bash", SCRIPT, build, "1", "1", "fuzz_report"], capture_output=True, text=True)
        left = {d: sorted(os.listdir(os.path.join(build, d, "fuzz_report")))
                for d in ("fuzz-artifacts", "fuzz-slow")}
        return r.returncode, r.stdout + r.stderr, left


class RunFuzzJudge(unittest.TestCase):
    def test_an_input_of_milliseconds_after_a_long_warm_up_at_load_passes(self):
        # Its first run slowed by load; a warm-up longer than the limit.
        code, out, left = run_fuzz({"schnell": "1400 44 60"})
        self.assertEqual(code, 0, out)
        self.assertIn("slow-unit-schnell takes 0.044 s of CPU time alone", out)
        self.assertEqual(left, {"fuzz-artifacts": [], "fuzz-slow": ["slow-unit-schnell"]})

    def test_an_input_over_the_limit_in_every_run_fails(self):
        code, out, left = run_fuzz({"schnell": "44", "langsam": "1500 1200 1900"})
        self.assertEqual(code, 1, out)
        self.assertIn("slow-unit-langsam takes 1.200 s of CPU time alone (limit 1 s", out)
        self.assertEqual(left, {"fuzz-artifacts": ["slow-unit-langsam"], "fuzz-slow": ["slow-unit-schnell"]})


if __name__ == "__main__":
    unittest.main()
