/*
 * Pins down how MaterialVector::readMaterialParameterFile turns cff text into an XmlNode tree and
 * how it refuses broken text. Cases are table rows: writeCff puts a row's text on disk, the reader
 * parses it, and then either dump flattens the tree for one string comparison or the caught
 * FatalInputError is searched for expected fragments. The files go to the working directory under
 * fixed names and are overwritten row by row, so rows must run one after another.
 */
#include "tools/fftsolver/materials/MaterialParameterFile.h"
#include "tools/fftsolver/materials/MaterialVector.h"

#include "tools/fftsolver/input/FatalInputError.h"

#include <gtest/gtest.h>

#include <fstream>

namespace tessaro::fft {
namespace {

// Returns the name it was given, so that the call can stand directly as the reader's argument.
std::string writeCff(const std::string& name, const std::string& text)
{
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the reader opens it. Binary mode keeps the bytes as given, which the row on
    // windows line ends relies on.
    std::ofstream(name, std::ios::binary) << text;
    return name;
}

// The tree written out as name[texts]{children}, so a whole file's result is
// one comparable line.
std::string dump(const XmlNode& node)
{
    std::string out = node.name();
    // Brackets depend on the number of texts, not on their length: a node holding one empty text
    // prints as Type[], a node holding none as plain Type.
    if (node.textCount() > 0) {
        out += "[";
        // The bar keeps several texts apart, so Young1 5 followed by Young1 6 shows as E[5|6] and
        // cannot pass for a replaced value.
        for (int i = 0; i < node.textCount(); ++i)
            out += (i ? "|" : "") + node.text(i);
        out += "]";
    }
    // Children are printed in stored order, so two trees with the same nodes in a different order
    // compare as unequal.
    if (node.childCount() > 0) {
        out += "{";
        for (int i = 0; i < node.childCount(); ++i)
            out += (i ? " " : "") + dump(node.child(i));
        out += "}";
    }
    return out;
}

struct GoodCase
{
    const char* what;
    const char* text;
    // The exact dump of the whole tree, child order included.
    const char* tree;
};

// Child order shows when nodes are made: MaterName and MaterNumber come right after the child
// created by the line that first mentions a material. Young3 then Type3 gives MaterialParameters,
// name, number, Type; the reverse order puts Type first. A values line takes its material from the
// names line before it, so ParametersValues9 after ParametersNames2 lands in Material2.
const GoodCase kGood[] = {
    {"only the count line", "Materials 2\n", "Material"},
    {"young then type",
     "Young3 2100\nType3 Isotropic\n",
     "Material{Material3{MaterialParameters{E[2100]} MaterName[Material 3] MaterNumber[3] "
     "Type[LE]}}"},
    {"type then young",
     "Type3 Isotropic\nYoung3 2100",
     "Material{Material3{Type[LE] MaterName[Material 3] MaterNumber[3] "
     "MaterialParameters{E[2100]}}}"},
    {"longer words shadow shorter ones",
     "YoungX3 1\nPoisson3 0.3\nPoissonsParallel3 0.2\nShearXZ3 5\nShear3 6\nAlphaInDirection3 "
     "1e-5\nConductivityOrthogonal3 4\nStiffnessMatrix3 1,2,3\n",
     "Material{Material3{MaterialParameters{E1[1] nu[0.3] nu12[0.2] G13[5] G12[6] alpha1[1e-5] "
     "kappa2[4] C[1,2,3]} MaterName[Material 3] MaterNumber[3]}}"},
    {"materials in order of first mention, colours 0 and 255",
     "Materials 2\nPoisson255 0.25\nYoung0 1\nYoung255 10\nType0 OrthotropicHeat\n",
     "Material{Material255{MaterialParameters{nu[0.25] E[10]} MaterName[Material 255] "
     "MaterNumber[255]} Material0{MaterialParameters{E[1]} MaterName[Material 0] MaterNumber[0] "
     "Type[]}}"},
    {"later type replaces, repeated parameter appends",
     "Type1 UMAT\nType1 NeoHookeTE\nYoung1 5\nYoung1 6\n",
     "Material{Material1{Type[NHTE] MaterName[Material 1] MaterNumber[1] "
     "MaterialParameters{E[5|6]}}}"},
    {"type words by occurrence and order",
     "Type1 TransverseIsotropicTE\nType2 CompressibleFluidTE\nType3 xxUMATTEyy\nType4 "
     "MooneyRivlin\n",
     "Material{Material1{Type[LETITE] MaterName[Material 1] MaterNumber[1]} "
     "Material2{Type[COMPRESSIBLE_FLUID_TE] MaterName[Material 2] MaterNumber[2]} "
     "Material3{Type[UMATTE] MaterName[Material 3] MaterNumber[3]} Material4{Type[MR] "
     "MaterName[Material 4] MaterNumber[4]}}"},
    {"a type word holding a shorter one takes the shorter one's code",
     "Type1 AnisotropicNeoHooke\nType2 IsotropicHeat\n",
     "Material{Material1{Type[LEANISO] MaterName[Material 1] MaterNumber[1]} Material2{Type[LE] "
     "MaterName[Material 2] MaterNumber[2]}}"},
    {"lines of other than two tokens are skipped",
     "\n# a comment with spaces\nYoung1\t3\nYoung1 2 3\n   Young1    7   \nlonely\n",
     "Material{Material1{MaterialParameters{E[7]} MaterName[Material 1] MaterNumber[1]}}"},
    {"names and values pair up",
     "ParametersNames2 a,b\nParametersValues9 1,2\nInternalNames2 q\nInternalValues2 0\n",
     "Material{Material2{MaterialParameters{Parameters[a,1;b,2] InternalVariables[q,0]} "
     "MaterName[Material 2] MaterNumber[2]}}"},
    {"the values line gives its second token whatever follows",
     "ParametersNames2 a,b\nParametersValues2 1,2 3,4\n",
     "Material{Material2{MaterialParameters{Parameters[a,1;b,2]} MaterName[Material 2] "
     "MaterNumber[2]}}"},
    {"windows line ends stay in the value", "Young1 4\r\n",
     "Material{Material1{MaterialParameters{E[4\r]} MaterName[Material 1] MaterNumber[1]}}"},
};

TEST(MaterialParameterFileTest, GoodFilesGiveTheirBlocks)
{
    for (const GoodCase& c : kGood) {
        const XmlNode tree = MaterialVector::readMaterialParameterFile(writeCff("good.cff", c.text));
        // EXPECT lets the remaining rows run after a mismatch, and the label tells which row
        // failed.
        EXPECT_EQ(dump(tree), c.tree) << c.what;
    }
}

TEST(MaterialParameterFileTest, BlocksAreFoundByTheReaderPaths)
{
    const XmlNode tree = MaterialVector::readMaterialParameterFile(
        writeCff("m.cff", "Type7 Isotropic\nYoung7 210000\nPoisson7 0.3\n"));
    // The path starts below the root node. Passing false makes the lookup ignore case, so this
    // lower-case path must reach Material7, MaterialParameters and E.
    const XmlNode e = tree.childByPath("material7:materialparameters:e", false, ':');
    // ASSERT leaves the test here, so text(0) is not asked of an empty node.
    ASSERT_FALSE(e.isEmpty());
    EXPECT_EQ(e.text(0), "210000");
    EXPECT_EQ(tree.childByPath("Material7:MaterNumber", false, ':').text(0), "7");
}

// A text the reader must refuse, with fragments of the message instead of its full wording.
struct BadCase
{
    const char* what;
    const char* text;
    std::vector<std::string> parts;  // all must appear in the message
};

const std::vector<BadCase>& badCases()
{
    // Built once on the first call and kept until the program ends, so the returned reference
    // stays valid. MyYoung1 fails on its number, not as an unknown parameter, because the keyword
    // is found inside the token. InternalValues2 alone would be skipped elsewhere as a one-token
    // line, but directly after a names line it is fatal.
    static const std::vector<BadCase> cases = {
        {"unknown keyword", "Young1 2\nDensity1 7.8\n",
         {"unknown parameter in cff-File: Density1", "line 2", "found 'Density1 7.8'",
          "expected a keyword word"}},
        {"keyword of no word of the table", "KnowlesB2 0.5\n",
         {"unknown parameter in cff-File: KnowlesB2", "line 1"}},
        {"type word of no entry of the table", "Type2 Knowles\n",
         {"unknown material Type Knowles in cff-File", "line 1"}},
        {"lower-case type word", "Type1 isotropic\n",
         {"unknown material Type isotropic in cff-File", "line 1", "expected one of the type words",
          "MooneyRivlin"}},
        {"number above 255", "Young256 2\n",
         {"invalid material number in cff-File: Young256", "expected Young followed by a material "
                                                             "number 0 to 255"}},
        {"no number", "Young 2\n", {"invalid material number in cff-File: Young"}},
        {"word not at the start", "MyYoung1 2\n",
         {"invalid material number in cff-File: MyYoung1"}},
        {"trailing text", "Young1a 2\n", {"invalid material number in cff-File: Young1a"}},
        {"leading zero", "Young03 2\n", {"invalid material number in cff-File: Young03"}},
        {"negative number", "Young-1 2\n", {"invalid material number in cff-File: Young-1"}},
        {"count mismatch", "ParametersNames2 a,b\nParametersValues2 1\n",
         {"Error in cff-File: The number of ParametersNames and ParametersValues do not coincide.",
          "line 2", "2 values for the 2 names of line 1, not 1"}},
        {"internal count mismatch", "InternalNames2 a\nInternalValues2 1,2\n",
         {"Error in cff-File: The number of InternalNames and InternalValues do not coincide."}},
        {"names then another keyword", "ParametersNames2 a\nYoung2 1\n",
         {"Error in cff-File: The keyword ParametersNames is not followed by the keyword "
          "ParametersValues",
          "line 2", "found 'Young2 1'"}},
        {"names at the end of the file", "ParametersNames2 a\n",
         {"Error in cff-File: The keyword ParametersNames is not followed by the keyword "
          "ParametersValues",
          "after line 1: found the end of the file"}},
        {"values line without values", "InternalNames2 a\nInternalValues2\n",
         {"Error in cff-File: The keyword InternalNames is not followed by the keyword "
          "InternalValues",
          "found 'InternalValues2'"}},
    };
    return cases;
}

TEST(MaterialParameterFileTest, BrokenFilesAreFatalNamingFileFoundAndExpected)
{
    for (const BadCase& c : badCases()) {
        const std::string path = writeCff("broken.cff", c.text);
        try {
            MaterialVector::readMaterialParameterFile(path);
            // Reached only when the reader returns normally; without it an accepted broken file
            // would pass unnoticed.
            ADD_FAILURE() << c.what << ": accepted";
        } catch (const FatalInputError& e) {
            const std::string message = e.what();
            EXPECT_EQ(e.exitCode(), 1) << c.what;
            EXPECT_NE(message.find("file 'broken.cff'"), std::string::npos) << message;
            // Each fragment is searched from the start of the message, so their order in the row
            // does not matter.
            for (const std::string& part : c.parts)
                EXPECT_NE(message.find(part), std::string::npos)
                    << c.what << ": '" << part << "' not in: " << message;
        }
    }
}

TEST(MaterialParameterFileTest, MissingFileIsFatal)
{
    try {
        // Relies on the working directory holding no file of this name; the tests here write only
        // good.cff, m.cff and broken.cff.
        MaterialVector::readMaterialParameterFile("absent.cff");
        ADD_FAILURE() << "read a missing file";
    } catch (const FatalInputError& e) {
        // Compared as a whole, unlike the broken rows: with nothing read, the message carries no
        // line number and no expected text.
        EXPECT_EQ(std::string(e.what()), "absent.cff can not be opened");
        EXPECT_EQ(e.exitCode(), 1);
    }
}

}  // namespace
}  // namespace tessaro::fft
