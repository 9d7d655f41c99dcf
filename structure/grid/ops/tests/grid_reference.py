# Reference results for the grid operation tests. Reads nx*ny*nz bytes
# (x fastest) and writes the result the same way.
#   pad <in> <out> nx ny nz wrap|symmetric xl xh yl yh zl zh
#   dilate <in> <out> nx ny nz material radius
import math
import sys

import numpy as np


def main():
    mode, src, dst = sys.argv[1:4]
    nx, ny, nz = (int(v) for v in sys.argv[4:7])
    grid = np.fromfile(src, dtype=np.uint8).reshape(nz, ny, nx)
    if mode == "pad":
        kind = sys.argv[7]
        xl, xh, yl, yh, zl, zh = (int(v) for v in sys.argv[8:14])
        out = np.pad(grid, ((zl, zh), (yl, yh), (xl, xh)), mode=kind)
    elif mode == "dilate":
        from scipy import ndimage
        material = int(sys.argv[7])
        radius = float(sys.argv[8])
        d = ndimage.distance_transform_edt(grid != material)
        d2 = np.rint(d * d).astype(np.int64)
        out = grid.copy()
        out[d2 <= math.floor(radius * radius)] = material
    else:
        raise SystemExit("unknown mode " + mode)
    np.ascontiguousarray(out, dtype=np.uint8).tofile(dst)


if __name__ == "__main__":
    main()
