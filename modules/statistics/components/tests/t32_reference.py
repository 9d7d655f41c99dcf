# Checks a component label grid (.t32) against scipy: reads the structure
# (nx*ny*nz bytes, x fastest), labels its non-zero voxels with the
# neighbourhood of the given rank (1 = 6, 2 = 18, 3 = 26 neighbours) and
# compares the labels read from the .t32 file up to a permutation. Prints the
# component count; exits 1 with the reason on a mismatch.
import struct
import sys

import numpy as np
from scipy import ndimage


def read_t32(path):
    data = open(path, "rb").read()
    if data[:4] != b"tst1":
        sys.exit("no tst1 magic")
    map_offset, nx, ny, nz = struct.unpack_from("<4I", data, 4)
    end = map_offset if map_offset else len(data)
    pairs = np.frombuffer(data[20:end], dtype="<u4").reshape(-1, 2)
    values = np.repeat(pairs[:, 1], pairs[:, 0])
    if values.size != nx * ny * nz:
        sys.exit("run lengths give %d voxels, expected %d" % (values.size, nx * ny * nz))
    # z-rows, x slowest: index [x, y, z]
    return values.reshape(nx, ny, nz).transpose(2, 1, 0)


def main():
    src, t32 = sys.argv[1], sys.argv[2]
    nx, ny, nz, rank = (int(v) for v in sys.argv[3:7])
    grid = np.fromfile(src, dtype=np.uint8).reshape(nz, ny, nx)
    ref, count = ndimage.label(grid != 0, structure=ndimage.generate_binary_structure(3, rank))
    ours = read_t32(t32)
    if ours.shape != ref.shape:
        sys.exit("shape %s, expected %s" % (ours.shape, ref.shape))
    if not np.array_equal(ours == 0, ref == 0):
        sys.exit("labelled voxels differ")
    solid = ref != 0
    pairs = np.unique(np.stack([ours[solid], ref[solid]]), axis=1)
    if pairs.shape[1] != count or np.unique(pairs[0]).size != count or np.unique(pairs[1]).size != count:
        sys.exit("labels are no permutation: %d pairs for %d components" % (pairs.shape[1], count))
    ours_volumes = np.sort(np.bincount(ours[solid])[1:])
    ref_volumes = np.sort(np.bincount(ref[solid])[1:])
    if not np.array_equal(ours_volumes[ours_volumes > 0], ref_volumes):
        sys.exit("sorted volumes differ")
    print(count)


if __name__ == "__main__":
    main()
