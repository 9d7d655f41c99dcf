"""Checks a dumped adaptive tree against the rules it was built by.

usage: tree_soundness.py DUMP

DUMP.json holds the run's parameters (domain and cube boxes, level ranges
and counts, the reported node count, max cell size, embed margin,
neighbour stencil, regular flag); DUMP.cells the cell arrays (first child
as u64, child pattern as u16, one entry per slot); DUMP.solid the closed
voxels of the domain as u8, x fastest.

The tree is rebuilt from the root by the child-pattern rule alone (split
axes, excluded octants, children in the order of the same-axes list), so
nothing here reuses the solver's own tables. Checked:
- every child lies in the next level's range, the children of a cell are
  consecutive from its first child, every live cell is reached once, the
  reached cells of each level are its level count and their sum the
  reported node count;
- every cell's box is the half of its parent's box that its position says;
- the finest cells (leaves) keep no rule that would still split them: no
  edge above the cell size limit; no closed voxel together with a change of
  material along an axis inside the cell's part of the domain; no cell
  solid throughout; without an aspect ratio, no touching neighbour (faces,
  edges and corners as the stencil reaches) less than half as long along an
  axis on which the cell is longer than two voxels (the aspect balance
  compares a finest cell with the one cell of its stencil entry only, not
  with every cell along the face), and no leaf with a neighbour more than
  16 times as long along such an axis as along its shortest;
- with an aspect ratio r (not 0), no leaf more than 2^max(4 - r, 1) times
  longer along one axis than along another on which it is shorter than the
  domain, nor more than 16 times longer than along any axis;
- with "regular", the leaves are exactly the open voxels of the domain.
Exits 1 with the first failures printed.
"""
import functools
import json
import sys

import numpy as np


def triple(index):
    d = {0: 0, 1: -1, 2: 1}
    return (d[index % 3], d[(index // 3) % 3], d[index // 9])


def index_of(t):
    code = {0: 0, -1: 1, 1: 2}
    return code[t[0]] + 3 * code[t[1]] + 9 * code[t[2]]


@functools.lru_cache(maxsize=None)
def children(pattern):
    """The (ordinal, 27-index) child entries of a child pattern."""
    split = (pattern >> 8) & 7
    excluded = pattern & 0xFF
    o = tuple(-1 if split >> a & 1 else 0 for a in range(3))
    axes = [a for a in range(3) if o[a] != 0]
    same = [j for j in range(27) if [a for a in range(3) if triple(j)[a] != 0] == axes]
    out = []
    for u in same:
        t = triple(u)
        octants = [k for k in range(8) if all(t[a] == 0 or (1 if k >> a & 1 else -1) == t[a] for a in range(3))]
        if any(not excluded >> k & 1 for k in octants):
            out.append((len(out), u))
    return out


def half(box, t):
    lo, hi = list(box[0]), list(box[1])
    for a in range(3):
        if t[a] != 0:
            mid = (lo[a] + hi[a]) >> 1
            if t[a] < 0:
                hi[a] = mid
            else:
                lo[a] = mid
    return (tuple(lo), tuple(hi))


def main(dump):
    info = json.load(open(dump + ".json"))
    raw = open(dump + ".cells", "rb").read()
    slots = info["slots"]
    first = np.frombuffer(raw, dtype="<u8", count=slots)
    pattern = np.frombuffer(raw, dtype="<u2", count=slots, offset=8 * slots)
    dlo, dhi = info["domain"]
    ext = [dhi[a] - dlo[a] for a in range(3)]
    solid = np.frombuffer(open(dump + ".solid", "rb").read(), dtype=np.uint8).reshape(ext[2], ext[1], ext[0])
    solid = solid.transpose(2, 1, 0).astype(bool)  # indexed [x, y, z]
    max_level = info["maxLevel"]
    begin, end, count = info["levelBegin"], info["levelEnd"], info["levelCount"]
    errors = []

    def fail(text):
        if len(errors) < 20:
            errors.append(text)

    leaves = []
    seen = set()
    reached = [0] * 16
    stack = [(0, 0, (tuple(info["cube"][0]), tuple(info["cube"][1])))]
    while stack:
        cell, level, box = stack.pop()
        if not begin[level] <= cell < end[level]:
            fail(f"cell {cell} outside level {level}'s range")
            continue
        if cell in seen:
            fail(f"cell {cell} reached twice")
            continue
        seen.add(cell)
        reached[level] += 1
        if level == max_level:
            leaves.append(box)
            continue
        for ordinal, u in children(int(pattern[cell])):
            stack.append((int(first[cell]) + ordinal, level + 1, half(box, triple(u))))
    for level in range(max_level + 1):
        if reached[level] != count[level]:
            fail(f"level {level}: {reached[level]} cells reached, levelCount {count[level]}")
    if len(seen) != info["nodes"]:
        fail(f"{len(seen)} cells reached, Number_of_Nodes {info['nodes']}")

    # Every voxel of the domain names the leaf that holds it (-1: none).
    owner = -np.ones(ext, dtype=np.int64)
    clipped = []
    for i, (lo, hi) in enumerate(leaves):
        c = tuple(slice(max(lo[a], dlo[a]) - dlo[a], min(hi[a], dhi[a]) - dlo[a]) for a in range(3))
        if any(s.stop <= s.start for s in c):
            fail(f"leaf {lo}{hi} lies outside the domain")
            clipped.append(None)
            continue
        if (owner[c] != -1).any():
            fail(f"leaf {lo}{hi} overlaps another leaf")
        owner[c] = i
        clipped.append(c)

    limit = 2 ** (6 - info["maxCellSize"])
    for lo, hi in leaves:
        if max(hi[a] - lo[a] for a in range(3)) > limit:
            fail(f"leaf {lo}{hi} is longer than {limit} voxels")
    ids = owner.ravel()
    covered = ids >= 0
    solid_count = np.bincount(ids[covered], weights=solid.ravel()[covered], minlength=len(leaves))
    voxel_count = np.bincount(ids[covered], minlength=len(leaves))
    for i, (lo, hi) in enumerate(leaves):
        inside = all(lo[a] >= dlo[a] and hi[a] <= dhi[a] for a in range(3))
        if inside and voxel_count[i] > 0 and solid_count[i] == voxel_count[i]:
            fail(f"leaf {lo}{hi} is solid throughout")
    if not info["regular"]:
        # A change between two voxels of one leaf: the leaf holds a closed
        # voxel and sees the change along that axis.
        for a in range(3):
            lower = tuple(slice(0, -1) if b == a else slice(None) for b in range(3))
            upper = tuple(slice(1, None) if b == a else slice(None) for b in range(3))
            inner = (owner[lower] == owner[upper]) & (owner[lower] >= 0) & (solid[lower] != solid[upper])
            for i in np.unique(owner[lower][inner])[:20]:
                fail(f"leaf {leaves[i]} holds a change of material along axis {a}")

    if info["regular"]:
        open_voxels = ~solid
        if not ((owner >= 0) == open_voxels).all():
            fail("regular tree: the leaves do not cover exactly the open voxels")
        for lo, hi in leaves:
            if any(hi[a] - lo[a] != 1 for a in range(3)):
                fail(f"regular tree: leaf {lo}{hi} is not one voxel")

    ratio = info.get("aspect", 0)
    if ratio != 0:
        k = max(4 - ratio, 1)
        for lo, hi in leaves:
            e = [hi[a] - lo[a] for a in range(3)]
            for m in range(3):
                for i in range(3):
                    bound = 2 ** k if e[i] < ext[i] else 16
                    if e[m] > bound * e[i]:
                        fail(f"leaf {lo}{hi} is more than {bound} times as long along {m} as along {i}")

    else:
        # Grading splits a cell over 16 times its shortest edge along any
        # axis of more than two voxels, whichever neighbour it is tested
        # against; a leaf that touches no other leaf is never tested.
        touching = np.zeros(len(leaves), dtype=bool)
        for a in range(3):
            lower = tuple(slice(0, -1) if b == a else slice(None) for b in range(3))
            upper = tuple(slice(1, None) if b == a else slice(None) for b in range(3))
            meet = (owner[lower] >= 0) & (owner[upper] >= 0) & (owner[lower] != owner[upper])
            touching[owner[lower][meet]] = True
            touching[owner[upper][meet]] = True
        for i, (lo, hi) in enumerate(leaves):
            e = [hi[a] - lo[a] for a in range(3)]
            for m in range(3):
                if touching[i] and e[m] > 2 and e[m] > 16 * min(e):
                    fail(f"leaf {lo}{hi} is more than 16 times as long along {m} as along its shortest axis")

    # Neighbour balance over the touching leaves inside the domain.
    stencil = info["neighbours"] if ratio == 0 else 0
    shifts = [t for t in (triple(j) for j in range(1, 27))
              if sum(1 for v in t if v != 0) <= {1: 1, 2: 2, 3: 3}.get(stencil, 0)]
    sizes = np.array([[hi[a] - lo[a] for a in range(3)] for lo, hi in leaves], dtype=np.int64)
    for t in shifts:
        src = tuple(slice(max(0, -t[a]), ext[a] - max(0, t[a])) for a in range(3))
        dst = tuple(slice(max(0, t[a]), ext[a] - max(0, -t[a])) for a in range(3))
        a_ids, b_ids = owner[src].ravel(), owner[dst].ravel()
        keep = (a_ids >= 0) & (b_ids >= 0) & (a_ids != b_ids)
        if not keep.any():
            continue
        codes = np.unique(a_ids[keep] * len(leaves) + b_ids[keep])
        pairs = np.stack([codes // len(leaves), codes % len(leaves)], axis=1)
        sa, sb = sizes[pairs[:, 0]], sizes[pairs[:, 1]]
        bad = np.argwhere((sa > 2) & (2 * sb < sa))
        for row, m in bad[:20]:
            fail(f"leaf {leaves[pairs[row, 0]]} is more than twice as long along {m} "
                 f"as its neighbour {leaves[pairs[row, 1]]}")

    if errors:
        print("\n".join(errors))
        return 1
    print(f"sound: {len(seen)} cells, {len(leaves)} leaves")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
