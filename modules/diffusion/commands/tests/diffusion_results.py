"""Checks the diffusion results a macro run left in the folder given as the
first argument against known answers. Prints one "FAIL ..." line per
mismatch and exits 1 when there is one; missing files or keys raise."""

import re
import sys

import numpy as np
import scipy.sparse
import scipy.sparse.csgraph
import scipy.sparse.linalg

folder = sys.argv[1]
failures = []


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
    """The top-level keys of the result and input maps, values without units."""
    with open(f"{folder}/{file}", encoding="utf-8") as handle:
        text = handle.read()
    maps = {}
    for name in ("InputMap", "ResultMap"):
        values = {}
        depth = 0
        for line in block(text, name).splitlines():
            line = line.strip()
            if line.startswith("</"):
                depth -= 1
            elif line.startswith("<"):
                depth += 1
            elif depth == 0 and line:
                key, _, value = line.partition(" ")
                values[key] = re.sub(r"\s*\[[^\]]*\]$", "", value.strip())
        maps[name] = values
    maps["Page"] = block(text, "ResultInfoPage")
    return maps


def number(values, key):
    return float(values[key])


def voxels(name, shape):
    nx, ny, nz = shape
    return np.fromfile(f"{folder}/{name}", dtype=np.uint8).reshape(nz, ny, nx)


def face_tortuosity(pore):
    """Tortuosity factor eps / D_eff along the first axis (z) of a pore mask
    indexed [z, y, x]: unit face conductances between pore voxels, periodic
    across, concentration 1 and 0 half a voxel outside the end faces."""
    nz, ny, nx = pore.shape
    index = -np.ones(pore.shape, dtype=np.int64)
    index[pore] = np.arange(pore.sum())
    n = int(pore.sum())
    rows, cols = [], []
    for axis, periodic in ((0, False), (1, True), (2, True)):
        a = index
        b = np.roll(index, -1, axis=axis)
        both = (a >= 0) & (b >= 0)
        if not periodic:
            both[-1, :, :] = False
        rows.append(a[both])
        cols.append(b[both])
    i = np.concatenate(rows)
    j = np.concatenate(cols)
    inlet = index[0][pore[0]]
    outlet = index[-1][pore[-1]]
    # Two extra nodes hold the end concentrations.
    source, sink = n, n + 1
    gi = np.concatenate([i, inlet, outlet])
    gj = np.concatenate([j, np.full(inlet.size, source), np.full(outlet.size, sink)])
    g = np.concatenate([np.ones(i.size), np.full(inlet.size, 2.0), np.full(outlet.size, 2.0)])
    graph = scipy.sparse.coo_matrix((g, (gi, gj)), shape=(n + 2, n + 2)).tocsr()
    graph = graph + graph.T
    _, labels = scipy.sparse.csgraph.connected_components(graph, directed=False)
    keep = labels == labels[source]
    check(labels[source] == labels[sink], "the fibre structure has no path along z")
    laplacian = scipy.sparse.diags(np.asarray(graph.sum(axis=1)).ravel()) - graph
    unknown = np.flatnonzero(keep[:n])
    fixed = np.array([source, sink])
    c_fixed = np.array([1.0, 0.0])
    a = laplacian[unknown][:, unknown].tocsr()
    rhs = -laplacian[unknown][:, fixed] @ c_fixed
    c = np.zeros(n + 2)
    # Symmetric positive definite: conjugate gradients with a Jacobi
    # preconditioner, far below the 3 % the comparison allows.
    jacobi = scipy.sparse.diags(1.0 / a.diagonal())
    try:
        solution, info = scipy.sparse.linalg.cg(a, rhs, M=jacobi, rtol=1e-10, maxiter=20000)
    except TypeError:  # scipy before 1.12 names it tol
        solution, info = scipy.sparse.linalg.cg(a, rhs, M=jacobi, tol=1e-10, maxiter=20000)
    check(info == 0, f"the reference solve did not converge ({info})")
    c[unknown] = solution
    c[fixed] = c_fixed
    flux = float(np.sum(2.0 * (1.0 - c[inlet])))
    d_eff = flux * nz / (nx * ny)
    eps = pore.mean()
    return eps / d_eff


def periodic_tortuosity(pore):
    """The same conductances with the structure periodic along z too and a
    unit concentration drop per period: the cell problem the solver's
    periodic boundary conditions pose."""
    index = -np.ones(pore.shape, dtype=np.int64)
    n = int(pore.sum())
    index[pore] = np.arange(n)
    rows, cols, drops = [], [], []
    for axis in (0, 1, 2):
        b = np.roll(index, -1, axis=axis)
        both = (index >= 0) & (b >= 0)
        rows.append(index[both])
        cols.append(b[both])
        drops.append(np.full(int(both.sum()), 1.0 if axis == 0 else 0.0))
    i, j, drop = np.concatenate(rows), np.concatenate(cols), np.concatenate(drops)
    graph = scipy.sparse.coo_matrix((np.ones(i.size), (i, j)), shape=(n, n)).tocsr()
    graph = graph + graph.T
    # The periodic part w of c = -z + w; a tiny shift fixes the free constant
    # of every cluster.
    laplacian = (scipy.sparse.diags(np.asarray(graph.sum(axis=1)).ravel() + 1e-12) - graph).tocsr()
    rhs = np.zeros(n)
    np.add.at(rhs, i, -drop)
    np.add.at(rhs, j, drop)
    jacobi = scipy.sparse.diags(1.0 / laplacian.diagonal())
    try:
        w, info = scipy.sparse.linalg.cg(laplacian, rhs, M=jacobi, rtol=1e-12, maxiter=50000)
    except TypeError:  # scipy before 1.12 names it tol
        w, info = scipy.sparse.linalg.cg(laplacian, rhs, M=jacobi, tol=1e-12, maxiter=50000)
    check(info == 0, f"the periodic reference solve did not converge ({info})")
    along = drop > 0
    d_eff = float(np.sum(w[i[along]] - w[j[along]] + 1.0)) / pore.size
    return pore.mean() / d_eff


# Plates normal to x: along z straight channels, across them no path.
plates = result("Plates.tsr")
r = plates["ResultMap"]
phi = 7.0 / 8.0
near("plates D33", number(r, "Diffusivity33"), phi, 1e-3)
near("plates kappa_z", number(r, "TortuosityFactorZ"), 1.0, 1e-3)
near("plates tau_z", number(r, "GeometricTortuosityZ"), 1.0, 1e-3)
for key in ("Diffusivity11", "Diffusivity21", "Diffusivity31"):
    check(r.get(key) == "0", f"plates {key} = {r.get(key)!r}, expected 0")
for key in ("IterationsX", "TortuosityFactorX", "GeometricTortuosityX", "SolverResultFileX"):
    check(key not in r, f"plates {key} present without a run in x")
check("No conduction computed in x direction because no through path exists!" in plates["Page"],
      "plates: no no-path note for x")

# Simple cubic arrays of insulating spheres: Hashin-Shtrikman 2 eps / (3 - eps)
# is met at solid fraction 0.1 and an upper bound at 0.3; cubic symmetry.
for name, solid, within in (("Spheres10", 0.1, True), ("Spheres30", 0.3, False)):
    r = result(f"{name}.tsr")["ResultMap"]
    eps = float((voxels(f"{name}.raw", (24, 24, 24)) == 0).mean())
    near(f"{name} porosity", eps, 1.0 - solid, 0.01)
    bound = 2 * eps / (3 - eps)
    d = [number(r, f"Diffusivity{k}{k}") for k in (1, 2, 3)]
    if within:
        near(f"{name} D33", d[2], bound, 0.02 * bound)
    check(d[2] < bound, f"{name} D33 = {d[2]} above the bound {bound}")
    near(f"{name} D11", d[0], d[2], 1e-3)
    near(f"{name} D22", d[1], d[2], 1e-3)

# Fibres: the command's kappa_z against the face-conductance solve of the
# voxel-tortuosity tools (fixed end concentrations; the fibres are not
# periodic along z, which the solver assumes, hence 3 %) and against the same
# conductances in the solver's periodic cell problem (the same answer).
fibres = result("Fibres.tsr")["ResultMap"]
pore = voxels("Fibres.raw", (64, 64, 64)) == 0
reference = face_tortuosity(pore)
periodic = periodic_tortuosity(pore)
kappa = number(fibres, "TortuosityFactorZ")
near("fibres kappa_z against fixed ends", kappa, reference, 0.03 * reference)
near("fibres kappa_z against the periodic cell", kappa, periodic, 1e-6 * periodic)
check(reference > 1.3, f"the fibre structure is hardly tortuous: {reference}")
print(f"fibres kappa_z {kappa} fixed ends {reference} periodic {periodic}")

# Free-molecular walk in a square channel of side a with diffuse walls.
a = 32e-6
walk = result("Walk.tsr")["ResultMap"]
length = number(walk, "CharacteristicLength")
near("channel length", length, a, 0.01 * a)
phi = 32.0 * 32.0 / (33.0 * 33.0)
# D33 is normalised by porosity-free L v / 3; the pore diffusivity in a v / 3.
pore_d = number(walk, "Diffusivity33") / phi * length / a
near("channel pore diffusivity / (a v / 3)", pore_d, 1.11, 0.03 * 1.11)
print(f"channel length {length} pore diffusivity {pore_d}")

# Bosanquet of the channel's Laplace and walk results.
bosanquet = result("Bosanquet.tsr")
laplace = result("Laplace.tsr")["ResultMap"]
mfp = number(bosanquet["InputMap"], "MeanFreePath")
v = number(bosanquet["InputMap"], "MeanThermalVelocity")
b33 = number(laplace, "Diffusivity33") / 3 * mfp * v
k33 = number(walk, "Diffusivity33") / 3 * length * v
o33 = 1.0 / (1.0 / b33 + 1.0 / k33)
# Result files hold ten significant digits: the command read the same
# rounded inputs, so only the rounding of its own output remains.
near("Bosanquet O33", number(bosanquet["ResultMap"], "Diffusivity33"), o33, 1e-9 * o33)

for failure in failures:
    print("FAIL", failure)
sys.exit(1 if failures else 0)
