/*
 * Tests that write structure files into the test directory, read them back through a fresh
 * TadFile, and compare block texts, material IDs and error messages. The first tests make the
 * round trip from generated objects. Later ones feed hand-written texts with broken, cut or older
 * content to see what is refused and with which message. The last ones read a file of 6000 objects
 * whole and as a stream, with the whole read as the reference. Two things outlast a single
 * TadFile: the static XML style setting and the files in the test directory.
 */
#include "structure/tadfile/TadFile.h"

#include "core/results/Release.h"
#include "core/settings/SettingsMap.h"
#include "core/testsupport/TestDir.h"
#include "structure/fibres/AngularFiberProfile.h"
#include "structure/fibres/ArbitraryFiberProfile.h"
#include "structure/fibres/CelluloseFiberProfile.h"
#include "structure/fibres/CircularFiberProfile.h"
#include "structure/fibres/CurvedFiberTAD.h"
#include "structure/fibres/RosettaFiberProfile.h"
#include "structure/fibres/EllipticalFiberProfile.h"
#include "structure/fibres/FiniteFiberTAD.h"
#include "structure/fibres/GeneralFiberTAD.h"
#include "structure/fibres/HollowFiberProfile.h"
#include "structure/fibres/InfiniteFiberTAD.h"
#include "structure/fibres/RectangularFiberProfile.h"
#include "structure/objects/BoxTAD.h"
#include "structure/objects/CombinedObjectTAD.h"
#include "structure/objects/ConvexPolyhedronTAD.h"
#include "structure/objects/PlanarPolyhedronTAD.h"
#include "structure/objects/Domain.h"
#include "structure/objects/EllipsoidTAD.h"
#include "structure/objects/HollowSphereTAD.h"
#include "structure/objects/IntersectedObjectTAD.h"
#include "structure/objects/SphereTAD.h"
#include "structure/objects/SurfaceTAD.h"
#include "structure/objects/TriangleTAD.h"
#include "structure/objects/tests/ObjectTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace tessaro {
namespace {

using testing::blockText;
using testing::readFile;
using testing::testDir;
using testing::writeFile;
using V = Vec3<double>;

// Joins a file name to the test directory, as the QString that TadFile takes; the callers convert
// it back to std::string for readFile and writeFile.
QString pathOf(const std::string& name)
{
    return QString::fromStdString((testDir() / name).string());
}

// The domain behind most of the files here. Its three voxel counts differ, as do the two material
// IDs and the overlap mode, so a value read into the wrong field shows up in the comparisons.
Domain sampleDomain()
{
    Domain d;
    d.setByVoxelNumber(V(0.5, -1, 2), 40, 30, 20, 1e-6, {true, false, true});
    d.OverlapMode = 3;
    d.OverlapMaterialID = 7;
    d.HollowMaterialID = 4;
    return d;
}

// One object of every type, in the lengths a generator would use.
std::vector<std::unique_ptr<BaseTAD>> everyType()
{
    // The order fixes the block numbers: index i becomes Object i+1, so the twenty entries give
    // Object1 to Object20. The style test looks for Object10, so the list needs at least ten
    // entries.
    std::vector<std::unique_ptr<BaseTAD>> list;
    list.push_back(std::make_unique<SphereTAD>(V(1.5e-6, 2e-6, 3.25e-6), 1.5e-6));
    list.push_back(std::make_unique<HollowSphereTAD>(V(4e-6, 4e-6, 4e-6), 2e-6, 1e-6));
    list.push_back(std::make_unique<EllipsoidTAD>(V(5e-6, 1e-6, 2e-6), V(1, 0, 0), V(0, 0, 1), 3e-6, 2e-6, 1e-6));
    list.push_back(std::make_unique<BoxTAD>(V(2e-6, 3e-6, 4e-6), V(0, 1, 0), V(-1, 0, 0), 2e-6, 4e-6, 6e-6, 0.5e-6, 1));
    auto combined = std::make_unique<CombinedObjectTAD>(V(1e-6, 1e-6, 1e-6), 2.0, V(0, 1, 0), V(-1, 0, 0));
    // The two parts are added with different flags, so the flag cannot be dropped on writing or
    // reading without changing the block text.
    combined->addObject(std::make_unique<SphereTAD>(V(1e-6, 0, 0), 1e-6), true);
    combined->addObject(std::make_unique<BoxTAD>(V(0, 0, 0), V(1, 0, 0), V(0, 1, 0), 1e-6, 1e-6, 1e-6, 0, 0), false);
    list.push_back(std::move(combined));
    auto intersected = std::make_unique<IntersectedObjectTAD>();
    intersected->addObject(std::make_unique<SphereTAD>(V(0, 0, 0), 2e-6));
    intersected->addObject(std::make_unique<SphereTAD>(V(1e-6, 0, 0), 2e-6));
    list.push_back(std::move(intersected));
    // The first end is the one cut by a plane, so the normal goes in through setCuttingPlane1; the
    // general fibre below has its plane at the second end and uses setCuttingPlane2.
    auto cut = std::make_unique<FiniteFiberTAD>(V(0, 0, 0), V(1e-5, 0, 0), CuttingPlane, Rounded,
                                                std::make_unique<CircularFiberProfile>(1e-6));
    // The normal has unit length (0.36 + 0.64 = 1) and points away from the second end, which lies
    // along +x.
    cut->setCuttingPlane1(V(-0.6, 0.8, 0));
    list.push_back(std::move(cut));
    list.push_back(std::make_unique<FiniteFiberTAD>(V(1e-6, 2e-6, 0), V(1e-6, 2e-6, 8e-6), Flat, Flat,
                                                    std::make_unique<HollowFiberProfile>(2e-6, 3e-6, 1e-6, 1.5e-6)));
    list.push_back(std::make_unique<FiniteFiberTAD>(
        V(0, 0, 0), V(0, 4e-6, 0), Rounded, Flat, std::make_unique<EllipticalFiberProfile>(2e-6, 1e-6, V(1, 0, 0))));
    list.push_back(std::make_unique<InfiniteFiberTAD>(
        V(3e-6, 3e-6, 3e-6), V(0, 0, 1), std::make_unique<RectangularFiberProfile>(2e-6, 1e-6, V(0, 1, 0))));
    V x(1, 0, 0), y(0, 1, 0), z(0, 0, 1);
    list.push_back(std::make_unique<FiniteFiberTAD>(V(0, 0, 0), V(0, 0, 4e-6), Flat, Flat,
                                                    std::make_unique<AngularFiberProfile>(1e-6, 2e-6, 6, x, y)));
    list.push_back(std::make_unique<FiniteFiberTAD>(V(0, 0, 0), V(4e-6, 0, 0), Flat, Rounded,
                                                    std::make_unique<RosettaFiberProfile>(1e-6, 0.25, 5, y)));
    list.push_back(std::make_unique<InfiniteFiberTAD>(
        V(0, 1e-6, 0), V(1, 0, 0), std::make_unique<CelluloseFiberProfile>(2e-6, 1e-6, 1e-6, 0.5e-6, z)));
    bool ok = false;
    list.push_back(std::make_unique<FiniteFiberTAD>(
        V(0, 0, 0), V(0, 5e-6, 0), Flat, Flat,
        std::make_unique<ArbitraryFiberProfile>(std::vector<double>{1e-6, 2e-6, 1.5e-6}, std::vector<double>{},
                                                std::vector<double>{120, 240}, x, ok)));
    auto curved = std::make_unique<CurvedFiberTAD>(
        CuttingPlane, Rounded, std::make_unique<EllipticalFiberProfile>(1e-6, 0.5e-6, V(0, 0, 1)));
    curved->setCuttingPlane1(V(-0.8, 0, 0.6));
    // The second segment starts at the point where the first one ends, (4e-6, 0, 0), so the two
    // form one connected path.
    curved->addSegment(V(0, 0, 0), V(4e-6, 0, 0));
    curved->addSegment(V(4e-6, 0, 0), V(4e-6, 3e-6, 1e-6));
    list.push_back(std::move(curved));
    auto general = std::make_unique<GeneralFiberTAD>(Flat, CuttingPlane, std::make_unique<HollowFiberProfile>(1, 0.5));
    general->setCuttingPlane2(V(0.6, 0.8, 0));
    // The second segment's profile has the lengths of each pair swapped, so profiles assigned to
    // the wrong segment change the block text.
    general->addSegment(V(0, 0, 0), V(2e-6, 0, 0), std::make_unique<HollowFiberProfile>(1e-6, 2e-6, 0.5e-6, 1e-6));
    general->addSegment(V(2e-6, 0, 0), V(3e-6, 2e-6, 0), std::make_unique<HollowFiberProfile>(2e-6, 1e-6, 1e-6, 0.5e-6));
    list.push_back(std::move(general));
    list.push_back(std::make_unique<ConvexPolyhedronTAD>(
        V(1e-6, 1e-6, 1e-6),
        std::vector<V>{V(1e-6, 0, 0), V(0, 1e-6, 0), V(0, 0, 1e-6), V(-1e-6, -1e-6, -1e-6)}));
    list.push_back(std::make_unique<PlanarPolyhedronTAD>(V(0, 0, 0), V(0, 0, 1), V(1, 0, 0), 1e-6,
                                                         std::vector<double>{1e-6, 2e-6, 1.5e-6},
                                                         std::vector<double>{120, 120}));
    list.push_back(std::make_unique<TriangleTAD>(V(1e-6, 0, 0), V(1e-6, 0, 0), V(0, 1e-6, 0), V(-1e-6, -1e-6, 0),
                                                 0.5e-6, V(0, 0, 1)));
    // The two triangles share the edge between the origin and (1e-6, 0, 0) and run along it in
    // opposite directions.
    list.push_back(std::make_unique<SurfaceTAD>(
        PolygonList{Polygon{{V(0, 0, 0), V(1e-6, 0, 0), V(0, 1e-6, 0)}, V()},
                    Polygon{{V(1e-6, 0, 0), V(0, 0, 0), V(0, -1e-6, 1e-6)}, V()}},
        std::vector<double>{0.2e-6, 0.4e-6}));
    return list;
}

// Makes the round trip once per text style, with the same objects, domain and materials, and
// checks both the raw text and what a new TadFile reads from it.
TEST(TadFile, WritesAndRereadsEveryObjectTypeInBothStyles)
{
    const Domain domain = sampleDomain();
    // The index is the material ID, so the sixteen entries stand for IDs 0 to 15.
    std::vector<ConstituentMaterial> materials(16);
    materials[1].makeSolid(QStringLiteral("Glass"));
    materials[2].makeFluid(QStringLiteral("Water"));
    const auto objects = everyType();
    for (const bool nested : {true, false}) {
        // The style is a static setting and not part of one file object, so it has to be chosen
        // before the file is written.
        TadFile::setUseXMLStyle(nested);
        const QString name = pathOf(nested ? "nested.tad" : "flat.tad");
        {
            TadFile file(name);
            ASSERT_TRUE(file.open(0, PresentRelease));
            ASSERT_TRUE(file.setDomain(domain));
            ASSERT_TRUE(file.setConstituentMaterials(materials));
            // The IDs run from 1 to 15 and then start again: index 14 gets 15 and index 15 gets 1.
            // The last argument alternates, so both of its values are written.
            for (std::size_t i = 0; i < objects.size(); ++i)
                ASSERT_TRUE(file.writeObject(*objects[i], static_cast<unsigned char>(i % 15 + 1), i % 2 == 0));
            // Closing explicitly makes a failure at this last step visible with its message; a
            // destructor could not report it.
            ASSERT_TRUE(file.close()) << file.getErrorMessage().toStdString();
        }
        // Back to the nested style before anything can fail below: the setting outlives this test,
        // and other tests search written text for nested block tags. It also means the flat file
        // is read while the nested style is set.
        TadFile::setUseXMLStyle(true);
        const std::string text = readFile(name.toStdString());
        // Searching backwards from position 0 can match only at the very start, so this checks the
        // prefix. The header block is nested in both styles.
        EXPECT_EQ(text.rfind("// the length unit is [m]\n// the domain-material has the materialID 0\n<Header>\n", 0), 0u);
        EXPECT_NE(text.find(nested ? "<Object10>" : "Object10:Type"), std::string::npos);

        TadFile file(name);
        ASSERT_TRUE(file.open(1, 0)) << file.getErrorMessage().toStdString();
        EXPECT_EQ(file.release(), PresentRelease);
        ASSERT_EQ(file.numberOfObjects(), static_cast<int>(objects.size()));
        const auto readDomain = file.domain();
        ASSERT_TRUE(readDomain);
        EXPECT_EQ(readDomain->getNX(), 40);
        EXPECT_EQ(readDomain->getNZ(), 20);
        // An exact comparison on purpose: the voxel length must come back from its text as the
        // same double.
        EXPECT_EQ(readDomain->voxelLength(), 1e-6);
        EXPECT_EQ(readDomain->origin, V(0.5, -1, 2));
        EXPECT_EQ(readDomain->periodic, (std::array<bool, 3>{true, false, true}));
        EXPECT_EQ(readDomain->OverlapMode, 3);
        EXPECT_EQ(readDomain->OverlapMaterialID, 7);
        EXPECT_EQ(readDomain->HollowMaterialID, 4);
        bool found = false;
        const auto readMaterials = file.constituentMaterials(found);
        EXPECT_TRUE(found);
        EXPECT_EQ(readMaterials[1], materials[1]);
        EXPECT_EQ(readMaterials[2], materials[2]);
        for (int i = 0; i < file.numberOfObjects(); ++i) {
            const auto object = file.readObject(i);
            ASSERT_TRUE(object) << file.getErrorMessage().toStdString();
            EXPECT_EQ(object->typeName(), objects[i]->typeName());
            // Comparing the written blocks covers whatever an object puts into its block, without
            // needing an equality operator for each type.
            EXPECT_EQ(blockText(*object, 10), blockText(*objects[i], 10));
            // loadObjectBlock returns the material ID of the block, here the one given to
            // writeObject for the same index.
            EXPECT_EQ(file.loadObjectBlock(i), i % 15 + 1);
        }
        // Indices start at 0, so the object count itself is the first index past the end and must
        // give null.
        EXPECT_FALSE(file.readObject(static_cast<int>(objects.size())));
        EXPECT_TRUE(file.close());
        // Closing also drops what was read, the domain included.
        EXPECT_FALSE(file.domain());
    }
}

// A file without objects must still be complete: the object count goes into space kept free after
// the header, and the file does not grow beyond that space.
TEST(TadFile, EmptyFileKeepsItsClosingBlockInTheReservedArea)
{
    const QString name = pathOf("empty.tad");
    {
        TadFile file(name);
        ASSERT_TRUE(file.open(0, PresentRelease));
        // A second open on an open file is refused and must leave the first one usable, as the
        // rest of the block relies on it.
        EXPECT_FALSE(file.open(0, PresentRelease));
        file.setDomain(sampleDomain());
        // Nothing can be loaded from a file opened for writing: the ID is 0 and the object null.
        // There is no close() in this block, so the destructor has to finish the file.
        EXPECT_EQ(file.loadObjectBlock(0), 0);
        EXPECT_FALSE(file.readObject(0));
    }
    const std::string text = readFile(name.toStdString());
    // The 11 is the length of the search text, nine characters of tag and two line breaks, so this
    // is the offset of the first byte after the blank line.
    const std::size_t reserved = text.find("</Header>\n\n") + 11;
    // Nothing follows the reserved area, and the closing block lies inside it.
    EXPECT_EQ(text.size(), reserved + 40 * 81);
    EXPECT_NE(text.find("NumberOfObjects"), std::string::npos);
    EXPECT_LT(text.find("NumberOfObjects"), reserved + 40 * 81);
    TadFile file(name);
    ASSERT_TRUE(file.open(1, 0));
    EXPECT_EQ(file.numberOfObjects(), 0);
    // The file is open for reading, so a domain cannot be set.
    EXPECT_FALSE(file.setDomain(sampleDomain()));
}

// Checks the case where the closing data does not fit in the space kept for it: everything must
// still be written, and the objects must read back unchanged.
TEST(TadFile, ClosingBlockLargerThanItsAreaNeverOverwritesObjects)
{
    std::vector<ConstituentMaterial> materials(16);
    for (int k = 1; k < 16; ++k) {
        materials[k].setPore();
        // Fifteen texts of 300 characters make 4500, more than the 40 * 81 = 3240 bytes reserved.
        // Each uses its own letter, from 'b' for ID 1 to 'p' for ID 15, so mixed-up entries would
        // show.
        materials[k].information = QString(300, QLatin1Char('a' + k));
    }
    const QString name = pathOf("large.tad");
    const auto objects = everyType();
    {
        TadFile file(name);
        ASSERT_TRUE(file.open(0, PresentRelease));
        file.setDomain(sampleDomain());
        file.setConstituentMaterials(materials);
        for (const auto& object : objects)
            ASSERT_TRUE(file.writeObject(*object, 2, true));
        ASSERT_TRUE(file.close());
    }
    // Neither working file is left behind.
    for (const auto& entry : std::filesystem::directory_iterator(testDir()))
        EXPECT_EQ(entry.path().filename().string().find("large.tad."), std::string::npos) << entry.path();
    TadFile file(name);
    ASSERT_TRUE(file.open(1, 0)) << file.getErrorMessage().toStdString();
    ASSERT_EQ(file.numberOfObjects(), static_cast<int>(objects.size()));
    bool found = false;
    // The last material is the one to check, as it would be the first to go missing if the block
    // were cut off at the end.
    EXPECT_EQ(file.constituentMaterials(found)[15].information, materials[15].information);
    for (int i = 0; i < file.numberOfObjects(); ++i) {
        const auto object = file.readObject(i);
        ASSERT_TRUE(object) << file.getErrorMessage().toStdString();
        EXPECT_EQ(blockText(*object, 10), blockText(*objects[i], 10));
    }
}

// Until close() succeeds, an existing file under the target name keeps its contents, so a run that
// stops halfway does not destroy the previous result.
TEST(TadFile, WritingReplacesTheTargetOnlyWhenClosed)
{
    const QString name = pathOf("replace.tad");
    writeFile(name.toStdString(), "old contents\n");
    {
        TadFile file(name);
        ASSERT_TRUE(file.open(0, PresentRelease));
        file.setDomain(sampleDomain());
        ASSERT_TRUE(file.writeObject(SphereTAD(V(0, 0, 0), 1e-6), 1, false));
        // An object has been written by now, yet the target still holds the old text.
        EXPECT_EQ(readFile(name.toStdString()), "old contents\n");
        ASSERT_TRUE(file.close());
    }
    EXPECT_NE(readFile(name.toStdString()).find("Object1"), std::string::npos);

    // A folder that does not exist cannot take the file.
    const QString lostName = pathOf("no/such/folder/x.tad");
    TadFile file(lostName);
    EXPECT_FALSE(file.open(0, PresentRelease));
    EXPECT_EQ(file.getErrorMessage(), QStringLiteral("Could not write file '") + lostName + "'.");
    EXPECT_FALSE(file.writeObject(SphereTAD(V(0, 0, 0), 1), 16, false));
}

// The limit is checked from both sides: 16 is refused with a message, 15 is accepted.
TEST(TadFile, MaterialIDsAboveFifteenAreRefused)
{
    TadFile file(pathOf("ids.tad"));
    ASSERT_TRUE(file.open(0, PresentRelease));
    file.setDomain(sampleDomain());
    EXPECT_FALSE(file.writeObject(SphereTAD(V(0, 0, 0), 1e-6), 16, false));
    EXPECT_EQ(file.getErrorMessage(), QStringLiteral("MaterialID 16 out of range 0..15"));
    // The refusal before this must not put the file into a failed state; writing goes on as usual.
    EXPECT_TRUE(file.writeObject(SphereTAD(V(0, 0, 0), 1e-6), 15, false));
    // Two writes were tried and one was accepted. A refused object must not be counted, or the
    // numbering of the blocks would have a gap.
    EXPECT_EQ(file.numberOfObjects(), 1);
}

// --- reading files not written by TadFile ---

std::string domainBlock(const char* name, int release)
{
    // Lets the domain write itself in the form of the given release, so the hand-written files
    // below carry a valid block without spelling it out. The name is the tag of the block.
    SettingsMap map;
    sampleDomain().write(map, release, QString::fromUtf8(name));
    return map.toText(true, true).toStdString();
}

const std::string header2017 = "<Header>\n  Release 2017\n</Header>\n";
// The block gives no material ID on purpose; the tests below expect such an object to come back
// with ID 1.
const std::string sphere1 = "<Object1>\n  Type Sphere\n  Position 0,0,0\n  Radius 1\n</Object1>\n";

struct Malformed
{
    // Serves both as the file name and as the label in failure output, so it must be unique within
    // the table.
    const char* name;
    std::string text;  // empty: the file does not exist
    // Only the start of the message, as some messages go on with the path or other details.
    const char* message;
};

// Each text must make open() fail with its own message and leave the TadFile without objects.
TEST(TadFile, MalformedFilesFailWithTheirMessage)
{
    // The last case holds a single line break, because an empty text means that no file is
    // written. It lacks both count and domain, and the missing count is what gets reported.
    const Malformed cases[] = {
        {"missing", "", "Could not read file '"},
        {"badRelease", "<Header>\n  Release 2016b\n</Header>\n" + domainBlock("Domain", 5) + "NumberOfObjects 0\n",
         "The file header does not contain a valid 'Release' version."},
        {"noRelease", "<Header>\n  Revision 3\n</Header>\n" + domainBlock("Domain", 5) + "NumberOfObjects 0\n",
         "The file header does not contain a valid 'Release' version."},
        {"noCount", header2017 + domainBlock("Domain", 5), "Missing NumberOfObjects"},
        {"noDomain", header2017 + "NumberOfObjects 1\n" + sphere1, "Missing Domain"},
        {"openBlock", header2017 + "NumberOfObjects 1\n<Domain>\n  NX 3\n", "Syntax error in map: missing </Domain>"},
        {"openComment", header2017 + "/* never closed\nNumberOfObjects 1\n",
         "Syntax error in map: missing */ to end comment"},
        {"empty", "\n", "Missing NumberOfObjects"},
    };
    for (const Malformed& c : cases) {
        const QString name = pathOf(std::string(c.name) + ".tad");
        if (!c.text.empty())
            writeFile(name.toStdString(), c.text);
        TadFile file(name);
        EXPECT_FALSE(file.open(1, 0)) << c.name;
        EXPECT_TRUE(file.getErrorMessage().startsWith(QString::fromUtf8(c.message)))
            << c.name << ": " << file.getErrorMessage().toStdString();
        // A failed open must not leave a count behind, or callers would go on to loop over objects
        // that cannot be read.
        EXPECT_EQ(file.numberOfObjects(), 0) << c.name;
        EXPECT_FALSE(file.readObject(0)) << c.name;
    }
}

// One bad object must not spoil the file: open() succeeds, the faulty objects fail one by one, and
// those around them still read.
TEST(TadFile, BadObjectsFailAloneWithTheirMessage)
{
    // Seven objects are declared but Object6 has no block. The file still opens, as Object7 is
    // there and the highest block number matches the count; only reading Object6 fails.
    const std::string text =
        header2017 + domainBlock("Domain", 5) + "NumberOfObjects 7\n" + sphere1 +
        "<Object2>\n  Type Spheres\n  Position 0,0,0\n  Radius 1\n</Object2>\n"
        "<Object3>\n  Type Sphere\n  Position 0,0,0\n</Object3>\n"
        "<Object4>\n  Color 3\n  MaterialID 5\n  Type Sphere\n  Position 1,0,0\n  Radius 1\n</Object4>\n"
        "<Object5>\n  MaterialID 300\n  Type Sphere\n  Position 0,0,0\n  Radius 1\n</Object5>\n"
        "<Object7>\n  Material 9\n  Type Sphere\n  Position 0,0,0\n  Radius -1\n</Object7>\n";
    const QString name = pathOf("objects.tad");
    writeFile(name.toStdString(), text);
    TadFile file(name);
    ASSERT_TRUE(file.open(1, 0)) << file.getErrorMessage().toStdString();
    ASSERT_EQ(file.numberOfObjects(), 7);
    struct Expected
    {
        bool read;
        const char* message;
        // The ID is reported apart from the object: Object5 is built although its ID of 300 gives
        // -1, and Object7 cannot be built but still reports 9, given under the key Material.
        int material;
    } expected[] = {
        {true, "", 1},
        {false, "Could not read Object 2: The object type Spheres is not supported", 1},
        {false, "Could not read Object 3: Object parameters error: Radius/Diameter is missing", 1},
        {true, "", 5},
        {true, "", -1},
        {false, "Could not read Object 6: The object type  is not supported", 1},
        {false, "Could not read Object 7: Object parameters error: Radius/Diameter must not be negative", 9},
    };
    for (int i = 0; i < 7; ++i) {
        const auto object = file.readObject(i);
        EXPECT_EQ(static_cast<bool>(object), expected[i].read) << i;
        // The message is compared only after a failure; what it holds after a successful read is
        // left open.
        if (!expected[i].read) {
            EXPECT_EQ(file.getErrorMessage(), QString::fromUtf8(expected[i].message)) << i;
        }
        EXPECT_EQ(file.loadObjectBlock(i), expected[i].material) << i;
    }
    // Loads Object5 again, because the objects read after it have replaced the message. Going back
    // like this works as the file is not streamed.
    file.loadObjectBlock(4);
    EXPECT_EQ(file.getErrorMessage(), QStringLiteral("MaterialID 300 out of range 0..15"));
}

// A file cut in half must not load as a structure with fewer objects.
TEST(TadFile, AFileCutShortIsRefusedWithWhatIsMissing)
{
    // The count says 3 but only Object1 follows, so the text is valid syntax and the shortfall
    // shows only by comparing the count with the highest block number.
    const std::string start = header2017 + domainBlock("Domain", 5) + "NumberOfObjects 3\n" + sphere1;
    const struct
    {
        const char* name;
        std::string text;
        const char* message;
    } cases[] = {
        {"afterAnObject", start, "' declares 3 objects (NumberOfObjects) but holds blocks up to Object1: it is cut short."},
        {"beforeAnyObject", header2017 + domainBlock("Domain", 5) + "NumberOfObjects 3\n",
         "' declares 3 objects (NumberOfObjects) but holds no object block: it is cut short."},
    };
    for (const auto& c : cases) {
        const QString name = pathOf(std::string(c.name) + ".tad");
        writeFile(name.toStdString(), c.text);
        TadFile file(name);
        EXPECT_FALSE(file.open(1, 0)) << c.name;
        EXPECT_EQ(file.getErrorMessage(), "The file '" + name + QString::fromUtf8(c.message)) << c.name;
        EXPECT_EQ(file.numberOfObjects(), 0) << c.name;
    }

    // Cut inside an object block, with the count and domain read in the
    // first chunk: the rest of the file does not parse.
    std::string padded = start;
    for (int i = 0; i < 120; ++i)
        padded += "// padding\n";
    const QString name = pathOf("insideAnObject.tad");
    // Object2 is opened and never closed, so this file fails on its syntax and not on the object
    // count.
    writeFile(name.toStdString(), header2017 + "<ConstituentMaterials>\n</ConstituentMaterials>\n" + domainBlock("Domain", 5) +
                                      "NumberOfObjects 3\n" + sphere1 + padded + "<Object2>\n  Type Sphere\n");
    TadFile file(name);
    EXPECT_FALSE(file.open(1, 0));
    // Only the two ends of the message are checked: the file name and the kind of damage at the
    // start, the missing tag at the end.
    EXPECT_TRUE(file.getErrorMessage().startsWith("The file '" + name + "' is damaged or cut short: Syntax error in map: "))
        << file.getErrorMessage().toStdString();
    EXPECT_TRUE(file.getErrorMessage().endsWith("missing </Object2>")) << file.getErrorMessage().toStdString();
}

// Checks which release a file is taken to have and how that decides what is read from it, from
// files without a header to files newer than this program.
TEST(TadFile, ReleasesOfOlderAndNewerFiles)
{
    // Older releases name the mode "WorldMode" and give the background as an ID.
    const std::string oldDomain = "<World>\n  WorldMode VoxelNumber\n  NX 40\n  NY 30\n  NZ 20\n"
                                  "  VoxelLength 1e-06\n</World>\n";
    // Without a header the release is taken as 0; unlike a header without a valid release, this is
    // not an error.
    const std::string noHeader = oldDomain + "NumberOfObjects 1\n" + sphere1;
    // With both blocks the older name wins.
    const std::string bothBlocks = oldDomain + "<Domain>\n  DomainMode VoxelNumber\n  NX 40\n  NY 7\n  NZ 20\n"
                                   "  VoxelLength 1e-06\n</Domain>\nNumberOfObjects 1\n" +
                                   sphere1;
    const std::string newer = "<Header>\n  Release 2018\n</Header>\n" + domainBlock("Domain", 5) +
                              "NumberOfObjects 1\n" + sphere1;
    const std::string materials = "<ConstituentMaterials>\n  <Material01>\n    Type Solid\n    Name Glass\n"
                                  "  </Material01>\n</ConstituentMaterials>\n";
    // The materials block is present here, but for a file of this release it is reported as not
    // found. The 2015 file below holds the same block, and there it is used.
    const std::string r2014 = "<Header>\n  Release 2014\n</Header>\n<Domain>\n  DomainMode VoxelNumber\n"
                              "  NX 40\n  NY 30\n  NZ 20\n  VoxelLength 1e-06\n  Material 0\n</Domain>\n"
                              "NumberOfObjects 1\n" +
                              materials + sphere1;
    const std::string r2015 = "<Header>\n  Release 2015\n</Header>\n" + domainBlock("Domain", 4) +
                              "NumberOfObjects 1\n" + materials + sphere1;
    const struct
    {
        const char* name;
        // References to the strings above, which live until the end of the test, so the table
        // copies no text.
        const std::string& text;
        // The release used for reading, then the one named in the file. They differ only for the
        // newer file, which is read as 5 although it says 6.
        int release, fileRelease;
        bool materials;
    } cases[] = {{"noHeader", noHeader, 0, 0, false},
                 {"bothBlocks", bothBlocks, 0, 0, false},
                 {"newer", newer, 5, 6, false},
                 {"r2014", r2014, 3, 3, false},
                 {"r2015", r2015, 4, 4, true}};
    for (const auto& c : cases) {
        const QString name = pathOf(std::string(c.name) + ".tad");
        writeFile(name.toStdString(), c.text);
        TadFile file(name);
        ASSERT_TRUE(file.open(1, 0)) << c.name << ": " << file.getErrorMessage().toStdString();
        EXPECT_EQ(file.release(), c.release) << c.name;
        EXPECT_EQ(file.fileRelease(), c.fileRelease) << c.name;
        bool found = false;
        const auto list = file.constituentMaterials(found);
        EXPECT_EQ(found, c.materials) << c.name;
        if (c.materials) {
            EXPECT_EQ(list[1].solidName, QStringLiteral("Glass"));
        }
        ASSERT_TRUE(file.domain()) << c.name;
        // This also decides the case with both blocks: the World block has NY 30 and the Domain
        // block NY 7, so 30 shows that World was used.
        EXPECT_EQ(file.domain()->getNY(), 30) << c.name;
        EXPECT_TRUE(file.readObject(0)) << c.name << ": " << file.getErrorMessage().toStdString();
    }
}

}  // namespace
}  // namespace tessaro

namespace tessaro {
namespace {

// What a caller reads of a file: per object its block text or the message,
// and its material ID, in file order.
struct Reading
{
    // If the file cannot be opened, this holds one entry starting with "open: " and ids stays
    // empty, so comparing the size with the object count detects that.
    std::vector<std::string> objects;
    std::vector<int> ids;
};

// Reads a file from the first object to the last and records every result, failures included, so
// that two ways of reading can be compared entry by entry. With 0 threads the file is not
// streamed.
Reading readAll(const QString& name, int streamingThreads)
{
    Reading r;
    TadFile file(name);
    // Has to come before open(), which already reads the file in the chosen way.
    file.setStreaming(streamingThreads);
    if (!file.open(1, 0)) {
        r.objects.push_back("open: " + file.getErrorMessage().toStdString());
        return r;
    }
    for (int i = 0; i < file.numberOfObjects(); ++i) {
        // The ID comes first so that a message taken after readObject belongs to the object;
        // loading a block can set a message of its own, as for an ID out of range.
        const int id = file.loadObjectBlock(i);
        const auto object = file.readObject(i);
        r.objects.push_back(object ? blockText(*object, 17).toStdString() : file.getErrorMessage().toStdString());
        r.ids.push_back(id);
    }
    return r;
}

// Several thousand objects of three types, so that the parsing threads see
// many chunks; the material IDs cycle through 1 to 15.
std::string largeFile(int count)
{
    // Returns the text of the closed file, or an empty string if any step failed, which the
    // callers check before cutting the text up.
    const QString name = pathOf("large.tad");
    TadFile file(name);
    Domain domain = sampleDomain();
    if (!file.open(0, PresentRelease) || !file.setDomain(domain))
        return {};
    for (int i = 0; i < count; ++i) {
        // The position moves on with every object, so no two blocks are alike and objects handed
        // out in the wrong order cannot pass the comparison.
        const double x = 1e-7 * i;
        std::unique_ptr<BaseTAD> object;
        if (i % 3 == 0)
            object = std::make_unique<SphereTAD>(V(x, 2e-6, 3e-6), 1e-6 + 1e-9 * i);
        else if (i % 3 == 1)
            object = std::make_unique<FiniteFiberTAD>(V(x, 0, 0), V(x, 4e-6, 1e-6), Rounded, Flat,
                                                      std::make_unique<CircularFiberProfile>(1e-6));
        else
            object = std::make_unique<EllipsoidTAD>(V(x, 1e-6, 2e-6), V(1, 0, 0), V(0, 0, 1), 3e-6, 2e-6, 1e-6);
        if (!file.writeObject(*object, static_cast<unsigned char>(i % 15 + 1), true))
            return {};
    }
    if (!file.close())
        return {};
    return readFile(name.toStdString());
}

// The text up to the end of block number n (n = 0: before the first block).
std::string upToBlock(const std::string& text, int n)
{
    // The first block has no predecessor whose end tag could be searched for, so the cut is made
    // at its opening tag.
    if (n == 0)
        return text.substr(0, text.find("<Object1>"));
    // The closing bracket belongs to the search text: it keeps the tag of Object1 from matching
    // that of Object10. The block must exist in the text, as a failed search is not handled here.
    const std::string tag = "</Object" + std::to_string(n) + ">\n";
    return text.substr(0, text.find(tag) + tag.size());
}

// Streaming must give the same objects, IDs and messages as reading the file whole, whatever the
// thread count and wherever the chunks are cut.
TEST(TadFile, StreamingReadsWhatTheWholeFileReadGives)
{
    const int count = 6000;
    const std::string text = largeFile(count);
    ASSERT_FALSE(text.empty());
    // A comment of more lines than a chunk, full of lines that look like the
    // end of a block, and a block reopened as a comment would close it.
    std::string comment = "/* a comment the reader may cut inside\n";
    for (int i = 0; i < 9000; ++i)
        comment += "</Object7>\n";
    comment += "*/\n";
    // Everything after block 2500. Subtracting one prefix from another is how this test takes
    // single blocks or ranges out of the text.
    const std::string rest = text.substr(upToBlock(text, 2500).size());
    // Object10 written after Object5000.
    const std::string block10 = upToBlock(text, 10).substr(upToBlock(text, 9).size());
    // Pieces in order: up to block 9, blocks 11 to 5000, block 10, then 5001 to the end. Object10
    // is thus far from its place in the file but must still be returned at index 9.
    const std::string moved = upToBlock(text, 9) + upToBlock(text, 5000).substr(upToBlock(text, 10).size()) + block10 +
                              text.substr(upToBlock(text, 5000).size());
    const struct
    {
        const char* name;
        std::string text;
    } cases[] = {
        {"asWritten", text},
        {"commentAcrossCuts", upToBlock(text, 2500) + comment + rest},
        {"blockFarOutOfOrder", moved},
    };
    for (const auto& c : cases) {
        const QString name = pathOf(std::string(c.name) + ".tad");
        writeFile(name.toStdString(), c.text);
        const Reading whole = readAll(name, 0);
        ASSERT_EQ(whole.objects.size(), std::size_t(count)) << c.name;
        // One thread parses the chunks one after another; with four, a later chunk can be finished
        // before an earlier one, and the order must still hold.
        for (const int threads : {1, 4}) {
            const Reading streamed = readAll(name, threads);
            ASSERT_EQ(streamed.objects.size(), whole.objects.size()) << c.name;
            for (int i = 0; i < count; ++i) {
                ASSERT_EQ(streamed.objects[i], whole.objects[i]) << c.name << " " << threads << " object " << i + 1;
                ASSERT_EQ(streamed.ids[i], whole.ids[i]) << c.name << " " << threads << " object " << i + 1;
                // Ties the reference itself to the IDs that were written, so a mistake made by
                // both ways of reading does not go unnoticed.
                ASSERT_EQ(whole.ids[i], i % 15 + 1);
            }
        }
    }
}

// Streaming cannot look at the end of the file in open(): the object that
// lies beyond a cut or a broken line fails with the message open() gives
// otherwise, and every object before it reads.
TEST(TadFile, StreamingFindsACutOrABrokenLineWhereItLies)
{
    const std::string text = largeFile(6000);
    ASSERT_FALSE(text.empty());
    // Ends right after block 4000, so whatever is appended stands where Object4001 would begin.
    const std::string atBlock4001 = upToBlock(text, 4000);
    const struct
    {
        const char* name;
        std::string text;
        std::string messageStart;
        std::string messageEnd;
        // Whether open() accepts the file when it is read whole. Only the misplaced materials are
        // fine then, as they are a problem of streaming alone.
        bool wholeOpens;
        // For the materials case this is 3000 and not 4000, so the test makes no demand on the
        // objects closest in front of the materials block.
        int readable;  // the leading objects that still read
    } cases[] = {
        {"cutAfterABlock", atBlock4001,
         "' declares 6000 objects (NumberOfObjects) but holds blocks up to Object4000: it is cut short.", "", false, 4000},
        {"cutInsideABlock", atBlock4001 + "<Object4001>\n  MaterialID 2\n",
         "' is damaged or cut short: Syntax error in map: ", "missing </Object4001>", false, 4000},
        {"brokenLine", atBlock4001 + "<Object4001\n" + text.substr(atBlock4001.size()),
         "' is damaged or cut short: Syntax error in map: ", "invalid use of '<' or '>'", false, 4000},
        // The materials would come too late for the caller.
        {"materialsAfterObjects",
         atBlock4001 + "<ConstituentMaterials>\n</ConstituentMaterials>\n" + text.substr(atBlock4001.size()),
         "' gives its constituent materials after objects: it cannot be read as a stream.", "", true, 3000},
    };
    for (const auto& c : cases) {
        const QString name = pathOf(std::string(c.name) + ".tad");
        writeFile(name.toStdString(), c.text);
        TadFile whole(name);
        EXPECT_EQ(whole.open(1, 0), c.wholeOpens) << c.name;

        const Reading streamed = readAll(name, 3);
        // A failed open would give a single entry, so this also shows that the stream opened and
        // each of the 6000 objects was asked for. The first entry is printed because it would hold
        // the message of open().
        ASSERT_EQ(streamed.objects.size(), 6000u) << c.name << ": " << streamed.objects[0];
        for (int i = 0; i < c.readable; ++i)
            ASSERT_EQ(streamed.ids[i], i % 15 + 1) << c.name << " object " << i + 1;
        const std::string start = "The file '" + name.toStdString() + c.messageStart;
        // Visits just two indices, 4000 and 5999: the first object behind the damage and the last
        // one declared. Both must give the same message, so the error stays in place once it has
        // been met.
        for (int i = 4000; i < 6000; i += 1999) {
            EXPECT_EQ(streamed.ids[i], -1) << c.name;
            EXPECT_EQ(streamed.objects[i].rfind(start, 0), 0u) << c.name << ": " << streamed.objects[i];
            EXPECT_TRUE(streamed.objects[i].ends_with(c.messageEnd)) << c.name << ": " << streamed.objects[i];
        }
    }

    // Objects behind the last one asked for are gone.
    const QString name = pathOf("order.tad");
    writeFile(name.toStdString(), text);
    TadFile file(name);
    file.setStreaming(2);
    ASSERT_TRUE(file.open(1, 0));
    // Index 4999 is Object5000. Skipping ahead is allowed; the objects passed over are given up.
    ASSERT_TRUE(file.readObject(4999));
    EXPECT_FALSE(file.readObject(4999));
    EXPECT_EQ(file.getErrorMessage(), QStringLiteral("Could not read Object 5000: it was read already"));
    EXPECT_FALSE(file.readObject(3000));
    EXPECT_EQ(file.getErrorMessage(), QStringLiteral("Could not read Object 3001: a streamed file is read in ascending order"));
    // The two refused requests must not end the stream: a later object, here the last one, still
    // reads.
    EXPECT_TRUE(file.readObject(5999));
    EXPECT_TRUE(file.close());
}

}  // namespace
}  // namespace tessaro
