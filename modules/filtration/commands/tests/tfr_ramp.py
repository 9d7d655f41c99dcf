#!/usr/bin/env python3
"""Re-evaluates the cake-and-depth ramp of a flow-resistivity file.

Usage: tfr_ramp.py FRACTIONS.tvf FLOW.tfr OFFSET_Z CAKE_MIN CAKE_MAX CAKE_SIGMA DEPTH_MIN DEPTH_MAX DEPTH_SIGMA

Per voxel, from the volume fractions alone (solid voxels hold no deposit and
a fraction 0 lies below either RhoMin): below RhoMin 0, up to RhoMax the
linear ramp to SigmaMax, from RhoMax SigmaMax, a full voxel (1) 0; slices
z < OFFSET_Z take the cake set, the others the depth set. Prints the largest
relative deviation and the number of voxels on the ramp; exits 1 unless every
voxel agrees to float precision.
"""
import sys

import numpy as np

from batch_balance import header_of


def volume(path, version):
    with open(path, "rb") as f:
        raw = f.read()
    header, offset = header_of(raw)
    assert header["TufVersion"] == version, path
    n = [int(header[k]) for k in ("Nx", "Ny", "Nz")]
    count = n[0] * n[1] * n[2]
    assert len(raw) == offset + 4 * count, path
    return np.frombuffer(raw, "<f4", count, offset).reshape(n[2], n[1], n[0]).astype(np.float64)


def ramp(rho, low, high, sigma):
    value = np.where(rho < low, 0.0, np.where(rho < high, sigma * (rho - low) / (high - low), sigma))
    return np.where(rho >= 1.0, 0.0, value)


def main(args):
    rho, tfr = volume(args[0], "TVF1"), volume(args[1], "TFR1")
    offset = int(args[2])
    cake, depth = [float(a) for a in args[3:6]], [float(a) for a in args[6:9]]
    expected = np.empty_like(rho)
    expected[:offset] = ramp(rho[:offset], *cake)
    expected[offset:] = ramp(rho[offset:], *depth)
    scale = max(cake[2], depth[2])
    deviation = np.abs(tfr - expected).max() / scale
    on_ramp = int(((expected > 0) & (expected < scale)).sum())
    print(deviation, on_ramp, int((expected > 0).sum()))
    return 0 if deviation <= 1e-6 else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
