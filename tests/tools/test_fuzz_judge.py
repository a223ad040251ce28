"""tools/fuzz-judge on the output of a replay through the fuzzers' own run
clock (a stand-in replay built without libFuzzer): an input is judged by its
CPU time, so a quarter second passes on a CPU that a busy loop shares with it
at a higher priority, where its wall time is seconds, and an input of 1.2
seconds of CPU fails.
    test_fuzz_judge.py STANDIN"""
import os
import re
import subprocess
import sys
import tempfile
import unittest

PROJECT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
JUDGE = os.path.join(PROJECT, "tools", "fuzz-judge")
STANDIN = sys.argv[1] if len(sys.argv) > 1 else ""


def replay(ms, runs=3, cpu=None, nice=0):
    """The stand-in's output for runs of an input of ms of CPU work in one
    process, run on that CPU alone at that niceness."""
    with tempfile.TemporaryDirectory() as d:
        unit = os.path.join(d, "slow-unit-x")
        with open(unit, "w") as f:
            f.write(str(ms))

        def place():
            if cpu is not None:
                os.sched_setaffinity(0, {cpu})
            os.nice(nice)
        r = subprocess.run([STANDIN] + [unit] * runs, env=dict(os.environ, ZELVO_FUZZ_CPU_TIMES="1"),
                           preexec_fn=place, capture_output=True, text=True, check=True)
        return r.stderr


def judge(output, limit="1"):
    r = subprocess.run(["bash", JUDGE, limit], input=output, capture_output=True, text=True)
    return r.returncode, r.stdout.strip()


def wall_ms(output):
    return [int(m) for m in re.findall(r"^Executed .* in (\d+) ms$", output, re.M)]


class FuzzJudge(unittest.TestCase):
    def test_a_quarter_second_input_passes_on_a_cpu_shared_with_a_busy_loop(self):
        cpu = min(os.sched_getaffinity(0))
        busy = subprocess.Popen([sys.executable, "-c", "import os\nos.sched_setaffinity(0, {%d})\nwhile True: pass"
                                 % cpu])
        try:
            output = replay(250, cpu=cpu, nice=10)
        finally:
            busy.kill()
            busy.wait()
        walls = wall_ms(output)
        self.assertEqual(len(walls), 3, output)
        self.assertGreater(min(walls), 1000, "the load did not slow the runs: " + output)
        code, seconds = judge(output)
        self.assertEqual(code, 0, output)
        self.assertLess(abs(float(seconds) - 0.25), 0.1, output)

    def test_an_input_over_the_limit_in_cpu_time_fails(self):
        output = replay(1200, runs=1)
        code, seconds = judge(output)
        self.assertEqual(code, 1, output)
        self.assertGreaterEqual(float(seconds), 1.2, output)

    def test_a_replay_without_a_timed_run_is_no_verdict(self):
        self.assertEqual(judge("Executed slow-unit-x in 10 ms\n"), (2, "?"))


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
