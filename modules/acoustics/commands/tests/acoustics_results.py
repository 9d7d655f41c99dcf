"""Checks the acoustic parameters a macro run left in the folder given as the
first argument, for slit pores of a gap of the second argument in voxels,
against the exact slit values, and the Johnson-Champoux-Allard absorption
of a rigid-backed layer from them. Prints one "FAIL ..." line per mismatch
and exits 1 when there is one; missing files or keys raise."""

import re
import sys

import numpy as np

folder = sys.argv[1]
gap_voxels = int(sys.argv[2])
failures = []


def check(ok, text):
    if not ok:
        failures.append(text)


def near(name, value, expected, tolerance):
    check(abs(value - expected) <= tolerance, f"{name} = {value!r}, expected {expected!r} +- {tolerance!r}")


def result_map(file):
    """The top-level keys of the result map, values without units."""
    with open(f"{folder}/{file}", encoding="utf-8") as handle:
        text = handle.read()
    match = re.search(r"<ResultMap>\n(.*?)\n</ResultMap>", text, re.S)
    if not match:
        raise KeyError(f"ResultMap of {file}")
    values = {}
    depth = 0
    for line in match.group(1).splitlines():
        line = line.strip()
        if line.startswith("</"):
            depth -= 1
        elif line.startswith("<"):
            depth += 1
        elif depth == 0 and line:
            key, _, value = line.partition(" ")
            value = re.sub(r"\s*\[[^\]]*\]$", "", value.strip())
            try:
                values[key] = float(value)
            except ValueError:
                values[key] = value
    return values


# The air of the run: density and viscosity of the manual fluid.
rho0, eta = 1.2, 1.8e-5
gamma, pr, p0 = 1.4, 0.71, 101325.0
c0 = np.sqrt(gamma * p0 / rho0)


def jca_absorption(phi, sigma, alpha_inf, viscous, thermal, thickness, f):
    """Normal-incidence absorption of a rigid-backed layer (e^{j w t})."""
    w = 2 * np.pi * f
    g = np.sqrt(1 + 4j * alpha_inf**2 * eta * rho0 * w / (sigma**2 * viscous**2 * phi**2))
    rho = alpha_inf * rho0 * (1 + sigma * phi / (1j * w * rho0 * alpha_inf) * g)
    h = np.sqrt(1 + 1j * rho0 * w * pr * thermal**2 / (16 * eta))
    k = gamma * p0 / (gamma - (gamma - 1) / (1 + 8 * eta / (1j * thermal**2 * pr * w * rho0) * h))
    zc = np.sqrt(rho * k) / phi
    kc = w * np.sqrt(rho / k)
    zs = -1j * zc / np.tan(kc * thickness)
    r = (zs - rho0 * c0) / (zs + rho0 * c0)
    return 1 - np.abs(r) ** 2


aj = result_map("AJ.tsr")
db = result_map("DB.tsr")
h = aj["VoxelLength"]
w = gap_voxels * h
phi = gap_voxels / (gap_voxels + 1)
sigma = 12 * eta / (phi * w**2)

near("porosity", aj["Porosity"], phi, 1e-9)
near("flow resistivity", aj["FlowResistivityZ"], sigma, 0.02 * sigma)
near("Delany-Bazley flow resistivity", db["FlowResistivityZ"], aj["FlowResistivityZ"], 1e-6 * sigma)
near("alpha_inf", aj["TortuosityFactorZ"], 1.0, 1e-3)
near("alpha_0", aj["Alpha0Z"], 1.2, 0.02 * 1.2)
near("thermal length", aj["ThermalCharLength"], w, 0.05 * w)
near("viscous length", aj["ViscousCharLengthZ"], w, 0.05 * w)
for key in ("TortuosityFactorZ", "Alpha0Z", "ViscousCharLengthZ", "ThermalCharLength"):
    check(key not in db, f"Delany-Bazley reports {key}")

frequencies = np.arange(100.0, 5001.0, 10.0)
exact = jca_absorption(phi, sigma, 1.0, w, w, 0.025, frequencies)
computed = jca_absorption(aj["Porosity"], aj["FlowResistivityZ"], aj["TortuosityFactorZ"],
                          aj["ViscousCharLengthZ"], aj["ThermalCharLength"], 0.025, frequencies)
worst = float(np.max(np.abs(computed - exact)) * 100)
check(worst <= 2.0, f"absorption differs by {worst:.3f} points")
# The layer must absorb something worth comparing in this band.
check(exact.max() > 0.5 and exact.min() < 0.5, f"absorption {exact.min():.3f}..{exact.max():.3f} is uninformative")
print(f"sigma {aj['FlowResistivityZ']:.6g} exact {sigma:.6g}; alpha_0 {aj['Alpha0Z']:.5f}; "
      f"absorption within {worst:.3f} points, exact {exact.min():.3f}..{exact.max():.3f}")

for failure in failures:
    print("FAIL", failure)
sys.exit(1 if failures else 0)
