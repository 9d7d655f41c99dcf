"""Decodes a structure file (.tst) or a label file (.t32) with numpy alone.

usage: decode_runs.py tst|t32 <input> <output>

Writes the voxels x fastest (uint8 for .tst, little-endian uint32 for .t32)
and checks the layout on the way: magic, map offset, runs that fill each
z-row exactly, and a VoxelLength key in the map text.
"""
import sys

import numpy as np


def fail(text):
    sys.stderr.write(text + "\n")
    sys.exit(1)


def main():
    kind, source, target = sys.argv[1:4]
    raw = open(source, "rb").read()
    if raw[:4] != b"tst1":
        fail("bad magic")
    offset, nx, ny, nz = np.frombuffer(raw, dtype="<u4", count=4, offset=4).astype(np.int64)
    end = offset if offset else len(raw)
    data = raw[20:end]
    if kind == "tst":
        pairs = np.frombuffer(data, dtype=np.uint8).reshape(-1, 2)
        dtype = np.uint8
    else:
        pairs = np.frombuffer(data, dtype="<u4").reshape(-1, 2)
        dtype = np.dtype("<u4")
    counts = pairs[:, 0].astype(np.int64)
    values = pairs[:, 1].astype(dtype)
    if counts.sum() != nx * ny * nz:
        fail("runs hold %d voxels, the header %d" % (counts.sum(), nx * ny * nz))
    # No run may continue into the next z-row: every row end is a run end.
    run_ends = np.cumsum(counts)
    row_ends = np.arange(1, nx * ny + 1, dtype=np.int64) * nz
    if not np.isin(row_ends, run_ends).all():
        fail("a run crosses the end of a z-row")
    voxels = np.repeat(values, counts).reshape(nx, ny, nz)
    if offset and b"VoxelLength" not in raw[offset:]:
        fail("no VoxelLength in the map text")
    open(target, "wb").write(np.ascontiguousarray(voxels.transpose(2, 1, 0)).tobytes())


if __name__ == "__main__":
    main()
