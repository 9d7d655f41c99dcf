"""Python references of three pore-space analyses, for poreanalysis_benchmark.

usage: poreanalysis_reference.py MODE RAW NX NY NZ [BIN]
  MODE   geometric | porosimetry | chords
  RAW    uint8 voxels, x fastest; ID 0 is the pore space, anything else solid
Prints one line per bin: "bin <diameter in voxels> <volume fraction> <saturation>"
(pore sizes, from the largest diameter down) or "chord <axis> <length> <count>",
then "seconds <time of the computation, reading excluded>".
"""
import math
import sys
import time

import numpy as np
from scipy import ndimage


def squared(mask):
    # Exact squared distance to the nearest False voxel, in voxels.
    return np.rint(ndimage.distance_transform_edt(mask) ** 2).astype(np.int64)


def steps(d1, b):
    return int((math.sqrt(d1.max()) + 1.0) / (b * 0.5) + 1.0)


def threshold(r):
    r2 = r * r
    return 4294967294 if r2 >= 4294967294.0 else int(math.floor(r2))


def geometric(pore, b):
    # Local thickness by openings: per radius the voxels within r of a
    # centre whose squared distance to the solid exceeds floor(r^2).
    d1 = squared(pore)
    covered = np.zeros(pore.shape, bool)
    total = pore.sum()
    s0 = 0.0
    for s in range(steps(d1, b), 0, -1):
        r = (s - 1) * b * 0.5
        t = threshold(r)
        centres = d1 > t
        if centres.any():
            covered |= squared(~centres) <= t
        f = covered.sum() / total
        if f > 0:
            yield 2 * r, max(f - s0, 0.0), f
            s0 = f


def porosimetry(pore, b):
    # Intrusion from the z- face: the centres that are 26-connected to it,
    # dilated by r; a voxel filled once stays filled.
    d1 = squared(pore)
    filled = np.zeros(pore.shape, bool)
    total = pore.sum()
    eight = np.ones((3, 3, 3), bool)
    s0 = 0.0
    for s in range(steps(d1, b), 0, -1):
        r = (s - 1) * b * 0.5
        t = threshold(r)
        centres = d1 > t
        labels, _ = ndimage.label(centres, structure=eight)
        inlet = np.unique(labels[0])
        inlet = inlet[inlet > 0]
        reached = np.isin(labels, inlet)
        del labels
        if reached.any():
            filled |= squared(~reached) <= t
        f = filled.sum() / total
        if f > 0:
            yield 2 * r, max(f - s0, 0.0), f
            s0 = f


def chords(pore):
    # Runs of pore voxels along each axis of the z, y, x array.
    for name, axis in (("X", 2), ("Y", 1), ("Z", 0)):
        m = np.moveaxis(pore, axis, -1).reshape(-1, pore.shape[axis]).astype(np.int8)
        d = np.diff(np.pad(m, ((0, 0), (1, 1))), axis=1)
        starts = np.nonzero(d == 1)
        ends = np.nonzero(d == -1)
        lengths = ends[1] - starts[1]
        for length, count in zip(*np.unique(lengths, return_counts=True)):
            yield name, int(length), int(count)


def main():
    mode, raw = sys.argv[1], sys.argv[2]
    nx, ny, nz = (int(v) for v in sys.argv[3:6])
    b = float(sys.argv[6]) if len(sys.argv) > 6 else 2.0
    pore = np.fromfile(raw, dtype=np.uint8).reshape(nz, ny, nx) == 0
    start = time.perf_counter()
    if mode == "chords":
        rows = ["chord %s %d %d" % row for row in chords(pore)]
    else:
        run = geometric if mode == "geometric" else porosimetry
        rows = ["bin %r %r %r" % row for row in run(pore, b)]
    seconds = time.perf_counter() - start
    print("\n".join(rows))
    print("seconds %.3f" % seconds)


if __name__ == "__main__":
    main()
