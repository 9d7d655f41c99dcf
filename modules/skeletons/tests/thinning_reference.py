# Peer figures for the thinning tests. Reads two grids of nx*ny*nz bytes
# (x fastest), the shape and its thinned form, and prints on one line:
# 26-connected components of the shape and of the thinned form, their Euler
# numbers (26-connected objects), the voxel count of scikit-image's skeleton
# of the shape, and the two one-sided distances (voxels) between the thinned
# form and that skeleton: thinned to skeleton, skeleton to thinned; then the
# end points (one 26-neighbour) and junction clusters (26-connected groups of
# voxels with three or more neighbours) of the skeleton and of the thinned form.
import sys

import numpy as np
from scipy import ndimage
from skimage.measure import euler_number
from skimage.morphology import skeletonize


def farthest(points, target):
    if not points.any() or not target.any():
        return -1.0
    return float(ndimage.distance_transform_edt(~target)[points].max())


def ends_and_junctions(skel):
    cube = np.ones((3, 3, 3), dtype=bool)
    neighbours = ndimage.convolve(skel.astype(np.uint8), cube.astype(np.uint8), mode='constant') - skel
    ends = int((skel & (neighbours == 1)).sum())
    return ends, ndimage.label(skel & (neighbours >= 3), cube)[1]


def main():
    nx, ny, nz = (int(v) for v in sys.argv[3:6])
    shape = np.fromfile(sys.argv[1], dtype=np.uint8).reshape(nz, ny, nx) != 0
    thinned = np.fromfile(sys.argv[2], dtype=np.uint8).reshape(nz, ny, nx) != 0
    cube = np.ones((3, 3, 3), dtype=bool)
    peer = skeletonize(shape) != 0
    print(ndimage.label(shape, cube)[1], ndimage.label(thinned, cube)[1],
          euler_number(shape, 3), euler_number(thinned, 3), int(peer.sum()),
          farthest(thinned, peer), farthest(peer, thinned),
          *ends_and_junctions(peer), *ends_and_junctions(thinned))


if __name__ == "__main__":
    main()
