#!/usr/bin/env python3
"""Reads a TUF container using nothing but its header, and prints its columns.

Usage: read_container.py FILE

One output line per column of every image and array, in file order:
    KIND BLOCK COLUMN TYPE COUNT VALUE...
Integer columns print their values; floating-point columns print the integer
bit patterns of their values, so that a comparison is bit for bit.
"""
import sys

import numpy as np

DTYPES = {
    "double": "<f8", "float": "<f4", "int8": "<i1", "uint8": "<u1", "int16": "<i2",
    "uint16": "<u2", "int32": "<i4", "uint32": "<u4", "int64": "<i8", "uint64": "<u8",
}
BITS = {"double": "<u8", "float": "<u4"}
SEPARATORS = b" \t\r"


def parse_header(data):
    """The 'key value' lines: the key ends at the first separator, the value is
    trimmed of blanks and tabs, texts end at their first zero byte."""
    header = {}
    for line in data.split(b"\n"):
        cut = min([i for i in (line.find(bytes([s])) for s in SEPARATORS) if i >= 0], default=len(line))
        key = line[:cut].split(b"\0")[0]
        value = line[cut + 1:].replace(b"\r", b"").split(b"\0")[0].strip(b" \t")
        if line[:cut]:
            header[key.decode("latin-1")] = value.decode("latin-1")
    return header


def items(header, key):
    value = header.get(key, "")
    return value.split(",") if value else []


def main(path):
    with open(path, "rb") as f:
        raw = f.read()
    length = int(parse_header(raw[:512]).get("HeaderLength", 8192))
    header = parse_header(raw[:length])
    offset = length
    lines = []

    dims = [int(header.get(k, 0)) for k in ("Nx", "Ny", "Nz")]
    image_names = items(header, "NamesOfImages")
    for i in range(1, int(header.get("NumberOfImages", 0)) + 1):
        p = "Image%d:" % i
        names, types = items(header, p + "Names"), items(header, p + "Types")
        grids = items(header, p + "Grids")
        count = int(np.prod([d + 1 if grids[0] == "corner" else d for d in dims]))
        if header.get(p + "Order", "position") == "field":
            columns = {}
            for name, t in zip(names, types):
                columns[name] = np.frombuffer(raw, DTYPES[t], count, offset)
                offset += count * np.dtype(DTYPES[t]).itemsize
        else:
            record = np.dtype([(n, DTYPES[t]) for n, t in zip(names, types)])
            columns = np.frombuffer(raw, record, count, offset)
            offset += count * record.itemsize
        for name, t in zip(names, types):
            lines.append(column_line("Image", image_names[i - 1], name, t, columns[name]))

    array_names = items(header, "NamesOfArrays")
    for j in range(1, int(header.get("NumberOfArrays", 0)) + 1):
        p = "Array%d:" % j
        names, types = items(header, p + "ColumnNames"), items(header, p + "Types")
        rows = int(header[p + "NumberOfRows"])
        record = np.dtype([(n, DTYPES[t]) for n, t in zip(names, types)])
        table = np.frombuffer(raw, record, rows, offset)
        offset += rows * record.itemsize
        for name, t in zip(names, types):
            lines.append(column_line("Array", array_names[j - 1], name, t, table[name]))

    if offset != len(raw):
        sys.exit("data area holds %d bytes, the header describes %d" % (len(raw) - length, offset - length))
    print("\n".join(lines))


def column_line(kind, block, name, t, values):
    values = np.ascontiguousarray(values)
    if t in BITS:
        values = values.view(BITS[t])
    return " ".join([kind, block, name, t, str(len(values))] + [str(int(v)) for v in values])


if __name__ == "__main__":
    main(sys.argv[1])
