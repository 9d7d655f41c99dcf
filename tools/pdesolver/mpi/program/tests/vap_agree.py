#!/usr/bin/env python3
"""Checks that two VAP1 flow files hold the same field.

Usage: vap_agree.py REFERENCE OTHER TOLERANCE [PRESSURE_TOLERANCE]

Reads both files from their headers alone (images one after the other behind
the header, "corner" grids one larger per axis). Exits 1 unless both headers
hold the same keys (dates, times and memory aside), every image has the same
type and size, and every value of OTHER is within TOLERANCE times the largest
magnitude of that image of REFERENCE (for the velocity image: of the largest
speed; an image named for the pressure takes PRESSURE_TOLERANCE, by default
TOLERANCE). Prints the deviation per image.
"""
import sys

import numpy as np

DTYPES = {"double": "<f8", "float": "<f4", "int32": "<i4", "int64": "<i8", "uint8": "<u1", "int8": "<i1"}
VARYING = ("Date", "Time", "Memory", "Runtime")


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
    names = [s.strip() for s in header.get("NamesOfImages", "").split(",")]
    for i in range(1, int(header.get("NumberOfImages", "0")) + 1):
        types = [t.strip() for t in header["Image%d:Types" % i].split(",")]
        assert len(set(types)) == 1, (path, types)
        grids = header.get("Image%d:Grids" % i, "center").split(",")
        count = int(np.prod([m + 1 for m in n] if grids[0].strip() == "corner" else n))
        dtype = np.dtype(DTYPES[types[0]])
        values = np.frombuffer(raw, dtype, count * len(types), offset)
        name = names[i - 1] if i <= len(names) and names[i - 1] else "Image%d" % i
        result[name] = values.reshape(count, len(types)) if len(types) > 1 else values.reshape(count, 1)
        offset += count * len(types) * dtype.itemsize
    assert offset == len(raw), (path, offset, len(raw))
    return header, result


def main(reference, other, tolerance, pressure_tolerance):
    ha, a = images(reference)
    hb, b = images(other)
    keys_a = {k for k in ha if not any(v in k for v in VARYING)}
    keys_b = {k for k in hb if not any(v in k for v in VARYING)}
    ok = bool(a) and a.keys() == b.keys()
    if keys_a != keys_b:
        print("header keys differ:", sorted(keys_a ^ keys_b))
        ok = False
    for name in a:
        x, y = a[name].astype(np.float64), b[name].astype(np.float64)
        if x.shape != y.shape or a[name].dtype != b[name].dtype:
            print(name, "differs in shape or type", x.shape, y.shape, a[name].dtype, b[name].dtype)
            ok = False
            continue
        # Per point magnitude: the speed of a vector image.
        scale = max(np.sqrt((x * x).sum(axis=1)).max(), np.finfo(np.float64).tiny)
        deviation = np.abs(y - x).max() / scale
        print(name, a[name].dtype, x.shape, "largest", scale, "deviation", deviation)
        bound = pressure_tolerance if "ressure" in name else tolerance
        ok = ok and deviation <= bound
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2], float(sys.argv[3]),
                  float(sys.argv[4]) if len(sys.argv) > 4 else float(sys.argv[3])))
