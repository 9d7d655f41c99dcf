"""Writes a float32 velocity/pressure file of random values and the block
means of it over the given cell boxes.

usage: vap_block_means.py VAP NX NY NZ BOXES MEANS

The file: a header of key/value lines (values from column 41, CR LF),
zero-padded to 2048 bytes, then the image "Velocity" (VelocityX, VelocityY,
VelocityZ interleaved per voxel, each on the voxel's lower face) and the
image "Pressure" (voxel centre), x fastest, little-endian float32.

BOXES holds one cell per line, "lx ly lz ux uy uz" (upper exclusive); MEANS
gets one line per cell: the mean pressure over its voxels, then per axis the
means of the voxels' lower-face values and of their upper-face values (the
next voxel's lower face along that axis, periodic at the file's end).
"""
import sys

import numpy as np

HEADER_LENGTH = 2048


def header(nx, ny, nz):
    keys = [("TufVersion", "VAP1"), ("HeaderLength", str(HEADER_LENGTH)), ("TessaroEdition", "2017"),
            ("NameOfCreator", "Ramix"), ("Nx", str(nx)), ("Ny", str(ny)), ("Nz", str(nz)),
            ("ComputationDirection", "LeftToRightX"), ("NumberOfImages", "2"),
            ("NamesOfImages", "Velocity,Pressure"), ("EntriesOfImages", "3,1"), ("Image1:Meaning", "vector"),
            ("Image1:Names", "VelocityX,VelocityY,VelocityZ"), ("Image1:Types", "float,float,float"),
            ("Image1:Grids", "left,front,bottom"), ("Image1:Units", "m/s,m/s,m/s"), ("Image2:Names", "Pressure"),
            ("Image2:Types", "float"), ("Image2:Grids", "center"), ("Image2:Units", "Pa")]
    text = "".join(k + " " * (40 - len(k)) + v + "\r\n" for k, v in keys).encode("ascii")
    assert len(text) < HEADER_LENGTH
    return text + b"\0" * (HEADER_LENGTH - len(text))


def main(vap, nx, ny, nz, boxes, means):
    rng = np.random.default_rng(53)
    # Indexed [z, y, x]; values of both signs and no common scale, so a
    # wrong voxel, face or weight shows in the means.
    velocity = rng.uniform(-3.0, 5.0, size=(nz, ny, nx, 3)).astype("<f4")
    pressure = rng.uniform(-1.0, 7.0, size=(nz, ny, nx)).astype("<f4")
    with open(vap, "wb") as out:
        out.write(header(nx, ny, nz))
        out.write(velocity.tobytes())
        out.write(pressure.tobytes())

    v = velocity.astype(float)
    p = pressure.astype(float)
    # The upper face of a voxel along axis a is the lower face of the next
    # one: shift the field back by one voxel along that axis.
    upper = [np.roll(v[..., a], -1, axis=2 - a) for a in range(3)]
    lines = []
    for line in open(boxes):
        if not line.strip():
            continue
        lx, ly, lz, ux, uy, uz = (int(t) for t in line.split())
        block = (slice(lz, uz), slice(ly, uy), slice(lx, ux))
        row = [p[block].mean()]
        for a in range(3):
            row += [v[..., a][block].mean(), upper[a][block].mean()]
        lines.append(" ".join(repr(float(x)) for x in row))
    with open(means, "w") as out:
        out.write("\n".join(lines) + "\n")
    print("cells", len(lines))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4]), sys.argv[5], sys.argv[6]))
