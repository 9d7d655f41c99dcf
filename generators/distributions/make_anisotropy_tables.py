#!/usr/bin/python3
"""Writes AnisotropyCorrectionTables.cpp (exact tensor minus closed form)."""
import numpy as np
from scipy.integrate import quad


def exact(a, b):
    s2 = np.array([a * a, (a * b) ** 2, 1.0])
    out = []
    for i in range(3):
        def f(u):
            t = np.exp(u)
            v = s2[i] * (1 + 2 * t * s2[i]) ** -1.5
            for j in range(3):
                if j != i:
                    v *= (1 + 2 * t * s2[j]) ** -0.5
            return v * t
        lo = -np.log(s2.max()) - 40
        hi = -np.log(s2.min()) + 40
        pts = sorted(set(-np.log(x) for x in s2))
        val, _ = quad(f, lo, hi, points=pts, limit=500, epsabs=1e-13, epsrel=1e-10)
        out.append(val)
    return out


def main():
    g = [(k % 9 + 1) * 10.0 ** (k // 9 - 4) for k in range(73)]
    tables = {'kCorrectionYY': [], 'kCorrectionZZ': []}
    for a in g:
        yy, zz = [], []
        for b in g:
            e = exact(a, b)
            c = 1 + a + a * b
            yy.append(e[1] - a * b / c)
            zz.append(e[2] - 1 / c)
        tables['kCorrectionYY'].append(yy)
        tables['kCorrectionZZ'].append(zz)
    with open('AnisotropyCorrectionTables.cpp', 'w') as f:
        f.write(HEADER)
        for name in ('kCorrectionYY', 'kCorrectionZZ'):
            f.write('extern const double %s[73][73] = {\n' % name)
            for row in tables[name]:
                f.write('    {' + ', '.join('%.3g' % v for v in row) + '},\n')
            f.write('};\n\n')
        f.write('}  // namespace tessaro::directiontensor\n')


HEADER = """// Corrections of the closed-form direction tensor of the anisotropic direction
// distribution: at a1 = g_k, a2 = g_l (g = 1e-4, 2e-4, ..., 9e3, 1e4) the yy and
// zz entries of the exact tensor, computed by quadrature of
// T_ii = int_0^inf s_i^2 (1 + 2 t s_i^2)^(-3/2) prod_(j != i) (1 + 2 t s_j^2)^(-1/2) dt
// with s = (a1, a1 a2, 1), minus a1 a2 / c and 1 / c (c = 1 + a1 + a1 a2), to
// three significant digits. make_anisotropy_tables.py writes this file.

namespace tessaro::directiontensor {

"""

if __name__ == '__main__':
    main()
