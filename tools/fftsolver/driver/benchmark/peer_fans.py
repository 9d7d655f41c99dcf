#!/usr/bin/python3
"""The six homogenisation load cases of the solver-run benchmark's sphere
composite, solved by the FANS peer beside this solver.

A benchmark only: no test runs it, and the peer is no part of the build. The
peer is installed apart (its prefix the first argument, holding bin/FANS);
Debian's python3-h5py and python3-numpy and Open MPI's mpirun are needed.

For each edge the composite comes from the solver-run benchmark itself
("composite" mode, so both solve the same voxels) and is written as the
peer's HDF5 input; for each contrast the peer runs the six unit Mandel strains
(one load path each, conjugate gradients, HEX8R, the nodal residual's
relative maximum under each --peer-tolerance) on every rank count, and this
solver runs its six cases through the benchmark's "cases" mode on as many
threads, once per scheme. Every run is pinned to --cores. Printed per run:
wall time (the peer's solve time apart: its own sum over the cases), the
transforms' time, iterations (summed over the cases), C11 and C44 in the
solver's Voigt form (the peer's Mandel values converted), the ratios to the
peer's first tolerance and the load average. The stopping rules differ: the
stiffness against a tight run of either shows which tolerances match.

  peer_fans.py /work/peers/FANS/install \\
      --benchmark build/release/tools/fftsolver/driver/tessaro_fftsolverrun_benchmark \\
      --sizes 128,256 --contrasts 10,100 --ranks 8,1 --cores 0-7
"""

import argparse
import json
import math
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

import h5py
import numpy as np


def load_average():
    with open("/proc/loadavg") as f:
        return " ".join(f.read().split()[:3])


def core_list(text):
    cores = []
    for part in text.split(","):
        lo, _, hi = part.partition("-")
        cores.extend(range(int(lo), int(hi or lo) + 1))
    return cores


def write_composite(benchmark, edge, folder):
    """The benchmark's composite as the peer's microstructure file."""
    raw = os.path.join(folder, "composite.raw")
    subprocess.run([benchmark, str(edge), "1", "composite", raw], check=True)
    voxels = np.fromfile(raw, dtype=np.uint8)
    os.remove(raw)
    if voxels.size != edge ** 3:
        sys.exit("composite of %d voxels, not %d^3" % (voxels.size, edge))
    path = os.path.join(folder, "composite%d.h5" % edge)
    with h5py.File(path, "w") as f:
        # The peer reads its datasets z-y-x (x fastest); the benchmark's
        # bytes are x-y-z, so the axes are reversed to keep x the peer's x.
        f.create_dataset("/spheres/ms", data=np.ascontiguousarray(voxels.reshape(edge, edge, edge).transpose(2, 1, 0)))
    return path, float(voxels.mean())


def isotropic(young, poisson):
    return young / (3.0 * (1.0 - 2.0 * poisson)), young / (2.0 * (1.0 + poisson))


def peer_input(microstructure, sphere_young, tolerance, iterations):
    k0, g0 = isotropic(1.0, 0.3)
    k1, g1 = isotropic(sphere_young, 0.2)
    cases = []
    for j in range(6):
        strain = [0.0] * 6
        strain[j] = 1.0
        cases.append([strain])
    return {
        "microstructure": {"filepath": microstructure, "datasetname": "/spheres/ms", "L": [1.0, 1.0, 1.0]},
        "problem_type": "mechanical",
        "strain_type": "small",
        "materials": [{"phases": [0, 1], "matmodel": "LinearElasticIsotropic",
                       "material_properties": {"bulk_modulus": [k0, k1], "shear_modulus": [g0, g1]}}],
        "FE_type": "HEX8R",
        "method": "cg",
        "error_parameters": {"measure": "Linfinity", "type": "relative", "tolerance": tolerance},
        "n_it": iterations,
        "macroscale_loading": cases,
        "results": ["stress_average"],
    }


def voigt_from_mandel(mandel):
    """Mandel columns (11, 22, 33, 12, 13, 23) to the solver's Voigt matrix
    (11, 22, 33, 23, 13, 12; engineering shear strains)."""
    order = [0, 1, 2, 5, 4, 3]
    scale = [1.0, 1.0, 1.0, math.sqrt(2.0), math.sqrt(2.0), math.sqrt(2.0)]
    c = np.empty((6, 6))
    for i in range(6):
        for j in range(6):
            c[i, j] = mandel[order[i], order[j]] / (scale[order[i]] * scale[order[j]])
    return c


def run_peer(fans, folder, microstructure, sphere_young, tolerance, ranks, cores):
    deck = os.path.join(folder, "peer.json")
    with open(deck, "w") as f:
        json.dump(peer_input(microstructure, sphere_young, tolerance, 10000), f, indent=1)
    result = os.path.join(folder, "peer_result.h5")
    if os.path.exists(result):
        os.remove(result)
    command = ["taskset", "-c", cores, "mpirun", "--allow-run-as-root", "--bind-to", "none",
               "--oversubscribe", "-np", str(ranks), os.path.join(fans, "bin", "FANS"), deck, result]
    begin = time.monotonic()
    done = subprocess.run(command, capture_output=True, text=True)
    wall = time.monotonic() - begin
    log = done.stdout
    with open(os.path.join(folder, "peer_%d.log" % ranks), "w") as f:
        f.write(log + done.stderr)
    if done.returncode != 0:
        print("  peer FAILED (exit %d), see %s" % (done.returncode, folder))
        return None
    iterations = len(re.findall(r"^it\s+\d+ \.\.\.\.", log, re.M))
    solve = sum(float(t) for t in re.findall(r"# Total Time \.+\s+([0-9.eE+-]+) sec", log))
    fft = sum(float(t) for t in re.findall(r"# Total FFT Time \.+\s+([0-9.eE+-]+) sec", log))
    mandel = np.empty((6, 6))
    with h5py.File(result, "r") as f:
        averages = []
        f.visititems(lambda name, node: averages.append(name)
                     if name.endswith("stress_average") and isinstance(node, h5py.Dataset) else None)
        for name in averages:
            j = int(re.search(r"load(\d+)", name).group(1))
            mandel[:, j] = f[name][()]
    os.remove(result)
    return {"wall": wall, "solve": solve, "fft": fft, "iterations": iterations, "stiffness": voigt_from_mandel(mandel)}


def run_ours(benchmark, edge, threads, cores, sphere_young, scheme, method, tolerance, program, planner):
    command = ["taskset", "-c", cores, benchmark, str(edge), str(threads), "cases", "contrast=%g" % sphere_young,
               "scheme=" + scheme, "method=" + method, "tolerance=" + tolerance]
    if program:
        command.append("program=" + program)
    if planner:
        command.append(planner)
    done = subprocess.run(command, capture_output=True, text=True)
    out = done.stdout
    found = re.search(r"six cases (\S+)\s+wall\s+([0-9.]+) s.*?iterations (\S+)", out, re.S)
    stiffness = re.search(r"C11 (\S+) C44 (\S+)", out)
    fft = re.search(r"transforms\s+([0-9.]+) s \(\s*([0-9.]+) s per iteration", out)
    plan = re.search(r"plan\+allocation\s+([0-9.-]+) s", out)
    if done.returncode != 0 or not found or found.group(1) != "ok" or not stiffness:
        print("  ours FAILED:\n" + out + done.stderr)
        return None
    return {"wall": float(found.group(2)), "iterations": float(found.group(3)), "c11": float(stiffness.group(1)),
            "c44": float(stiffness.group(2)), "fft": float(fft.group(1)) if fft else -1.0,
            "fft_per_iteration": float(fft.group(2)) if fft else -1.0, "plan": float(plan.group(1)) if plan else -1.0}


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("fans", help="the peer's install prefix (holding bin/FANS)")
    parser.add_argument("--benchmark", required=True, help="tessaro_fftsolverrun_benchmark")
    parser.add_argument("--sizes", default="128,256")
    parser.add_argument("--contrasts", default="10,100", help="the spheres' Young's modulus (matrix 1)")
    parser.add_argument("--ranks", default="8,1", help="peer ranks, and this solver's threads")
    parser.add_argument("--cores", default="0-7", help="taskset list every run is pinned to")
    parser.add_argument("--schemes", default="TrilinearFE,Basic")
    parser.add_argument("--method", default="CG", help="this solver's iterative method")
    parser.add_argument("--tolerance", default="1e-4", help="this solver's stopping tolerance")
    parser.add_argument("--peer-tolerance", default="1e-3",
                        help="the peer's relative maximum nodal residual (a comma list: a run each)")
    parser.add_argument("--program", help="this solver's program in place of the benchmark's own build")
    parser.add_argument("--planner", choices=["Estimate", "Measure"], help="this solver's planner (its default unless given)")
    parser.add_argument("--skip-peer", action="store_true")
    parser.add_argument("--skip-ours", action="store_true")
    parser.add_argument("--keep", action="store_true", help="keep the work folder (the peer's logs)")
    args = parser.parse_args()

    cores = len(core_list(args.cores))
    folder = tempfile.mkdtemp(prefix="tessaro-peer-fans-")
    try:
        for edge in [int(v) for v in args.sizes.split(",")]:
            microstructure, fraction = write_composite(args.benchmark, edge, folder)
            print("grid %d^3, sphere fraction %.4f, cores %s (%d), load %s" %
                  (edge, fraction, args.cores, cores, load_average()), flush=True)
            for contrast in [float(v) for v in args.contrasts.split(",")]:
                for ranks in [int(v) for v in args.ranks.split(",")]:
                    peer = None
                    for tolerance in ([] if args.skip_peer else [float(v) for v in args.peer_tolerance.split(",")]):
                        run = run_peer(args.fans, folder, microstructure, contrast, tolerance, ranks, args.cores)
                        if run:
                            # The ratios below are against the first tolerance's run.
                            peer = peer or run
                            c = run["stiffness"]
                            print("  contrast %g  peer HEX8R  %d ranks  tolerance %g  wall %8.2f s  solve %8.2f s"
                                  "  FFT %7.2f s  iterations %4d  C11 %.10g C44 %.10g  C12 %.10g  load %s" %
                                  (contrast, ranks, tolerance, run["wall"], run["solve"], run["fft"],
                                   run["iterations"], c[0, 0], c[3, 3], c[0, 1], load_average()), flush=True)
                    if args.skip_ours:
                        continue
                    for scheme in args.schemes.split(","):
                        ours = run_ours(args.benchmark, edge, ranks, args.cores, contrast, scheme, args.method,
                                        args.tolerance, args.program, args.planner)
                        if not ours:
                            continue
                        line = ("  contrast %g  ours %-11s %d threads  wall %8.2f s  plan %6.2f s  FFT %7.2f s"
                                " (%.4f s/it)  iterations %4d  C11 %.10g C44 %.10g" %
                                (contrast, scheme, ranks, ours["wall"], ours["plan"], ours["fft"],
                                 ours["fft_per_iteration"], ours["iterations"], ours["c11"], ours["c44"]))
                        if peer:
                            c = peer["stiffness"]
                            line += "  vs peer: wall %.2fx (its solve %.2fx)  C11 %+.1e C44 %+.1e" % (
                                ours["wall"] / peer["wall"], ours["wall"] / peer["solve"],
                                ours["c11"] / c[0, 0] - 1.0, ours["c44"] / c[3, 3] - 1.0)
                        print(line + "  load " + load_average(), flush=True)
    finally:
        if args.keep:
            print("work folder kept: " + folder)
        else:
            shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
