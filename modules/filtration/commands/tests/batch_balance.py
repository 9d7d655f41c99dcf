#!/usr/bin/env python3
"""Recomputes the particle balance of life-time batches from their files alone.

Usage: batch_balance.py BATCH_FOLDER...

One line per folder:
    INFLOW DEPOSITED TIMEOUT OUTFLOW INMEDIA STARTED ENDED FRACTIONSUM
Counts are weighted by multiplicity (ghost particles weigh 0): INFLOW the new
particles of TrackerInitialParticles.tpp (status -1), INMEDIA the carried-over
ones, the fates from TrackerFinalParticles.tpp (32 and above deposited, 12 out
of time, 8 outflow), FRACTIONSUM the sum of VolumeFractions.tvf.
"""
import os
import sys

import numpy as np

DTYPES = {"double": "<f8", "float": "<f4", "int32": "<i4", "int64": "<i8", "uint8": "<u1", "int8": "<i1"}


def header_of(raw):
    def parse(data):
        header = {}
        for line in data.split(b"\n"):
            line = line.split(b"\0")[0]
            key, _, value = line.partition(b" ")
            if key:
                header[key.decode("latin-1")] = value.strip().decode("latin-1")
        return header
    length = int(parse(raw[:512]).get("HeaderLength", 8192))
    return parse(raw[:length]), length


def particles(path):
    with open(path, "rb") as f:
        raw = f.read()
    header, offset = header_of(raw)
    assert header["TufVersion"] == "TPP1", path
    names = header["Array1:ColumnNames"].split(",")
    types = header["Array1:Types"].split(",")
    rows = int(header["Array1:NumberOfRows"])
    record = np.dtype([(n, DTYPES[t]) for n, t in zip(names, types)])
    assert len(raw) == offset + rows * record.itemsize, path
    return np.frombuffer(raw, record, rows, offset)


def fractions(path):
    with open(path, "rb") as f:
        raw = f.read()
    header, offset = header_of(raw)
    assert header["TufVersion"] == "TVF1", path
    count = int(header["Nx"]) * int(header["Ny"]) * int(header["Nz"])
    assert len(raw) == offset + 4 * count, path
    return np.frombuffer(raw, "<f4", count, offset)


def main(folders):
    for folder in folders:
        start = particles(os.path.join(folder, "TrackerInitialParticles.tpp"))
        end = particles(os.path.join(folder, "TrackerFinalParticles.tpp"))
        ws, we = start["Multiplicity"].astype(np.int64), end["Multiplicity"].astype(np.int64)
        ss, se = start["Status"], end["Status"]
        values = [ws[ss == -1].sum(), we[se >= 32].sum(), we[se == 12].sum(), we[se == 8].sum(),
                  ws[ss != -1].sum(), ws.sum(), we.sum()]
        total = fractions(os.path.join(folder, "VolumeFractions.tvf")).astype(np.float64).sum()
        print(" ".join(str(int(v)) for v in values) + " %.17g" % total)


if __name__ == "__main__":
    main(sys.argv[1:])
