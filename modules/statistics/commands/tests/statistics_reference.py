# numpy and scipy read the files of the statistics commands back for the
# program tests. Each mode prints its figures on one line, or exits 1 with
# the reason.
#
#   layers GEOMETRY.tst ZONES.tst AXIS INLET OUTLET
#       per-layer solid fraction (ID 0 background) along AXIS (0 x, 1 y, 2 z),
#       after checking that ZONES.tst marks the inlet and outlet zones
#   mass MAP.tvf
#       the grammage map (g/m^2) times the pixel area: the mass in grams
#   components GEOMETRY.tst COMPONENTS.txt LABELS.t32 RANK
#       checks components.txt and the label grid against scipy's labels of
#       pore and solid (RANK 1, 2, 3: 6, 18, 26 neighbours); prints the solid
#       component count and the mean per-slice solid count along z
import sys

import numpy as np
from scipy import ndimage


def fail(text):
    sys.stderr.write(text + "\n")
    sys.exit(1)


def read_runs(path, dtype):
    raw = open(path, "rb").read()
    if raw[:4] != b"tst1":
        fail(path + ": bad magic")
    offset, nx, ny, nz = (int(v) for v in np.frombuffer(raw, dtype="<u4", count=4, offset=4))
    end = offset if offset else len(raw)
    pairs = np.frombuffer(raw[20:end], dtype=dtype).reshape(-1, 2)
    values = np.repeat(pairs[:, 1], pairs[:, 0].astype(np.int64))
    if values.size != nx * ny * nz:
        fail("%s: runs hold %d voxels, the header %d" % (path, values.size, nx * ny * nz))
    # Runs go along z with x slowest; index the result [z, y, x].
    return values.reshape(nx, ny, nz).transpose(2, 1, 0)


def nearest(v):
    return int(np.floor(abs(v) + 0.5)) * (1 if v >= 0 else -1)


def layers(geometry, zones, axis, inlet, outlet):
    solid = read_runs(geometry, np.uint8) != 0
    marks = read_runs(zones, np.uint8)
    # Numpy axis of the structure axis in [z, y, x] order.
    along = 2 - axis
    n = solid.shape[along]
    c = np.arange(n).reshape([-1 if a == along else 1 for a in range(3)])
    zone = (c < nearest(inlet)) | (c >= nearest(n - 1 - outlet))
    expected = np.where(zone, np.where(solid, 3, 2), np.where(solid, 1, 0))
    if not np.array_equal(marks, expected):
        fail("zones differ at %d voxels" % int((marks != expected).sum()))
    other = tuple(a for a in range(3) if a != along)
    print(" ".join(repr(float(v)) for v in solid.mean(axis=other)))


def header(raw):
    keys = {}
    for line in raw[:512].decode("latin-1").splitlines():
        parts = line.split(None, 1)
        if len(parts) == 2:
            keys[parts[0]] = parts[1].strip()
    return keys


def mass(path):
    raw = open(path, "rb").read()
    keys = header(raw)
    length = int(keys["HeaderLength"])
    nx, ny, nz = (int(keys[k]) for k in ("Nx", "Ny", "Nz"))
    values = np.frombuffer(raw, dtype="<f8", count=nx * ny * nz, offset=length)
    if length + 8 * values.size != len(raw):
        fail("%d data bytes for %d pixels" % (len(raw) - length, nx * ny * nz))
    h = float(keys["VoxelLength"])
    print(repr(float(values.sum() * h * h)))


def components(geometry, table, t32, rank):
    material = read_runs(geometry, np.uint8)
    structure = ndimage.generate_binary_structure(3, rank)
    rows = np.loadtxt(table, skiprows=1, dtype=np.int64, ndmin=2)
    for colour, phase in ((0, material == 0), (1, material != 0)):
        labels, count = ndimage.label(phase, structure)
        ours = np.sort(rows[rows[:, 5] == colour, 4])
        ref = np.sort(np.bincount(labels.ravel())[1:])
        if not np.array_equal(ours, ref):
            fail("colour %d: volumes %s, scipy %s" % (colour, ours[:8], ref[:8]))
        for seed_x, seed_y, seed_z in rows[rows[:, 5] == colour, 1:4]:
            if not phase[seed_z, seed_y, seed_x]:
                fail("seed %d,%d,%d outside its phase" % (seed_x, seed_y, seed_z))
    solid, count = ndimage.label(material != 0, structure)
    grid = read_runs(t32, "<u4")
    if not np.array_equal(grid != 0, solid != 0):
        fail("labelled voxels differ from the solid")
    pairs = np.unique(np.stack([grid[solid != 0], solid[solid != 0]]), axis=1)
    if pairs.shape[1] != count or np.unique(pairs[0]).size != count:
        fail("labels are no permutation of scipy's: %d pairs for %d components" % (pairs.shape[1], count))
    plane = ndimage.generate_binary_structure(2, min(rank, 2))
    per_slice = [ndimage.label(material[z] != 0, plane)[1] for z in range(material.shape[0])]
    print(count, repr(float(np.mean(per_slice))))


def main():
    mode = sys.argv[1]
    if mode == "layers":
        layers(sys.argv[2], sys.argv[3], int(sys.argv[4]), float(sys.argv[5]), float(sys.argv[6]))
    elif mode == "mass":
        mass(sys.argv[2])
    elif mode == "components":
        components(sys.argv[2], sys.argv[3], sys.argv[4], int(sys.argv[5]))
    else:
        fail("unknown mode " + mode)


if __name__ == "__main__":
    main()
