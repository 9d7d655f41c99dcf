"""numpy's run-length encode and decode of a structure grid, for tst_benchmark.

usage: rle_numpy.py <raw voxels, x fastest> <.tst file of the same grid> <edge length>

Encodes the grid into the structure file's pairs (z-rows, x slowest, runs of
at most 255 voxels), decodes the pairs of the .tst file with np.repeat, checks
both against each other and prints the best encode and decode times in seconds.
"""
import sys
import time

import numpy as np


def encode(grid):
    nx, ny, nz = grid.shape
    flat = grid.reshape(-1)
    change = np.empty(flat.size, dtype=bool)
    change[0] = True
    np.not_equal(flat[1:], flat[:-1], out=change[1:])
    change[::nz] = True  # a run never continues into the next z-row
    starts = np.flatnonzero(change)
    lengths = np.diff(np.append(starts, flat.size))
    splits = (lengths + 254) // 255
    pairs = np.empty((int(splits.sum()), 2), dtype=np.uint8)
    pairs[:, 1] = np.repeat(flat[starts], splits)
    counts = np.full(len(pairs), 255, dtype=np.int64)
    counts[np.cumsum(splits) - 1] = lengths - 255 * (splits - 1)
    pairs[:, 0] = counts
    return pairs.tobytes()


def decode(path):
    raw = open(path, "rb").read()
    offset, nx, ny, nz = np.frombuffer(raw, dtype="<u4", count=4, offset=4)
    pairs = np.frombuffer(raw, dtype=np.uint8, count=int(offset) - 20, offset=20).reshape(-1, 2)
    return np.repeat(pairs[:, 1], pairs[:, 0]).reshape(int(nx), int(ny), int(nz)), raw[20:offset]


def best(f, *args):
    times = []
    for _ in range(3):
        start = time.perf_counter()
        result = f(*args)
        times.append(time.perf_counter() - start)
    return min(times), result


def main():
    raw_path, tst_path, n = sys.argv[1], sys.argv[2], int(sys.argv[3])
    voxels = np.fromfile(raw_path, dtype=np.uint8).reshape(n, n, n)  # z, y, x
    grid = np.ascontiguousarray(voxels.transpose(2, 1, 0))  # x slowest, z fastest: the file's order
    encode_time, runs = best(encode, grid)
    decode_time, (decoded, file_runs) = best(decode, tst_path)
    if runs != file_runs:
        sys.exit("numpy's runs differ from the file's")
    if not np.array_equal(decoded, grid):
        sys.exit("numpy's decode differs from the grid")
    print("%.6f %.6f" % (encode_time, decode_time))


if __name__ == "__main__":
    main()
