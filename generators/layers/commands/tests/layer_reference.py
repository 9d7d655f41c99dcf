"""Expected result of a layer stacking operation, compared voxel by voxel.

usage: layer_reference.py MODE BASE NX NY NZ INPUT FX FY FZ RESULT RX RY RZ ARGS...
  attach AXIS(0..2) ATEND(0/1)
  add OX OY OZ RULE(material/or) OVERLAPID
  subtract OX OY OZ
Raw files hold one byte per voxel, x fastest. Prints "match" or the first
mismatches; the exit status is 0 only on a match.
"""
import sys

import numpy as np


def load(path, nx, ny, nz):
    return np.fromfile(path, dtype=np.uint8).reshape(int(nz), int(ny), int(nx)).transpose(2, 1, 0)


def main(argv):
    mode = argv[1]
    base = load(argv[2], *argv[3:6])
    inp = load(argv[6], *argv[7:10])
    result = load(argv[10], *argv[11:14])
    rest = argv[14:]
    if mode == "attach":
        axis, at_end = int(rest[0]), rest[1] == "1"
        expected = np.concatenate((base, inp) if at_end else (inp, base), axis=axis)
    elif mode == "add":
        off = [int(v) for v in rest[:3]]
        rule, overlap = rest[3], int(rest[4])
        shift = [-min(o, 0) for o in off]
        shape = [max(n, o + f) + s for n, o, f, s in zip(base.shape, off, inp.shape, shift)]
        expected = np.zeros(shape, dtype=np.uint8)
        expected[tuple(slice(s, s + n) for s, n in zip(shift, base.shape))] = base
        where = tuple(slice(max(o, 0), max(o, 0) + f) for o, f in zip(off, inp.shape))
        under = expected[where]
        if rule == "material":
            combined = np.where((under != 0) & (inp != 0), np.uint8(overlap), under | inp)
        else:
            combined = under | inp
        expected[where] = combined
    elif mode == "subtract":
        off = [int(v) for v in rest[:3]]
        cut = inp[tuple(slice(max(-o, 0), None) for o in off)]
        expected = base.copy()
        lo = [max(o, 0) for o in off]
        ext = [max(0, min(c, n - l)) for c, n, l in zip(cut.shape, base.shape, lo)]
        where = tuple(slice(l, l + e) for l, e in zip(lo, ext))
        part = cut[tuple(slice(0, e) for e in ext)]
        expected[where] = expected[where] & ~part & 0x0F
    else:
        print("unknown mode " + mode)
        return 2
    if expected.shape != result.shape:
        print("shape %s, expected %s" % (result.shape, expected.shape))
        return 1
    bad = np.argwhere(expected != result)
    if len(bad):
        x, y, z = bad[0]
        print("%d mismatches, first at (%d, %d, %d): %d, expected %d"
              % (len(bad), x, y, z, result[x, y, z], expected[x, y, z]))
        return 1
    print("match")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
