/*
 * Checks the key vocabulary in three ways: over every constant, by selected examples, and by
 * running the Python generator on small data files. The index file holds one macro line per key or
 * array and is included repeatedly under different macro definitions, which yields the tables the
 * tests loop over. Two further constants copy vocabulary texts before main() to show that the keys
 * exist by then. The generator tests go through runGenerator(), which writes the data file, starts
 * the script and hands back its exit code and error text.
 */
#include "core/settings/vocabulary/KeyPath.h"
#include "core/settings/vocabulary/KeyVocabulary.h"
#include "core/settings/vocabulary/KeyVocabularyText.h"

#include "core/testsupport/TestDir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <array>
#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace tessaro::keys {
namespace {

struct KeyRecord
{
    const char* name;
    const QString* text;
};

// Views an array of any length through a pointer and a count, so arrays of different std::array
// types fit in one table.
struct ArrayRecord
{
    const char* name;
    const QString* entries;
    std::size_t size;
};

// The names come from the preprocessor, not from the generator's literals, so
// a constant whose text differs from its name shows up.
#define TESSARO_VOCABULARY_KEY(id) {#id, &id},
#define TESSARO_VOCABULARY_ARRAY(id)
// The array macro expands to nothing here, so the index contributes its keys alone; the next table
// does the opposite. Only addresses are stored, and the texts are read when a test runs.
const KeyRecord allKeys[] = {
#include "core/settings/vocabulary/KeyVocabularyIndex.inc"
};
#undef TESSARO_VOCABULARY_KEY
#undef TESSARO_VOCABULARY_ARRAY

#define TESSARO_VOCABULARY_KEY(id)
#define TESSARO_VOCABULARY_ARRAY(id) {#id, id.data(), id.size()},
const ArrayRecord allArrays[] = {
#include "core/settings/vocabulary/KeyVocabularyIndex.inc"
};
#undef TESSARO_VOCABULARY_KEY
#undef TESSARO_VOCABULARY_ARRAY

// Dynamic initialisation of this unit, which the linker places ahead of the
// library's: the keys must already be built.
const QString keyReadDuringStaticInit = StructureFile;
// The copy is made during static initialisation and compared later. Reading Dimension[2] inside
// the test would prove nothing, because every constant is built by then.
const QString arrayEntryReadDuringStaticInit = Dimension[2];

// Lists the key texts first and then the array entries, with repeats kept; callers put them in a
// set where only distinct texts count.
std::vector<QString> allTexts()
{
    std::vector<QString> texts;
    for (const KeyRecord& key : allKeys)
        texts.push_back(*key.text);
    for (const ArrayRecord& array : allArrays)
        texts.insert(texts.end(), array.entries, array.entries + array.size);
    return texts;
}

const char* const axisLetters[] = {"X", "Y", "Z"};

TEST(KeyVocabulary, HoldsTheWholeVocabulary)
{
    std::size_t entryCount = 0;
    for (const ArrayRecord& array : allArrays)
        entryCount += array.size;
    const std::vector<QString> texts = allTexts();
    const std::set<QString> distinct(texts.begin(), texts.end());

    // Exact counts make an accidental loss or addition visible, so they must be updated with the
    // vocabulary. Keys and entries give 1673 + 366 = 2039 texts, of which 2033 differ. The six
    // repeats are X, Y and Z, which are both keys and AxisLetters entries, and the three axis
    // texts that TangentialBoundary holds twice.
    EXPECT_EQ(std::size(allKeys), 1673u);
    EXPECT_EQ(std::size(allArrays), 85u);
    EXPECT_EQ(entryCount, 366u);
    EXPECT_EQ(distinct.size(), 2033u);
}

TEST(KeyVocabulary, EveryKeyConstantHoldsItsOwnName)
{
    for (const KeyRecord& key : allKeys)
        EXPECT_EQ(*key.text, QString::fromLatin1(key.name));
}

TEST(KeyVocabulary, TextsFollowTheKeyRules)
{
    // Key constants start with a capital; array entries may also start with a
    // small letter or an underscore, or end in a sign.
    const QRegularExpression keyRule(QStringLiteral("\\A[A-Z][A-Za-z0-9]{0,44}\\z"));
    // The anchors \A and \z force a match of the whole text; a $ would also accept a trailing line
    // break. This rule sets no length limit, so the loop checks the 45 characters separately.
    const QRegularExpression entryRule(QStringLiteral("\\A_?[A-Za-z0-9]+[-+]?\\z"));
    // Small first letters are allowed for just two groups: the bare axes x, y, z, and names such
    // as "dCalculation0" or "lCalculationUnit3".
    const QRegularExpression smallStart(
        QStringLiteral("\\A([xyz]|[dlw]Calculation(Unit)?[0-3])\\z"));

    // Both start values lie outside the permitted 1 to 45, so the first key replaces them.
    int shortest = 100;
    int longest = 0;
    for (const KeyRecord& key : allKeys) {
        EXPECT_TRUE(keyRule.match(*key.text).hasMatch()) << key.name;
        shortest = std::min(shortest, static_cast<int>(key.text->size()));
        longest = std::max(longest, static_cast<int>(key.text->size()));
    }
    for (const ArrayRecord& array : allArrays) {
        EXPECT_GE(array.size, 2u) << array.name;
        // 36 is the size of the 6 by 6 Elasticity array and also the limit the generator enforces.
        EXPECT_LE(array.size, 36u) << array.name;
        for (std::size_t i = 0; i < array.size; ++i) {
            const QString& entry = array.entries[i];
            EXPECT_TRUE(entryRule.match(entry).hasMatch()) << array.name << " " << i;
            EXPECT_LE(entry.size(), 45) << array.name << " " << i;
            // An underscore is not a lower-case letter, so "_x" passes by this check and is
            // covered by entryRule alone.
            if (entry.at(0).isLower()) {
                EXPECT_TRUE(smallStart.match(entry).hasMatch()) << entry.toStdString();
            }
        }
    }
    EXPECT_EQ(shortest, 1);  // P
    EXPECT_EQ(longest, 45);  // QuasiZeroProbabilityForRandomNumberGeneration
    EXPECT_EQ(QuasiZeroProbabilityForRandomNumberGeneration.size(), 45);
}

// Two keys that differ only in case are easily confused, so the test groups the texts by their
// lower-case form and allows just the three axis letters to clash.
TEST(KeyVocabulary, OnlyTheAxisLettersDifferInCaseAlone)
{
    std::map<QString, std::set<QString>> byFoldedText;
    // The inner set absorbs exact repeats: "X" occurs twice in allTexts() but counts once, and the
    // group "x" reaches size 2 only through the small "x".
    for (const QString& text : allTexts())
        byFoldedText[text.toLower()].insert(text);
    std::set<QString> clashes;
    for (const auto& [folded, texts] : byFoldedText) {
        if (texts.size() > 1)
            clashes.insert(folded);
    }
    EXPECT_EQ(clashes, (std::set<QString>{"x", "y", "z"}));
    // The first name starts with a capital i, the second with a small L. They look alike in many
    // fonts but fold to different texts, so the grouping above cannot reveal a mix-up.
    EXPECT_NE(ICalculation[0], lCalculation[0]);
    EXPECT_EQ(ICalculation[0], QStringLiteral("ICalculation0"));
    EXPECT_EQ(lCalculation[0], QStringLiteral("lCalculation0"));
}

TEST(KeyVocabulary, AxisKeysMatchTheCapitalAxisArray)
{
    EXPECT_EQ(X, AxisLetters[0]);
    EXPECT_EQ(Y, AxisLetters[1]);
    EXPECT_EQ(Z, AxisLetters[2]);
    EXPECT_EQ(SmallAxisLetters, (std::array<QString, 3>{"x", "y", "z"}));
    EXPECT_EQ(UnderscoreAxisLetters, (std::array<QString, 3>{"_x", "_y", "_z"}));
    EXPECT_NE(X, SmallAxisLetters[0]);
    EXPECT_EQ(Dimension, (std::array<QString, 3>{"DimensionX", "DimensionY", "DimensionZ"}));
    // A stem that is itself a key keeps its array apart.
    EXPECT_EQ(Direction, QStringLiteral("Direction"));
    EXPECT_EQ(DirectionXYZ[1], QStringLiteral("DirectionY"));
}

TEST(KeyVocabulary, NumberedVariantsKeepTheirDigits)
{
    // The index base varies between arrays: Value1To10[9] is "Value10", one less than its number,
    // while DSOUDFFile[3] is "DSOUDFFile3". Elasticity[35] is the last entry, 6 * 5 + 5, and so
    // ends in 66.
    const std::vector<std::pair<QString, const char*>> cases = {
        {ContactAngle01, "ContactAngle01"},
        {ContactAngle15, "ContactAngle15"},
        {FiberRadius01, "FiberRadius01"},
        {Diameter1, "Diameter1"},
        {Value1To10[0], "Value1"},
        {Value1To10[9], "Value10"},
        {DSOUDFFile[0], "DSOUDFFile0"},
        {DSOUDFFile[3], "DSOUDFFile3"},
        {ICalculation[3], "ICalculation3"},
        {dCalculation[0], "dCalculation0"},
        {dCalculation[3], "dCalculation3"},
        {dCalculationUnit[0], "dCalculationUnit0"},
        {dCalculationUnit[3], "dCalculationUnit3"},
        {lCalculation[3], "lCalculation3"},
        {lCalculationUnit[0], "lCalculationUnit0"},
        {lCalculationUnit[3], "lCalculationUnit3"},
        {wCalculation[0], "wCalculation0"},
        {wCalculation[3], "wCalculation3"},
        {wCalculationUnit[0], "wCalculationUnit0"},
        {wCalculationUnit[3], "wCalculationUnit3"},
        {Elasticity[0], "Elasticity11"},
        {Elasticity[35], "Elasticity66"},
        {Direction1To3InputMode[2], "Direction3InputMode"},
        {Length1To3LowerBound[0], "Length1LowerBound"},
        {Length1To3LowerBound[2], "Length3LowerBound"},
        {Length1To3UpperBound[0], "Length1UpperBound"},
        {Length1To3UpperBound[2], "Length3UpperBound"},
        {StrainEnabled[6], "StrainEnabledVonMises"},
        {TensivarSolutionFile[6], "TensivarSolutionFileTE"},
        {DisplacementEnabled[3], "DisplacementEnabledL"},
        {NibbleColor[2], "NibbleColorB"},
        {StiffnessComponents[1], "BendingStiffnessY"},
        {StiffnessComponents[2], "TensileStiffnessX"},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(text, QString::fromLatin1(expected));
    EXPECT_EQ(Value1To10.size(), 10u);

    // The stem, its numbered and axis variants and the bound arrays are all
    // different keys.
    const std::set<QString> lengthFamily = {
        Length, Length1, Length2, Length3, LengthX, LengthY, LengthZ,
        Length1To3LowerBound[0], Length1To3LowerBound[1], Length1To3LowerBound[2],
        Length1To3UpperBound[0], Length1To3UpperBound[1], Length1To3UpperBound[2]};
    // One stem, three numbered, three axis and six bound keys make 13; two equal texts would
    // collapse in the set and lower the count.
    EXPECT_EQ(lengthFamily.size(), 13u);
}

TEST(KeyVocabulary, TensorArraysAreRowMajor)
{
    // The diagonal components come first and the shear components follow as YZ, XZ, XY, so index 3
    // is "YZ" and not "XY".
    const char* const voigt[] = {"XX", "YY", "ZZ", "YZ", "XZ", "XY"};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(VoigtComponents[i], QString::fromLatin1(voigt[i]));
        EXPECT_EQ(LoadCaseEnabled[i], "LoadCaseEnabled" + QString::fromLatin1(voigt[i]));
        EXPECT_EQ(StressEnabled[i], "StressEnabled" + QString::fromLatin1(voigt[i]));
    }
    for (int r = 1; r <= 3; ++r) {
        for (int c = 1; c <= 3; ++c) {
            // Turns the one-based row and column into a zero-based position: row 2, column 3 gives
            // 3 * 1 + 2 = 5, hence "Permeability23" and, with a letter for the row,
            // "AverageVelocityY3".
            const int index = 3 * (r - 1) + (c - 1);
            const QString digits = QString::number(r) + QString::number(c);
            EXPECT_EQ(Permeability[index], "Permeability" + digits);
            EXPECT_EQ(Conductivity[index], "Conductivity" + digits);
            EXPECT_EQ(Diffusivity[index], "Diffusivity" + digits);
            EXPECT_EQ(AverageVelocity[index],
                      "AverageVelocity" + QString::fromLatin1(axisLetters[r - 1]) +
                          QString::number(c));
        }
    }
    for (int r = 1; r <= 6; ++r) {
        for (int c = 1; c <= 6; ++c) {
            EXPECT_EQ(Elasticity[6 * (r - 1) + (c - 1)],
                      "Elasticity" + QString::number(r) + QString::number(c));
        }
    }
}

TEST(KeyVocabulary, DirectionArraysFollowTheirIndexRules)
{
    for (int n = 0; n < 3; ++n) {
        const QString axis = QString::fromLatin1(axisLetters[n]);
        // Each axis owns two neighbouring slots, negative direction first: for Y (n = 1), index 2
        // is "IntrusionDirectionY-" and index 3 is "IntrusionDirectionY+".
        EXPECT_EQ(IntrusionDirectionSigns[2 * n], "IntrusionDirection" + axis + "-");
        EXPECT_EQ(IntrusionDirectionSigns[2 * n + 1], "IntrusionDirection" + axis + "+");
        EXPECT_EQ(IntrusionDirectionMinusPlus[2 * n], "IntrusionDirection" + axis + "Minus");
        EXPECT_EQ(IntrusionDirectionMinusPlus[2 * n + 1], "IntrusionDirection" + axis + "Plus");

        // The two other axes in ascending order.
        int t = 0;
        // t counts the axes that were not skipped. For n = 1, X gets index 2 and Z gets index 3,
        // so TangentialBc[3] is "TangentialBcZInY".
        for (int other = 0; other < 3; ++other) {
            if (other == n)
                continue;
            const QString otherAxis = QString::fromLatin1(axisLetters[other]);
            EXPECT_EQ(TangentialBoundary[2 * n + t], "TangentialBoundary" + otherAxis);
            EXPECT_EQ(TangentialBc[2 * n + t], "TangentialBc" + otherAxis + "In" + axis);
            EXPECT_EQ(Symmetric[2 * n + t], "Symmetric" + otherAxis + "In" + axis);
            ++t;
        }
    }
    const std::set<QString> tangentialTexts(TangentialBoundary.begin(), TangentialBoundary.end());
    // Six positions hold three texts because the TangentialBoundary names leave out the normal
    // axis; "TangentialBoundaryX" serves both Y and Z.
    EXPECT_EQ(tangentialTexts.size(), 3u);

    // Face diagonals: positive pairs (x,y), (x,z), (y,z), then the same pairs
    // with the first axis negative.
    const int pairs[3][2] = {{0, 1}, {0, 2}, {1, 2}};
    for (int i = 0; i < 3; ++i) {
        const QString a = QString::fromLatin1(axisLetters[pairs[i][0]]);
        const QString b = QString::fromLatin1(axisLetters[pairs[i][1]]);
        // For i = 1 the pair is (x,z): Face[1] is "FacePXPZ" and Face[4] is "FaceMXPZ".
        EXPECT_EQ(Face[i], "FaceP" + a + "P" + b);
        EXPECT_EQ(Face[i + 3], "FaceM" + a + "P" + b);
    }
    // The all-positive diagonal comes first, then those with z, y and x negative in turn. Four
    // names suffice, since reversing all three signs gives the same line.
    EXPECT_EQ(VolumeDiagonals,
              (std::array<QString, 4>{"VolumePXPYPZ", "VolumePXPYMZ", "VolumePXMYPZ",
                                      "VolumeMXPYPZ"}));
}

// Pairs the QString form of a name with its plain form. A key is treated as an array of one, and
// the two sizes come from the two sides independently so that they can be compared.
struct PlainRecord
{
    const char* name;
    const QString* entries;
    const char* const* texts;
    std::size_t size;
    std::size_t textCount;
};

#define TESSARO_VOCABULARY_KEY(id) {#id, &id, &plainKeyText<text::id>, 1, 1},
#define TESSARO_VOCABULARY_ARRAY(id) {#id, id.data(), text::id.data(), id.size(), text::id.size()},
// Gives the plain text of a key a pointer object of its own whose address can go into the table,
// matching the element pointer that an array supplies. The macro above may already name it, since
// it is expanded only in the table below.
template <const char* T>
constexpr const char* plainKeyText = T;
const PlainRecord allPlainTexts[] = {
#include "core/settings/vocabulary/KeyVocabularyIndex.inc"
};
#undef TESSARO_VOCABULARY_KEY
#undef TESSARO_VOCABULARY_ARRAY

// The plain texts of console readers must spell every key as the QString
// constants do, or a deck writer and its reader would miss each other.
TEST(KeyVocabulary, PlainTextsMatchTheQStringConstants)
{
    EXPECT_EQ(std::size(allPlainTexts), std::size(allKeys) + std::size(allArrays));
    for (const PlainRecord& record : allPlainTexts) {
        // ASSERT rather than EXPECT: with unequal sizes the loop would read past the end of the
        // shorter side.
        ASSERT_EQ(record.size, record.textCount) << record.name;
        for (std::size_t i = 0; i < record.size; ++i)
            EXPECT_EQ(record.entries[i], QLatin1String(record.texts[i])) << record.name << " " << i;
    }
    EXPECT_STREQ(text::UseMaxIterations, "UseMaxIterations");
    EXPECT_STREQ(text::BoxelLength[2], "BoxelLengthZ");
}

TEST(KeyVocabulary, PathsJoinNamesWithColons)
{
    // With a single name the parameter pack is empty, nothing is appended and no colon appears.
    EXPECT_EQ(path(Grid), QStringLiteral("Grid"));
    EXPECT_EQ(path(Grid, BoxelLength[0]), QStringLiteral("Grid:BoxelLengthX"));
    EXPECT_EQ(path(ConstituentMaterials, ChosenFluid, Fluid), QStringLiteral("ConstituentMaterials:ChosenFluid:Fluid"));
}

TEST(KeyVocabulary, IsReadyForStaticInitialisersOfOtherUnits)
{
    EXPECT_EQ(keyReadDuringStaticInit, QStringLiteral("StructureFile"));
    EXPECT_EQ(arrayEntryReadDuringStaticInit, QStringLiteral("DimensionZ"));
}

// Runs the generator on a data file; returns its exit code and error output.
int runGenerator(const QString& dataText, const QString& outRoot, QString& errorOutput)
{
    // The file name matters: the expected error messages begin with "data.txt" and the line
    // number. outRoot serves as the script's output root as well, and callers create it
    // beforehand.
    const QString dataFile = QDir(outRoot).filePath(QStringLiteral("data.txt"));
    tessaro::testing::writeFile(dataFile.toStdString(), dataText.toStdString());
    QProcess process;
    process.start(QStringLiteral(TESSARO_PYTHON),
                  {(QString::fromUtf8(TESSARO_SOURCE_DIR) + QStringLiteral("/core/settings/vocabulary/generate_key_vocabulary.py")),
                   dataFile, outRoot});
    // A failed start or a run beyond 30 seconds gives -1, as does a crash below. That equals
    // neither of the expected codes 0 and 1, so it can't pass for a refusal.
    if (!process.waitForFinished(30000))
        return -1;
    errorOutput = QString::fromUtf8(process.readAllStandardError());
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

TEST(KeyVocabularyGenerator, RefusesDataThatBreakTheKeyRules)
{
    // An empty interpreter path means there is nothing to run the script with, so the test is
    // skipped instead of failing.
    if (std::string(TESSARO_PYTHON).empty())
        GTEST_SKIP() << "no Python interpreter";

    struct Case
    {
        const char* data;
        const char* message;
    };
    // Each case breaks one rule and names a fragment of the message it must cause. The long key
    // has 46 characters, and Big has 37 entries, each one over its limit.
    const Case cases[] = {
        {"key Porosity\nkey Porosity\n", "data.txt:2: 'Porosity' is already defined on line 1"},
        {"key porosity\n", "data.txt:1: 'porosity' is not a valid key text"},
        {"key Pore:Size\n", "data.txt:1: 'Pore:Size' is not a valid constant name"},
        {"key QuasiZeroProbabilityForRandomNumberGenerationX\n",
         "'QuasiZeroProbabilityForRandomNumberGenerationX' is not a valid key text"},
        {"key Porosity\nkey POROSITY\n", "data.txt:2: 'POROSITY' differs from 'Porosity' only"},
        {"array Dimension Dimension X\n", "data.txt:1: expected 'array <Identifier>"},
        {"array Big - A1 A2 A3 A4 A5 A6 A7 A8 A9 A10 A11 A12 A13 A14 A15 A16 A17 A18 A19 A20"
         " A21 A22 A23 A24 A25 A26 A27 A28 A29 A30 A31 A32 A33 A34 A35 A36 A37\n",
         "'Big' has 37 entries, at most 36 are allowed"},
        {"key Dimension\narray Dimension Dimension X Y Z\n", "'Dimension' is already defined"},
        {"array Signs Direction X* X+\n", "'DirectionX*' is not a valid key text"},
        {"keys Porosity\n", "data.txt:1: unknown line kind 'keys'"},
    };
    for (const Case& c : cases) {
        const QString outRoot = QString::fromStdString(tessaro::testing::testDir().string()) +
                                QStringLiteral("/refused");
        QDir().mkpath(outRoot);
        QString errorOutput;
        EXPECT_EQ(runGenerator(QString::fromLatin1(c.data), outRoot, errorOutput), 1) << c.data;
        EXPECT_TRUE(errorOutput.contains(QString::fromLatin1(c.message)))
            << c.data << " gave: " << errorOutput.toStdString();
        // A refusal must also leave no header behind, or a build could go on with output from bad
        // data.
        EXPECT_FALSE(QFileInfo::exists(outRoot + "/core/settings/vocabulary/KeyVocabulary.h"));
    }

    const QString outRoot = QString::fromStdString(tessaro::testing::testDir().string()) +
                            QStringLiteral("/accepted");
    QDir().mkpath(outRoot);
    QString errorOutput;
    // The counterpart with valid data shows that the refusals are not just a script that always
    // fails. It also covers the exception for axis letters: X and x differ only in case, yet are
    // accepted where Porosity and POROSITY are not.
    EXPECT_EQ(runGenerator(QStringLiteral("# axes\nkey X\narray Small - x y z\n"
                                          "array Signs Direction X- X+\n"),
                           outRoot, errorOutput),
              0)
        << errorOutput.toStdString();
    EXPECT_TRUE(QFileInfo::exists(outRoot + "/core/settings/vocabulary/KeyVocabulary.h"));
}

}  // namespace
}  // namespace tessaro::keys
