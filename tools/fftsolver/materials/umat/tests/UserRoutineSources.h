#pragma once

// User routines shared by the tests of the user-routine law and of the
// solver program, compiled at test time.

namespace tessaro::fft::testing {

// An isotropic linear routine: PROPS (E, nu), STRESS += DDSDDE DSTRAN.
inline const char* const kFortranLinearRoutine = R"(      SUBROUTINE UMAT(STRESS,STATEV,DDSDDE,SSE,SPD,SCD,RPL,DDSDDT,
     1 DRPLDE,DRPLDT,STRAN,DSTRAN,TIME,DTIME,TEMP,DTEMP,PREDEF,DPRED,
     2 CMNAME,NDI,NSHR,NTENS,NSTATV,PROPS,NPROPS,COORDS,DROT,PNEWDT,
     3 CELENT,DFGRD0,DFGRD1,NOEL,NPT,LAYER,KSPT,KSTEP,KINC)
      INCLUDE 'ABA_PARAM.INC'
      CHARACTER*80 CMNAME
      DIMENSION STRESS(NTENS),STATEV(*),DDSDDE(NTENS,NTENS),
     1 DDSDDT(NTENS),DRPLDE(NTENS),STRAN(NTENS),DSTRAN(NTENS),
     2 TIME(2),PREDEF(1),DPRED(1),PROPS(NPROPS),COORDS(3),DROT(3,3),
     3 DFGRD0(3,3),DFGRD1(3,3)
      E = PROPS(1)
      XNU = PROPS(2)
      XLAM = E*XNU/((1+XNU)*(1-2*XNU))
      XMU = E/(2*(1+XNU))
      DO I=1,NTENS
        DO J=1,NTENS
          DDSDDE(I,J) = 0
        END DO
      END DO
      DO I=1,3
        DO J=1,3
          DDSDDE(I,J) = XLAM
        END DO
        DDSDDE(I,I) = XLAM + 2*XMU
        DDSDDE(I+3,I+3) = XMU
      END DO
      DO I=1,NTENS
        DO J=1,NTENS
          STRESS(I) = STRESS(I) + DDSDDE(I,J)*DSTRAN(J)
        END DO
      END DO
      RETURN
      END
)";


// Saint Venant-Kirchhoff from DFGRD1: PROPS (lambda, mu); STRESS the Cauchy
// stress, DDSDDE the spatial tangent (1/J) F F F F C; the state variables
// (up to nine) receive F row by row, as the routine was handed it.
inline const char* const kKirchhoffRoutine = R"(#include <cstdint>
extern "C" void umat_(PRECISION* stress, PRECISION* statev, PRECISION* ddsdde, PRECISION*, PRECISION*,
                      PRECISION*, PRECISION*, PRECISION*, PRECISION*, PRECISION*, PRECISION*, PRECISION*,
                      PRECISION*, PRECISION*, PRECISION*, PRECISION*, PRECISION*, PRECISION*, char*,
                      std::int32_t*, std::int32_t*, std::int32_t*, std::int32_t* nstatv, PRECISION* props,
                      std::int32_t*, PRECISION*, PRECISION*, PRECISION*, PRECISION*, PRECISION*,
                      PRECISION* dfgrd1, std::int32_t*, std::int32_t*, std::int32_t*, std::int32_t*,
                      std::int32_t*, std::int32_t*)
{
    const PRECISION lambda = props[0], mu = props[1];
    PRECISION F[3][3], E[3][3], S[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            F[i][j] = dfgrd1[i + 3 * j];
    const PRECISION J = F[0][0] * (F[1][1] * F[2][2] - F[1][2] * F[2][1]) -
                        F[0][1] * (F[1][0] * F[2][2] - F[1][2] * F[2][0]) +
                        F[0][2] * (F[1][0] * F[2][1] - F[1][1] * F[2][0]);
    auto d = [](int a, int b) { return a == b ? PRECISION(1) : PRECISION(0); };
    for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 3; ++b) {
            E[a][b] = -d(a, b) / 2;
            for (int k = 0; k < 3; ++k)
                E[a][b] += F[k][a] * F[k][b] / 2;
        }
    const PRECISION trace = E[0][0] + E[1][1] + E[2][2];
    for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 3; ++b)
            S[a][b] = lambda * trace * d(a, b) + 2 * mu * E[a][b];
    const int pair[6][2] = {{0, 0}, {1, 1}, {2, 2}, {0, 1}, {0, 2}, {1, 2}};
    for (int p = 0; p < 6; ++p) {
        const int i = pair[p][0], j = pair[p][1];
        PRECISION sigma = 0;
        for (int a = 0; a < 3; ++a)
            for (int b = 0; b < 3; ++b)
                sigma += F[i][a] * S[a][b] * F[j][b];
        stress[p] = sigma / J;
        for (int r = 0; r < 6; ++r) {
            const int k = pair[r][0], l = pair[r][1];
            PRECISION c = 0;
            for (int A = 0; A < 3; ++A)
                for (int B = 0; B < 3; ++B)
                    for (int C = 0; C < 3; ++C)
                        for (int D = 0; D < 3; ++D)
                            c += F[i][A] * F[j][B] * F[k][C] * F[l][D] *
                                 (lambda * d(A, B) * d(C, D) + mu * (d(A, C) * d(B, D) + d(A, D) * d(B, C)));
            ddsdde[p + 6 * r] = c / J;
        }
    }
    for (int k = 0; k < *nstatv && k < 9; ++k)
        statev[k] = F[k / 3][k % 3];
}
)";

}  // namespace tessaro::fft::testing
