"""Checks the two-phase results a macro run on the bundle of three tubes left
in the folder given as the first argument: Drainage I and Imbibition I
against the Young-Laplace radii of the tubes, the dynamic saturation's
breakthrough, the relative permeability against the widest tube's own one and
the relative diffusivity against the saturation. Prints one "FAIL ..." line
per mismatch and exits 1 when there is one; missing files or keys raise."""

import math
import re
import sys

import numpy as np
from scipy import ndimage

folder = sys.argv[1]
failures = []
SHAPE = (8, 25, 54)  # z, y, x
VOXEL = 1e-6


def check(ok, text):
    if not ok:
        failures.append(text)


def near(name, value, expected, tolerance):
    check(abs(value - expected) <= tolerance, f"{name} = {value!r}, expected {expected!r} +- {tolerance!r}")


def block(text, name):
    match = re.search(rf"<{name}>\n(.*?)\n</{name}>", text, re.S)
    if not match:
        raise KeyError(name)
    return match.group(1)


def result(file):
    """The top-level keys of the result map, values without units, and the page."""
    with open(f"{folder}/{file}", encoding="utf-8") as handle:
        text = handle.read()
    values = {}
    depth = 0
    for line in block(text, "ResultMap").splitlines():
        line = line.strip()
        if line.startswith("</"):
            depth -= 1
        elif line.startswith("<"):
            depth += 1
        elif depth == 0 and line:
            key, _, value = line.partition(" ")
            values[key] = re.sub(r"\s*\[[^\]]*\]$", "", value.strip())
    return values, block(text, "ResultInfoPage")


def numbers(values, key):
    return np.array([float(v) for v in re.split(r"[,\s]+", values[key].strip()) if v])


pore = np.fromfile(f"{folder}/Bundle.raw", dtype=np.uint8).reshape(SHAPE) == 0
tubes, count = ndimage.label(pore[0])
assert count == 3, count
# Tubes by size, narrowest first; each one's share of the pore volume and its
# inscribed radius sqrt(max M), M the squared distance to the nearest solid
# voxel.
sizes = ndimage.sum(np.ones_like(tubes), tubes, index=range(1, 4))
order = np.argsort(sizes)
squared = ndimage.distance_transform_edt(pore[0]) ** 2
shares = [sizes[i] / sizes.sum() for i in order]
inscribed = [math.sqrt(squared[tubes == i + 1].max()) for i in order]
check(np.allclose(np.square(inscribed), [17, 50, 122]), f"inscribed radii {inscribed}")


def young_laplace(r, gamma, theta):
    return 2 * gamma * math.cos(math.radians(theta)) / (r * VOXEL)


# Drainage I from r = 12 down: three jumps, at the first radius below each
# tube's inscribed radius, each its tube's share (2 %).
values, _ = result("Drainage.tsr")
radii, saturation, pressure = (numbers(values, k) for k in ("RadiusVoxel", "Saturation", "Pressure"))
check(radii[0] > inscribed[2] and np.all(np.diff(radii) < 0), f"drainage radii {radii}")
jumps = np.flatnonzero(np.abs(np.diff(saturation)) > 1e-9) + 1
check(len(jumps) == 3, f"drainage jumps at rows {jumps}, saturations {saturation}")
for t, row in zip((2, 1, 0), jumps):
    first_below = radii[radii < inscribed[t]][0]
    near(f"drainage jump radius of tube {t}", radii[row], first_below, 0)
    gain = saturation[row] - saturation[row - 1]
    near(f"drainage jump of tube {t}", gain, shares[t], 0.02 * shares[t])
    near(f"drainage pressure at r = {radii[row]}", pressure[row], young_laplace(radii[row], 0.07275, 40),
         1e-6 * pressure[row])
near("drainage end", saturation[-1], 1.0, 1e-9)

# Imbibition I from r = 0 up: the wetting phase takes the narrowest tube
# first; each tube empties (its corners went earlier) at the first radius
# above its inscribed radius.
values, _ = result("Imbibition.tsr")
radii, saturation = numbers(values, "RadiusVoxel"), numbers(values, "Saturation")
check(np.all(np.diff(radii) > 0), f"imbibition radii {radii}")
near("imbibition start", saturation[0], 1.0, 1e-9)
near("imbibition end", saturation[-1], 0.0, 1e-9)
check(np.all(np.diff(saturation) <= 1e-12), f"imbibition saturations rise: {saturation}")
drops = -np.diff(saturation)
big = np.flatnonzero(drops > 0.5 * min(shares)) + 1
check(len(big) == 3, f"imbibition jumps at rows {big}, saturations {saturation}")
for t, row in zip((0, 1, 2), big):
    first_above = radii[radii > inscribed[t]][0]
    near(f"imbibition jump radius of tube {t}", radii[row], first_above, 0)
    check(0.9 * shares[t] < drops[row - 1] <= shares[t] + 1e-9,
          f"imbibition drop of tube {t}: {drops[row - 1]} for share {shares[t]}")

# Dynamic saturation from z-: breakthrough in the widest tube at its
# Young-Laplace pressure, the tube full and nothing else.
values, page = result("DynSat.tsr")
near("bubble point saturation", float(values["BubblePointSaturation"]), shares[2], 1e-9)
bubble = float(re.search(r"Pressure at bubble point: ([0-9.eE+-]+) Pa", page).group(1))
near("bubble point pressure", bubble, young_laplace(inscribed[2], 0.07, 30), 1e-5 * bubble)
curve = numbers(values, "Pressure")
near("first invasion pressure", curve[0], young_laplace(inscribed[2], 0.07, 30), 1e-6 * curve[0])

# Relative permeability: the drainage state with the widest tube non-wetting
# carries that tube's own permeability over the bundle's (2 %).
values, _ = result("RelPerm.tsr")
states = numbers(values, "SaturationNWP")
check(len(states) == 3, f"relative permeability states {states}")
near("state saturation", states[1], shares[2], 1e-9)
k_bundle = numbers(values, "RelativePermeabilityNWP1")[8]
k_state = numbers(values, "RelativePermeabilityNWP2")[8]
k_tube = numbers(result("Tube.tsr")[0], "RelativePermeabilityNWP1")[8]
check(k_bundle > 0 and k_tube > 0, f"permeabilities {k_bundle} {k_tube}")
near("k_r of the widest tube", k_state / k_bundle, k_tube / k_bundle, 0.02 * k_tube / k_bundle)
near("normalized k_r", numbers(values, "NormalizedRelativePermeabilityNWP2")[2], k_state / k_bundle,
     1e-5)
check(k_tube / k_bundle < 0.95, f"the narrow tubes add nothing: {k_tube / k_bundle}")

# Relative diffusivity of straight tubes: the state's effective diffusivity
# over that of the phase's full state is the phase's saturation (1e-3).
values, _ = result("RelDiff.tsr")
states = numbers(values, "SaturationNWP")
near("diffusivity full state", states[0], 1.0, 0)
full = numbers(values, "RelativeDiffusivityNWP1")[8]
check(full > 0, f"diffusivity of the full state {full}")
for m in range(1, len(states)):
    near(f"relative diffusivity at S = {states[m]}", numbers(values, f"RelativeDiffusivityNWP{m + 1}")[8] / full,
         states[m], 1e-3)
near("diffusivity state", states[1], shares[2], 1e-9)

print(f"shares {np.round(shares, 5)}, inscribed radii {np.round(inscribed, 4)}, "
      f"k_r {k_state / k_bundle:.5f} against {k_tube / k_bundle:.5f}, bubble point {bubble:.1f} Pa")
for failure in failures:
    print("FAIL", failure)
sys.exit(1 if failures else 0)
