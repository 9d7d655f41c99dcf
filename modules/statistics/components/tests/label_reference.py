# Reference labels from scipy for the component tests: reads nx*ny*nz bytes
# (x fastest), labels the non-zero voxels with the neighbourhood of the given
# rank (1 = 6, 2 = 18, 3 = 26 neighbours) and writes the labels as 32-bit values.
import sys

import numpy as np
from scipy import ndimage


def main():
    src, dst = sys.argv[1], sys.argv[2]
    nx, ny, nz, rank = (int(v) for v in sys.argv[3:7])
    grid = np.fromfile(src, dtype=np.uint8).reshape(nz, ny, nx)
    labels, count = ndimage.label(grid != 0, structure=ndimage.generate_binary_structure(3, rank))
    labels.astype(np.uint32).tofile(dst)
    print(count)


if __name__ == "__main__":
    main()
