#!/usr/bin/python3
# Maxima and watershed of a sphere packing's squared distance map: the
# benchmark program (LocalMaxima::find, Watershed::run) against
# scikit-image's peak_local_max and watershed on the same map, in one run.
# Both search 7^3 neighbourhoods from the threshold r^2 - 1 without border
# exclusion and flood 26-connected inside the spheres. Prints both times, the
# seed and basin counts and the machine load.
# Usage: /usr/bin/python3 maxima_watershed_benchmark.py PROGRAM [--size 256] [--spheres 3000]

import argparse
import os
import re
import subprocess
import sys
import tempfile
import time

import numpy as np
from skimage.feature import peak_local_max
from skimage.segmentation import watershed


def uptime():
    try:
        return subprocess.run(["uptime"], capture_output=True, text=True, check=True).stdout.strip()
    except (OSError, subprocess.CalledProcessError):
        with open("/proc/loadavg") as f:
            return "load average " + f.read().strip()


def packing(n, count, seed):
    """Overlapping balls of radius 6 to 12 voxels with random centres."""
    rng = np.random.default_rng(seed)
    grid = np.zeros((n, n, n), dtype=np.uint8)
    for _ in range(count):
        r = rng.uniform(6, 12)
        c = rng.uniform(r, n - r, size=3)
        lo = np.maximum(np.floor(c - r).astype(int), 0)
        hi = np.minimum(np.ceil(c + r).astype(int) + 1, n)
        z, y, x = np.ogrid[lo[0]:hi[0], lo[1]:hi[1], lo[2]:hi[2]]
        inside = (z - c[0]) ** 2 + (y - c[1]) ** 2 + (x - c[2]) ** 2 <= r * r
        grid[lo[0]:hi[0], lo[1]:hi[1], lo[2]:hi[2]] |= inside
    return grid


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("program")
    parser.add_argument("--size", type=int, default=256)
    parser.add_argument("--spheres", type=int, default=3000)
    parser.add_argument("--radius", type=int, default=3, help="minimal radius of a maximum (voxels)")
    args = parser.parse_args()
    n = args.size
    print("load before:", uptime())
    grid = packing(n, args.spheres, 11)
    print("solid fraction %.3f" % grid.mean())
    with tempfile.TemporaryDirectory() as tmp:
        grid_file = os.path.join(tmp, "grid.raw")
        map_file = os.path.join(tmp, "map.raw")
        grid.tofile(grid_file)
        out = subprocess.run([args.program, grid_file, map_file, str(n), str(n), str(n), str(args.radius)],
                             capture_output=True, text=True, check=True).stdout
        fields = dict(re.findall(r"(\w+) ([\d.]+)", out))
        ours = float(fields["maxima"]) + float(fields["watershed"])
        dist = np.fromfile(map_file, dtype=np.uint32).reshape(n, n, n).astype(np.int64)

    start = time.perf_counter()
    peaks = peak_local_max(dist, min_distance=0, footprint=np.ones((7, 7, 7), dtype=bool),
                           threshold_abs=args.radius * args.radius - 1, exclude_border=False)
    found = time.perf_counter() - start
    markers = np.zeros(dist.shape, dtype=np.int32)
    markers[tuple(peaks.T)] = np.arange(1, len(peaks) + 1)
    start = time.perf_counter()
    labels = watershed(-dist, markers=markers, connectivity=3, mask=dist > 0)
    flooded = time.perf_counter() - start
    reference = found + flooded

    print("tessaro: distance map %s s, maxima %s s, watershed %s s, seeds %s, basins %s"
          % (fields["distance"], fields["maxima"], fields["watershed"], fields["seeds"], fields["basins"]))
    print("scikit-image: peak_local_max %.3f s (%d candidates), watershed %.3f s, basins %d"
          % (found, len(peaks), flooded, len(np.unique(labels)) - 1))
    print("maxima + watershed: tessaro %.3f s, scikit-image %.3f s, ratio %.2f" % (ours, reference, ours / reference))
    print("load after:", uptime())
    return 0 if ours <= reference else 1


if __name__ == "__main__":
    sys.exit(main())
