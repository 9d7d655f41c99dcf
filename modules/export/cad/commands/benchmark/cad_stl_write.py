# Reference writer for the CAD export benchmark: meshio writes the points and
# triangles that the C++ side dumped (little-endian float64 and int64 rows of
# three) as one binary STL file. Prints the best time of the repeats and the
# triangle count.
import sys
import time

import meshio
import numpy as np


def main():
    points_path, triangles_path, out, repeats = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
    points = np.fromfile(points_path, dtype="<f8").reshape(-1, 3)
    triangles = np.fromfile(triangles_path, dtype="<i8").reshape(-1, 3)
    mesh = meshio.Mesh(points, [("triangle", triangles)])
    best = float("inf")
    for _ in range(repeats):
        start = time.perf_counter()
        meshio.write(out, mesh, file_format="stl", binary=True)
        best = min(best, time.perf_counter() - start)
    print(f"write={best:.6f}")
    print(f"triangles={triangles.shape[0]}")


if __name__ == "__main__":
    main()
