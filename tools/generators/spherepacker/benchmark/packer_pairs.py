"""Times scipy's cKDTree.query_pairs on the packer's spheres.

Usage: packer_pairs.py SPHERES BOX_X BOX_Y BOX_Z REACH...
SPHERES is raw float64 x, y, z, r per sphere (metres), the box is periodic.
For each reach prints "reach=<reach> pairs=<count> seconds=<best of three>":
the pairs whose centres lie within 2 r + reach (equal spheres), tree
building included.
"""
import sys
import time

import numpy as np
from scipy.spatial import cKDTree


def main():
    data = np.fromfile(sys.argv[1], dtype=np.float64).reshape(-1, 4)
    box = np.array([float(v) for v in sys.argv[2:5]])
    centres = np.mod(data[:, :3], box)
    diameter = 2.0 * data[:, 3].max()
    for reach in (float(v) for v in sys.argv[5:]):
        best = None
        for _ in range(3):
            start = time.perf_counter()
            tree = cKDTree(centres, boxsize=box)
            pairs = tree.query_pairs(diameter + reach, output_type="ndarray")
            elapsed = time.perf_counter() - start
            best = elapsed if best is None else min(best, elapsed)
        print("reach=%.9e pairs=%d seconds=%.6f" % (reach, len(pairs), best))


if __name__ == "__main__":
    main()
