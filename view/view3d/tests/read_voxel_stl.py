"""Reads the binary STL of one voxel (factor 1e-6) with meshio: 12 triangles,
corners at +-0.5e-6, the header text of the writer.

Usage: read_voxel_stl.py FOLDER. Exits 77 (skipped) without meshio.
"""
import os
import sys

try:
    import meshio
except ImportError:
    print("meshio is not installed")
    sys.exit(77)


def main():
    path = os.path.join(sys.argv[1], "voxel.stl")
    with open(path, "rb") as f:
        header = f.read(80)
    problems = []
    if not header.startswith(b"Tessaro STL-Output") or header[18:] != bytes(62):
        problems.append("header %r" % header)
    mesh = meshio.read(path)
    triangles = sum(len(block.data) for block in mesh.cells if block.type == "triangle")
    if triangles != 12:
        problems.append("%d triangles" % triangles)
    for point in mesh.points:
        if any(abs(abs(float(c)) - 0.5e-6) > 1e-12 for c in point):
            problems.append("corner %s" % (point,))
            break
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
