Header = {'Identifier': 'skeletonAnalyzer', 'Release': 2017}

Description = """Curvature of fibres: of the skeleton voxels of the structure in
memory, or of the segment chains in <result name>/structure.tad. Writes
<result name>/curvature.txt."""

Variables = {
  'NumberOfVariables' : 4,
  'Variable1' : {'Name' : 'ResultFileName', 'Type' : 'string', 'BuiltinDefault' : 'FiberCurvature.tsr'},
  'Variable2' : {'Name' : 'FiberDiameter', 'Type' : 'double', 'BuiltinDefault' : 0.0},
  'Variable3' : {'Name' : 'GenerateReport', 'Type' : 'bool', 'BuiltinDefault' : False},
  'Variable4' : {'Name' : 'UseTAD', 'Type' : 'bool', 'BuiltinDefault' : False},
}

# The discrete curvature at an inner chain point p with neighbours a and b is
# the turning angle between a->p and p->b divided by the mean of the two
# lengths: a circle of radius R sampled finely gives 1/R, a straight chain 0.
# Skeleton voxels with exactly two 26-neighbours are such inner points; their
# neighbours lie one voxel away, so the angle is noisy at that scale and each
# skeleton point uses the chain points `span` steps away on either side.

import math
import os


def _sub(a, b):
    return (a[0] - b[0], a[1] - b[1], a[2] - b[2])


def _norm(a):
    return math.sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2])


def turning_curvature(a, p, b):
    u, v = _sub(p, a), _sub(b, p)
    lu, lv = _norm(u), _norm(v)
    if lu == 0.0 or lv == 0.0:
        return None
    c = (u[0] * v[0] + u[1] * v[1] + u[2] * v[2]) / (lu * lv)
    return math.acos(max(-1.0, min(1.0, c))) / (0.5 * (lu + lv))


def tad_chains(path):
    """The point lists of the objects of an analytic-object file, in metres."""
    chains, current = [], None
    with open(path, encoding='utf-8', errors='replace') as stream:
        for line in stream:
            words = line.split()
            if not words:
                continue
            if words[0].startswith('<Object'):
                current = []
            elif words[0].startswith('</Object'):
                if current:
                    chains.append(current)
                current = None
            elif current is not None and words[0].startswith('Point') and words[0][5:].isdigit() and len(words) > 1:
                values = [float(v) for v in words[1].split(',')]
                current.append((int(words[0][5:]), tuple(values[:3])))
    return [[p for _, p in sorted(chain)] for chain in chains]


def skeleton_chains(voxels):
    """Chains of skeleton voxels (tuples), split at ends and branch points."""
    occupied = set(voxels)
    offsets = [(dx, dy, dz) for dx in (-1, 0, 1) for dy in (-1, 0, 1) for dz in (-1, 0, 1) if (dx, dy, dz) != (0, 0, 0)]
    neighbours = {}
    for v in occupied:
        neighbours[v] = [(v[0] + d[0], v[1] + d[1], v[2] + d[2]) for d in offsets
                         if (v[0] + d[0], v[1] + d[1], v[2] + d[2]) in occupied]
    inner = {v for v, n in neighbours.items() if len(n) == 2}
    seen, chains = set(), []
    for start in sorted(inner):
        if start in seen:
            continue
        # Walk both ways from start over inner voxels.
        chain = [start]
        seen.add(start)
        for direction in (0, 1):
            previous, current = start, neighbours[start][direction]
            part = []
            while current in inner and current not in seen:
                seen.add(current)
                part.append(current)
                following = [n for n in neighbours[current] if n != previous]
                previous, current = current, following[0]
            if direction == 0:
                chain = chain + part
            else:
                chain = list(reversed(part)) + chain
        chains.append(chain)
    return chains


def chain_curvatures(points, span):
    values = []
    for i in range(span, len(points) - span):
        k = turning_curvature(points[i - span], points[i], points[i + span])
        if k is not None:
            values.append(k)
    return values


def summary(values):
    if not values:
        return 0, float('nan'), float('nan'), float('nan')
    mean = sum(values) / len(values)
    var = sum((v - mean) ** 2 for v in values) / len(values)
    return len(values), mean, math.sqrt(var), max(values)


def analyse(use_tad, result_name, voxel_length, voxels, span):
    if use_tad:
        chains = tad_chains(os.path.join(result_name, 'structure.tad'))
        per_chain = [chain_curvatures(c, 1) for c in chains]
    else:
        chains = skeleton_chains(voxels)
        per_chain = [[k / voxel_length for k in chain_curvatures(c, span)] for c in chains]
    return per_chain


def main():
    result_name = os.path.splitext(ResultFileName)[0] or 'FiberCurvature'
    h = __ts__.getVoxelLength()
    # Look-ahead of the skeleton chains: about one fibre diameter, at least 3 voxels.
    span = max(3, int(round(FiberDiameter / h))) if h > 0 else 3
    voxels = [] if UseTAD else [tuple(int(c) for c in v) for v in __ts__.getSetVoxels()]
    per_chain = analyse(UseTAD, result_name, h, voxels, span)
    count, mean, deviation, largest = summary([k for chain in per_chain for k in chain])
    os.makedirs(result_name, exist_ok=True)
    with open(os.path.join(result_name, 'curvature.txt'), 'w', encoding='utf-8') as out:
        out.write('Source %s\n' % ('structure.tad' if UseTAD else 'skeleton'))
        out.write('NumberOfChains %d\n' % len(per_chain))
        out.write('NumberOfPoints %d\n' % count)
        out.write('MeanCurvature %.10g\n' % mean)
        out.write('StdDevCurvature %.10g\n' % deviation)
        out.write('MaximalCurvature %.10g\n' % largest)
        if GenerateReport:
            for i, chain in enumerate(per_chain):
                n, m, s, x = summary(chain)
                out.write('Chain%d %d %.10g %.10g %.10g\n' % (i + 1, n, m, s, x))


main()
