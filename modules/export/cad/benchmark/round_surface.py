# Reference for the round surface benchmark: scikit-image's marching cubes on
# the label mask with the values the export uses (-0.5 material, +0.5 else),
# padded by one layer of +0.5 so that the surface closes at the grid sides.
# Reads nx*ny*nz bytes (x fastest, 1 = material) and prints the best time of
# three runs, the triangle count and the edges that only one triangle holds.
import sys
import time

import numpy as np
from skimage import measure


def open_edges(faces):
    edges = np.concatenate([faces[:, [0, 1]], faces[:, [1, 2]], faces[:, [2, 0]]])
    edges.sort(axis=1)
    _, counts = np.unique(edges, axis=0, return_counts=True)
    return int(np.count_nonzero(counts == 1))


def main():
    src = sys.argv[1]
    nx, ny, nz = (int(v) for v in sys.argv[2:5])
    mask = np.fromfile(src, dtype=np.uint8)
    if mask.size != nx * ny * nz:
        sys.exit(f"{src}: {mask.size} bytes, expected {nx * ny * nz}")
    values = np.where(mask.reshape(nz, ny, nx) == 1, -0.5, 0.5).astype(np.float32)
    values = np.pad(values, 1, constant_values=0.5)
    seconds = float("inf")
    for _ in range(3):
        start = time.perf_counter()
        verts, faces, _, _ = measure.marching_cubes(values, 0.0)
        seconds = min(seconds, time.perf_counter() - start)
    print(f"seconds={seconds:.6f}")
    print(f"triangles={faces.shape[0]}")
    print(f"open={open_edges(faces)}")


if __name__ == "__main__":
    main()
