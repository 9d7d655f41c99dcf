/*
 * Tests how unusable decks, materials and object files are refused, on two levels. The first tests
 * call the check functions directly: refusalOf turns a thrown FatalInputError into its message, so
 * one comparison covers both refusal and acceptance. Inputs supplies the parsed deck, keywords and
 * material table that two of these checks share. The last test writes a deck, a material file and
 * an object file to a folder, runs the built program on them and looks at the exit code, the error
 * text and the folder. Its broken inputs are made from valid texts by replaced, and checksums
 * shows whether the inputs kept their bytes.
 */
#include "tools/fftsolver/analytic/AnalyticInputChecks.h"

#include "core/testsupport/TestDir.h"
#include "tools/fftsolver/analytic/KeyWordsTessaroAF.h"
#include "tools/fftsolver/analytic/tests/AnalyticFixtures.h"
#include "tools/fftsolver/analytic/tests/AnalyticProgramRun.h"
#include "tools/fftsolver/input/FatalInputError.h"
#include "tools/fftsolver/input/KeyWordsTessaro.h"
#include "tools/fftsolver/materials/MaterialVector.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>

namespace tessaro::fft {
namespace {

namespace fs = std::filesystem;
using namespace tessaro::fft::testing;
using tessaro::testing::readFile;

// The message of the check's refusal; "accepted" when it passes.
std::string refusalOf(const std::function<void()>& check)
{
    // Only FatalInputError counts as a refusal. Another exception type leaves this function and
    // fails the test through GoogleTest, so a crash in a check can't pass for a refusal.
    try {
        check();
    } catch (const FatalInputError& e) {
        // Checked here once, so each test that expects a refusal also covers its exit code without
        // asking for it.
        EXPECT_EQ(e.exitCode(), 1);
        return e.what();
    }
    return "accepted";
}

// An XML deck with its own material list, the table built from it as the
// driver builds it.
struct Inputs
{
    // The matrix argument is the colour of the matrix phase and defaults to 0, which is what the
    // tests below rely on when they treat material 0 as the matrix.
    Inputs(const std::string& fractions, const std::string& methods, const std::string& blocks, int matrix = 0)
        : deck(XmlNode::parse(xmlDeck(fractions, methods, blocks, matrix), "deck.xml"))
        , keywords(deck)
        , table("deck.xml", deck, nullptr, nullptr, KeyWordsTessaro(), nullptr, nullptr, "")
    {
    }
    // Must stay the first member: members are initialised in the order of their declaration, and
    // both keywords and table are built from deck.
    ParameterFile deck;
    KeyWordsTessaroAF keywords;
    MaterialElasticVector table;
};

// Laws for materials 0 and 1 only, so a third volume fraction has no law to go with it.
const std::string kTwoPhases = isotropicBlock(0, 1.0, 0.3) + isotropicBlock(1, 10.0, 0.2);

TEST(AnalyticInputChecks, EveryPhaseOfPositiveFractionNeedsALaw)
{
    // The fractions are matched to materials by position, counted from 0: in "0.7 0.2 0.1" the 0.1
    // belongs to material 2, which kTwoPhases does not define. With "0.8 0.2 0" the same gap is
    // harmless.
    struct Case
    {
        const char* fractions;
        std::string message;
    } cases[] = {
        {"0.8 0.2", "accepted"},
        // A colour without volume needs no law.
        {"0.8 0.2 0", "accepted"},
        {"0.7 0.2 0.1",
         "Not for all colors are the material parameters defined! (deck 'deck.xml', found no material 2 for its "
         "volume fraction 0.1 in input/VolumeFractions of deck 'deck.xml', expected the type and the parameters of "
         "material 2, such as Type2 in a .cff file)"},
    };
    for (const Case& c : cases) {
        Inputs in(c.fractions, "Voigt", kTwoPhases);
        EXPECT_EQ(refusalOf([&] { requireLawsOfPhases(in.keywords, in.table, in.deck, "deck.xml"); }), c.message)
            << c.fractions;
    }
}

TEST(AnalyticInputChecks, IncompressiblePhasesAreRefusedWhereTheStiffnessIsTaken)
{
    // A Poisson ratio of 0.5 marks the incompressible law: material 1 in soft, the matrix material
    // 0 in softMatrix.
    const std::string soft = isotropicBlock(0, 1.0, 0.3) + isotropicBlock(1, 10.0, 0.5);
    const std::string softMatrix = isotropicBlock(0, 1.0, 0.5) + isotropicBlock(1, 10.0, 0.2);
    struct Case
    {
        const char* name;
        const char* fractions;
        const char* methods;
        // A reference to soft or softMatrix, so both strings have to be declared before the cases
        // and live as long as they do.
        const std::string& blocks;
        // The number of the material that the message must name. It depends on methods and
        // fractions together: the same soft material is refused for Voigt at fraction 0.2 and
        // accepted at fraction 0.
        int refusedMaterial;  // -1: accepted
    } cases[] = {
        {"Voigt", "0.8 0.2", "Voigt", soft, 1},
        {"Mori-Tanaka", "0.8 0.2", "Reuss Mori-Tanaka", soft, 1},
        {"IDD", "0.8 0.2", "IDD", soft, 1},
        // Reuss sums compliances, which an incompressible law has.
        {"Reuss alone", "0.8 0.2", "Reuss", soft, -1},
        {"incompressible phase without volume", "1 0", "Voigt", soft, -1},
        // The matrix's stiffness is taken whatever its fraction.
        {"matrix without volume", "0 1", "Mori-Tanaka", softMatrix, 0},
    };
    for (const Case& c : cases) {
        Inputs in(c.fractions, c.methods, c.blocks);
        // One call covers the whole method list, so "Reuss Mori-Tanaka" is refused although Reuss
        // alone would be accepted with the same materials.
        const std::string message =
            refusalOf([&] { requireCompressiblePhases(in.keywords, in.table, in.deck, "deck.xml"); });
        if (c.refusedMaterial < 0) {
            EXPECT_EQ(message, "accepted") << c.name;
            continue;
        }
        // The number appears twice in the message, once as the id and once in the name, because
        // materialBlock names material 1 "m1".
        const std::string m = std::to_string(c.refusedMaterial);
        EXPECT_EQ(message, "Incompressible material (nu = 0.5) used.\nThis is not possible for the Voigt, "
                           "Mori-Tanaka and IDD estimates, because the stiffness matrix C is not defined for "
                           "incompressible materials. (deck 'deck.xml', found material " + m + " 'm" + m +
                               "' incompressible, expected a Poisson ratio below 0.5, or the Reuss estimate alone)")
            << c.name;
    }
}

TEST(AnalyticInputChecks, APdeDeckNamesItsMaterialFile)
{
    const std::string keys = "input:VolumeFractions 1\n";
    // The part that the two refusals share. They differ in what was found, which keeps an absent
    // key apart from a key that is present without a value.
    const std::string start =
        "Problem reading the parameter input/MaterParamValues/MaterParamFile (deck 'run/deck.pde', ";
    EXPECT_EQ(refusalOf([&] { requireMaterialParameterFileKey(parseKeyValueDeck(keys), "run/deck.pde"); }),
              start + "found no such key, expected the name of the material parameter file (.cff))");
    EXPECT_EQ(refusalOf([&] {
                  requireMaterialParameterFileKey(parseKeyValueDeck(keys + "input:MaterParamValues:MaterParamFile\n"),
                                                  "run/deck.pde");
              }),
              start + "found an empty name, expected the name of the material parameter file (.cff))");
    EXPECT_EQ(refusalOf([&] {
                  requireMaterialParameterFileKey(
                      parseKeyValueDeck(keys + "input:MaterParamValues:MaterParamFile m.cff\n"), "run/deck.pde");
              }),
              "accepted");
    // An XML deck may list its materials itself.
    EXPECT_EQ(refusalOf([&] { requireMaterialParameterFileKey(parseKeyValueDeck(keys), "run/deck.xml"); }),
              "accepted");
}

TEST(AnalyticInputChecks, UnusableDeckValuesAreRefusedOneLineEach)
{
    // Two of the three entries are unusable. The expected text has one line for each, with entries
    // counted from 1, so the check must go on after its first finding; the lines are joined by a
    // line break with none at the end.
    const KeyWordsTessaroAF bad(parseKeyValueDeck("input:VolumeFractions abc 0.5 -1\n"));
    EXPECT_EQ(refusalOf([&] { requireValidDeckValues(bad, "deck.pde"); }),
              "Invalid value of input/VolumeFractions (deck 'deck.pde', found 'abc' as entry 1, expected a finite "
              "decimal number of 0 or more)\n"
              "Invalid value of input/VolumeFractions (deck 'deck.pde', found '-1' as entry 3, expected a finite "
              "decimal number of 0 or more)");
    // Fractions of 80 and 20 pass, so this check does not ask for a sum of 1.
    const KeyWordsTessaroAF good(parseKeyValueDeck("input:VolumeFractions 80 20\n"));
    EXPECT_EQ(refusalOf([&] { requireValidDeckValues(good, "deck.pde"); }), "accepted");
}

// The program on broken inputs: each refused with exit code 1 and a message
// naming the key and the file, its input files left as they were and
// nothing written beside the run's folder.

const char* const kCff = "Type0 Isotropic\nYoung0 1\nPoisson0 0.3\nType1 Isotropic\nYoung1 10\nPoisson1 0.2\n";
// Several cases below search this text for exact pieces such as "0.8 0.2" or the whole
// MaterParamFile line, so a change of wording here has to be made there as well.
const char* const kDeck = "input:MaterParamValues:EModulUnit GPa\n"
                          "input:VolumeFractions 0.8 0.2\n"
                          "input:InputTadFile objects.tad\n"
                          "input:MatrixColor 0\n"
                          "output:Verbose 0\n"
                          "output:EffectiveMatrixFileName matrix.txt\n"
                          "input:MethodList Voigt,Reuss,Mori-Tanaka,IDD\n"
                          "input:MaterParamValues:MaterParamFile materials.cff\n";

// Replaces the first occurrence only: taking "Type Sphere" out of a text with two spheres changes
// Object1 and leaves Object2 whole. A piece that isn't found is reported as a failure, since the
// case would otherwise run on the unbroken text and test nothing.
std::string replaced(std::string text, const std::string& from, const std::string& to)
{
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

// The hash values are compared within one test run only, which is all that std::hash promises to
// keep stable. Limiting them to the given names leaves out the files that the run itself writes to
// the folder.
std::map<std::string, std::size_t> checksums(const fs::path& folder, const std::set<std::string>& names)
{
    std::map<std::string, std::size_t> sums;
    for (const std::string& name : names)
        sums[name] = std::hash<std::string>{}(readFile(folder / name));
    return sums;
}

TEST(AnalyticProgramInputs, BrokenValuesAreRefusedNamingKeyAndFile)
{
    // Two objects are needed for the numbering case: renaming Object2 to Object3 leaves a count of
    // 2 with the tags 1 and 3, so Object2 is the one reported.
    const std::string tad = tadFile({sphereObject(1, 1, 10.0), sphereObject(2, 1, 10.0, "20,20,20")});
    // Each broken case alters just one of the three texts, so the refusal can be tied to it. The
    // cut material file ends after 40 characters, two letters into "Type1": material 0 is
    // complete, and material 1 has no law for its fraction 0.2.
    struct Case
    {
        const char* name;
        std::string deck;
        std::string cff;
        std::string tad;
        // An empty list marks a case that must succeed. The texts are searched for one by one, so
        // their order and the wording between them are free.
        std::vector<std::string> named;  // texts the message holds
    } cases[] = {
        {"valid", kDeck, kCff, tad, {}},
        {"no voxels along z", kDeck, kCff, replaced(tad, "NZ 100", "NZ 0"), {"NZ", "objects.tad"}},
        {"voxel length 0", kDeck, kCff, replaced(tad, "VoxelLength 1", "VoxelLength 0"),
         {"VoxelLength", "objects.tad"}},
        {"voxel length inf", kDeck, kCff, replaced(tad, "VoxelLength 1", "VoxelLength inf"),
         {"VoxelLength", "objects.tad"}},
        {"voxel length nan", kDeck, kCff, replaced(tad, "VoxelLength 1", "VoxelLength nan"),
         {"VoxelLength", "objects.tad"}},
        {"huge size", kDeck, kCff, replaced(tad, "NX 100", "NX 99999999999"), {"NX", "objects.tad"}},
        {"huge length", kDeck, kCff, replaced(tad, "NX 100", "LengthX 1e300"), {"LengthX", "objects.tad"}},
        {"negative size", kDeck, kCff, replaced(tad, "NY 100", "NY -5"), {"NY", "objects.tad"}},
        {"no OriginX", kDeck, kCff, replaced(tad, "OriginX 0\n", ""), {"OriginX", "objects.tad"}},
        {"no Type", kDeck, kCff, replaced(tad, "Type Sphere\n", ""), {"Type", "Object1", "objects.tad"}},
        {"objects not numbered 1 to N", kDeck, kCff, replaced(replaced(tad, "<Object2>", "<Object3>"), "</Object2>",
                                                             "</Object3>"),
         {"Object2", "NumberOfObjects", "objects.tad"}},
        {"cut material file", kDeck, std::string(kCff).substr(0, 40), tad, {"materials.cff", "VolumeFractions"}},
        {"no MaterParamFile", replaced(kDeck, "input:MaterParamValues:MaterParamFile materials.cff\n", ""), kCff, tad,
         {"MaterParamFile", "deck.pde"}},
        {"Poisson 0.5", kDeck, replaced(kCff, "Poisson1 0.2", "Poisson1 0.5"), tad,
         {"Incompressible", "material 1", "materials.cff"}},
        {"fractions abc", replaced(kDeck, "0.8 0.2", "abc"), kCff, tad, {"VolumeFractions", "'abc'", "deck.pde"}},
        {"fractions nan", replaced(kDeck, "0.8 0.2", "0.8 nan"), kCff, tad, {"VolumeFractions", "'nan'", "deck.pde"}},
    };
    // The case names serve as folder names, spaces included, so the program also has to cope with
    // spaces in the deck's path.
    const fs::path runs = fs::absolute("refused inputs");
    for (const Case& c : cases) {
        const fs::path folder = runs / c.name;
        fs::create_directories(folder);
        std::ofstream(folder / "deck.pde") << c.deck;
        std::ofstream(folder / "materials.cff") << c.cff;
        std::ofstream(folder / "objects.tad") << c.tad;
        const std::set<std::string> inputs{"deck.pde", "materials.cff", "objects.tad"};
        const auto before = checksums(folder, inputs);
        // Taken after the case's folder was created, so the folder itself does not count as a new
        // entry when the listing is compared after the run.
        const std::set<std::string> beside = entriesOf(runs);

        const int code = runAnalyticProgram(folder, {(folder / "deck.pde").string()}, ANALYTIC_PROGRAM);
        const std::string err = readFile(folder / "console.err");
        const std::string matrix = readFile(folder / "matrix.txt");
        EXPECT_EQ(checksums(folder, inputs), before) << c.name;
        EXPECT_EQ(entriesOf(runs), beside) << c.name;
        // Asked of the valid case too: no result may carry a value that is not a number.
        EXPECT_EQ(matrix.find("nan"), std::string::npos) << c.name;
        if (c.named.empty()) {
            EXPECT_EQ(code, 0) << c.name << ": " << err;
            // Four methods with two blocks each give eight keys.
            EXPECT_EQ(readMatrixFile(matrix).keys.size(), 8u) << c.name;
            continue;
        }
        EXPECT_EQ(code, 1) << c.name;
        // A refused run must leave no result that could be mistaken for a valid one, not even some
        // of its rows.
        EXPECT_EQ(matrix, "") << c.name;
        for (const std::string& text : c.named)
            EXPECT_NE(err.find(text), std::string::npos) << c.name << ": " << err;
    }
}

}  // namespace
}  // namespace tessaro::fft
