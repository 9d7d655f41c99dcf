# Reference squared distances from scipy for the distance-map tests and the
# benchmark: reads nx*ny*nz bytes (x fastest), takes the non-zero voxels as
# features and writes round(d^2) as 32-bit values; prints the transform time.
import sys
import time

import numpy as np
from scipy import ndimage


def main():
    src, dst = sys.argv[1], sys.argv[2]
    nx, ny, nz = (int(v) for v in sys.argv[3:6])
    grid = np.fromfile(src, dtype=np.uint8).reshape(nz, ny, nx)
    background = grid == 0
    start = time.perf_counter()
    d = ndimage.distance_transform_edt(background)
    seconds = time.perf_counter() - start
    np.rint(d * d).astype(np.uint32).tofile(dst)
    print(f"seconds={seconds:.6f}")


if __name__ == "__main__":
    main()
