"""Reads a velocity/pressure file of a slit run from its header and layout
and compares it with plane Poiseuille flow.

usage: vap_slit_profile.py VAP RESULT MEAN_TOLERANCE

The slit: walls of solid voxels in the first and last y layers, pressure
driven along z, viscosity 1, voxel length 1. The header must give the
standard keys in order; the z velocity, averaged over x and z, must follow
G/2 (y - 1)(n - 1 - y) at the voxel centres (G the pressure difference over
the length) within 1 % of its peak, with no variation along x and z and no
cross flow; its mean over the file must equal the result file's mean
velocity within MEAN_TOLERANCE (relative), and with it the permeability.
"""
import sys

import numpy as np

STANDARD = ["TufVersion", "HeaderLength", "TessaroEdition", "NameOfCreator", "Nx", "Ny", "Nz",
            "ComputationDirection", "NumberOfImages", "NamesOfImages", "EntriesOfImages", "Image1:Meaning",
            "Image1:Names", "Image1:Types", "Image1:Grids", "Image1:Units", "Image2:Names", "Image2:Types",
            "Image2:Grids", "Image2:Units", "VoxelLength", "Experiment", "PressureDropInput",
            "MeanVelocityOutput"]


def main(vap, result, tolerance):
    raw = open(vap, "rb").read()
    text = raw[:raw.index(b"\0")].decode("ascii")
    assert text.endswith("\r\n"), "header lines end in CR LF"
    keys, order = {}, []
    for line in text.split("\r\n")[:-1]:
        key = line.split(" ")[0]
        assert line[40 - 1] == " " and line[40] != " ", line
        keys[key] = line[40:]
        order.append(key)
    assert order[:len(STANDARD)] == STANDARD, order
    assert keys["NamesOfImages"] == "Velocity,Pressure" and keys["EntriesOfImages"] == "3,1"
    assert keys["Image1:Grids"] == "left,front,bottom" and keys["Image2:Grids"] == "center"
    header = int(keys["HeaderLength"])
    nx, ny, nz = (int(keys[k]) for k in ("Nx", "Ny", "Nz"))
    cells = nx * ny * nz
    assert len(raw) == header + 16 * cells, len(raw)
    # Image after image; x fastest, then y, then z; fields interleaved.
    velocity = np.frombuffer(raw, "<f4", 3 * cells, header).reshape(nz, ny, nx, 3).astype(float)
    pressure = np.frombuffer(raw, "<f4", cells, header + 12 * cells).reshape(nz, ny, nx).astype(float)

    results = {}
    for line in open(result):
        if len(line) > 40 and line[39] == " ":
            results[line[:40].strip()] = line[40:].strip()
    dp = float(results["PhysicalPressureDifference"])
    g = dp / nz
    w = velocity[..., 2]
    profile = w.mean(axis=(0, 2))
    y = np.arange(ny) + 0.5
    analytic = np.where((y > 1) & (y < ny - 1), g / 2 * (y - 1) * (ny - 1 - y), 0.0)
    peak = analytic.max()
    deviation = np.abs(profile - analytic).max() / peak
    print("profile", np.array2string(profile, precision=5, max_line_width=200))
    print("analytic", np.array2string(analytic, precision=5, max_line_width=200))
    print("largest deviation / peak", deviation)
    assert deviation < 0.01, deviation
    assert np.abs(w - profile[None, :, None]).max() < 1e-3 * peak
    assert np.abs(velocity[..., 0]).max() < 1e-3 * peak and np.abs(velocity[..., 1]).max() < 1e-3 * peak
    assert np.all(w[:, 0, :] == 0) and np.all(w[:, ny - 1, :] == 0)

    mean = w.mean()
    reported = float(results["PhysicalMeanVelocityZ"])
    print("file mean", mean, "result file", reported, "header", keys["MeanVelocityOutput"])
    assert abs(mean - reported) <= tolerance * reported, (mean, reported)
    assert abs(float(keys["MeanVelocityOutput"]) - reported) <= 1e-5 * reported
    k = float(results["PhysicalFlowPermeabilitiesZ"])
    assert abs(mean / g - k) <= tolerance * k + 1e-4 * k, (mean / g, k)
    # The layered rescaling leaves the last layer's mean pressure at 0 and
    # the pressure falls by the difference over the length.
    layers = pressure[:, 1:ny - 1, :].mean(axis=(1, 2))
    print("layer pressures", np.array2string(layers, precision=5, max_line_width=200))
    assert abs(layers[-1]) < 1e-5 * dp
    assert np.allclose(np.diff(layers), -g, atol=1e-3 * g)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2], float(sys.argv[3])))
