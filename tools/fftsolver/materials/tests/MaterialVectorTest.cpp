/*
 * Tests of two material tables, MaterialElasticVector for elastic laws and MaterialVector for heat
 * laws, which turn the material blocks of a deck or a parameter file into law objects looked up by
 * colour. Helpers write blocks as XML text, wrap them in a small deck and make a row of voxels
 * whose colours decide which blocks are built. The tests then ask the tables for their laws,
 * counts, refusals and mean stiffness. Some tests write input files under relative names, so they
 * need a writable working directory, and those files stay there after the run.
 */
#include "tools/fftsolver/materials/MaterialVector.h"

#include "tools/fftsolver/input/FatalInputError.h"
#include "tools/fftsolver/input/KeyWordsTessaro.h"
#include "tools/fftsolver/input/ParameterFile.h"
#include "tools/fftsolver/materials/AnisotropicLinearElasticMaterial.h"
#include "tools/fftsolver/materials/FluidMaterials.h"
#include "tools/fftsolver/materials/HeatLaws.h"
#include "tools/fftsolver/materials/IsotropicLinearElasticMaterial.h"
#include "tools/fftsolver/materials/MooneyRivlinMaterial.h"
#include "tools/fftsolver/materials/OrthotropicLinearElasticMaterial.h"
#include "tools/fftsolver/materials/RigidMaterial.h"
#include "tools/fftsolver/materials/SoftMaterial.h"
#include "tools/fftsolver/materials/TransversalIsotropicLinearElasticMaterial.h"
#include "tools/fftsolver/materials/tests/LawTestSupport.h"

#include <Eigen/LU>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

namespace tessaro::fft {
namespace {

// The name is "m" and the number, so block(3, "SOFT") is called m3 and a law's name tells which
// block it came from. The parameters are raw XML, placed unchanged inside MaterialParameters.
std::string block(int number, const std::string& type, const std::string& parameters = "")
{
    return "<Material><MaterNumber>" + std::to_string(number) + "</MaterNumber><MaterName>m" +
           std::to_string(number) + "</MaterName><Type>" + type + "</Type><MaterialParameters>" + parameters +
           "</MaterialParameters></Material>";
}

std::string elastic(double e, double nu)
{
    std::ostringstream out;
    // Seventeen significant digits bring any double back unchanged from its decimal text, so a
    // test can compare the moduli a law has read with the literals it passed in.
    out.precision(17);
    out << "<E><value>" << e << "</value></E><nu><value>" << nu << "</value></nu>";
    return out.str();
}

// The outer Material element is the inline list; the blocks inside it are Material elements of
// their own. The named m.xml is never written, as the inline list is used without it. The key is
// still given because a deck lacking it draws a message on stderr.
XmlNode deckWith(const std::string& blocks)
{
    return XmlNode::parse("<kestrane><input><MaterialData><MaterParamFile>m.xml</MaterParamFile><Material>" +
                              blocks + "</Material></MaterialData></input></kestrane>",
                          "deck.xml");
}

// Without counts each colour gets one voxel. Counts go with colours by position, so both lists
// need the same length: present({0, 1}, {3, 1}) means three voxels of colour 0 and one of colour
// 1.
MaterialColours present(std::vector<unsigned char> colours, std::vector<std::uint64_t> counts = {})
{
    MaterialColours c;
    c.present = std::move(colours);
    // The size is taken from c.present, which is filled by now; `colours` has been moved from and
    // must not be read here.
    c.voxelCounts = counts.empty() ? std::vector<std::uint64_t>(c.present.size(), 1) : std::move(counts);
    c.fromGeometry = true;
    return c;
}

// A row of voxels of the given colours; `hybrid` lists the hybrid colours of
// the structure.
std::unique_ptr<StaticGeometry> structure(const std::vector<int>& colours,
                                          const std::vector<unsigned char>& hybrid = {})
{
    auto g = testing::makeGeometry(colours.size(), 1, 1, colours);
    // Hybrid colours need no voxels of their own: structure({0}, {200, 201}) has a single voxel,
    // of colour 0, and still lists two hybrid colours.
    g->setHybridTables({}, hybrid);
    return g;
}

// The deck's fluid colour.
class FluidKeywords : public KeyWordsTessaro
{
public:
    // The inherited member is set directly, so no deck has to be parsed to choose the colour.
    explicit FluidKeywords(int colour) { m_fluidColor.value = colour; }
};

// Reference stiffness in Voigt order, normal components first, then shear. The shear diagonal is
// mu and not 2 mu, which goes with engineering shear strains. For e = 1 and nu = 0.25 both lambda
// and mu are 0.4, so the normal diagonal is 1.2. A nu of 0.5 or -1 would divide by zero.
Voigt6x6 isotropicStiffness(double e, double nu)
{
    const double lambda = e * nu / ((1 + nu) * (1 - 2 * nu)), mu = e / (2 * (1 + nu));
    Voigt6x6 c = Voigt6x6::Zero();
    c.topLeftCorner<3, 3>().setConstant(lambda);
    for (int k = 0; k < 3; ++k) {
        // Added and not assigned, because the block already holds lambda and the diagonal has to
        // end as lambda + 2 mu.
        c(k, k) += 2 * mu;
        c(k + 3, k + 3) = mu;
    }
    return c;
}

// Laws that note their destruction in a shared log.
class LoggedElasticLaw : public testing::CubicLaw
{
public:
    // The log is kept by reference and written to in the destructor, so it has to outlive the law.
    explicit LoggedElasticLaw(std::vector<std::string>& log) : CubicLaw(1.0, 0.0), m_log(log) {}
    ~LoggedElasticLaw() override { m_log.push_back("elastic"); }

private:
    std::vector<std::string>& m_log;
};

// Writes to the same log as the elastic law, so the order of the entries is the order of
// destruction across both.
class LoggedHeatLaw : public IsolatingMaterial
{
public:
    explicit LoggedHeatLaw(std::vector<std::string>& log)
        : IsolatingMaterial("i", 1, nullptr, nullptr, nullptr, nullptr), m_log(log)
    {
    }
    ~LoggedHeatLaw() override { m_log.push_back("heat"); }

private:
    std::vector<std::string>& m_log;
};

// A holder frees its elastic law before its heat law (the reverse of the
// members' own order), and an empty holder frees nothing.
TEST(MaterialVectorTest, HolderDestroysTheElasticLawBeforeTheHeatLaw)
{
    // Declared outside the inner scopes so that it is still alive when the holder's laws write to
    // it on their way out.
    std::vector<std::string> log;
    {
        Material empty;
        EXPECT_EQ(empty.elastic, nullptr);
        EXPECT_EQ(empty.heat, nullptr);
    }
    {
        Material holder;
        holder.heat = std::make_unique<LoggedHeatLaw>(log);
        holder.elastic = std::make_unique<LoggedElasticLaw>(log);
    }
    // The holder has just left its scope. Comparing the whole list also shows that each law was
    // destroyed exactly once.
    EXPECT_EQ(log, (std::vector<std::string>{"elastic", "heat"}));
}

// The structure's colours select the blocks: the row {3, 0, 2} takes blocks 0, 2 and 3 and leaves
// block 1 unbuilt, although its type is a valid one. The later parts repeat the selection without
// a geometry, with hybrid colours and with a deck name that does not end in ".xml".
TEST(MaterialVectorTest, BuildsLawsOnlyForPresentColours)
{
    const KeyWordsTessaro keywords;
    auto g = structure({3, 0, 2});
    const MaterialElasticVector table("deck.xml",
                                      deckWith(block(0, "LE", elastic(1, 0.25)) + block(1, "RIGID") +
                                               block(2, "SOFT") + block(3, "LEH", elastic(4, 0.3))),
                                      g.get(), nullptr, keywords, nullptr, nullptr, "");
    EXPECT_EQ(table.createdCount(), 3u);
    // The highest colour built is 3, so the lookup has the four entries 0 to 3, one of them empty.
    EXPECT_EQ(table.lookupLength(), 4u);
    EXPECT_EQ(table.find(1), nullptr);
    // Colour 1 is a hole inside the lookup and 200 lies beyond its end; both give null and not an
    // error.
    EXPECT_EQ(table.find(200), nullptr);
    ASSERT_NE(table.elasticLaw(3), nullptr);
    EXPECT_EQ(table.elasticLaw(3)->name(), "m3");
    const auto* leh = dynamic_cast<const IsotropicLinearElasticMaterial*>(table.elasticLaw(3));
    ASSERT_NE(leh, nullptr);
    EXPECT_DOUBLE_EQ(leh->getE(), 4.0);
    EXPECT_DOUBLE_EQ(leh->getNu(), 0.3);
    EXPECT_TRUE(table.elasticLaw(2)->isSoft());
    EXPECT_TRUE(table.hasSoftMaterial(present({0, 2})));
    EXPECT_FALSE(table.hasRigidMaterial(present({0, 2})));
    EXPECT_TRUE(table.coversAllColours(present({0, 2, 3})));
    // Colour 1 has a block in the deck but no law in the table, and it is the laws that count for
    // coverage.
    EXPECT_FALSE(table.coversAllColours(present({0, 1})));

    // Without a geometry the colours 0 to 15 are present; 16 is skipped.
    const MaterialElasticVector loose("deck.xml", deckWith(block(15, "RIGID") + block(16, "RIGID")), nullptr,
                                      nullptr, keywords, nullptr, nullptr, "");
    EXPECT_EQ(loose.createdCount(), 1u);
    EXPECT_TRUE(loose.hasRigidMaterial(MaterialColours::withoutGeometry()));

    // Hybrid colours take their own blocks when no automatic mixing law is asked for.
    auto withHybrid = structure({0}, {200, 201});
    // The hybrid case rests on the default of this keyword. If the default changed, the test would
    // stop here and not at a puzzling count further down.
    ASSERT_FALSE(keywords.getFastEstimateSolution());
    const MaterialElasticVector hybrid("deck.xml", deckWith(block(0, "SOFT") + block(200, "RIGID")),
                                       withHybrid.get(), nullptr, keywords, nullptr, nullptr, "");
    EXPECT_EQ(hybrid.createdCount(), 2u);
    EXPECT_TRUE(hybrid.elasticLaw(200)->isRigid());
    // A hybrid colour that has no block is left without a law; the table is built all the same.
    EXPECT_EQ(hybrid.find(201), nullptr);
    // They are taken in the file's order, not in the structure's.
    const MaterialElasticVector fileOrder("deck.xml",
                                          deckWith(block(0, "SOFT") + block(201, "SOFT") + block(200, "RIGID")),
                                          withHybrid.get(), nullptr, keywords, nullptr, nullptr, "");
    ASSERT_EQ(fileOrder.createdCount(), 3u);
    // The structure lists 200 before 201 and the deck 201 before 200, so the positions in the list
    // tell which order was followed. Index 0 is the law of colour 0.
    EXPECT_EQ(fileOrder.materialList()[1].get(), fileOrder.find(201));
    EXPECT_EQ(fileOrder.materialList()[2].get(), fileOrder.find(200));

    // Colour 0 is in the structure and its block is valid, yet nothing is built and nothing is
    // thrown: the ending of the deck's name decides, not the XML handed in.
    const MaterialElasticVector none("deck.txt", deckWith(block(0, "LE")), g.get(), nullptr, keywords, nullptr,
                                     nullptr, "");
    EXPECT_EQ(none.createdCount(), 0u);
}

// Each code of the factory builds its law class, handed the geometry and the
// table's rules.
TEST(MaterialVectorTest, BuildsTheLawOfEachCode)
{
    const KeyWordsTessaro keywords;
    // One rule is passed for both quadrature arguments, so the pointer comparison below holds
    // whichever of the two a law keeps.
    auto rule = std::make_shared<QuadratureRule>(2);
    // Pairs each type code with a check of the law's dynamic class. LETI and LEHTI lead to the
    // same class, so this table does not tell those two apart.
    const std::vector<std::pair<std::string, std::function<bool(const DiscretizedElasticMaterial*)>>> codes = {
        {"LE", [](auto* l) { return dynamic_cast<const IsotropicLinearElasticMaterial*>(l) != nullptr; }},
        {"SOFT", [](auto* l) { return dynamic_cast<const SoftMaterial*>(l) != nullptr; }},
        {"RIGID", [](auto* l) { return dynamic_cast<const RigidMaterial*>(l) != nullptr; }},
        {"LETI", [](auto* l) { return dynamic_cast<const TransversalIsotropicLinearElasticMaterial*>(l) != nullptr; }},
        {"LEHTI", [](auto* l) { return dynamic_cast<const TransversalIsotropicLinearElasticMaterial*>(l) != nullptr; }},
        {"LEORTH", [](auto* l) { return dynamic_cast<const OrthotropicLinearElasticMaterial*>(l) != nullptr; }},
        {"LEANISO", [](auto* l) { return dynamic_cast<const AnisotropicLinearElasticMaterial*>(l) != nullptr; }},
        {"FLUID", [](auto* l) { return dynamic_cast<const IncompressibleFluid*>(l) != nullptr; }},
        {"COMPRESSIBLE_FLUID",
         [](auto* l) {
             // A dynamic_cast to the plain class also succeeds on a class derived from it, so the
             // expansion variant is ruled out separately. Without the second cast this entry would
             // accept either law.
             return dynamic_cast<const CompressibleFluid*>(l) != nullptr &&
                    dynamic_cast<const CompressibleFluidWithThermalExpansion*>(l) == nullptr;
         }},
        {"COMPRESSIBLE_FLUID_TE",
         [](auto* l) { return dynamic_cast<const CompressibleFluidWithThermalExpansion*>(l) != nullptr; }},
        {"MR", [](auto* l) { return dynamic_cast<const MooneyRivlinMaterial*>(l) != nullptr; }},
    };
    ::testing::internal::CaptureStderr();  // the parameter reader's messages of missing constants
    for (const auto& [code, isItsClass] : codes) {
        // Every code gets a block with only E and nu; laws that want other constants report them
        // and are still built. There is no geometry, so colour 4 is served as one of the default
        // colours 0 to 15.
        const MaterialElasticVector table("deck.xml", deckWith(block(4, code, elastic(2, 0.3))), nullptr, nullptr,
                                          keywords, rule, rule, "");
        const DiscretizedElasticMaterial* law = table.elasticLaw(4);
        ASSERT_NE(law, nullptr) << code;
        EXPECT_TRUE(isItsClass(law)) << code;
        EXPECT_EQ(law->colour(), 4) << code;
        EXPECT_EQ(law->quadratureRule(), rule) << code;
        EXPECT_EQ(law->name(), "m4") << code;
    }
    ::testing::internal::GetCapturedStderr();
}

// Bad blocks are refused in the constructor, which throws, so no partly filled table is left to
// look at. Each case gives a block list and the full text expected from the exception. The last
// part has no inline list and names a file that does not exist.
TEST(MaterialVectorTest, RefusesBlocksItCannotBuild)
{
    const KeyWordsTessaro keywords;
    struct Case
    {
        const char* what;
        std::string blocks;
        const char* message;
    };
    // The blocks of the duplicate case differ in type, so the shared number alone is enough for a
    // refusal. The heat table further down behaves differently: there a later block replaces the
    // earlier one.
    const Case cases[] = {
        {"unknown code", block(0, "foo"), "Unknown material type \"foo\" (Type of material 0)"},
        // The user-routine law with expansion is built: without a routine
        // it stops at its set-up.
        {"user routine without a file", block(0, "UMATTE"), "UMAT Fortran Routine does not exist"},
        {"duplicate", block(0, "LE") + block(0, "SOFT"),
         "Specifying the same material number multiple times in the material file is not supported"},
    };
    for (const Case& c : cases) {
        try {
            MaterialElasticVector table("deck.xml", deckWith(c.blocks), nullptr, nullptr, keywords, nullptr, nullptr,
                                        "");
            // Reached only if the constructor did not throw. An exception of another type is not
            // caught here and is left to the test framework, which reports it as a failure.
            ADD_FAILURE() << c.what;
        } catch (const FatalInputError& e) {
            EXPECT_EQ(std::string(e.what()), c.message) << c.what;
            EXPECT_EQ(e.exitCode(), 1);
        }
    }
    const XmlNode noList = XmlNode::parse(
        "<kestrane><input><MaterialData><MaterParamFile>none.xml</MaterParamFile></MaterialData></input></kestrane>",
        "deck.xml");
    try {
        // The last argument goes in front of the file name from the deck: "run/" and "none.xml"
        // give the path quoted in the message.
        MaterialElasticVector table("run/deck.xml", noList, nullptr, nullptr, keywords, nullptr, nullptr, "run/");
        ADD_FAILURE();
    } catch (const FatalInputError& e) {
        EXPECT_EQ(std::string(e.what()), "Material parameter file run/none.xml does not exist!");
    }
}

// An incompressible fluid on another colour than the fluid colour is built
// all the same, after two warning lines.
TEST(MaterialVectorTest, WarnsOfAFluidOffTheFluidColour)
{
    auto g = structure({3});
    // Colour 3 is the only one in the structure. The first pass makes it the fluid colour and must
    // stay silent; the second sets 5 and must warn.
    for (const int fluidColour : {3, 5}) {
        const FluidKeywords keywords(fluidColour);
        ::testing::internal::CaptureStderr();
        const MaterialElasticVector table("deck.xml", deckWith(block(3, "FLUID", "<eta><value>2</value></eta>")),
                                          g.get(), nullptr, keywords, nullptr, nullptr, "");
        const std::string warning = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(dynamic_cast<const IncompressibleFluid*>(table.elasticLaw(3)), nullptr) << fluidColour;
        // The whole captured text is compared, so a stray message in either pass fails as well.
        EXPECT_EQ(warning, fluidColour == 3 ? std::string()
                                            : std::string("Warning: IncompressibleFluid used for color 3\n"
                                                          "         Fluid color should be equal to 5\n"));
    }
}

TEST(MaterialVectorTest, ReadsBlocksFromAnXmlMaterialFile)
{
    const KeyWordsTessaro keywords;
    // The stream is a temporary that is destroyed at the end of this statement, which flushes and
    // closes the file before the table reads it. The blocks sit directly under the root element.
    std::ofstream("mat.xml") << "<List>" << block(1, "SOFT") << block(2, "RIGID") << "</List>";
    const XmlNode deck = XmlNode::parse(
        "<kestrane><input><MaterialData><MaterParamFile>mat.xml</MaterParamFile></MaterialData></input></kestrane>",
        "deck.xml");
    auto g = structure({1, 2});
    const MaterialElasticVector fromFile("deck.xml", deck, g.get(), nullptr, keywords, nullptr, nullptr, "");
    EXPECT_EQ(fromFile.paramFilePath(), "mat.xml");
    EXPECT_TRUE(fromFile.elasticLaw(1)->isSoft());
    EXPECT_TRUE(fromFile.elasticLaw(2)->isRigid());

    // An inline list needs no file: the missing key is reported, the list is read.
    const XmlNode inlineOnly = XmlNode::parse(
        "<kestrane><input><MaterialData><Material>" + block(1, "RIGID") + "</Material></MaterialData></input></kestrane>",
        "deck.xml");
    ::testing::internal::CaptureStderr();
    const MaterialElasticVector fromList("deck.xml", inlineOnly, g.get(), nullptr, keywords, nullptr, nullptr, "");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "Problem reading the parameter input/MaterialData/MaterParamFile\n");
    // The structure also has colour 2, for which the list holds no block; that is not an error,
    // the colour just gets no law.
    EXPECT_EQ(fromList.createdCount(), 1u);
    EXPECT_TRUE(fromList.elasticLaw(1)->isRigid());
}

// A "pde" deck's table reads its ".cff" file through its own reader: one
// block per material number, as the XML blocks are.
TEST(MaterialVectorTest, ReadsTheBlocksOfAMaterialParameterFile)
{
    // Entries belong together by the number at the end of their key, so the three lines ending in
    // 7 become one block, Material7. The first line says 2, yet one block results, as only one
    // number has entries.
    std::ofstream("table.cff") << "Materials 2\nType7 Isotropic\nYoung7 210000\nPoisson7 0.3\n";
    const XmlNode tree = MaterialVector::readMaterialParameterFile("table.cff");
    ASSERT_EQ(tree.childCount(), 1);
    const XmlNode material = tree.child(0);
    EXPECT_EQ(material.name(), "Material7");
    EXPECT_EQ(material.childByPath("Type", false, '/').text(0), "LE");
    EXPECT_EQ(material.childByPath("MaterNumber", false, '/').text(0), "7");
    // The tree keeps the value as text, so it is compared as text; Poisson7 has become the
    // parameter nu.
    EXPECT_EQ(material.childByPath("MaterialParameters/nu", false, '/').text(0), "0.3");
}

// A "pde" deck takes its blocks from the ".cff" file named in the deck,
// beside it: only the structure's colours get laws, named by their number.
TEST(MaterialVectorTest, PdeDeckBuildsTheStructureColoursOfItsParameterFile)
{
    // If the directory is already there this returns false without an error, so the test can be
    // run again in the same place.
    std::filesystem::create_directory("run");
    {
        // The enclosing scope closes the stream, and so flushes the file, before the table opens
        // it.
        std::ofstream cff("run/table.cff");
        // Young's modulus is 1000 (m + 1), different for each material, so the E of a law shows
        // which entries it was read from: material 3 has 4000.
        for (int m = 0; m < 16; ++m)
            cff << "Type" << m << " Isotropic\nYoung" << m << " " << 1000 * (m + 1) << "\nPoisson" << m
                << " 0.3\n";
    }
    // This deck names its file under MaterParamValues, where the "xml" decks above use
    // MaterialData.
    const XmlNode deck = XmlNode::parse(
        "<kestrane><input><MaterParamValues><MaterParamFile>table.cff</MaterParamFile></MaterParamValues>"
        "</input></kestrane>",
        "deck.pde");
    const KeyWordsTessaro keywords;
    // Colour 3 occurs twice but gets one law, so two laws come out of the file's 16 materials.
    auto g = structure({3, 0, 3});
    const MaterialElasticVector table("run/deck.pde", deck, g.get(), nullptr, keywords, nullptr, nullptr, "run/");
    EXPECT_EQ(table.paramFilePath(), "run/table.cff");
    EXPECT_EQ(table.createdCount(), 2u);
    EXPECT_EQ(table.lookupLength(), 4u);
    EXPECT_EQ(table.find(1), nullptr);
    const auto* three = dynamic_cast<const IsotropicLinearElasticMaterial*>(table.elasticLaw(3));
    ASSERT_NE(three, nullptr);
    EXPECT_EQ(three->name(), "Material 3");
    EXPECT_DOUBLE_EQ(three->getE(), 4000.0);
    ASSERT_NE(table.elasticLaw(0), nullptr);
    EXPECT_EQ(table.elasticLaw(0)->name(), "Material 0");
}

// The heat table keeps rules of its own: it fills only the heat side of its entries, accepts a
// repeated number and cannot do without a geometry.
TEST(MaterialVectorTest, HeatFormBuildsHeatLawsAndLetsALaterBlockReplace)
{
    const auto g = structure({0, 1, 2});
    const MaterialVector heat("deck.xml",
                              deckWith(block(0, "LH", "<kappa>2.5</kappa>") + block(1, "ISOLATE") +
                                       block(1, "LEH", "<kappa>4</kappa>") + block(2, "ISOLATE") +
                                       block(3, "LH", "<kappa>1</kappa>")),
                              g.get(), nullptr, nullptr, nullptr, nullptr);
    // Five blocks give four creations. Block 3 is skipped because no voxel has its colour, while
    // both blocks of colour 1 count, though only the second one's law remains.
    EXPECT_EQ(heat.createdCount(), 4u);
    EXPECT_EQ(heat.elasticLaw(0), nullptr);
    // A single kappa becomes a conductivity matrix with kappa on the diagonal and zeros elsewhere.
    EXPECT_EQ(heat.heatLaw(0)->getMatrixOfVoxel(0, 0, 0, 0), 2.5 * Eigen::Matrix3d::Identity());
    // The later LEH block has replaced ISOLATE. The elastic table takes the code LEH too, so such
    // a block can serve either table.
    EXPECT_FALSE(heat.heatLaw(1)->isIsolating());
    EXPECT_EQ(heat.heatLaw(1)->getMatrixOfVoxel(0, 0, 0, 0)(2, 2), 4.0);
    EXPECT_TRUE(heat.heatLaw(2)->isIsolating());
    EXPECT_EQ(heat.heatLaw(2)->getMatrixOfVoxel(0, 0, 0, 0), Eigen::Matrix3d::Zero());

    // Only "xml" decks carry heat blocks.
    EXPECT_EQ(MaterialVector("deck.pde", deckWith(block(0, "LH")), g.get(), nullptr, nullptr, nullptr, nullptr)
                  .createdCount(),
              0u);
    // LE builds a law in the elastic table but is refused here. Only the quoted code is looked for
    // in the message, not its full wording.
    for (const char* code : {"LE"}) {
        try {
            MaterialVector table("deck.xml", deckWith(block(0, code)), g.get(), nullptr, nullptr, nullptr, nullptr);
            ADD_FAILURE() << code;
        } catch (const FatalInputError& e) {
            EXPECT_NE(std::string(e.what()).find(std::string("\"") + code + "\""), std::string::npos) << e.what();
        }
    }
    // The colours are the structure's: without one there are none to serve.
    try {
        // In the same situation the elastic table falls back to the colours 0 to 15; this one
        // throws.
        MaterialVector table("deck.xml", deckWith(block(0, "LH")), nullptr, nullptr, nullptr, nullptr, nullptr);
        ADD_FAILURE() << "no geometry";
    } catch (const FatalInputError& e) {
        EXPECT_NE(std::string(e.what()).find("needs the structure's geometry"), std::string::npos) << e.what();
    }
}

// Two isotropic phases with one Poisson ratio: lambda and mu are linear in
// E, so the Voigt mean is the isotropic stiffness of the mean E and the
// Reuss mean the compliance of the harmonic mean E.
TEST(MaterialVectorTest, VoigtAndReussMeansOfIsotropicPhases)
{
    const KeyWordsTessaro keywords;
    // The structure serves only to get both laws built. The volume shares come from the counts
    // passed to the means, as the 3 to 1 case at the end shows.
    auto g = structure({0, 1});
    const MaterialElasticVector table(
        "deck.xml", deckWith(block(0, "LE", elastic(1, 0.25)) + block(1, "LE", elastic(10, 0.25))), g.get(), nullptr,
        keywords, nullptr, nullptr, "");
    // Equal counts give each phase half the volume: E_V = (1 + 10) / 2 = 5.5.
    const Voigt6x6 voigt = table.voigtStiffness(present({0, 1}, {4, 4}));
    // Here 1 / E_R = 0.5 / 1 + 0.5 / 10 = 0.55, so E_R = 20 / 11, about 1.82. The result is a
    // compliance and is therefore compared with the inverse of a stiffness.
    const Voigt6x6 reuss = table.reussCompliance(present({0, 1}, {4, 4}));
    EXPECT_LT((voigt - isotropicStiffness(5.5, 0.25)).cwiseAbs().maxCoeff(), 1e-12);
    EXPECT_LT((reuss - isotropicStiffness(20.0 / 11.0, 0.25).inverse()).cwiseAbs().maxCoeff(), 1e-12);

    // One quarter stiff: E_V = 0.25 * 10 + 0.75 * 1.
    const Voigt6x6 quarter = table.voigtStiffness(present({0, 1}, {3, 1}));
    EXPECT_LT((quarter - isotropicStiffness(3.25, 0.25)).cwiseAbs().maxCoeff(), 1e-12);
}

}  // namespace
}  // namespace tessaro::fft
