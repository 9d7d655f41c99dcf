#!/usr/bin/env python3
"""Writes the field files the loader tests read, with numpy alone.

Usage: make_field_files.py KIND PATH [KEY=VALUE ...]

TUF kinds take extra header entries as KEY=VALUE (an empty VALUE removes the
key); the other kinds read their parameters from them. Values follow simple
formulas that the tests know: in TUF images entry k of voxel i holds
i + 100 * k unless the kind says otherwise.
"""
import sys

import numpy as np


def tuf_bytes(header, blocks):
    """A container: 'key value' lines padded to a multiple of 512 bytes (blank
    padding, a closing zero byte), then the image blocks."""
    # The reader finds HeaderLength in the first 512 bytes: it comes second.
    header = {"TufVersion": header["TufVersion"], "HeaderLength": "0", **header}
    text = "".join("%s %s\n" % kv for kv in header.items())
    length = 512 * ((len(text) + 32) // 512 + 1)
    header["HeaderLength"] = str(length)
    text = "".join("%s %s\n" % kv for kv in header.items()).encode("latin-1")
    return text + b" " * (length - 1 - len(text)) + b"\0" + b"".join(blocks)


def image(header, number, name, meaning, columns, grids, order="position", units=None):
    """columns: list of (entry name, numpy array); adds the image's keys and
    returns its block."""
    p = "Image%d:" % number
    header[p + "Names"] = ",".join(n for n, _ in columns)
    header[p + "Types"] = ",".join({"<f8": "double", "<f4": "float"}[a.dtype.str] for _, a in columns)
    header[p + "Units"] = ",".join(units or ["m/s"] * len(columns))
    header[p + "Grids"] = ",".join(grids)
    header[p + "Order"] = order
    if meaning is not None:
        header[p + "Meaning"] = meaning
    if order == "field":
        return b"".join(a.tobytes() for _, a in columns)
    record = np.dtype([(n, a.dtype) for n, a in columns])
    table = np.empty(columns[0][1].size, record)
    for n, a in columns:
        table[n] = a
    return table.tobytes()


def base_header(nx, ny, nz, images):
    return {
        "TufVersion": "VAP1", "Nx": str(nx), "Ny": str(ny), "Nz": str(nz), "VoxelLength": "2e-06",
        "NumberOfImages": str(len(images)), "NamesOfImages": ",".join(n for n, _ in images),
        "EntriesOfImages": ",".join(str(e) for _, e in images),
    }


def entries(count, k, dtype="<f8"):
    return (np.arange(count) + 100.0 * k).astype(dtype)


def write_tuf(path, kind, extra):
    nx, ny, nz = (int(d) for d in extra.pop("dims", "4,3,2").split(","))
    n = nx * ny * nz
    blocks = []
    if kind == "velocity":
        # Velocity (vector, doubles, records) and Pressure (scalar, floats, columns).
        h = base_header(nx, ny, nz, [("Velocity", 3), ("Pressure", 1)])
        h.update({"BoundaryConditionX": "Periodic", "BoundaryConditionY": "NoSlip", "InletLengthY": "10",
                  "FlowDirection": "y", "GradientDirection": "z"})
        blocks.append(image(h, 1, "Velocity", "vector",
                            [("u", entries(n, 0)), ("v", -entries(n, 1)), ("w", np.full(n, 2.0))], ["center"] * 3))
        blocks.append(image(h, 2, "Pressure", "scalar", [("p", entries(n, 0, "<f4") * 0.5)], ["center"],
                            order="field", units=["Pa"]))
    elif kind == "staggered":
        h = base_header(nx, ny, nz, [("Velocity", 3)])
        h.update({"BoundaryConditionX": "Periodic"})
        blocks.append(image(h, 1, "Velocity", "vector",
                            [("u", entries(n, 0)), ("v", entries(n, 1)), ("w", entries(n, 2))],
                            ["left", "bottom", "front"]))
    elif kind == "tensor":
        h = base_header(nx, ny, nz, [("Stress", 6)])
        cols = [("s%d" % k, entries(n, k)) for k in range(6)]
        blocks.append(image(h, 1, "Stress", "tensor", cols, ["center"] * 6, units=["Pa"] * 6))
    elif kind == "orientation":
        # Angles: voxel i even (0, 0, 0) with first axis x; odd (0, pi/2, pi/2) with first axis z.
        odd = (np.arange(n) % 2).astype("<f4")
        h = base_header(nx, ny, nz, [("Orientation", 3)])
        cols = [("Phi", np.zeros(n, "<f4")), ("Theta", odd * np.float32(np.pi / 2)), ("Psi", odd * np.float32(np.pi / 2))]
        blocks.append(image(h, 1, "Orientation", "orientation", cols, ["center"] * 3, units=["rad"] * 3))
    elif kind == "two_entries":
        h = base_header(nx, ny, nz, [("Pair", 2)])
        blocks.append(image(h, 1, "Pair", None, [("a", entries(n, 0)), ("b", entries(n, 1))], ["center"] * 2))
    elif kind == "mixed_grids":
        h = base_header(nx, ny, nz, [("Velocity", 3)])
        blocks.append(image(h, 1, "Velocity", "vector",
                            [("u", entries(n, 0)), ("v", entries(n, 1)), ("w", entries(n, 2))],
                            ["center", "center", "left"]))
    elif kind == "corner":
        m = (nx + 1) * (ny + 1) * (nz + 1)
        h = base_header(nx, ny, nz, [("Temperature", 1)])
        blocks.append(image(h, 1, "Temperature", "scalar", [("T", entries(m, 0))], ["corner"], units=["K"]))
    else:
        sys.exit("unknown kind " + kind)
    truncate = 0
    for key, value in extra.items():
        if key == "truncate":
            truncate = int(value)
        elif value == "":
            h.pop(key, None)
        else:
            h[key] = value
    data = tuf_bytes(h, blocks)
    with open(path, "wb") as f:
        f.write(data[:len(data) - truncate])


def write_legacy(path, kind, p):
    nx, ny, nz = (int(p.get(k, d)) for k, d in (("nx", 3), ("ny", 2), ("nz", 2)))
    n = nx * ny * nz
    values = np.arange(n, dtype="<f8") * 0.25 - 1.0
    if kind == "tsc":
        text = ("TSC_VERSION %s\nNX %d\nNY %d\nNZ %d\nMINIMAL_VALUE -1\nMAXIMAL_VALUE %g\n"
                % (p.get("version", "1"), nx, ny, nz, values.max(initial=0))).encode()
        data = text + b"\0" * (512 - len(text)) + values.astype("<f4").tobytes()
    elif kind == "hht":
        text = b"Temperature nx=%d ny=%d nz=%d" % (nx, ny, nz)
        data = text + b"\0" * (250 - len(text)) + values.tobytes()
    elif kind == "moments":
        # Record i: p = i, u = 0.1, v = -0.5 + i * 0.001, w = 0.2 (means 0.1, about -0.5, 0.2).
        i = np.arange(n)
        rec = np.stack([i, np.full(n, 0.1), -0.5 + i * 0.001, np.full(n, 0.2)], axis=1)
        rec = rec.astype(p.get("dtype", "<f8"))
        data = np.array([nx, ny, nz], "<u2").tobytes() + rec.tobytes() + b"\0" * int(p.get("pad", 0))
    elif kind == "volfrac":
        v = np.linspace(0.0, 1.0, n)
        v[:2] = [-10.0, -0.25][:min(n, 2)]
        data = np.array([nx, ny, nz], "<u2").tobytes() + v.astype(p.get("dtype", "<f8")).tobytes()
    elif kind == "raw":
        v = (np.arange(n) * 7 % 250).astype(p.get("dtype", "<u2"))
        data = b"H" * int(p.get("header", 0)) + v.tobytes() + b"\0" * int(p.get("pad", 0))
    elif kind == "vol":
        data = b"H" * int(p.get("header", 0)) + values.astype("<f4").tobytes()
    elif kind == "in":
        # Nodes at voxel corners (x, y, z) * L; value of node m is 10 * m.
        L = 0.5
        nodes = [(x, y, z) for z in range(nz) for y in range(ny) for x in range(nx)]
        lines = ["7", "1 %d %d %d %g" % (nx, ny, nz, L), str(len(nodes)), "some text", "&gNDs"]
        lines += ["%g %g %g" % (x * L, y * L, z * L) for x, y, z in nodes]
        lines += ["more text", 'ComponentNames "Von Mises"', "header of values"]
        lines += ["%d %g" % (m, 10.0 * m) for m in reversed(range(len(nodes)))]
        data = ("\r\n" if p.get("crlf") else "\n").join(lines).encode() + b"\n"
    else:
        sys.exit("unknown kind " + kind)
    cut = int(p.get("truncate", 0))
    with open(path, "wb") as f:
        f.write(data[:len(data) - cut])


def main():
    kind, path = sys.argv[1], sys.argv[2]
    extra = dict(a.split("=", 1) for a in sys.argv[3:])
    if kind in ("tsc", "hht", "moments", "volfrac", "raw", "vol", "in"):
        write_legacy(path, kind, extra)
    else:
        write_tuf(path, kind, extra)


if __name__ == "__main__":
    main()
