/*
 * Evaluates the prescribed macroscopic load at a given time and derives from it increments, norms,
 * scaling factors and tensors in the load coordinate system. The problem formulation picks the
 * load type key and the number of components, and loadCase() turns these into the settings that
 * are read. getMacroscopicLoad is the hub: the norm, the load-case loads and the scaling and
 * extrapolation factors all call it, as does toIncrementalStrain, which it calls in turn for
 * incremental strain. The coordinate-system methods stand apart from time and share
 * inverseCoordinateSystem, which refuses a singular system.
 */
#include "tools/fftsolver/input/FatalInputError.h"
#include "tools/fftsolver/input/KeywordsElasticity.h"
#include "tools/fftsolver/input/TextConversions.h"

#include <algorithm>
#include <cmath>

// The macroscopic load over time and in the load coordinate system.
namespace tessaro::fft {
namespace {

// Positions of XX, YY and ZZ in a row-major nine-component load.
bool isDiagonal(int i)
{
    return i == 0 || i == 4 || i == 8;
}

// Factors of a component-wise ratio p / q with the fallbacks for components
// that carry no load; ratioOfNorms is the factor when the ratio is unusable.
void ratioFactors(const double* p, const double* q, int n, double ratioOfNorms, double* out)
{
    // Cleared when p has a load where q has none, since no finite factor maps zero onto a nonzero
    // value; the norm ratio then serves every component.
    bool consistent = true;
    int active = 0;
    int last = -1;
    for (int i = 0; i < n; ++i) {
        if (q[i] == 0.0 && p[i] != 0.0)
            consistent = false;
        if (p[i] != 0.0 || q[i] != 0.0) {
            ++active;
            last = i;
        }
    }
    // A component that is zero in both gets the neutral factor 1. For p = (2, 0, 3) and q = (1, 0,
    // 6) the factors are 2, 1 and 0.5.
    if (active >= 2 && consistent) {
        for (int i = 0; i < n; ++i)
            out[i] = q[i] == 0.0 ? 1.0 : p[i] / q[i];
    } else if (active == 1 && q[last] != 0.0) {
        // With a single loaded component its ratio goes to all components, so p = (0, 0, 3) and q
        // = (0, 0, 6) give 0.5 three times and not 1, 1, 0.5.
        for (int i = 0; i < n; ++i)
            out[i] = p[last] / q[last];
    } else {
        for (int i = 0; i < n; ++i)
            out[i] = ratioOfNorms;
    }
}

// The last of the rows (times ascending) whose time is not after the time;
// row 0 when the time lies before the table.
std::size_t lastRowNotAfter(const std::vector<std::vector<double>>& rows, double time)
{
    // The rows must not be empty, or the subtraction wraps around. Searching from the back makes
    // the later of equal times win: times 0, 1, 1, 2 at time 1 give row 2.
    std::size_t k = rows.size() - 1;
    while (k > 0 && rows[k][0] > time)
        --k;
    return k;
}

bool inTimeOrder(const std::vector<std::vector<double>>& rows)
{
    // Compares the times only; equal neighbouring times still count as in order.
    return std::is_sorted(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a[0] < b[0]; });
}

// The later row of the first neighbouring pair that brackets the time, for
// tables not in time order; 0 when no pair does.
std::size_t firstBracketingPair(const std::vector<std::vector<double>>& rows, double time)
{
    // The result is at least 1 for a match, which leaves 0 free to mean none. A pair with
    // descending times never matches.
    for (std::size_t j = 1; j < rows.size(); ++j)
        if (rows[j - 1][0] <= time && time <= rows[j][0])
            return j;
    return 0;
}

}  // namespace

// The word lists must agree with the load types loadCase() accepts for each formulation, because
// users correct their input from this text.
std::string KeywordsElasticity::loadTypeWordsNote() const
{
    const std::string f = getProblemFormulation();
    const char* words = f == "DeformationGradient" ? "DeformationGradient, FirstPK, Mixed"
                        : f == "Polarization"      ? "Strain, Polarization"
                        : f == "Eigenstrain"       ? "Stress, Eigenstrain"
                                                   : "Strain, Stress, Mixed";
    return " (" + loadTypeKey().key + " is \"" + loadTypeKey().value + "\"; the formulation " + f +
           " takes one of: " + words + ", with this letter case)";
}

void KeywordsElasticity::checkLoadTypeWord() const
{
    const std::string& type = m_macroscopicStrainStressType.value;
    // Other type words mean that no load is read, so a wrong load type word is tolerated unless
    // load cases, which need an increment, are selected.
    if (type != "Constant" && type != "LinearInterpolation" && getNumberOfLoadCases() == 0)
        return;
    LoadCase storage{};
    if (loadCase(storage) == nullptr)
        fatalInputError("Unknown problem formulation " + getProblemFormulation() + loadTypeWordsNote());
}

int KeywordsElasticity::getLoadSize() const
{
    // Callers size their loops over load arrays by this value, and getMacroscopicLoad writes that
    // many entries.
    return getProblemFormulation() == "DeformationGradient" ? 9 : 6;
}

const TextKey& KeywordsElasticity::loadTypeKey() const
{
    const std::string f = getProblemFormulation();
    if (f == "DeformationGradient")
        return m_typeOfMacroscopicLoadDeformationGradient;
    if (f == "Polarization" || f == "Eigenstrain")
        return m_typeOfMacroscopicLoadPolarizationEigenstrain;
    return m_typeOfMacroscopicLoadStrainStress;
}

void KeywordsElasticity::getMacroscopicLoad(double time, double* out, bool incremental) const
{
    const int n = getLoadSize();
    const std::string& type = m_macroscopicStrainStressType.value;
    if (type != "LinearInterpolation" && type != "Constant") {
        // Without a prescribed load the result is the undeformed state: the identity for a
        // deformation gradient, zeros for six components. Whatever the caller filled in is
        // overwritten.
        for (int i = 0; i < n; ++i)
            out[i] = n == 9 && isDiagonal(i) ? 1.0 : 0.0;
        return;
    }
    LoadCase storage{};
    const LoadCase* c = loadCase(storage);
    if (c == nullptr)
        fatalInputError("The load type \"" + loadTypeKey().value + "\" of " + loadTypeKey().key
                        + " gives no macroscopic load of the formulation " + getProblemFormulation()
                        + loadTypeWordsNote());
    if (type == "Constant") {
        // A constant load ignores both the time and the incremental flag.
        const std::vector<double>& v = fixedLengthList(*c->constant, std::size_t(n));
        for (int i = 0; i < n; ++i)
            out[i] = v[std::size_t(i)];
        return;
    }
    const auto& rows = c->table->value;
    if (rows.empty())
        fatalInputError(c->table->key + " holds no load rows");
    // Every row is checked before any is used, because the interpolation indexes components 1 to n
    // without a bounds check.
    for (const auto& row : rows)
        if (row.size() < std::size_t(n) + 1)
            fatalInputError(c->table->key + " rows need a time and " + std::to_string(n) + " components");
    // Unlike the temperature change, the load is not held constant outside its table. The first
    // and last rows set the limits, also in an unsorted table.
    if (time < rows.front()[0] || time > rows.back()[0])
        fatalInputError(c->table->key + " do not cover the time steps!");
    const auto interpolate = [&](const std::vector<double>& a, const std::vector<double>& b) {
        // Linear weight: between rows at times 1 and 3, time 1.5 gives w = 0.25, so components 4
        // and 8 become 5.
        const double w = (time - a[0]) / (b[0] - a[0]);
        for (int i = 0; i < n; ++i)
            out[i] = a[std::size_t(i) + 1] + (b[std::size_t(i) + 1] - a[std::size_t(i) + 1]) * w;
    };
    if (!inTimeOrder(rows)) {
        // An unsorted table: the first neighbouring pair that brackets the
        // time, as for the temperature change.
        if (const std::size_t j = firstBracketingPair(rows, time))
            interpolate(rows[j - 1], rows[j]);
    } else {
        // The last row not after the time: of equal consecutive times the
        // later row holds, and the pair interpolated never has equal times.
        const std::size_t k = lastRowNotAfter(rows, time);
        // The range check above leaves only the last row's own time here, and there is no
        // following row to interpolate with. A table of one row ends here too.
        if (k + 1 == rows.size()) {
            for (int i = 0; i < n; ++i)
                out[i] = rows[k][std::size_t(i) + 1];
        } else {
            interpolate(rows[k], rows[k + 1]);
        }
    }
    if (incremental && c->strainLike)
        toIncrementalStrain(time, getStrainControlledComponents(), out);
}

// Repeated relative increments e_m <- (e_m - e_j) / (1 + e_j) over the steps
// up to the time: the strain of the last step relative to the one before.
// A time past the last step uses the last step.
void KeywordsElasticity::toIncrementalStrain(double time, const std::vector<bool>& mask, double* out) const
{
    // Up to the first step there is no previous step to refer to, so the total strain already in
    // out stays.
    if (!(time > getTime(1)))
        return;
    const int lastStep = getNumberOfTimeSteps();
    // Finds the first step from 2 on whose time is not before the given time. A time between two
    // steps therefore takes the strain of the later step, not an interpolated one.
    int k = 2;
    while (k < lastStep && getTime(k) < time)
        ++k;
    k = std::min(k, lastStep);
    std::vector<std::array<double, 6>> e(static_cast<std::size_t>(k));
    for (int s = 1; s <= k; ++s) {
        std::array<double, 6> load{};
        // Asks for total strains; passing true here would call back into this method without end.
        getMacroscopicLoad(getTime(s), load.data(), false);
        e[static_cast<std::size_t>(s - 1)] = load;
    }
    LoadCase storage{};
    const std::string& key = loadCase(storage)->table->key;
    for (std::size_t i = 0; i < 6; ++i) {
        if (!mask[i])
            continue;
        // Each pass divides the stretches 1 + e_m by 1 + e_j, so j must ascend: a row has to be
        // reduced by all earlier rows before it reduces later ones. Total strains 0.1, 0.21 and
        // 0.331 end as 0.1, because 1.331 / 1.21 = 1.1.
        for (std::size_t j = 0; j + 1 < e.size(); ++j) {
            if (e[j][i] == -1.0)
                fatalInputError(key + " holds a strain of -1, which has no relative increment");
            for (std::size_t m = j + 1; m < e.size(); ++m)
                e[m][i] = (e[m][i] - e[j][i]) / (1.0 + e[j][i]);
        }
        // Components outside the mask keep the total load that getMacroscopicLoad wrote.
        out[i] = e.back()[i];
    }
}

double KeywordsElasticity::getTemperatureChange(double time) const
{
    const std::string& type = m_macroscopicStrainStressType.value;
    if (type == "Constant")
        return m_macroscopicTemperatureChange.value;
    if (type != "LinearInterpolation")
        return 0.0;
    const auto& rows = m_macroscopicTemperatureChangeValues.value;
    // An empty table means no temperature change, whereas an empty load table is fatal.
    if (rows.empty())
        return 0.0;
    for (const auto& row : rows)
        if (row.size() < 2)
            fatalInputError(m_macroscopicTemperatureChangeValues.key + " rows need a time and a temperature change");
    // Held constant outside the table; a single row holds its value at every
    // time; of equal consecutive times the later row holds.
    if (time < rows.front()[0])
        return rows.front()[1];
    if (time > rows.back()[0])
        return rows.back()[1];
    // An unsorted table: the first neighbouring pair that brackets the time,
    // and 0 when none does (also at the first row's own time: only a time
    // before it takes the first row's value).
    if (!inTimeOrder(rows)) {
        const std::size_t j = firstBracketingPair(rows, time);
        if (j == 0)
            return 0.0;
        return rows[j - 1][1] +
               (time - rows[j - 1][0]) / (rows[j][0] - rows[j - 1][0]) * (rows[j][1] - rows[j - 1][1]);
    }
    const std::size_t k = lastRowNotAfter(rows, time);
    if (k + 1 == rows.size())
        return rows[k][1];
    // Here t0 <= t < t1 holds, so the divisor is positive. The arithmetic runs in long double and
    // is rounded once at the end.
    const long double t = time;
    const long double t0 = rows[k][0], t1 = rows[k + 1][0];
    const long double v0 = rows[k][1], v1 = rows[k + 1][1];
    return static_cast<double>(v0 + (t - t0) / (t1 - t0) * (v1 - v0));
}

double KeywordsElasticity::getMacroscopicLoadIncrement() const
{
    LoadCase storage{};
    const LoadCase* c = loadCase(storage);
    if (c == nullptr)
        fatalInputError("Unknown problem formulation " + getProblemFormulation() + loadTypeWordsNote());
    return c->increment->value;
}

const std::string& KeywordsElasticity::getMacroscopicLoadIncrementKey() const
{
    LoadCase storage{};
    const LoadCase* c = loadCase(storage);
    if (c == nullptr)
        fatalInputError("Unknown problem formulation " + getProblemFormulation() + loadTypeWordsNote());
    // LoadCase holds only pointers, so the reference returned is to the key they lead to and not
    // to the local storage.
    return c->increment->key;
}

void KeywordsElasticity::getLoadCaseLoad(int loadCase, double time, double* out) const
{
    const int n = getLoadSize();
    getMacroscopicLoad(time, out, false);
    const double d = getMacroscopicLoadIncrement();
    // An index outside 0 to 5 leaves the plain load without an increment.
    if (loadCase < 0 || loadCase > 5)
        return;
    if (n == 6) {
        out[loadCase] += d;
        return;
    }
    // The nine-entry positions of XX, YY, ZZ, YZ, XZ, XY and of the mirrors.
    constexpr int at[6] = {0, 4, 8, 5, 2, 1};
    constexpr int mirror[6] = {0, 4, 8, 7, 6, 3};
    if (loadCase < 3) {
        out[at[loadCase]] += d;
    } else {
        // Half on each side keeps the added part symmetric: load case 3 (YZ) with d = 0.01 adds
        // 0.005 at entries 5 and 7.
        out[at[loadCase]] += d / 2;
        out[mirror[loadCase]] += d / 2;
    }
}

double KeywordsElasticity::getMacroscopicLoadNorm(double time) const
{
    // The norm covers the whole load, so an undeformed gradient has norm sqrt(3) and not 0.
    double load[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    const int n = getLoadSize();
    if (n == 6)
        std::fill(load, load + 6, 0.0);
    getMacroscopicLoad(time, load, false);
    double sum = 0.0;
    for (int i = 0; i < n; ++i)
        sum += load[i] * load[i];
    return std::sqrt(sum);
}

void KeywordsElasticity::getLoadScalingFactors(double t1, double t2, double* out) const
{
    const int n = getLoadSize();
    double a[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    double b[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    getMacroscopicLoad(t1, a, false);
    getMacroscopicLoad(t2, b, false);
    if (n == 9) {
        const std::vector<bool> mask = getDeformationGradientControlledComponents();
        // Controlled diagonal entries are compared by their deviation from the identity: 1.02
        // against 1.01 gives 0.02 / 0.01 = 2, where the raw ratio would be about 1.01.
        for (int i : {0, 4, 8}) {
            if (mask[std::size_t(i)]) {
                a[i] -= 1.0;
                b[i] -= 1.0;
            }
        }
    }
    const double norm2 = getMacroscopicLoadNorm(t2);
    ratioFactors(a, b, n, norm2 == 0.0 ? 1.0 : getMacroscopicLoadNorm(t1) / norm2, out);
    const double dT2 = getTemperatureChange(t2);
    if (dT2 != 0.0)
        for (int i = 0; i < n; ++i)
            out[i] *= getTemperatureChange(t1) / dT2;
}

void KeywordsElasticity::getLoadExtrapolationFactors(double t1, double t2, double t3, double* out) const
{
    const int n = getLoadSize();
    double a[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    double b[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    double c[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    getMacroscopicLoad(t1, a, false);
    getMacroscopicLoad(t2, b, false);
    getMacroscopicLoad(t3, c, false);
    double p[9], q[9];
    for (int i = 0; i < n; ++i) {
        // The differences cancel the identity part of a deformation gradient, so no diagonal
        // correction is needed. A load growing linearly from t3 = 0 gives the factor 2 for t2 = 1
        // and t1 = 2.
        p[i] = a[i] - c[i];
        q[i] = b[i] - c[i];
    }
    const double n1 = getMacroscopicLoadNorm(t1), n2 = getMacroscopicLoadNorm(t2), n3 = getMacroscopicLoadNorm(t3);
    ratioFactors(p, q, n, n2 - n3 == 0.0 ? 1.0 : (n1 - n3) / (n2 - n3), out);
    // Only when the temperature changes between t3 and t2 does its change scale.
    const double dT1 = getTemperatureChange(t1), dT2 = getTemperatureChange(t2), dT3 = getTemperatureChange(t3);
    if (dT3 != 0.0 && dT2 != dT3)
        for (int i = 0; i < n; ++i)
            out[i] *= (dT1 - dT3) / (dT2 - dT3);
}

std::array<double, 9> KeywordsElasticity::inverseCoordinateSystem() const
{
    const std::vector<double>& a = fixedLengthList(m_coordinateSystem, 9);
    const auto A = [&](int i, int j) { return a[std::size_t(3 * i + j)]; };
    // Cofactors C_ij; the inverse is the adjugate (C transposed) over det.
    std::array<double, 9> C{};
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            // The cyclic indices already carry the cofactor's sign, so no factor (-1)^(i+j)
            // appears. For i = 0, j = 1 this is A12 A20 - A10 A22.
            const int r0 = (i + 1) % 3, r1 = (i + 2) % 3, c0 = (j + 1) % 3, c1 = (j + 2) % 3;
            C[std::size_t(3 * i + j)] = A(r0, c0) * A(r1, c1) - A(r0, c1) * A(r1, c0);
        }
    }
    // Expansion along the first column, for which C[0], C[3] and C[6] are the matching cofactors.
    const double det = A(0, 0) * C[0] + A(1, 0) * C[3] + A(2, 0) * C[6];
    if (det == 0.0 || !std::isfinite(det))
        fatalInputError(m_coordinateSystem.key + " is singular: its rows must span the space");
    std::array<double, 9> B{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            B[std::size_t(3 * i + j)] = C[std::size_t(3 * j + i)] / det;
    return B;
}

void KeywordsElasticity::transformLoadCoordinateSystem(double* P, double* Q) const
{
    const std::vector<double>& a = fixedLengthList(m_coordinateSystem, 9);
    // Called only for its fatal error on a singular system; the result is not needed, since the
    // projectors use the rows themselves.
    inverseCoordinateSystem();
    const std::vector<bool> mask = getDeformationGradientControlledComponents();
    std::fill(P, P + 81, 0.0);
    std::fill(Q, Q + 81, 0.0);
    // P_ijkl = sum_ab m_ab A_ai A_bj A_ak A_bl, Q the same with 1 - m_ab.
    for (int ia = 0; ia < 3; ++ia) {
        for (int ib = 0; ib < 3; ++ib) {
            // Each pair of load axes adds to exactly one of the two tensors, so for orthonormal
            // rows P + Q is the fourth-order identity. With grid-aligned axes and only XX
            // controlled, P has a single 1 at index 0.
            const bool controlled = mask[std::size_t(3 * ia + ib)];
            double* target = controlled ? P : Q;
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j)
                    for (int k = 0; k < 3; ++k)
                        for (int l = 0; l < 3; ++l)
                            target[27 * i + 9 * j + 3 * k + l] += a[std::size_t(3 * ia + i)] * a[std::size_t(3 * ib + j)]
                                                                   * a[std::size_t(3 * ia + k)] * a[std::size_t(3 * ib + l)];
        }
    }
}

void KeywordsElasticity::toCoordinateSystem(const double* M, double* out) const
{
    // The inverse is computed anew on each call. M and out must not overlap, as out is written
    // while M is still being read.
    const std::array<double, 9> B = inverseCoordinateSystem();
    for (int k = 0; k < 3; ++k) {
        for (int l = 0; l < 3; ++l) {
            double sum = 0.0;
            for (int m = 0; m < 3; ++m)
                for (int n = 0; n < 3; ++n)
                    sum += B[std::size_t(3 * m + k)] * M[3 * m + n] * B[std::size_t(3 * n + l)];
            out[3 * k + l] = sum;
        }
    }
}

void KeywordsElasticity::toCoordinateSystemColumnMajor(const double* M, double* out) const
{
    // Both directions go through local copies, so here M and out may be the same array.
    double rowMajor[9], result[9];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            rowMajor[3 * i + j] = M[3 * j + i];
    toCoordinateSystem(rowMajor, result);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            out[3 * j + i] = result[3 * i + j];
}

}  // namespace tessaro::fft
