/*
 * Pins down MaterialLaw: defaults and reset, validation, stiffness queries, reading and writing of
 * blocks, equality, and the numbered solver keys. Many tests are tables of cases run through one
 * loop, with the case's name or text added to a failure. lawOf builds the laws, while mapOf and
 * textOf convert between text and SettingsMap. Elastic constants are held in triples whose slots
 * mean something different for each type, so the order of the numbers in the tables matters.
 */
#include "structure/materials/MaterialLaw.h"

#include "core/TSUtilityLib/Logger.h"
#include "core/settings/SettingsMap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace tessaro {
namespace {

using Triple = MaterialLaw::Triple;

// A parse error is reported through EXPECT, so the test goes on with whatever map resulted. ASSERT
// is no option in a function that returns a value, because it returns without one.
SettingsMap mapOf(const QString& text)
{
    SettingsMap map;
    EXPECT_TRUE(map.readString(text)) << map.errorText().toStdString();
    return map;
}

// The result is a std::string so that gtest prints both texts readably when they differ.
std::string textOf(const SettingsMap& map)
{
    return map.toText(false, false).toStdString();
}

// Triples left out are zero. The state stays Manual and thermal expansion stays allowed, as the
// constructor sets them, so a test that wants neither expansion keys nor the TE suffix must clear
// the flag itself.
MaterialLaw lawOf(MaterialLawType type, Triple e = {}, Triple nu = {}, Triple g = {})
{
    MaterialLaw law;
    law.setType(type);
    law.setYoungsModuli(e);
    law.setPoissonRatios(nu);
    law.setShearModuli(g);
    return law;
}

// The 21 values are the upper triangle of a symmetric 6x6 matrix, row by row. The rows hold 6, 5,
// 4, 3, 2 and 1 values, so the diagonal entries start at 0 and follow at 6, 6 + 5 = 11, 11 + 4 =
// 15, 18 and 20.
std::vector<double> identityStiffness()
{
    std::vector<double> values(21, 0.0);
    for (std::size_t diagonal : {0u, 6u, 11u, 15u, 18u, 20u})
        values[diagonal] = 1.0;
    return values;
}

TEST(MaterialLawTest, ConstructionAndResetGiveDefaults)
{
    MaterialLaw law;
    EXPECT_TRUE(law.name().isEmpty());
    EXPECT_EQ(law.state(), PropertyState::Manual);
    EXPECT_EQ(law.type(), MaterialLawType::Isotropic);
    EXPECT_TRUE(law.allowThermalExpansion());
    EXPECT_EQ(law.anisotropicStiffness(), std::vector<double>(21, 0.0));
    EXPECT_EQ(law.precision(), QStringLiteral("double"));

    // Each property asserted after the reset first gets a value other than its default, so one
    // that reset skipped would show up.
    law.setName(QStringLiteral("Glass"));
    law.setState(PropertyState::FixedTemp);
    law.setType(MaterialLawType::UMAT);
    law.setAllowThermalExpansion(false);
    law.setYoungsModuli({1, 2, 3});
    law.setPoissonRatios({0.1, 0.2, 0.3});
    law.setShearModuli({4, 5, 6});
    law.setThermalExpansions({7, 8, 9});
    law.setBulkModulus(10);
    law.setUmatFile(QStringLiteral("umat.f"));
    law.setAnisotropicUmat(true);
    law.setPrecision(QStringLiteral("single"));
    law.setMaterialLawName(QStringLiteral("Plastic"));
    law.setParameterNames({QStringLiteral("a")});
    law.setParameterValues({1.0});
    law.setParameterDescriptions({QStringLiteral("d")});
    law.setInternalNames({QStringLiteral("b")});
    law.setInternalValues({2.0});
    law.setInternalDescriptions({QStringLiteral("e")});
    // The 24 entries run from 1 to 24. This tells a vector cut to its first 21 values apart from
    // one that was zeroed and from one left alone.
    std::vector<double> longer(24);
    for (std::size_t i = 0; i < longer.size(); ++i)
        longer[i] = double(i + 1);
    law.setAnisotropicStiffness(longer);

    law.reset();
    EXPECT_TRUE(law.name().isEmpty());
    EXPECT_EQ(law.state(), PropertyState::Manual);
    EXPECT_EQ(law.type(), MaterialLawType::Isotropic);
    EXPECT_TRUE(law.allowThermalExpansion());
    EXPECT_EQ(law.youngsModuli(), (Triple{}));
    EXPECT_EQ(law.poissonRatios(), (Triple{}));
    EXPECT_EQ(law.shearModuli(), (Triple{}));
    EXPECT_EQ(law.thermalExpansions(), (Triple{}));
    EXPECT_EQ(law.bulkModulus(), 0.0);
    EXPECT_TRUE(law.umatFile().isEmpty());
    EXPECT_FALSE(law.anisotropicUmat());
    EXPECT_EQ(law.precision(), QStringLiteral("double"));
    EXPECT_TRUE(law.materialLawName().isEmpty());
    EXPECT_TRUE(law.parameterNames().isEmpty());
    EXPECT_TRUE(law.parameterValues().empty());
    EXPECT_TRUE(law.parameterDescriptions().isEmpty());
    EXPECT_TRUE(law.internalNames().isEmpty());
    EXPECT_TRUE(law.internalValues().empty());
    EXPECT_TRUE(law.internalDescriptions().isEmpty());
    // The stiffness vector keeps its first 21 values.
    EXPECT_EQ(law.anisotropicStiffness(), std::vector<double>(longer.begin(), longer.begin() + 21));

    // For the stiffness, reset only corrects the length: an empty vector is filled up to 21 zeros,
    // while values already present within that length survive.
    law.setAnisotropicStiffness({});
    law.reset();
    EXPECT_EQ(law.anisotropicStiffness(), std::vector<double>(21, 0.0));
}

// A type's name is found by its index in the list. The list has nine names, so index 9 lies just
// past the end and gives an empty string, as Unknown does.
TEST(MaterialLawTest, TypeNamesFollowIndex)
{
    EXPECT_EQ(MaterialLaw::typeNames().join(QLatin1Char(',')),
              QStringLiteral("Isotropic,TransverseIsotropic,Orthotropic,NeoHookIsotropic,MooneyRivlinIsotropic,"
                             "UMAT,CompressibleFluid,AnisotropicTensor,UNDEF"));
    EXPECT_EQ(MaterialLaw::typeFromName(QStringLiteral("CompressibleFluid")), MaterialLawType::CompressibleFluid);
    // The lookup is case-sensitive, and a name that is not found gives Unknown rather than a
    // default type.
    EXPECT_EQ(MaterialLaw::typeFromName(QStringLiteral("orthotropic")), MaterialLawType::Unknown);
    EXPECT_EQ(MaterialLaw::typeName(MaterialLawType::AnisotropicTensor), QStringLiteral("AnisotropicTensor"));
    EXPECT_EQ(MaterialLaw::typeName(MaterialLawType::Unknown), QString());
    EXPECT_EQ(MaterialLaw::typeName(MaterialLawType(9)), QString());
}

// check reports one message, and cases that break two rules at once fix the order: a negative
// Young's modulus is reported before a bad Poisson ratio or a negative shear modulus.
TEST(MaterialLawTest, CheckValidatesConstantsOfItsType)
{
    const QString young = QStringLiteral("The Young's Modulus is not allowed to be negative.");
    const QString poisson = QStringLiteral("The Poisson ratio must be in ]-1,0.5[.");
    const QString shear = QStringLiteral("The Shear Modulus is not allowed to be negative.");
    const QString transverse = QStringLiteral("The trans. isotropic material is not valid, because at least one "
                                              "eigen-value of the corresponding stiffness tensor is negative.");
    const QString orthotropic = QStringLiteral("The orthotropic material is not valid, because at least one "
                                               "eigen-value of the corresponding stiffness tensor is negative.");
    const QString anisotropic = QStringLiteral("The anisotropic stiffness tensor is not valid, because at least "
                                               "one its eigen-values is negative.");
    const QString parameters =
        QStringLiteral("The number of parameter-names must be equal to the number of parameter-values.");
    const QString inner =
        QStringLiteral("The number of inner parameter-names must be equal to the number of inner parameter-values.");

    using T = MaterialLawType;
    // Only the lengths of the lists matter to check, so the entries are filler. Names and values
    // are counted in two separate pairs, one for the parameters and one for the internal
    // variables.
    auto umat = [](T type, int names, int values, int internalNames, int internalValues) {
        MaterialLaw law = lawOf(type);
        law.setParameterNames(QStringList(names, QStringLiteral("p")));
        law.setParameterValues(std::vector<double>(std::size_t(values), 1.0));
        law.setInternalNames(QStringList(internalNames, QStringLiteral("q")));
        law.setInternalValues(std::vector<double>(std::size_t(internalValues), 1.0));
        return law;
    };
    auto fluid = [](double k) {
        MaterialLaw law = lawOf(T::CompressibleFluid);
        law.setBulkModulus(k);
        return law;
    };
    // The vector is taken by value and moved on, so the caller's copy stays as it was.
    auto tensor = [](std::vector<double> values) {
        MaterialLaw law = lawOf(T::AnisotropicTensor);
        law.setAnisotropicStiffness(std::move(values));
        return law;
    };
    // With the identity matrix as the base, changing the first diagonal entry to -1 gives exactly
    // one negative eigenvalue.
    std::vector<double> negativeC11 = identityStiffness();
    negativeC11[0] = -1.0;
    MaterialLaw notDefined = lawOf(T::Isotropic, {1, 0, 0}, {0.7, 0, 0});
    notDefined.setState(PropertyState::NotDefined);

    struct Case {
        const char* what;
        MaterialLaw law;
        QString message;  // empty: valid
    };
    // The Poisson interval is open: 0.49 passes, 0.5 and -1 fail. A Young's modulus of 0 is
    // accepted, a bulk modulus of 0 is not. For the orthotropic 0.9 case the normal part of the
    // compliance has 1 on the diagonal and -0.9 elsewhere; its eigenvalues are 1.9 twice and 1 - 2
    // * 0.9 = -0.8, so the stiffness has a negative one too.
    const Case cases[] = {
        {"default", MaterialLaw(), QString()},
        {"isotropic nu 0.49", lawOf(T::Isotropic, {200, 0, 0}, {0.49, 0, 0}), QString()},
        {"isotropic nu 0.5", lawOf(T::Isotropic, {200, 0, 0}, {0.5, 0, 0}), poisson},
        {"isotropic nu -1", lawOf(T::Isotropic, {200, 0, 0}, {-1, 0, 0}), poisson},
        {"isotropic negative E", lawOf(T::Isotropic, {-1, 0, 0}, {0.7, 0, 0}), young},
        {"state is not consulted", notDefined, poisson},
        {"Neo-Hooke nu 0.5", lawOf(T::NeoHookIsotropic, {1, 0, 0}, {0.5, 0, 0}), poisson},
        {"Mooney-Rivlin negative E", lawOf(T::MooneyRivlinIsotropic, {-1, 0, 0}), young},
        {"transverse zero moduli", lawOf(T::TransverseIsotropic), QString()},
        {"transverse negative E2", lawOf(T::TransverseIsotropic, {1, -1, 0}, {}, {-1, 0, 0}), young},
        {"transverse negative G", lawOf(T::TransverseIsotropic, {1, 1, 0}, {}, {-1, 0, 0}), shear},
        {"transverse carbon fibre", lawOf(T::TransverseIsotropic, {230, 15, 0}, {0.49, 0.2, 0}, {27, 0, 0}),
         QString()},
        // E1 = 1, E2 = 4: the parallel ratio couples 1 with 2 and 3 and must
        // stay below sqrt(E1/E2) = 0.5; the orthogonal ratio couples 2 with 3
        // of equal moduli and is not range-tested.
        {"transverse parallel ratio too large", lawOf(T::TransverseIsotropic, {1, 4, 0}, {0, 0.8, 0}, {1, 0, 0}),
         transverse},
        {"transverse orthogonal ratio 0.8", lawOf(T::TransverseIsotropic, {1, 4, 0}, {0.8, 0, 0}, {1, 0, 0}),
         QString()},
        // G23 = E2 / (2 (1 + nu1)) is unbounded.
        {"transverse orthogonal ratio -1", lawOf(T::TransverseIsotropic, {1, 1, 0}, {-1, 0, 0}, {1, 0, 0}),
         transverse},
        {"orthotropic unit", lawOf(T::Orthotropic, {1, 1, 1}, {0, 0, 0}, {1, 1, 1}), QString()},
        {"orthotropic nu 0.9", lawOf(T::Orthotropic, {1, 1, 1}, {0.9, 0.9, 0.9}, {1, 1, 1}), orthotropic},
        {"orthotropic negative E3", lawOf(T::Orthotropic, {1, 1, -1}, {}, {-1, 1, 1}), young},
        {"orthotropic negative G13", lawOf(T::Orthotropic, {1, 1, 1}, {}, {1, -1, 1}), shear},
        {"fluid K 0", fluid(0.0), QStringLiteral("The Bulk Modulus K must be positive.")},
        {"fluid K 2", fluid(2.0), QString()},
        {"tensor identity", tensor(identityStiffness()), QString()},
        {"tensor negative C11", tensor(negativeC11), anisotropic},
        {"UMAT parameters 2 names 1 value", umat(T::UMAT, 2, 1, 1, 1), parameters},
        {"UMAT internal 1 name 0 values", umat(T::UMAT, 1, 1, 1, 0), inner},
        {"UMAT matching counts", umat(T::UMAT, 2, 2, 3, 3), QString()},
        {"unknown type counts parameters", umat(T::Unknown, 0, 1, 0, 0), parameters},
        {"UNDEF counts parameters", umat(T::UNDEF, 0, 0, 2, 0), inner},
    };
    for (const Case& c : cases) {
        // As with a valid law the message must stay unchanged, it is preset for each case. An
        // empty expected message stands for a law that passes.
        QString message = QStringLiteral("untouched");
        EXPECT_EQ(c.law.check(message), c.message.isEmpty()) << c.what;
        EXPECT_EQ(message, c.message.isEmpty() ? QStringLiteral("untouched") : c.message) << c.what;
    }
}

// The eigenvalue check also writes to the log, and this test compares that output word for word.
TEST(MaterialLawTest, TransverseCheckLogsEigenvaluesAndFinish)
{
    struct Recorder : ILogCall {
        std::string text;
        // Appending keeps the whole text, however many calls deliver it.
        void call(const char* t) override { text += t; }
    } recorder;
    // The logger is given a pointer to a local object, so the callback must be removed before this
    // function ends. The expectations in between do not leave the function when they fail, so the
    // removal is reached in that case as well.
    const int id = addLogCallback(&recorder);
    setLogCallbacksEnabled(true);
    // With this switch on, the recorded lines can be compared without any prefix in front.
    setNoDebugPrefix(true);

    // Isotropic constants: G23 = E2 / (2 (1 + nu1)) = 0.4 = G12, so the
    // eigenvalues are G, 2G and 3K = E / (1 - 2 nu) = 2.
    QString message;
    EXPECT_TRUE(lawOf(MaterialLawType::TransverseIsotropic, {1, 1, 0}, {0.25, 0.25, 0}, {0.4, 0, 0}).check(message));
    // The text is copied and then cleared so that the output of the second law is not mixed with
    // that of the first.
    const std::string transverseLog = recorder.text;
    recorder.text.clear();
    EXPECT_TRUE(lawOf(MaterialLawType::Orthotropic, {1, 1, 1}, {0, 0, 0}, {1, 1, 1}).check(message));
    const std::string orthotropicLog = recorder.text;

    removeLogCallback(id);
    setLogCallbacksEnabled(false);
    setNoDebugPrefix(false);

    // The eigenvalues are listed in ascending order: G = 0.4 for the three shear terms, 2G = 0.8
    // twice, and 3K = 1 / (1 - 0.5) = 2 once.
    EXPECT_EQ(transverseLog,
              "   - stiffness tensor eigenvalue 1 = 0.400000.\n"
              "   - stiffness tensor eigenvalue 2 = 0.400000.\n"
              "   - stiffness tensor eigenvalue 3 = 0.400000.\n"
              "   - stiffness tensor eigenvalue 4 = 0.800000.\n"
              "   - stiffness tensor eigenvalue 5 = 0.800000.\n"
              "   - stiffness tensor eigenvalue 6 = 2.000000.\n"
              "finish stiffness-tensor check.\n");
    // The closing line belongs to the transverse check alone. The orthotropic law has unit moduli
    // and no coupling, so its stiffness is the identity and the sixth eigenvalue is 1.
    EXPECT_EQ(orthotropicLog.find("finish"), std::string::npos);
    EXPECT_NE(orthotropicLog.find("eigenvalue 6 = 1.000000.\n"), std::string::npos);
}

TEST(MaterialLawTest, HasStiffnessByType)
{
    using T = MaterialLawType;
    // C66 is the last of the 21 values, so a scan that stopped early would miss it.
    std::vector<double> oneC66(21, 0.0);
    oneC66[20] = 1.0;
    MaterialLaw tensor = lawOf(T::AnisotropicTensor);
    MaterialLaw tensorWithC66 = tensor;
    tensorWithC66.setAnisotropicStiffness(oneC66);
    MaterialLaw fluid = lawOf(T::CompressibleFluid);
    fluid.setBulkModulus(2.0);
    struct Case {
        const char* what;
        MaterialLaw law;
        bool stiff;
    };
    // Only the moduli that a type uses count: the first for isotropic, the first two for
    // transverse, all three for orthotropic laws. A UMAT counts as stiff without any constants,
    // and a fluid does not count as stiff even with a bulk modulus.
    const Case cases[] = {
        {"default", MaterialLaw(), false},
        {"isotropic", lawOf(T::Isotropic, {1, 0, 0}), true},
        {"isotropic with E2 only", lawOf(T::Isotropic, {0, 1, 1}), false},
        {"UMAT", lawOf(T::UMAT), true},
        {"transverse E2", lawOf(T::TransverseIsotropic, {0, 1, 0}), true},
        {"transverse E3 only", lawOf(T::TransverseIsotropic, {0, 0, 1}), false},
        {"orthotropic E3", lawOf(T::Orthotropic, {0, 0, 1}), true},
        {"orthotropic none", lawOf(T::Orthotropic), false},
        {"tensor zeros", tensor, false},
        {"tensor C66", tensorWithC66, true},
        {"fluid with bulk modulus", fluid, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.law.hasStiffness(), c.stiff) << c.what;
}

TEST(MaterialLawTest, ReadsLawBlocksAcrossReleases)
{
    using T = MaterialLawType;
    // The triples come last and default to zero, so a case that leaves them out still asserts that
    // read set none of those constants.
    struct Case {
        const char* text;
        int release;
        PropertyState state;
        T type;
        const char* name;
        bool thermal;
        Triple e{}, nu{}, g{}, alpha{};
    };
    // The Type entry steers the whole read. A text that names no usable law, such as Cubic or
    // UNDEF, gives an isotropic law whose constants are still read. A missing Name is replaced by
    // the Type text. NotDefined ends the read early: the modulus 3 and the name Old are both
    // ignored, and the expansion flag keeps its default, true.
    const Case cases[] = {
        {"L:Type UNDEF\nL:YoungsModulus 3\n", 5, PropertyState::FixedTemp, T::Isotropic, "UNDEF", false, {3, 0, 0}},
        {"L:Name Old\nL:Type NotDefined\nL:YoungsModulus 3\n", 5, PropertyState::NotDefined, T::Isotropic, "", true},
        {"L:Type Cubic\nL:YoungsModulus 3\nL:PoissonsRatio 0.2\n", 5, PropertyState::FixedTemp, T::Isotropic, "Cubic",
         false, {3, 0, 0}, {0.2, 0, 0}},
        {"L:Name Steel\nL:Type Isotropic\nL:AllowThermalExpansion true\nL:YoungsModulus 210\n"
         "L:PoissonsRatio 0.3\nL:ThermalExpansion 1.2e-05\n",
         5, PropertyState::FixedTemp, T::Isotropic, "Steel", true, {210, 0, 0}, {0.3, 0, 0}, {}, {1.2e-05, 0, 0}},
        // Release 3 laws always expand, release 2 laws never, release 4 laws
        // only with the flag.
        {"L:Type Isotropic\nL:AllowThermalExpansion false\nL:ThermalExpansion 2\n", 3, PropertyState::FixedTemp,
         T::Isotropic, "Isotropic", true, {}, {}, {}, {2, 0, 0}},
        {"L:Type Isotropic\nL:AllowThermalExpansion true\nL:ThermalExpansion 2\n", 2, PropertyState::FixedTemp,
         T::Isotropic, "Isotropic", false},
        {"L:Type Isotropic\nL:ThermalExpansion 2\n", 4, PropertyState::FixedTemp, T::Isotropic, "Isotropic", false},
        {"L:Type NeoHookIsotropic\nL:YoungsModulus 0.01\nL:PoissonsRatio 0.45\n", 5, PropertyState::FixedTemp,
         T::NeoHookIsotropic, "NeoHookIsotropic", false, {0.01, 0, 0}, {0.45, 0, 0}},
        {"L:Type TransverseIsotropic\nL:AllowThermalExpansion false\nL:YoungsModulus:InDirection 230\n"
         "L:YoungsModulus:Orthogonal 15\nL:PoissonsRatio:PlaneOrthogonal 0.49\nL:PoissonsRatio:PlaneParallel 0.2\n"
         "L:ShearModulus 27\nL:ThermalExpansion:InDirection 1\n",
         5, PropertyState::FixedTemp, T::TransverseIsotropic, "TransverseIsotropic", false, {230, 15, 0},
         {0.49, 0.2, 0}, {27, 0, 0}},
        {"L:Type Orthotropic\nL:AllowThermalExpansion 1\nL:YoungsModulus:Direction1 1\n"
         "L:YoungsModulus:Direction2 2\nL:YoungsModulus:Direction3 3\nL:PoissonsRatio:Plane12 0.1\n"
         "L:PoissonsRatio:Plane13 0.2\nL:PoissonsRatio:Plane23 0.3\nL:ShearModulus:Plane12 4\n"
         "L:ShearModulus:Plane13 5\nL:ShearModulus:Plane23 6\nL:ThermalExpansion:Direction1 7\n"
         "L:ThermalExpansion:Direction2 8\nL:ThermalExpansion:Direction3 9\n",
         5, PropertyState::FixedTemp, T::Orthotropic, "Orthotropic", true, {1, 2, 3}, {0.1, 0.2, 0.3}, {4, 5, 6},
         {7, 8, 9}},
        // An isotropic block has no shear modulus of its own.
        {"L:Type Isotropic\nL:ShearModulus 4\n", 5, PropertyState::FixedTemp, T::Isotropic, "Isotropic",
         false},
    };
    for (const Case& c : cases) {
        SettingsMap map = mapOf(QString::fromLatin1(c.text));
        MaterialLaw law;
        // The old name must not survive. The NotDefined case expects an empty name, which shows
        // that read starts from a cleared law and not from what the object held before.
        law.setName(QStringLiteral("stale"));
        law.read(map, c.release, QStringLiteral("L"));
        EXPECT_EQ(law.state(), c.state) << c.text;
        EXPECT_EQ(law.type(), c.type) << c.text;
        EXPECT_EQ(law.name(), QString::fromLatin1(c.name)) << c.text;
        EXPECT_EQ(law.allowThermalExpansion(), c.thermal) << c.text;
        EXPECT_EQ(law.youngsModuli(), c.e) << c.text;
        EXPECT_EQ(law.poissonRatios(), c.nu) << c.text;
        EXPECT_EQ(law.shearModuli(), c.g) << c.text;
        EXPECT_EQ(law.thermalExpansions(), c.alpha) << c.text;
        // Keys that are absent, such as the Poisson ratio in the first case, read as 0 without
        // raising an error in the map.
        EXPECT_FALSE(map.hasError()) << c.text;
        // The map's prefix must be as it was before the read, also after the early end for
        // NotDefined. A prefix left behind would shift the lookups of whoever uses the map next.
        EXPECT_TRUE(map.currentPrefix().isEmpty()) << c.text;
    }

    // A fluid keeps Young's modulus 0 and so has no stiffness.
    SettingsMap map = mapOf(QStringLiteral("L:Type CompressibleFluid\nL:AllowThermalExpansion true\n"
                                           "L:BulkModulus 2.2\nL:ThermalExpansion 0.0002\n"));
    // A fluid has one expansion coefficient, which is kept in the first slot, as for an isotropic
    // law.
    MaterialLaw fluid;
    fluid.read(map, 5, QStringLiteral("L"));
    EXPECT_EQ(fluid.type(), T::CompressibleFluid);
    EXPECT_EQ(fluid.bulkModulus(), 2.2);
    EXPECT_EQ(fluid.thermalExpansions(), (Triple{0.0002, 0, 0}));
    EXPECT_FALSE(fluid.hasStiffness());

    // Unparsable numbers read as 0 and leave an error in the map.
    SettingsMap bad = mapOf(QStringLiteral("L:Type Isotropic\nL:YoungsModulus stiff\n"));
    MaterialLaw law;
    law.read(bad, 5, QStringLiteral("L"));
    EXPECT_EQ(law.youngsModuli()[0], 0.0);
    EXPECT_TRUE(bad.hasError());
}

// One and the same text is read under four release numbers, so every difference in the result
// comes from the release alone.
TEST(MaterialLawTest, ReadsUserMaterialByRelease)
{
    // The name lists are split at commas and lose their blanks, so "Young Modulus, nu" becomes
    // "YoungModulus" and "nu". The other texts here contain no blanks within an entry.
    const QString text = QStringLiteral(
        "U:Type UMAT\nU:AllowThermalExpansion true\nU:UMATFile plastic.f\nU:AnisotropicUMAT true\n"
        "U:Precision single\nU:NameMaterialLaw J2\nU:Parameters:Names Young Modulus, nu\n"
        "U:Parameters:Values 210,0.3\nU:Parameters:Description stiffness,ratio\nU:Internal:Names eq plastic\n"
        "U:Internal:Values 0\nU:Internal:Description strain\nU:ThermalExpansion 1e-05\n");
    struct Case {
        int release;
        bool anisotropic;
        bool descriptions;
        bool thermal;
    };
    // Releases 4 and 5 take everything. Release 3 leaves out the descriptions, and release 2 also
    // ignores the anisotropy flag and the thermal expansion, although the text holds them all.
    const Case cases[] = {{5, true, true, true}, {4, true, true, true}, {3, true, false, true}, {2, false, false, false}};
    for (const Case& c : cases) {
        SettingsMap map = mapOf(text);
        MaterialLaw law;
        law.read(map, c.release, QStringLiteral("U"));
        EXPECT_EQ(law.type(), MaterialLawType::UMAT) << c.release;
        EXPECT_EQ(law.umatFile(), QStringLiteral("plastic.f")) << c.release;
        EXPECT_EQ(law.precision(), QStringLiteral("single")) << c.release;
        EXPECT_EQ(law.materialLawName(), QStringLiteral("J2")) << c.release;
        EXPECT_EQ(law.parameterNames(), (QStringList{QStringLiteral("YoungModulus"), QStringLiteral("nu")}))
            << c.release;
        EXPECT_EQ(law.parameterValues(), (std::vector<double>{210, 0.3})) << c.release;
        EXPECT_EQ(law.internalNames(), QStringList{QStringLiteral("eqplastic")}) << c.release;
        EXPECT_EQ(law.internalValues(), std::vector<double>{0.0}) << c.release;
        EXPECT_EQ(law.anisotropicUmat(), c.anisotropic) << c.release;
        EXPECT_EQ(law.parameterDescriptions(),
                  c.descriptions ? (QStringList{QStringLiteral("stiffness"), QStringLiteral("ratio")}) : QStringList())
            << c.release;
        EXPECT_EQ(law.internalDescriptions(),
                  c.descriptions ? QStringList{QStringLiteral("strain")} : QStringList())
            << c.release;
        EXPECT_EQ(law.thermalExpansions()[0], c.thermal ? 1e-05 : 0.0) << c.release;
        // No Young's modulus was given, yet a UMAT law reports stiffness.
        EXPECT_TRUE(law.hasStiffness());
    }
}

TEST(MaterialLawTest, AnisotropicTensorIsPaddedButNeverCut)
{
    struct Case {
        const char* values;
        std::size_t size;
    };
    // A short list, the word NONE that write uses for an empty list, and a missing key all have to
    // end with 21 entries, because the vector is indexed as a full upper triangle.
    const Case cases[] = {{"1,2,3,4,5", 21}, {"NONE", 21}, {nullptr, 21}};
    for (const Case& c : cases) {
        QString text = QStringLiteral("A:Type AnisotropicTensor\n");
        if (c.values)
            text += QStringLiteral("A:AnisotropicTensor ") + QString::fromLatin1(c.values) + QLatin1Char('\n');
        SettingsMap map = mapOf(text);
        MaterialLaw law;
        law.read(map, 5, QStringLiteral("A"));
        ASSERT_EQ(law.anisotropicStiffness().size(), c.size) << text.toStdString();
    }

    SettingsMap five = mapOf(QStringLiteral("A:Type AnisotropicTensor\nA:AnisotropicTensor 1,2,3,4,5\n"));
    MaterialLaw law;
    law.read(five, 5, QStringLiteral("A"));
    // The given values stay at the front and the zeros are added behind them: 1, 2, 3, 4, 5, then
    // sixteen zeros.
    std::vector<double> expected(21, 0.0);
    for (std::size_t i = 0; i < 5; ++i)
        expected[i] = double(i + 1);
    EXPECT_EQ(law.anisotropicStiffness(), expected);

    QStringList many;
    for (int i = 1; i <= 36; ++i)
        many << QString::number(i);
    SettingsMap longer = mapOf(QStringLiteral("A:Type AnisotropicTensor\nA:AnisotropicTensor ") +
                               many.join(QLatin1Char(',')) + QLatin1Char('\n'));
    // The law is used a second time, so its padded vector must be replaced as a whole. All 36
    // values are kept here, in contrast to reset, which cuts a longer vector to 21.
    law.read(longer, 5, QStringLiteral("A"));
    ASSERT_EQ(law.anisotropicStiffness().size(), 36u);
    EXPECT_EQ(law.anisotropicStiffness().back(), 36.0);
}

TEST(MaterialLawTest, WritesBlockOfEachTypeAndReadsItBack)
{
    using T = MaterialLawType;
    MaterialLaw steel = lawOf(T::Isotropic, {210, 0, 0}, {0.3, 0, 0});
    steel.setName(QStringLiteral("Steel"));
    steel.setThermalExpansions({1.2e-05, 0, 0});

    // The slots of a transverse law are E in direction and orthogonal, then the Poisson ratio of
    // the orthogonal and of the parallel plane, then one shear modulus. The written keys below
    // follow this order.
    MaterialLaw fibre = lawOf(T::TransverseIsotropic, {230, 15, 0}, {0.49, 0.2, 0}, {27, 0, 0});
    fibre.setName(QStringLiteral("Carbon"));
    fibre.setAllowThermalExpansion(false);

    MaterialLaw wood = lawOf(T::Orthotropic, {1, 2, 3}, {0.1, 0.2, 0.3}, {4, 5, 6});
    wood.setName(QStringLiteral("Wood"));
    wood.setThermalExpansions({7, 8, 9});

    // The internal lists are left empty on purpose: empty names are written as an empty value, an
    // empty list of numbers as NONE.
    MaterialLaw user = lawOf(T::UMAT);
    user.setName(QStringLiteral("J2"));
    user.setAllowThermalExpansion(false);
    user.setUmatFile(QStringLiteral("plastic.f"));
    user.setMaterialLawName(QStringLiteral("j2"));
    user.setParameterNames({QStringLiteral("E"), QStringLiteral("nu")});
    user.setParameterValues({210, 0.3});
    user.setParameterDescriptions({QStringLiteral("modulus"), QStringLiteral("ratio")});

    MaterialLaw water = lawOf(T::CompressibleFluid);
    water.setName(QStringLiteral("Water"));
    water.setBulkModulus(2.2);
    water.setThermalExpansions({0.0002, 0, 0});

    MaterialLaw tensor = lawOf(T::AnisotropicTensor);
    tensor.setName(QStringLiteral("Crystal"));
    tensor.setAnisotropicStiffness(identityStiffness());
    tensor.setThermalExpansions({1, 2, 3});

    // The copy still holds all constants of steel, but a law in this state writes only its name
    // and the word NotDefined as type.
    MaterialLaw undefined = steel;
    undefined.setState(PropertyState::NotDefined);

    // 42 is no index of the name list, so the type is written as an empty value.
    MaterialLaw outside = lawOf(MaterialLawType(42), {5, 0, 0});
    outside.setAllowThermalExpansion(false);

    struct Case {
        MaterialLaw law;
        const char* text;
    };
    // Units follow the numbers, with [1] for the ratios. The expansion keys appear only when the
    // flag is set: one for isotropic laws and fluids, three for orthotropic and tensor laws.
    const Case cases[] = {
        {steel,
         "L:Name Steel\nL:Type Isotropic\nL:AllowThermalExpansion true\nL:YoungsModulus 210 [GPa]\n"
         "L:PoissonsRatio 0.3 [1]\nL:ThermalExpansion 1.2e-05 [1/K]\n"},
        {fibre,
         "L:Name Carbon\nL:Type TransverseIsotropic\nL:AllowThermalExpansion false\n"
         "L:YoungsModulus:InDirection 230 [GPa]\nL:YoungsModulus:Orthogonal 15 [GPa]\n"
         "L:PoissonsRatio:PlaneOrthogonal 0.49 [1]\nL:PoissonsRatio:PlaneParallel 0.2 [1]\n"
         "L:ShearModulus 27 [GPa]\n"},
        {wood,
         "L:Name Wood\nL:Type Orthotropic\nL:AllowThermalExpansion true\nL:YoungsModulus:Direction1 1 [GPa]\n"
         "L:YoungsModulus:Direction2 2 [GPa]\nL:YoungsModulus:Direction3 3 [GPa]\nL:PoissonsRatio:Plane12 0.1 [1]\n"
         "L:PoissonsRatio:Plane13 0.2 [1]\nL:PoissonsRatio:Plane23 0.3 [1]\nL:ShearModulus:Plane12 4 [GPa]\n"
         "L:ShearModulus:Plane13 5 [GPa]\nL:ShearModulus:Plane23 6 [GPa]\nL:ThermalExpansion:Direction1 7 [1/K]\n"
         "L:ThermalExpansion:Direction2 8 [1/K]\nL:ThermalExpansion:Direction3 9 [1/K]\n"},
        {user,
         "L:Name J2\nL:Type UMAT\nL:AllowThermalExpansion false\nL:UMATFile plastic.f\nL:AnisotropicUMAT false\n"
         "L:Precision double\nL:NameMaterialLaw j2\nL:Parameters:Names E,nu\nL:Parameters:Values 210,0.3\n"
         "L:Parameters:Description modulus,ratio\nL:Internal:Names \nL:Internal:Values NONE\n"
         "L:Internal:Description \n"},
        {water,
         "L:Name Water\nL:Type CompressibleFluid\nL:AllowThermalExpansion true\nL:BulkModulus 2.2 [GPa]\n"
         "L:ThermalExpansion 0.0002 [1/K]\n"},
        {tensor,
         "L:Name Crystal\nL:Type AnisotropicTensor\nL:AllowThermalExpansion true\n"
         "L:AnisotropicTensor 1,0,0,0,0,0,1,0,0,0,0,1,0,0,0,1,0,0,1,0,1 [GPa]\n"
         "L:ThermalExpansion:Direction1 1 [1/K]\nL:ThermalExpansion:Direction2 2 [1/K]\n"
         "L:ThermalExpansion:Direction3 3 [1/K]\n"},
        {undefined, "L:Name Steel\nL:Type NotDefined\n"},
        // An index outside the list has no name; its constants are isotropic.
        {outside, "L:Name \nL:Type \nL:AllowThermalExpansion false\nL:YoungsModulus 5 [GPa]\nL:PoissonsRatio 0 [1]\n"},
    };
    for (const Case& c : cases) {
        SettingsMap map;
        // The expected keys begin with "L:" and not with "Outer:L:", so write takes its prefix as
        // absolute. It must also bring the outer prefix back when it is done.
        map.push(QStringLiteral("Outer"));
        c.law.write(map, QStringLiteral("L"));
        EXPECT_EQ(map.currentPrefix(), QStringLiteral("Outer"));
        EXPECT_EQ(textOf(map), std::string(c.text));

        // What was written reads back to a law that writes the same block.
        MaterialLaw back;
        // The outer prefix is still set here, and read finds the block all the same, because it
        // treats its prefix in the same way.
        back.read(map, 5, QStringLiteral("L"));
        SettingsMap again;
        back.write(again, QStringLiteral("L"));
        if (c.law.state() == PropertyState::NotDefined) {
            // A NotDefined block keeps no name.
            EXPECT_EQ(back.state(), PropertyState::NotDefined);
            // The first text did contain the name Steel. It is lost in reading, so the second text
            // cannot match the first.
            EXPECT_EQ(textOf(again), "L:Name \nL:Type NotDefined\n");
        } else if (c.law.type() == MaterialLawType(42)) {
            // The empty type text is not recognised and falls back to isotropic, under whose keys
            // the modulus 5 was written.
            EXPECT_EQ(back.type(), MaterialLawType::Isotropic);
            EXPECT_EQ(back.youngsModuli()[0], 5.0);
        } else {
            // The state is not part of the text. These laws were written as Manual and come back
            // as FixedTemp, which does not alter the block they write.
            EXPECT_EQ(back.state(), PropertyState::FixedTemp);
            EXPECT_EQ(textOf(again), std::string(c.text));
        }
    }
}

TEST(MaterialLawTest, EqualityComparesConstantsOfTheType)
{
    using T = MaterialLawType;
    // The law is taken by value, so the change touches only this copy and the shared base laws
    // stay the same for the other cases.
    auto with = [](MaterialLaw law, const std::function<void(MaterialLaw&)>& change) {
        change(law);
        return law;
    };
    const MaterialLaw isotropic = lawOf(T::Isotropic, {200, 0, 0}, {0.3, 0, 0});
    MaterialLaw tensor = lawOf(T::AnisotropicTensor);
    tensor.setAnisotropicStiffness(identityStiffness());
    const MaterialLaw transverse = lawOf(T::TransverseIsotropic, {230, 15, 0}, {0.49, 0.2, 0}, {27, 0, 0});
    MaterialLaw umat = lawOf(T::UMAT);
    umat.setParameterNames({QStringLiteral("E"), QStringLiteral("nu")});
    umat.setParameterValues({1, 2});

    struct Case {
        const char* what;
        MaterialLaw a;
        MaterialLaw b;
        bool equal;
    };
    // Equality looks at state, type, flag and the constants the type uses. Name, UMAT descriptions
    // and unused slots are left out. A law with a NaN modulus is unequal even to an identical one,
    // so code that uses the comparison to detect changes would see a change each time.
    const Case cases[] = {
        {"name differs", isotropic, with(isotropic, [](MaterialLaw& l) { l.setName(QStringLiteral("Steel")); }),
         true},
        {"state differs", isotropic, with(isotropic, [](MaterialLaw& l) { l.setState(PropertyState::FixedTemp); }),
         false},
        {"flag differs", isotropic, with(isotropic, [](MaterialLaw& l) { l.setAllowThermalExpansion(false); }),
         false},
        {"isotropic E2 ignored", isotropic, with(isotropic, [](MaterialLaw& l) { l.setYoungsModuli({200, 7, 7}); }),
         true},
        {"isotropic alpha compared", isotropic,
         with(isotropic, [](MaterialLaw& l) { l.setThermalExpansions({1e-5, 0, 0}); }), false},
        {"alpha ignored without flag",
         with(isotropic, [](MaterialLaw& l) { l.setAllowThermalExpansion(false); }),
         with(isotropic,
              [](MaterialLaw& l) {
                  // The flag is off on both sides. If only one law had it off, the flag itself
                  // would decide the result and the coefficients would go untested.
                  l.setAllowThermalExpansion(false);
                  l.setThermalExpansions({1e-5, 0, 0});
              }),
         true},
        {"tensor ignores expansions", tensor,
         with(tensor, [](MaterialLaw& l) { l.setThermalExpansions({1, 2, 3}); }), true},
        {"tensor entry differs", tensor,
         with(tensor,
              [](MaterialLaw& l) {
                  // auto makes a copy of the vector, so the law changes only when the edited copy
                  // is set again. Index 20 is the last entry, C66.
                  auto c = l.anisotropicStiffness();
                  c[20] = 2;
                  l.setAnisotropicStiffness(c);
              }),
         false},
        {"transverse shear 2 ignored", transverse,
         with(transverse, [](MaterialLaw& l) { l.setShearModuli({27, 5, 5}); }), true},
        {"transverse nu2 compared", transverse,
         with(transverse, [](MaterialLaw& l) { l.setPoissonRatios({0.49, 0.21, 0}); }), false},
        {"umat descriptions ignored", umat,
         with(umat, [](MaterialLaw& l) { l.setParameterDescriptions({QStringLiteral("modulus")}); }), true},
        {"umat value differs", umat, with(umat, [](MaterialLaw& l) { l.setParameterValues({1, 3}); }), false},
        {"NaN equals nothing", with(isotropic, [](MaterialLaw& l) { l.setYoungsModuli({std::nan(""), 0, 0}); }),
         with(isotropic, [](MaterialLaw& l) { l.setYoungsModuli({std::nan(""), 0, 0}); }), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.a == c.b, c.equal) << c.what;
}

TEST(MaterialLawTest, PredicatesAndStiffnessRange)
{
    using T = MaterialLawType;
    MaterialLaw anisotropicUmat = lawOf(T::UMAT);
    anisotropicUmat.setAnisotropicUmat(true);
    // This law keeps the 21 zeros of a new law, while the next one holds no entries at all. Both
    // must count as having zero stiffness, so the test for zero has to cope with an empty vector.
    MaterialLaw zeroTensor = lawOf(T::AnisotropicTensor);
    MaterialLaw emptyTensor = lawOf(T::AnisotropicTensor);
    emptyTensor.setAnisotropicStiffness({});
    MaterialLaw stiffTensor = lawOf(T::AnisotropicTensor);
    stiffTensor.setAnisotropicStiffness(identityStiffness());
    MaterialLaw fluid = lawOf(T::CompressibleFluid);
    fluid.setBulkModulus(2.2);

    struct Case {
        const char* what;
        MaterialLaw law;
        bool anisotropic, hyperelastic, zeroStiffness;
        double minStiffness, maxStiffness;
    };
    // UMAT and tensor laws report the fixed range 0.01 to 1000 whatever their entries are, even
    // where the stiffness is zero. The other types use their own moduli: the transverse triple {0,
    // 4, 9} gives 0 to 4, because the third slot is unused. A fluid has the range 0 to 0 but does
    // not count as zero stiffness, so hasZeroStiffness is not simply the opposite of hasStiffness.
    const Case cases[] = {
        {"isotropic", lawOf(T::Isotropic, {70, 0, 0}), false, false, false, 70, 70},
        {"isotropic zero", lawOf(T::Isotropic), false, false, true, 0, 0},
        {"orthotropic", lawOf(T::Orthotropic, {1, 5, 3}), true, false, false, 1, 5},
        {"orthotropic zero", lawOf(T::Orthotropic), true, false, true, 0, 0},
        {"transverse", lawOf(T::TransverseIsotropic, {0, 4, 9}), true, false, false, 0, 4},
        {"neo-Hooke", lawOf(T::NeoHookIsotropic, {2, 0, 0}), false, true, false, 2, 2},
        {"Mooney-Rivlin", lawOf(T::MooneyRivlinIsotropic), false, true, true, 0, 0},
        {"umat", lawOf(T::UMAT), false, false, false, 0.01, 1000.0},
        {"anisotropic umat", anisotropicUmat, true, false, false, 0.01, 1000.0},
        {"zero tensor", zeroTensor, true, false, true, 0.01, 1000.0},
        {"empty tensor", emptyTensor, true, false, true, 0.01, 1000.0},
        {"identity tensor", stiffTensor, true, false, false, 0.01, 1000.0},
        {"fluid", fluid, false, false, false, 0, 0},
        {"isotropic NaN", lawOf(T::Isotropic, {std::nan(""), 0, 0}), false, false, false, std::nan(""),
         std::nan("")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.law.isAnisotropic(), c.anisotropic) << c.what;
        EXPECT_EQ(c.law.isHyperelastic(), c.hyperelastic) << c.what;
        EXPECT_EQ(c.law.hasZeroStiffness(), c.zeroStiffness) << c.what;
        // NaN equals nothing, so EXPECT_EQ would fail even on the right result. The branch tests
        // the minimum with isnan and skips the comparison of the maximum.
        if (std::isnan(c.minStiffness)) {
            EXPECT_TRUE(std::isnan(c.law.minStiffness())) << c.what;
            continue;
        }
        EXPECT_EQ(c.law.minStiffness(), c.minStiffness) << c.what;
        EXPECT_EQ(c.law.maxStiffness(), c.maxStiffness) << c.what;
    }
}

// Solver keys carry the law's number at the end of the key instead of a prefix in front, and they
// have no units. The type text gains the suffix TE when thermal expansion is allowed, and the
// coefficients come before the elastic constants.
TEST(MaterialLawTest, WritesSolverKeysOfEachType)
{
    using T = MaterialLawType;
    MaterialLaw transverse = lawOf(T::TransverseIsotropic, {230, 15, 0}, {0.49, 0.2, 0}, {27, 0, 0});
    transverse.setThermalExpansions({-1e-6, 2e-5, 0});
    MaterialLaw orthotropic = lawOf(T::Orthotropic, {1, 2, 3}, {0.1, 0.2, 0.3}, {4, 5, 6});
    orthotropic.setAllowThermalExpansion(false);
    MaterialLaw isotropic = lawOf(T::Isotropic, {70, 0, 0}, {0.33, 0, 0});
    isotropic.setThermalExpansions({2.3e-5, 0, 0});
    // A type outside the name list is written as Isotropic, with the first slot of each triple.
    MaterialLaw undefinedType = lawOf(T::Unknown, {1, 0, 0});
    undefinedType.setAllowThermalExpansion(false);
    MaterialLaw neoHooke = lawOf(T::NeoHookIsotropic, {1, 0, 0}, {0.4, 0, 0});
    neoHooke.setAllowThermalExpansion(false);
    // The flag is left on and no coefficient is set, so the TE suffix appears together with a
    // coefficient of 0.
    MaterialLaw mooney = lawOf(T::MooneyRivlinIsotropic, {2, 0, 0}, {0.45, 0, 0});
    MaterialLaw fluid = lawOf(T::CompressibleFluid);
    fluid.setBulkModulus(2.2);
    fluid.setAllowThermalExpansion(false);
    MaterialLaw tensor = lawOf(T::AnisotropicTensor);
    // Distinct numbers make every position traceable when the 21 values are spread over the full
    // symmetric matrix. The value 8 stands in row 2, column 3, and must appear again in row 3,
    // column 2.
    std::vector<double> oneTo21;
    for (int i = 1; i <= 21; ++i)
        oneTo21.push_back(i);
    tensor.setAnisotropicStiffness(oneTo21);
    tensor.setAllowThermalExpansion(false);
    // Copied after the stiffness was set, so the two laws differ only in the flag and the
    // coefficients, and the matrix text must be the same for both.
    MaterialLaw tensorTE = tensor;
    tensorTE.setAllowThermalExpansion(true);
    tensorTE.setThermalExpansions({1, 2, 3});
    MaterialLaw umat = lawOf(T::UMAT);
    // Only the bare file name reaches the solver: the folders are cut off here, and the drive
    // letter in the other UMAT law.
    umat.setUmatFile(QStringLiteral("MaterialDataBase/laws/j2plast.f"));
    umat.setMaterialLawName(QStringLiteral("J2"));
    umat.setParameterValues({1, 2});  // values without names are not written
    // These names and values match in number and are both written, unlike the parameter values
    // above.
    umat.setInternalNames({QStringLiteral("eps"), QStringLiteral("k")});
    umat.setInternalValues({0, 0.5});
    umat.setAllowThermalExpansion(false);
    MaterialLaw umatTE = lawOf(T::UMAT);
    umatTE.setUmatFile(QStringLiteral("C:umat.so"));
    // The anisotropy flag turns up inverted in the output: IsoMaterialLaw is 0 for this law and 1
    // for the UMAT law without the flag. Tensor laws write 0 as well.
    umatTE.setAnisotropicUmat(true);
    umatTE.setThermalExpansions({1e-5, 0, 0});

    struct Case {
        const char* what;
        MaterialLaw law;
        int n;
        const char* text;
    };
    // The number n is joined to the key with no separator, so law 15 writes Type15 and YoungX15.
    // The three coefficients of a tensor law become AlphaX, AlphaY and AlphaZ, while a transverse
    // law writes two under names of their own.
    const Case cases[] = {
        {"transverse with expansion", transverse, 3,
         "Type3 TransverseIsotropicTE\nAlphaInDirection3 -1e-06\nAlphaOrthogonal3 2e-05\nYoungInDirection3 230\n"
         "YoungOrthogonal3 15\nPoissonsOrthogonal3 0.49\nPoissonsParallel3 0.2\nShear3 27\n"},
        {"orthotropic", orthotropic, 15,
         "Type15 Orthotropic\nYoungX15 1\nYoungY15 2\nYoungZ15 3\nPoissonsXY15 0.1\nPoissonsXZ15 0.2\n"
         "PoissonsYZ15 0.3\nShearXY15 4\nShearXZ15 5\nShearYZ15 6\n"},
        {"isotropic with expansion", isotropic, 0, "Type0 IsotropicTE\nAlpha0 2.3e-05\nYoung0 70\nPoisson0 0.33\n"},
        {"type outside the list", undefinedType, 1, "Type1 Isotropic\nYoung1 1\nPoisson1 0\n"},
        {"neo-Hooke", neoHooke, 2, "Type2 NeoHooke\nYoung2 1\nPoisson2 0.4\n"},
        {"Mooney-Rivlin", mooney, 2, "Type2 MooneyRivlinTE\nAlpha2 0\nYoung2 2\nPoisson2 0.45\n"},
        {"fluid", fluid, 4, "Type4 CompressibleFluid\nBulkModulus4 2.2\n"},
        {"tensor", tensor, 5,
         "Type5 Anisotropic\nIsoMaterialLaw5 0\nStiffnessMatrix5 1,2,3,4,5,6;2,7,8,9,10,11;3,8,12,13,14,15;"
         "4,9,13,16,17,18;5,10,14,17,19,20;6,11,15,18,20,21\n"},
        {"tensor with expansion", tensorTE, 5,
         "Type5 AnisotropicTE\nAlphaX5 1\nAlphaY5 2\nAlphaZ5 3\nIsoMaterialLaw5 0\nStiffnessMatrix5 "
         "1,2,3,4,5,6;2,7,8,9,10,11;3,8,12,13,14,15;4,9,13,16,17,18;5,10,14,17,19,20;6,11,15,18,20,21\n"},
        {"umat", umat, 6,
         "Type6 UMAT\nUMATFile6 j2plast.f\nPrecision6 double\nNameMaterialLaw6 J2\nIsoMaterialLaw6 1\n"
         "ParametersNames6 \nParametersValues6 \nInternalNames6 eps,k\nInternalValues6 0,0.5\n"},
        {"umat with drive letter", umatTE, 7,
         "Type7 UMATTE\nAlpha7 1e-05\nUMATFile7 umat.so\nPrecision7 double\nNameMaterialLaw7 \n"
         "IsoMaterialLaw7 0\nParametersNames7 \nParametersValues7 \nInternalNames7 \nInternalValues7 \n"},
    };
    for (const Case& c : cases) {
        // Each case gets a new map, so keys from one law cannot end up in the text of the next.
        SettingsMap map;
        c.law.writeSolverKeys(map, c.n);
        EXPECT_EQ(textOf(map), c.text) << c.what;
    }
}

}  // namespace
}  // namespace tessaro
