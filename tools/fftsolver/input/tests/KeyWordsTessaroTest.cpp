/*
 * Feeds decks in key/value and XML form to the parameter table and checks what its getters, its
 * range check and its echo make of them. Text passes through parseKeyValueDeck, or from a file
 * through openParameterFile; either gives a tree, from which KeyWordsTessaro takes its values on
 * construction. kDeck is the complete deck that many tests share: a line put in front of it
 * overrides its setting, because the first of repeated keys wins. Standard output is silenced or
 * captured while tables are built, and standard error is captured where messages about missing
 * keys matter. A stream can have one capture at a time, so one has to end before the next begins.
 */
#include "core/testsupport/TestDir.h"
#include "tools/fftsolver/input/FatalInputError.h"
#include "tools/fftsolver/input/KeyWordsTessaro.h"
#include "tools/fftsolver/input/tests/DeckBuilder.h"

#include <gtest/gtest.h>

#include <sched.h>

#include <fstream>
#include <functional>
#include <memory>
#include <sstream>

namespace tessaro::fft {
namespace {

using testing::QuietStdout;

// Returns "" for a key without a value and for a missing key alike. The missing one also writes a
// message to standard error, so the tests capture that stream to tell the two apart.
std::string read(const ParameterFile& root, const std::string& path)
{
    return readParameter(root, path, false, "", "value", "values");
}

// Returns the full path of the file. Binary mode keeps the bytes as given, and the file is closed
// before the return, so it can be opened at once; a second call with the same name overwrites the
// first file.
std::string write(const std::string& name, const std::string& text)
{
    const std::string path = (tessaro::testing::testDir() / name).string();
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

// A deck of the desktop application with every required key.
const char* const kDeck =
    "# written by the elasticity module\n"
    "input:GeometryDescriptionFile  structure.tst\r\n"
    "input:BoxelLengthX 1e-06\n"
    "input:BoxelLengthY 2e-06\n"
    "input:BoxelLengthZ 3e-06\n"
    "input:BoxelUnits m\n"
    "input:MaterParamValues:EModulUnit GPa\n"
    "output:Verbose 1\n"
    "input:IterativeMethod CG\n"
    "input:MaxIterationNumber 250\n"
    "input:MaxRunTime 24\n"
    "input:StoppingTolerance 1e-05\n"
    "input:EstimateMemory 0\n"
    "input:Scheme StaggeredGrid\n"
    "output:SaveRestartFile restart.zuz\n"
    "output:WriteEffectiveMatrix 1\n"
    "output:EffectiveMatrixFileName matrix.krf\n"
    "output:ComputeAllLoadCases 1\n"
    "output:StressComponents X Mises\n"
    "output:StrainComponents X\n"
    "output:DisplacementComponents L\n"
    "output:EquivalencePrinciple Energy\n"
    "output:WriteSolutionVtk 1\n"
    "output:WriteZurFile 0\n"
    "input:MethodList VOX,Voigt\n"
    "input:ProblemFormulation Stress\n"
    "input:MacroscopicLoadType Constant\n"
    "input:MacroscopicLoad 0.01,0,0,0,0,0\n"
    "input:Solution:ConvergenceCriterion 0.5\n"
    "input:Solution:Alpha 3\n";

TEST(ParameterDeck, KeyValueLinesBecomeOneTree)
{
    // The colons of a key become the levels of the tree, while the value is the rest of the line,
    // with its blanks and backslashes. Each line here stands for one rule: a different letter
    // case, a repeated key, a path with a blank, a key without a value, a slash in a key and a
    // line of blanks.
    const ParameterFile root = parseKeyValueDeck("input:Mesh:ResolutionX 100\n"
                                                 "INPUT:mesh:ResolutionY 50\n"
                                                 "output:Verbose true\n"
                                                 "output:Verbose false\n"
                                                 "input:GeometryDescriptionFile C:\\My Files\\geo.tst\n"
                                                 "input:Title run #3\n"
                                                 "output:Alone\n"
                                                 "output/Slashed true\n"
                                                 "\t \n");
    EXPECT_EQ(read(root, "input/Mesh/ResolutionX"), "100");
    // Letter case matters neither in the deck nor in the lookup. "INPUT:mesh" went into the Mesh
    // element of the first line, otherwise the child count below would be higher than 2.
    EXPECT_EQ(read(root, "Input/MESH/ResolutionY"), "50");
    EXPECT_EQ(read(root, "output/Verbose"), "true");
    EXPECT_EQ(read(root, "input/GeometryDescriptionFile"), "C:\\My Files\\geo.tst");
    EXPECT_EQ(root.childByPath("input", false, '/').childCount(), 2);  // Mesh and the file; no Title
    ::testing::internal::CaptureStderr();
    // "output:Alone" is present with an empty value and causes no message. "output/Slashed" is not
    // split at its slash, so the path with two levels finds nothing and is reported.
    EXPECT_EQ(read(root, "output/Alone"), "");
    EXPECT_EQ(read(root, "output/Slashed"), "");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Problem reading the parameter output/Slashed\n");
}

TEST(ParameterDeck, OpeningDecksByExtension)
{
    const std::string pde = write("deck.pde", "output:Verbose 1\n");
    EXPECT_EQ(read(openParameterFile(pde, "kestrane"), "output/Verbose"), "1");

    // Four XML decks with the same content: with and without the XML declaration, and with the
    // expected or another name of the root element.
    const std::string declared = write("declared.xml", "<?xml version=\"1.0\"?><kestrane><output><Verbose>1</Verbose>"
                                                       "</output></kestrane>");
    const std::string bare = write("bare.xml", "<kestrane><output><Verbose>1</Verbose></output></kestrane>");
    const std::string other = write("other.xml", "<deck><output><Verbose>1</Verbose></output></deck>");
    const std::string otherDeclared =
        write("otherdeclared.xml", "<?xml version=\"1.0\"?><deck><output><Verbose>1</Verbose></output></deck>");
    EXPECT_EQ(read(openParameterFile(declared, "kestrane"), "output/Verbose"), "1");
    EXPECT_EQ(read(openParameterFile(bare, "kestrane"), "output/Verbose"), "1");
    EXPECT_EQ(read(openParameterFile(other, "kestrane"), "output/Verbose"), "1");
    ::testing::internal::CaptureStderr();
    // A root of another name is accepted without a declaration, but with one its keys are not
    // found. Opening still succeeds; the difference shows up as a missing parameter.
    EXPECT_EQ(read(openParameterFile(otherDeclared, "kestrane"), "output/Verbose"), "");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Problem reading the parameter output/Verbose\n");

    // Gives the message and the exit code together. A deck that opens gives "(no error)" and 0, so
    // a refusal that does not happen fails the comparison instead of passing unseen.
    const auto failure = [](const std::string& path) {
        try {
            openParameterFile(path, "kestrane");
        } catch (const FatalInputError& e) {
            return std::make_pair(std::string(e.what()), e.exitCode());
        }
        return std::make_pair(std::string("(no error)"), 0);
    };
    const std::string missing = (tessaro::testing::testDir() / "missing.pde").string();
    EXPECT_EQ(failure(missing), std::make_pair(missing + " can not be opened", 1));
    // The content is a valid deck, so the refusal comes from the extension alone, which is
    // compared with its letter case.
    const std::string upper = write("deck.PDE", "output:Verbose 1\n");
    EXPECT_EQ(failure(upper).second, 1);
    EXPECT_NE(failure(upper).first.find("is neither a \".pde\" nor an \".xml\" file"), std::string::npos);
    const std::string broken = write("broken.xml", "<kestrane><output></kestrane>");
    const auto [text, code] = failure(broken);
    // Malformed XML ends with 255, while a missing file and a wrong extension end with 1.
    EXPECT_EQ(code, 255);
    // rfind with position 0 matches at the very beginning or not at all; the text after the first
    // line is left open.
    EXPECT_EQ(text.rfind("XML Parsing error inside file '" + broken + "'.\n", 0), 0u) << text;
}

TEST(KeyWordsTessaro, ReadsTheDeckKeysAndItsOwnSettings)
{
    ::testing::internal::CaptureStderr();
    QuietStdout quiet;
    const KeyWordsTessaro table(parseKeyValueDeck(kDeck));
    // No message means that kDeck has each key the table requires. A key that becomes required has
    // to be added to kDeck, or this line fails.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    // The line of this key ends with a carriage return and a line feed, so the comparison also
    // shows that the carriage return does not get into the name.
    EXPECT_EQ(table.getInputTstFile(), "structure.tst");
    EXPECT_DOUBLE_EQ(table.getResolutionY(), 2e-6);
    EXPECT_EQ(table.getMaxIter(), 250);
    // Renamed settings are no longer read under their internal key...
    EXPECT_DOUBLE_EQ(table.getConvergenceCriterion(), 1e-5);
    // ...while settings the deck keeps are.
    EXPECT_DOUBLE_EQ(table.getAlpha(), 3.0);
    EXPECT_TRUE(table.writeVtk());
    EXPECT_FALSE(table.writeZur());
    EXPECT_TRUE(table.usesMethodVox());
    EXPECT_TRUE(table.usesMethodVoigt());
    EXPECT_FALSE(table.usesMethodReuss());
    // The single key input:ProblemFormulation supplies the load type of all three formulations,
    // and input:MacroscopicLoad supplies the four lists below.
    EXPECT_EQ(table.getTypeOfMacroscopicLoadStrainStress(), "Stress");
    EXPECT_EQ(table.getTypeOfMacroscopicLoadPolarizationEigenstrain(), "Stress");
    EXPECT_EQ(table.getTypeOfMacroscopicLoadDeformationGradient(), "Stress");
    for (const auto& list : {table.getMacroscopicStrain(), table.getMacroscopicStress(),
                             table.getMacroscopicStrainStress(), table.getMacroscopicDeformationGradient()})
        EXPECT_EQ(list, (std::vector<double>{0.01, 0, 0, 0, 0, 0}));
    // The table form of the same key: a text without a semicolon is one row.
    EXPECT_EQ(table.getMacroscopicStressValues(), (std::vector<std::vector<double>>{{0.01, 0, 0, 0, 0, 0}}));
    // Voigt is in the method list, but kDeck has no VoigtReussBounds switch, and the word alone
    // does not turn the bounds on.
    EXPECT_FALSE(table.getVoigtReussBounds());
}

TEST(KeyWordsTessaro, AnInternalKeyAloneDoesNotSetARenamedSetting)
{
    ::testing::internal::CaptureStderr();
    QuietStdout quiet;
    // The deck has a tolerance, but under the internal key. The table looks for
    // input/StoppingTolerance, reports it as missing and leaves the value at 0. The method word in
    // small letters sets no flag either.
    const KeyWordsTessaro table(parseKeyValueDeck("input:Solution:ConvergenceCriterion 0.5\ninput:MethodList vox\n"));
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Problem reading the parameter input/StoppingTolerance\n"), std::string::npos);
    EXPECT_NE(err.find("Problem reading the parameter output/WriteSolutionVtk\n"), std::string::npos);
    EXPECT_EQ(table.getConvergenceCriterion(), 0.0);
    EXPECT_FALSE(table.usesMethodVox());
}

// The method words may be separated by any list delimiter and are matched
// exactly; the bounds need both the switch and "Voigt" or "Reuss".
TEST(KeyWordsTessaro, MethodListSetsTheFlagsOfItsExactWords)
{
    // A row gives the text of the method list and the three flags it must set. Repeated words do
    // no harm, and an unknown word such as Hashin is passed over without spoiling its neighbours.
    const struct {
        std::string methods;
        bool vox, voigt, reuss;
    } cases[] = {
        {"VOX Voigt", true, true, false},    {"VOX;Voigt", true, true, false}, {"Voigt,VOX", true, true, false},
        {"Reuss,Reuss", false, false, true}, {"VOX", true, false, false},      {"vox voigt REUSS", false, false, false},
        {"VOX,Hashin", true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.methods);
        // Held by a pointer so that the table outlives the inner block; the end of that block
        // gives standard output back before the checks run.
        std::unique_ptr<KeyWordsTessaro> table;
        {
            QuietStdout quiet;
            // The method list stands in front of kDeck and so wins over "VOX,Voigt" there. The
            // bounds switch is on in each case, which leaves the words to decide the last check.
            table = std::make_unique<KeyWordsTessaro>(
                parseKeyValueDeck("input:MethodList " + c.methods + "\nPostprocessing:VoigtReussBounds 1\n" + kDeck));
        }
        EXPECT_EQ(table->usesMethodVox(), c.vox);
        EXPECT_EQ(table->usesMethodVoigt(), c.voigt);
        EXPECT_EQ(table->usesMethodReuss(), c.reuss);
        EXPECT_EQ(table->getVoigtReussBounds(), c.voigt || c.reuss);
    }
    // A line feed separates words too; an XML deck can carry one in a value.
    const std::string xml = write("methods.xml", "<kestrane><input><MethodList>VOX\nReuss</MethodList></input>"
                                                 "</kestrane>");
    // This deck lacks nearly all required keys. The messages about them are captured and dropped,
    // since the flags are what counts here.
    std::unique_ptr<KeyWordsTessaro> table;
    {
        ::testing::internal::CaptureStderr();
        QuietStdout quiet;
        table = std::make_unique<KeyWordsTessaro>(openParameterFile(xml, "kestrane"));
        ::testing::internal::GetCapturedStderr();
    }
    EXPECT_TRUE(table->usesMethodVox());
    EXPECT_FALSE(table->usesMethodVoigt());
    EXPECT_TRUE(table->usesMethodReuss());
}

TEST(KeyWordsTessaro, TheSameDeckAsXmlGivesTheSameEcho)
{
    // The key/value tree written out as XML elements.
    std::function<std::string(const XmlNode&)> toXml = [&](const XmlNode& node) {
        // Writes the first text of the element, then its children by recursion. Nothing is
        // escaped, so this works for values without "<" or "&", which holds for kDeck.
        std::string text = "<" + node.name() + ">" + node.text(0);
        for (int i = 0; i < node.childCount(); ++i)
            text += toXml(node.child(i));
        return text + "</" + node.name() + ">";
    };
    const std::string xml = "<?xml version=\"1.0\"?>\n" + toXml(parseKeyValueDeck(kDeck)) + "\n";
    const std::string xmlPath = write("deck.xml", xml);
    const std::string pdePath = write("deck.pde", kDeck);

    // Goes the whole way from file to echo. The parameters are printed into the string stream, so
    // QuietStdout does not swallow them, just what the reading itself prints.
    const auto echo = [](const std::string& path) {
        std::ostringstream out;
        QuietStdout quiet;
        KeyWordsTessaro(openParameterFile(path, "kestrane")).printParameters(out);
        return out.str();
    };
    const std::string fromPde = echo(pdePath);
    EXPECT_EQ(echo(xmlPath), fromPde);
    // The settings of this table come before the mesh section of the base table. Since both echoes
    // are equal at this point, the checks from here on hold for the XML deck as well.
    EXPECT_EQ(fromPde.rfind("                 Tessaro parameters \nWriteSolutionVtk 1\nWriteZurFile 0\nVOX 1\nVoigt 1\n"
                            "Reuss 0\n                 End Tessaro parameters \n\n\n                 Mesh parameters \n",
                            0),
              0u)
        << fromPde;
    // The labels are the names used in the deck, BoxelLengthX and StoppingTolerance, not the
    // internal ResolutionX and ConvergenceCriterion.
    EXPECT_NE(fromPde.find("\nBoxelLengthX 1e-06\n"), std::string::npos);
    EXPECT_NE(fromPde.find("\nStoppingTolerance 1e-05\n"), std::string::npos);
    EXPECT_NE(fromPde.find("\nMacroscopicLoad: 0.01,0,0,0,0,0\n"), std::string::npos);
}

// Returns the message that refuses kDeck with the extra lines, or "(accepted)". Each extra line
// needs its own line feed: without it the first line of kDeck would become part of the last value.
// Errors from the reading and from the range check are both caught, so a case does not show which
// of the two refused the deck.
std::string refusal(const std::string& extra)
{
    try {
        QuietStdout quiet;
        const KeyWordsTessaro table(parseKeyValueDeck(extra + kDeck), "runs/deck.pde");
        table.checkValueRanges();
    } catch (const FatalInputError& e) {
        return e.what();
    }
    return "(accepted)";
}

// Malformed numbers take their leading numeric part (or 0) and the reading
// goes on; what no run can use is then refused naming the key, the deck and
// the value read. The first of repeated keys wins, so each line replaces the
// deck's own.
TEST(KeyWordsTessaro, NumbersTakeTheirLeadingPartAndUnusableValuesAreRefused)
{
    // Switches to user-defined steps and an interpolated load; each load row is a time followed by
    // six components. Put after the SolverTimeSteps line under test, it adds the settings that go
    // with that line.
    const std::string steps = "input:SolverTimeStepType UserDefined\ninput:MacroscopicLoadType LinearInterpolation\n"
                              "input:MacroscopicLoad 0,0,0,0,0,0,0;2,0.02,0,0,0,0,0\n";
    // The messages quote the value as read, not as written: "abc", "none" and "nan" have no
    // leading number and show up as '0'. Times are numbered from 1 and must strictly increase, so
    // in 0,2,1 the third is refused, and 0,1,1 fails for its equal pair.
    const struct {
        std::string extra;
        std::string message;  // "(accepted)" when the deck is taken
    } cases[] = {
        {"input:BoxelLengthX abc\n", "The value '0' of input/BoxelLengthX in runs/deck.pde is not a voxel length above 0"},
        {"input:BoxelLengthY 0\n",
         "The value '0' of input/BoxelLengthY in runs/deck.pde is not a voxel length above 0"},
        {"input:MaxIterationNumber 0\n", "The value '0' of input/MaxIterationNumber in runs/deck.pde is not an "
                                          "iteration limit of at least 1"},
        {"input:MaxIterationNumber none\n", "The value '0' of input/MaxIterationNumber in runs/deck.pde"},
        {"input:StoppingTolerance nan\n",
         "The value '0' of input/StoppingTolerance in runs/deck.pde is not a stopping tolerance above 0"},
        {"input:StoppingTolerance -1\n", "is not a stopping tolerance above 0"},
        {"input:MaxRunTime abc\n", "The value '0' of input/MaxRunTime in runs/deck.pde is not a run time above 0"},
        {"input:NumberOfThreads -2\n", "of input/NumberOfThreads in runs/deck.pde is not a thread count"},
        {"input:SolverTimeSteps 0,2,1\n" + steps,
         "The value '0,2,1' of input/SolverTimeSteps in runs/deck.pde is not a list of increasing times (time 3 is "
         "not after time 2)"},
        {"input:SolverTimeSteps 0,1,1\n" + steps, "is not a list of increasing times"},
        // A leading number is enough.
        {"input:MaxIterationNumber 2000x\ninput:MaxRunTime  24 hours\n", "(accepted)"},
        {"input:MaxIterationNumber 1.5\n", "(accepted)"},
        {"input:MacroscopicLoad 0.01,nan,0,0,0,0\n", "(accepted)"},
        {"input:SolverTimeSteps 0,1,2s\n" + steps, "(accepted)"},
        {"input:MacroscopicTemperatureChange 0,0;2,1\ninput:MacroscopicLoadType Zero\n", "(accepted)"},
        {"", "(accepted)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.extra);
        const std::string message = refusal(c.extra);
        // A search within the message, so that a row may give just the part it is about.
        EXPECT_NE(message.find(c.message), std::string::npos) << message;
    }

    QuietStdout quiet;
    // Whole numbers stop at the first character that is no digit, so 1e3 gives a run time of 1.
    // Real numbers take the exponent too: -2e-3m gives -0.002, and nan gives 0.
    const KeyWordsTessaro table(parseKeyValueDeck("input:MaxIterationNumber 2000x\ninput:MaxRunTime 1e3\n"
                                                  "input:MacroscopicLoad 0.01,nan,-2e-3m,0,0,0\n" +
                                                  std::string(kDeck)),
                                "runs/deck.pde");
    EXPECT_EQ(table.getMaxIter(), 2000);
    EXPECT_EQ(table.getMaxRunTime(), 1);
    double load[6];
    // kDeck has a constant load, so the list is returned as it stands at time 0; the last argument
    // asks for the total load, not an increment.
    table.getMacroscopicLoad(0.0, load, false);
    EXPECT_EQ(std::vector<double>(load, load + 6), (std::vector<double>{0.01, 0, -2e-3, 0, 0, 0}));
}

// A thread count above the processors is kept as asked.
TEST(KeyWordsTessaro, ThreadCountAboveTheProcessorsIsKept)
{
    // Counts the processors this process may run on, which can be fewer than the machine has. With
    // 8 of them the deck asks for 4 * 8 + 3 = 35 threads.
    cpu_set_t set;
    CPU_ZERO(&set);
    ASSERT_EQ(sched_getaffinity(0, sizeof(set), &set), 0);
    const int many = 4 * CPU_COUNT(&set) + 3;
    ::testing::internal::CaptureStdout();
    // Captured by hand rather than through QuietStdout, because the text is needed afterwards to
    // show that no warning was printed.
    const KeyWordsTessaro table(
        parseKeyValueDeck("input:NumberOfThreads " + std::to_string(many) + "\n" + std::string(kDeck)), "d.pde");
    EXPECT_EQ(::testing::internal::GetCapturedStdout().find("Warning"), std::string::npos);
    EXPECT_EQ(table.getNThreads(), many);
    EXPECT_NO_THROW(table.checkValueRanges());
}

// The old-iterate flag is no deck key: the solver entry sets it for the
// step loop once the basic-scheme fields exist.
TEST(KeyWordsTessaro, TheOldIterateFlagIsTheEntrysAlone)
{
    ::testing::internal::CaptureStdout();
    // The deck line with the name of the flag must have no effect: it stays false until the setter
    // is called.
    KeyWordsTessaro table(parseKeyValueDeck(std::string(kDeck) + "sharesOldField 1\n"), "d.pde");
    ::testing::internal::GetCapturedStdout();
    EXPECT_FALSE(table.sharesOldField());
    table.setSharesOldField(true);
    EXPECT_TRUE(table.sharesOldField());
}

// A load type word that the formulation has no load for names the key, the
// word and the words it takes.
TEST(KeyWordsTessaro, WrongLoadTypeWordNamesTheKeyAndTheAcceptedWords)
{
    QuietStdout quiet;
    // The word "strain" comes before the "Stress" of kDeck and wins. PrimaryUnknown selects the
    // formulation Strain, whose load words start with a capital letter.
    const KeyWordsTessaro table(parseKeyValueDeck("input:ProblemFormulation strain\ninput:PrimaryUnknown Strain\n" +
                                                  std::string(kDeck)));
    // The table has been built without complaint; the wrong word is noticed when the load is asked
    // for. An exception during construction would leave the test, as it is outside this block.
    try {
        table.getMacroscopicLoadIncrement();
        ADD_FAILURE() << "accepted";
    } catch (const FatalInputError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Unknown problem formulation Strain (input/ProblemFormulation is \"strain\"; the formulation Strain "
                  "takes one of: Strain, Stress, Mixed, with this letter case)");
    }
}

}  // namespace
}  // namespace tessaro::fft
