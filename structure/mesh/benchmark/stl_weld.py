# Reference mesh building for the mesh benchmark: meshio reads a binary STL,
# numpy merges the triangle corners by unique rows. Prints both times and the
# number of distinct corners.
import sys
import time

import meshio
import numpy as np


def main():
    src = sys.argv[1]
    start = time.perf_counter()
    mesh = meshio.read(src, file_format="stl")
    read = time.perf_counter() - start
    corners = mesh.points[mesh.cells_dict["triangle"]].reshape(-1, 3)
    start = time.perf_counter()
    unique, inverse = np.unique(corners, axis=0, return_inverse=True)
    merge = time.perf_counter() - start
    if inverse.size != corners.shape[0]:
        sys.exit("unique rows: inverse has the wrong length")
    print(f"read={read:.6f}")
    print(f"merge={merge:.6f}")
    print(f"points={unique.shape[0]}")


if __name__ == "__main__":
    main()
