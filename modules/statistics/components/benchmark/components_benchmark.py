#!/usr/bin/python3
# Labels two cubes (random straight fibres, Boolean spheres) with
# scipy.ndimage.label and with components_benchmark in the same run, 6 and 26
# neighbours, no periodic faces; checks that both find the same number of
# components and prints both times with the machine load.
# Usage: /usr/bin/python3 components_benchmark.py PROGRAM [--size 512] [--repeats 3]

import argparse
import os
import re
import subprocess
import sys
import tempfile
import time

import numpy as np
from scipy import ndimage


def uptime():
    try:
        return subprocess.run(["uptime"], capture_output=True, text=True, check=True).stdout.strip()
    except (OSError, subprocess.CalledProcessError):
        with open("/proc/loadavg") as f:
            return "load average " + f.read().strip()


def ball(radius):
    r = int(np.ceil(radius))
    o = np.mgrid[-r:r + 1, -r:r + 1, -r:r + 1].reshape(3, -1).T
    return o[(o * o).sum(axis=1) <= radius * radius]


def stamp(grid, points):
    """Sets the voxels at the integer points (N x 3, z y x), wrapped into the cube."""
    n = grid.shape[0]
    p = np.mod(points, n)
    grid[p[:, 0], p[:, 1], p[:, 2]] = 1


def fibres(n, rng, solid, length=40.0, radius=2.5):
    """Straight cylinders (flat ends) at random points in random directions."""
    grid = np.zeros((n, n, n), dtype=np.uint8)
    reach = ball(radius + 1.0)
    steps = np.arange(-length / 2, length / 2 + 1.0, 1.0)
    per_fibre = np.pi * radius * radius * length
    while grid.mean() < solid:
        missing = (solid - grid.mean()) * grid.size
        count = max(64, int(missing / per_fibre))
        for chunk in range(0, count, 256):
            m = min(256, count - chunk)
            centre = rng.uniform(0, n, size=(m, 3))
            d = rng.normal(size=(m, 3))
            d /= np.linalg.norm(d, axis=1, keepdims=True)
            # Integer voxels near the axis: a ball around every axis point.
            axis = centre[:, None, :] + steps[None, :, None] * d[:, None, :]
            near = np.rint(axis)[:, :, None, :] + reach[None, None, :, :]
            near = near.reshape(m, -1, 3)
            rel = near - centre[:, None, :]
            t = np.einsum("fkc,fc->fk", rel, d)
            dist2 = (rel * rel).sum(axis=2) - t * t
            inside = (np.abs(t) <= length / 2) & (dist2 <= radius * radius)
            stamp(grid, near[inside].astype(np.int64))
    return grid


def spheres(n, rng, solid, radius=4.0):
    """Boolean model: overlapping balls at Poisson points."""
    grid = np.zeros((n, n, n), dtype=np.uint8)
    offsets = ball(radius)
    density = -np.log(1.0 - solid) / (4.0 / 3.0 * np.pi * radius ** 3)
    count = rng.poisson(density * grid.size)
    for chunk in range(0, count, 20000):
        centre = rng.integers(0, n, size=(min(20000, count - chunk), 3))
        stamp(grid, (centre[:, None, :] + offsets[None, :, :]).reshape(-1, 3))
    return grid


def scipy_label(grid, neighbours, repeats):
    rank = {6: 1, 18: 2, 26: 3}[neighbours]
    structure = ndimage.generate_binary_structure(3, rank)
    times = []
    count = None
    for _ in range(repeats):
        start = time.perf_counter()
        _, count = ndimage.label(grid, structure=structure)
        times.append(time.perf_counter() - start)
    return count, times


def tessaro_label(program, path, n, neighbours, repeats):
    out = subprocess.run([program, path, str(n), str(n), str(n), str(neighbours), str(repeats)],
                         capture_output=True, text=True)
    sys.stdout.write("".join("    " + line + "\n" for line in out.stdout.splitlines()))
    if out.returncode != 0:
        sys.stdout.write(out.stderr)
    runs = [(int(m.group(1)), int(m.group(2)), float(m.group(3)))
            for m in re.finditer(r"threads (\d+) components (\d+) seconds ([0-9.]+)", out.stdout)]
    return runs, out.returncode == 0


def main():
    parser = argparse.ArgumentParser(description="Connected components beside scipy.ndimage.label")
    parser.add_argument("program", help="path of the components_benchmark program")
    parser.add_argument("--size", type=int, default=512)
    parser.add_argument("--repeats", type=int, default=3)
    parser.add_argument("--seed", type=int, default=2017)
    args = parser.parse_args()

    n = args.size
    rng = np.random.default_rng(args.seed)
    ok = True
    rows = []
    print("load before:", uptime())
    with tempfile.TemporaryDirectory(prefix="components_benchmark_") as folder:
        cases = [("fibres", lambda: fibres(n, rng, 0.12)), ("spheres", lambda: spheres(n, rng, 0.20))]
        for name, make in cases:
            start = time.perf_counter()
            grid = make()
            path = os.path.join(folder, name + ".raw")
            # scipy's (z, y, x) C order is x fastest, the program's row order.
            grid.tofile(path)
            print(f"{name}: {n}^3, solid fraction {grid.mean():.3f}, generated in {time.perf_counter() - start:.1f} s")
            for neighbours in (6, 26):
                count, times = scipy_label(grid, neighbours, args.repeats)
                print(f"  scipy.ndimage.label {neighbours}: components {count}, seconds "
                      + " ".join(f"{t:.3f}" for t in times))
                runs, identical = tessaro_label(args.program, path, n, neighbours, args.repeats)
                if not runs:
                    print("  components_benchmark gave no result")
                    ok = False
                    continue
                parallel = [r for r in runs if r[0] != 1] or runs
                counts = {r[1] for r in runs}
                same = counts == {count}
                ok = ok and same and identical
                best = min(r[2] for r in parallel)
                serial = [r[2] for r in runs if r[0] == 1]
                ratio = best / min(times)
                rows.append((name, neighbours, count, min(times), best, parallel[0][0],
                             serial[0] if serial else float("nan"), ratio))
                print(f"  counts equal: {'yes' if same else 'NO'}; tessaro/scipy = {ratio:.3f}")
            del grid
            os.remove(path)
    print("load after:", uptime())
    print()
    print(f"{'case':<8} {'nbrs':>4} {'components':>10} {'scipy s':>8} {'tessaro s':>9} {'threads':>7} "
          f"{'1 thread s':>10} {'ratio':>6}")
    for name, neighbours, count, s, t, threads, serial, ratio in rows:
        print(f"{name:<8} {neighbours:>4} {count:>10} {s:>8.3f} {t:>9.3f} {threads:>7} {serial:>10.3f} {ratio:>6.3f}")
    print("all counts equal and one thread identical to all:", "yes" if ok else "NO")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
