#!/usr/bin/env python3
"""Checks that a rescaled VAP1 flow field is a fixed multiple of its source.

Usage: vap_ratio.py SOURCE RESCALED FACTOR

Reads both files from their headers alone (images one after the other behind
the header, "corner" grids one larger per axis) and exits 1 unless every value
of every image of RESCALED is FACTOR times the one of SOURCE to the precision
of its type. Prints the largest relative deviation per image.
"""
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


def images(path):
    with open(path, "rb") as f:
        raw = f.read()
    header, offset = header_of(raw)
    assert header["TufVersion"] == "VAP1", path
    n = [int(header[k]) for k in ("Nx", "Ny", "Nz")]
    result = {}
    for i in range(1, int(header.get("NumberOfImages", "0")) + 1):
        types = [t.strip() for t in header["Image%d:Types" % i].split(",")]
        assert len(set(types)) == 1, (path, types)
        grids = header.get("Image%d:Grids" % i, "center").split(",")
        count = int(np.prod([m + 1 for m in n] if grids[0].strip() == "corner" else n)) * len(types)
        dtype = np.dtype(DTYPES[types[0]])
        result["Image%d" % i] = np.frombuffer(raw, dtype, count, offset)
        offset += count * dtype.itemsize
    assert offset == len(raw), (path, offset, len(raw))
    return result


def main(source, rescaled, factor):
    a, b = images(source), images(rescaled)
    ok = bool(a) and a.keys() == b.keys()
    for name in a:
        x, y = a[name].astype(np.float64), b[name].astype(np.float64)
        eps = np.finfo(a[name].dtype).eps if a[name].dtype.kind == "f" else 0.0
        scale = max(np.abs(x).max() * factor, np.finfo(np.float64).tiny)
        deviation = np.abs(y - factor * x).max() / scale
        print(name, a[name].dtype, x.size, deviation)
        ok = ok and a[name].dtype == b[name].dtype and x.size == y.size and deviation <= 2 * eps
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2], float(sys.argv[3])))
