#include "modules/acoustics/LayerAbsorption.h"
#include "modules/acoustics/Material.h"

#include <QProcess>
#include <QStringList>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>

namespace tessaro::Sonivar {
namespace {

AbsorptionCurve frequencies(std::initializer_list<double> list)
{
    AbsorptionCurve curve;
    for (double f : list)
        curve.push_back({f, -1.0});
    return curve;
}

std::vector<double> absorption(std::vector<double> thicknesses, std::vector<double> sigmas,
                               const AbsorptionCurve& points)
{
    AbsorptionCurve curve = points;
    stackAbsorption(std::move(thicknesses), std::move(sigmas), curve);
    std::vector<double> values;
    for (std::size_t i = 0; i < curve.size(); ++i) {
        EXPECT_EQ(curve[i][0], points[i][0]);
        values.push_back(curve[i][1]);
    }
    return values;
}

// A peer evaluation in numpy by transfer matrices (pressure and velocity
// carried from the rigid wall through each layer), not by the impedance
// recursion of the model.
TEST(LayerAbsorptionTest, MatchesTransferMatrixEvaluation)
{
    if (!std::filesystem::exists("/usr/bin/python3"))
        GTEST_SKIP() << "no /usr/bin/python3";
    const char* script = R"(
import numpy as np
def layer(f, s, d):
    w = 2*np.pi*f; k0 = w/342.2
    if s == 0:
        zc, k = 415.0886+0j, k0+0j
    else:
        X = 1.213*f/s
        if 60*X > 1:
            zc = 415.0886*(1+0.0489*X**-0.754-1j*0.087*X**-0.731)
            k = k0*(1+0.0978*X**-0.693-1j*0.189*X**-0.618)
        else:
            t = k0*np.sqrt(complex(-1.466, 0.212/X))
            zc = 1.213*w*(0.159/X+1.403j)/t
            k = -1j*t
    return np.array([[np.cos(k*d), 1j*zc*np.sin(k*d)], [1j*np.sin(k*d)/zc, np.cos(k*d)]])
def alpha(ds, ss, f):
    pv = np.array([1.0+0j, 0j])
    for d, s in zip(ds, ss):
        pv = layer(f, s, d/10000.0) @ pv
    z = pv[0]/pv[1]
    r = (z-415.0886)/(z+415.0886)
    return (1-abs(r)**2)*100
fs = [50, 100, 400, 1000, 2500, 5000]
for ds, ss in [([250], [20000]), ([250, 100], [20000, 0]), ([100, 250], [0, 20000]),
               ([80, 150, 30], [50000, 8000, 200000]), ([250], [72780]), ([250], [72779])]:
    print(' '.join('%.17g' % alpha(ds, ss, f) for f in fs))
)";
    QProcess python;
    python.start("/usr/bin/python3", {"-c", script});
    ASSERT_TRUE(python.waitForFinished(30000));
    const QStringList lines = QString::fromUtf8(python.readAllStandardOutput()).trimmed().split('\n');
    ASSERT_EQ(lines.size(), 6) << python.readAllStandardError().toStdString();
    const AbsorptionCurve points = frequencies({50, 100, 400, 1000, 2500, 5000});
    const struct
    {
        std::vector<double> d;
        std::vector<double> s;
    } stacks[] = {{{250}, {20000}}, {{250, 100}, {20000, 0}}, {{100, 250}, {0, 20000}},
                  {{80, 150, 30}, {50000, 8000, 200000}},
                  // At 1000 Hz 60 X is exactly 1 (low-frequency form), then just above it.
                  {{250}, {72780}}, {{250}, {72779}}};
    for (int c = 0; c < 6; ++c) {
        SCOPED_TRACE(c);
        const QStringList expected = lines[c].split(' ');
        const std::vector<double> got = absorption(stacks[c].d, stacks[c].s, points);
        ASSERT_EQ(expected.size(), qsizetype(got.size()));
        for (std::size_t i = 0; i < got.size(); ++i)
            EXPECT_NEAR(got[i], expected[qsizetype(i)].toDouble(), 1e-9) << points[i][0];
    }
}

TEST(LayerAbsorptionTest, AirGapsAbsorbNothingAndOnlyMatterBehindTheLayer)
{
    const AbsorptionCurve points = frequencies({100, 315, 1000, 3150});
    for (double a : absorption({200}, {0}, points))
        EXPECT_NEAR(a, 0.0, 1e-9);
    const std::vector<double> bare = absorption({250}, {20000}, points);
    // A lossless gap on the sound side only shifts the phase of the
    // reflection: |R| and so the absorption stay.
    const std::vector<double> gapInFront = absorption({250, 300}, {20000, 0}, points);
    // Behind the layer it moves the layer off the velocity node: more
    // absorption at the lowest frequency.
    const std::vector<double> gapBehind = absorption({300, 250}, {0, 20000}, points);
    for (std::size_t i = 0; i < points.size(); ++i)
        EXPECT_NEAR(gapInFront[i], bare[i], 1e-9);
    EXPECT_GT(gapBehind[0], bare[0] + 1.0);
}

TEST(LayerAbsorptionTest, PermeabilityAndCompressionFormsAreTheLayerOfTheirResistivity)
{
    const AbsorptionCurve points = frequencies({200, 800, 3200});
    AbsorptionCurve byPermeability = points;
    layerAbsorptionFromPermeability(250, 1.84e-5 / 20000.0, byPermeability);
    const std::vector<double> direct = absorption({250}, {20000}, points);
    // phi^n with phi 0.8, n -2: K0 = k * 0.64.
    AbsorptionCurve compressed = points;
    compressedLayerAbsorption(25.0, 0.8, 1.84e-5 / 20000.0 * 0.64, -2.0, compressed);
    for (std::size_t i = 0; i < points.size(); ++i) {
        EXPECT_NEAR(byPermeability[i][1], direct[i], 1e-9);
        EXPECT_NEAR(compressed[i][1], direct[i], 1e-9);
    }
    EXPECT_DOUBLE_EQ(porosityAtThickness(400, 1370, 10), 1.0 - 400.0 / 1370.0 / 10.0);
}

TEST(MaterialTest, FiguresFollowTheEntries)
{
    // Flow measurement of 10 mm with the initial values.
    VliessData flow;
    flow.kind = VliessData::FlowVelocity;
    EXPECT_NEAR(flow.flowResistivity(), 100.0 / 1200.0 * 1e6, 1e-6);
    for (int kind : {int(VliessData::Compressed), int(VliessData::LayerStack)}) {
        VliessData other;
        other.kind = kind;
        EXPECT_EQ(other.flowResistivity(), 0.0);
    }
    flow.predictCurve({100, 125});
    ASSERT_EQ(flow.curve.size(), 2u);
    EXPECT_EQ(flow.curve[0][0], 100.0);
    EXPECT_EQ(flow.curve[1][0], 125.0);
    flow.predictCurve({});
    EXPECT_TRUE(flow.curve.empty());

    // A measured curve made by the model at k = 37e-12 m^2 is fitted back.
    VliessData measured;
    measured.thickness = 20.0;
    measured.curve = frequencies({250, 500, 1000, 2000});
    layerAbsorptionFromPermeability(200.0, 37e-12, measured.curve);
    EXPECT_NEAR(fitPermeability(20.0, measured.curve), 37e-12, 1e-18);
    EXPECT_NEAR(fitPermeability(20.0, {}), 1e-12, 1e-24);
    // No candidate's sum beats the largest double: no permeability.
    const AbsorptionCurve unmeasurable{{500.0, std::numeric_limits<double>::quiet_NaN()}};
    EXPECT_EQ(fitPermeability(20.0, unmeasurable), -1.0);

    EXPECT_EQ(minimumThickness(400, 1370), 1.0);
    EXPECT_EQ(minimumThickness(3000, 1370), 3.0);

    // Resistivities of an exact power law k = K0 phi^n are fitted back.
    Material material;
    material.grammage = 500;
    material.density = 1000;
    for (double t : {2.0, 4.0, 8.0}) {
        auto entry = std::make_shared<VliessData>();
        entry->kind = VliessData::FlowResistivity;
        entry->thickness = t;
        const double phi = 1.0 - 0.5 / t;
        entry->storedFlowResistivity = 1.84e-5 / (3e-10 * std::pow(phi, 4.5));
        material.entries.push_back(entry);
    }
    material.computeFigures();
    EXPECT_TRUE(material.hasFit);
    EXPECT_NEAR(material.permeabilityFactor, 3e-10, 1e-20);
    EXPECT_NEAR(material.permeabilityExponent, 4.5, 1e-9);
    EXPECT_EQ(material.maxThickness, 8.0);
    EXPECT_EQ(material.minThickness, 1.0);
    EXPECT_EQ(material.meanFlowResistivity, 0.0);

    // One thickness: no power law, the thickness range collapses and the
    // mean resistivity is kept.
    Material single;
    single.grammage = 500;
    single.density = 1000;
    for (double sigma : {10000.0, 30000.0}) {
        auto entry = std::make_shared<VliessData>();
        entry->kind = VliessData::FlowResistivity;
        entry->thickness = 5.0;
        entry->storedFlowResistivity = sigma;
        single.entries.push_back(entry);
    }
    single.computeFigures();
    EXPECT_FALSE(single.hasFit);
    EXPECT_EQ(single.minThickness, 5.0);
    EXPECT_EQ(single.maxThickness, 5.0);
    EXPECT_DOUBLE_EQ(single.meanFlowResistivity, 20000.0);
}

}  // namespace
}  // namespace tessaro::Sonivar
