# Reference maxima and basins from scikit-image for the maxima and watershed
# tests: reads a squared distance map and seed labels (32-bit, x fastest),
# writes the peak_local_max candidates (7^3 footprint, values >= threshold,
# no border exclusion) as a byte mask and the 26-connected watershed of the
# negated map inside map > 0 as 32-bit labels.
import sys

import numpy as np
from skimage.feature import peak_local_max
from skimage.segmentation import watershed


def main():
    dist_file, seed_file, peak_file, label_file = sys.argv[1:5]
    nx, ny, nz, threshold = (int(v) for v in sys.argv[5:9])
    dist = np.fromfile(dist_file, dtype=np.uint32).reshape(nz, ny, nx).astype(np.int64)
    seeds = np.fromfile(seed_file, dtype=np.uint32).reshape(nz, ny, nx).astype(np.int32)
    peaks = peak_local_max(dist, min_distance=0, footprint=np.ones((7, 7, 7), dtype=bool),
                           threshold_abs=threshold - 1, exclude_border=False)
    mask = np.zeros(dist.shape, dtype=np.uint8)
    mask[tuple(peaks.T)] = 1
    mask.tofile(peak_file)
    labels = watershed(-dist, markers=seeds, connectivity=3, mask=dist > 0)
    labels.astype(np.uint32).tofile(label_file)


if __name__ == "__main__":
    main()
