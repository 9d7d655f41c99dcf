#!/usr/bin/env python3
"""Writes a random sphere composite as a .tst structure file: material 1
spheres (overlapping, uniform centres, periodic) in a material 0 matrix."""
import struct
import sys

import numpy as np

n, count, radius, seed, path = int(sys.argv[1]), int(sys.argv[2]), float(sys.argv[3]), int(sys.argv[4]), sys.argv[5]
rng = np.random.default_rng(seed)
grid = np.zeros((n, n, n), dtype=np.uint8)  # indexed [x, y, z]
axis = np.arange(n) + 0.5
for centre in rng.uniform(0, n, size=(count, 3)):
    d = [np.minimum(np.abs(axis - c), n - np.abs(axis - c)) for c in centre]
    r2 = d[0][:, None, None] ** 2 + d[1][None, :, None] ** 2 + d[2][None, None, :] ** 2
    grid[r2 <= radius * radius] = 1

out = bytearray(b"tst1" + struct.pack("<4I", 0, n, n, n))
for x in range(n):
    for y in range(n):
        col = grid[x, y, :]
        start = 0
        while start < n:
            end = start
            while end < n and col[end] == col[start] and end - start < 255:
                end += 1
            out += bytes((end - start, int(col[start])))
            start = end
with open(path, "wb") as f:
    f.write(out)
print("solid volume fraction %.4f" % grid.mean())
