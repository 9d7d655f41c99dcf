#!/usr/bin/env python3
"""Counts the fates of the particles of final particle files per type.

Usage: particle_fates.py FILE...

One line per type of each file: FILE-INDEX TYPE ROWS BACK DEPOSITED TIMEOUT OUTFLOW,
from the rows alone: BACK left through the inlet (status 9), DEPOSITED 32 and
above, TIMEOUT 12, OUTFLOW 8. Unweighted: efficiency runs track single
particles.
"""
import sys

import numpy as np

from batch_balance import particles


def main(files):
    for index, path in enumerate(files):
        rows = particles(path)
        for t in np.unique(rows["Type"]):
            s = rows["Status"][rows["Type"] == t]
            values = [index, t, s.size, (s == 9).sum(), (s >= 32).sum(), (s == 12).sum(), (s == 8).sum()]
            print(" ".join(str(int(v)) for v in values))


if __name__ == "__main__":
    main(sys.argv[1:])
