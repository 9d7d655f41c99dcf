#pragma once

// A neo-Hooke law that sees the step from its reference state, as a user
// routine reading DFGRD0 does: P(Fref, F) and S(Fref, F) are the neo-Hooke
// stresses of I + F - Fref, and the one-state S steps from the identity.
// Which previous state a caller hands the laws shows in their answer.

#include "tools/fftsolver/materials/NeoHookeMaterial.h"

namespace tessaro::fft::test {

class SteppingNeoHooke : public NeoHookeMaterial
{
public:
    using NeoHookeMaterial::FirstPK;
    using NeoHookeMaterial::SecondPKOfDeformation;

    void FirstPK(Index q, Index x, Index y, Index z, double Tref, double T, const Tensor3x3& Fref,
                 const Tensor3x3& F, Tensor3x3& out) override
    {
        NeoHookeMaterial::FirstPK(q, x, y, z, Tref, T, Tensor3x3::identity(), stepOf(Fref, F), out);
    }
    void SecondPKOfDeformation(Index q, Index x, Index y, Index z, double T, const Tensor3x3& F,
                               Tensor3x3& out) override
    {
        SecondPKOfDeformation(q, x, y, z, T, T, Tensor3x3::identity(), F, out);
    }
    void SecondPKOfDeformation(Index q, Index x, Index y, Index z, double Tref, double T, const Tensor3x3& Fref,
                               const Tensor3x3& F, Tensor3x3& out) override
    {
        NeoHookeMaterial::SecondPKOfDeformation(q, x, y, z, Tref, T, Tensor3x3::identity(), stepOf(Fref, F), out);
    }

private:
    static Tensor3x3 stepOf(const Tensor3x3& Fref, const Tensor3x3& F)
    {
        Tensor3x3 step;
        for (int m = 0; m < 9; ++m)
            step[m] = F[m] - Fref[m] + (m % 4 == 0 ? 1.0 : 0.0);
        return step;
    }
};

}  // namespace tessaro::fft::test
