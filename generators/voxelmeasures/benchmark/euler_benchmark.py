#!/usr/bin/env python3
"""Times the configuration histogram against scikit-image's euler_number on
one random field (two empty layers on every face, so both count the same
cells) and checks that the Euler numbers agree.

usage: euler_benchmark.py BENCHMARK_PROGRAM [N] [RUNS]
Run it pinned (taskset -c 8-14 ...): all threads are then the pinned cores.
The program's OpenMP workers sleep while they wait (OMP_WAIT_POLICY=PASSIVE,
as under ctest) unless the caller chose a policy: on cores that other jobs
keep busy, workers spinning at the ends of the loop take the cores from the
ones still counting, and the 15 ms parallel fill came out about 40 % slower.
"""
import os, subprocess, sys, tempfile, time

import numpy as np
from skimage.measure import euler_number


def main():
    program = sys.argv[1]
    n = int(sys.argv[2]) if len(sys.argv) > 2 else 512
    runs = int(sys.argv[3]) if len(sys.argv) > 3 else 3
    rng = np.random.default_rng(7)
    field = np.zeros((n, n, n), dtype=np.uint8)
    field[2:-2, 2:-2, 2:-2] = rng.random((n - 4, n - 4, n - 4), dtype=np.float32) < 0.5
    with tempfile.TemporaryDirectory(dir=os.environ.get("TMPDIR")) as folder:
        raw = os.path.join(folder, "field.raw")
        field.tofile(raw)  # z slowest, x fastest: the grid's order
        env = dict(os.environ)
        env.setdefault("OMP_WAIT_POLICY", "PASSIVE")
        out = subprocess.run([program, raw, str(n), str(n), str(n), str(runs)], check=True,
                             capture_output=True, text=True, env=env).stdout
    ours = dict(line.split() for line in out.splitlines())
    peer = {}
    for connectivity, key in ((1, "euler6"), (3, "euler26")):
        best = float("inf")
        for _ in range(runs):
            start = time.perf_counter()
            value = euler_number(field, connectivity=connectivity)
            best = min(best, time.perf_counter() - start)
        peer[key] = (int(value), best)
    one, many = float(ours["seconds_one_thread"]), float(ours["seconds_all_threads"])
    print("field %d^3, load %s, OMP_WAIT_POLICY %s" % (n, open("/proc/loadavg").read().split()[:3],
                                                       env["OMP_WAIT_POLICY"]))
    print("histogram: 1 thread %.3f s, %s threads %.3f s, speed-up %.2fx" % (one, ours["threads"], many, one / many))
    ok = True
    for key in ("euler6", "euler26"):
        value, seconds = peer[key]
        agree = value == int(ours[key])
        ok = ok and agree
        print("%s: ours %s, euler_number %d in %.3f s (%s); euler_number / histogram on all threads %.1fx, "
              "on one thread %.1fx" % (key, ours[key], value, seconds, "same" if agree else "DIFFERENT",
                                       seconds / many, seconds / one))
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
