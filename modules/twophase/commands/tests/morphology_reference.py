# Reference pore-morphology states from scipy.ndimage for the two-phase tests.
#
# Usage:
#   morphology_reference.py opening GRID NX NY NZ TARGET STATE
#   morphology_reference.py drainage GRID NX NY NZ PAS GAMMA THETA H [STEPS]
#
# GRID holds NX*NY*NZ bytes (x fastest), 0 = pore, anything else solid.
# "opening": the radius bisection of the by-radius fill (balls centred where
# the squared distance to the solid exceeds floor(r^2), covering within r^2);
# STATE is the command's filled grid (3 = non-wetting, 2 = wetting, solid
# unchanged). Prints "saturation=<reached value>".
# "drainage": Drainage I at the constant angle from a reservoir at z-, radii
# ceil(sqrt(max M)) down to 0 in steps of 1, 26-connected centres touching
# the z- face, spheres within floor(r^2); PAS is the command's saturation state
# file; with STEPS only that many steps are taken (a cancelled run), the
# voxels they did not reach keep the never-invaded values. Prints
# "saturations=<per step, comma separated>".
# Every mismatch is printed and ends the script with exit code 1.
import math
import sys

import numpy as np
from scipy import ndimage


def squared_edt(features_absent):
    """Squared distance of every voxel to the nearest False voxel."""
    if features_absent.all():
        return np.full(features_absent.shape, np.iinfo(np.int64).max, dtype=np.int64)
    return np.rint(ndimage.distance_transform_edt(features_absent) ** 2).astype(np.int64)


def read_grid(path, nx, ny, nz):
    return np.fromfile(path, dtype=np.uint8).reshape(nz, ny, nx)


def fail(message):
    print(message)
    sys.exit(1)


def opening(grid, target, state):
    pore = grid == 0
    d1 = squared_edt(pore)
    lo, hi = 1.0, math.sqrt(float(d1.max()))
    r, s = 0.0, 0.0
    covered = None
    while hi - lo > 0.25 and abs(s - target) > 0.005:
        r = 0.5 * (lo + hi)
        centres = d1 > math.floor(r * r)
        covered = pore & (squared_edt(~centres) <= r * r)
        s = covered.sum() / pore.sum()
        if s > target:
            lo = r
        else:
            hi = r
    if covered is None:
        fail("no bisection step: the reference has no state to compare")
    expected = np.where(pore, np.where(covered, 3, 2), grid)
    wrong = np.count_nonzero(expected != state)
    if wrong:
        fail("opening: %d voxels differ from the reference" % wrong)
    print("saturation=%.17g" % s)


def read_pas(path, nx, ny, nz):
    with open(path, "rb") as f:
        raw = f.read()
    head = raw[:512].split(b"\n")
    length = 8192
    for line in head:
        if line.startswith(b"HeaderLength"):
            length = int(line.split()[1].split(b"\0")[0])
    count = nx * ny * nz
    if len(raw) != length + 8 * count:
        fail("state file: %d data bytes, expected %d" % (len(raw) - length, 8 * count))
    pressure = np.frombuffer(raw, "<f4", count, length).reshape(nz, ny, nx)
    saturation = np.frombuffer(raw, "<f4", count, length + 4 * count).reshape(nz, ny, nx)
    return pressure, saturation


def drainage(grid, pas, gamma, theta, h, steps):
    nz, ny, nx = grid.shape
    pore = grid == 0
    m = squared_edt(pore)
    count = pore.sum()
    first = np.full(grid.shape, -1, dtype=np.int64)
    radii, saturations = [], []
    r = float(math.ceil(math.sqrt(float(m.max()))))
    step = 0
    neighbours = np.ones((3, 3, 3), dtype=bool)
    while r >= 0 and step != steps:
        bound = math.floor(r * r)
        labels, _ = ndimage.label(m > bound, structure=neighbours)
        reservoir = np.unique(labels[0])
        centres = np.isin(labels, reservoir[reservoir > 0])
        invaded = (pore & (squared_edt(~centres) <= bound)) | (first >= 0)
        saturations.append(invaded.sum() / count)
        radii.append(r)
        first[invaded & (first < 0)] = step
        r -= 1.0
        step += 1

    wetting = gamma * math.cos(theta * math.pi / 180.0)
    with np.errstate(divide="ignore"):
        pressures = 2.0 * wetting / (np.array(radii) * h)
    expected_p = np.where(pore, 2.0 * wetting / (0.5 * h), 0.0)
    expected_s = np.ones(grid.shape)
    reached = first >= 0
    expected_p[reached] = pressures[first[reached]]
    expected_s[reached] = np.array(saturations)[first[reached]]
    pressure, saturation = read_pas(pas, nx, ny, nz)
    wrong_s = np.count_nonzero(saturation != expected_s.astype(np.float32))
    close_p = np.isclose(pressure, expected_p.astype(np.float32), rtol=1e-6, atol=0.0)
    wrong_p = np.count_nonzero(~close_p)
    if wrong_s or wrong_p:
        fail("drainage: %d saturations and %d pressures differ from the reference" % (wrong_s, wrong_p))
    print("saturations=" + ",".join("%.17g" % v for v in saturations))


def main():
    mode, path = sys.argv[1], sys.argv[2]
    nx, ny, nz = (int(v) for v in sys.argv[3:6])
    grid = read_grid(path, nx, ny, nz)
    if mode == "opening":
        opening(grid, float(sys.argv[6]), read_grid(sys.argv[7], nx, ny, nz))
    elif mode == "drainage":
        steps = int(sys.argv[10]) if len(sys.argv) > 10 else -1
        drainage(grid, sys.argv[6], float(sys.argv[7]), float(sys.argv[8]), float(sys.argv[9]), steps)
    else:
        fail("unknown mode " + mode)


if __name__ == "__main__":
    main()
