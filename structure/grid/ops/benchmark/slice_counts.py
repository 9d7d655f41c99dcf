# Per-slice material counts of a structure for the grid benchmark, by
# numpy's bincount along each axis. Reads nx*ny*nz bytes (x fastest, IDs
# 0..15); writes the x, y and z counts as 64-bit values, material-major
# (16 * nx, then 16 * ny, then 16 * nz); prints the counting time.
import sys
import time

import numpy as np


def main():
    src, dst = sys.argv[1], sys.argv[2]
    nx, ny, nz = (int(v) for v in sys.argv[3:6])
    grid = np.fromfile(src, dtype=np.uint8).reshape(nz, ny, nx)
    start = time.perf_counter()
    counts = []
    for axis, n in ((2, nx), (1, ny), (0, nz)):
        shape = [1, 1, 1]
        shape[axis] = n
        index = np.arange(n, dtype=np.int64).reshape(shape)
        keys = (grid.astype(np.int64) * n + index).ravel()
        counts.append(np.bincount(keys, minlength=16 * n))
    seconds = time.perf_counter() - start
    np.concatenate(counts).astype(np.uint64).tofile(dst)
    print(f"seconds={seconds:.6f}")


if __name__ == "__main__":
    main()
