/*
 * Exercises ConstituentMaterial through its whole life: filling it with setters, writing it to a
 * SettingsMap, reading it back, checking it and naming it for display. Several tests run a table
 * of cases in a loop and stream a case label into each expectation, so a failure tells which row
 * broke. The type codes seen throughout are 0 for pore or fluid, 1 for solid, 2 for porous and 3
 * for undefined. Flags, names and type have to agree with each other, and many cases break that
 * agreement on purpose.
 */
#include "structure/materials/ConstituentMaterial.h"

#include "core/settings/SettingsMap.h"

#include <gtest/gtest.h>

#include <string>

#include <functional>

namespace tessaro {
namespace {

// Expected state of one material. A pore and a fluid share type 0, so hasFluid and the fluid name
// are what tells them apart.
struct Fields {
    int type;
    int hasSolid;
    int hasFluid;
    const char* solid;
    const char* fluid;
};

// Uses EXPECT rather than ASSERT, so one call reports every field that differs. The information
// text is not compared here; callers check it themselves.
void expectFields(const ConstituentMaterial& m, const Fields& f, const char* what)
{
    EXPECT_EQ(m.materialType, f.type) << what;
    EXPECT_EQ(m.hasSolid, f.hasSolid) << what;
    EXPECT_EQ(m.hasFluid, f.hasFluid) << what;
    EXPECT_EQ(m.solidName, QString::fromLatin1(f.solid)) << what;
    EXPECT_EQ(m.fluidName, QString::fromLatin1(f.fluid)) << what;
}

// Starts from setManualPorous to get type 2, then replaces both names and derives the flags from
// them. For example, "Undefined" and "Air" give hasSolid 0 and hasFluid 1 while the type stays
// porous.
ConstituentMaterial porous(const QString& solid, const QString& fluid)
{
    ConstituentMaterial m;
    m.setManualPorous();
    m.solidName = solid;
    m.fluidName = fluid;
    m.hasSolid = solid != QLatin1String("Undefined");
    m.hasFluid = fluid != QLatin1String("Undefined");
    return m;
}

TEST(ConstituentMaterialTest, SettersDefineEveryField)
{
    struct Case {
        const char* what;
        std::function<void(ConstituentMaterial&)> set;
        // The last two entries are the solid and the fluid name. A phase the material lacks must
        // read "Undefined", not be empty.
        Fields expected;
    };
    const Case cases[] = {
        {"default", [](ConstituentMaterial&) {}, {3, 0, 0, "Undefined", "Undefined"}},
        {"makeSolid", [](ConstituentMaterial& m) { m.makeSolid(QStringLiteral("Glass")); },
         {1, 1, 0, "Glass", "Undefined"}},
        {"makeFluid", [](ConstituentMaterial& m) { m.makeFluid(QStringLiteral("Water")); },
         {0, 0, 1, "Undefined", "Water"}},
        {"setPore", [](ConstituentMaterial& m) { m.setPore(); }, {0, 0, 0, "Undefined", "Undefined"}},
        {"setManualSolid", [](ConstituentMaterial& m) { m.setManualSolid(); }, {1, 1, 0, "Manual", "Undefined"}},
        {"setManualFluid", [](ConstituentMaterial& m) { m.setManualFluid(); }, {0, 0, 1, "Undefined", "Manual"}},
        {"setManualPorous", [](ConstituentMaterial& m) { m.setManualPorous(); }, {2, 1, 1, "Manual", "Manual"}},
    };
    for (const Case& c : cases) {
        ConstituentMaterial m;
        // Filled before the setter runs, so that a setter which forgets to clear the information
        // is noticed.
        m.information = QStringLiteral("old");
        c.set(m);
        expectFields(m, c.expected, c.what);
        // The default row calls no setter and therefore keeps "old". The label is turned into a
        // std::string because comparing two char pointers would compare addresses, not text.
        EXPECT_TRUE(m.information.isEmpty() || std::string(c.what) == "default") << c.what;
    }
}

TEST(ConstituentMaterialTest, WritesKeyBlockOfEachType)
{
    // The expected text also fixes the key order: a pore writes Type before Name, the other named
    // types write Name first. An undefined material writes its Type line alone.
    struct Case {
        const char* what;
        ConstituentMaterial material;
        QString text;  // flat, creation order
    };
    ConstituentMaterial pore;
    pore.setPore();
    ConstituentMaterial fluid;
    fluid.makeFluid(QStringLiteral("Water"));
    // Just this material carries information. The pore, solid and porous rows show that an empty
    // one still produces its key, with a space after it.
    fluid.information = QStringLiteral("at 20 C");
    ConstituentMaterial solid;
    solid.makeSolid(QStringLiteral("Glass"));
    const Case cases[] = {
        {"default", ConstituentMaterial(), QStringLiteral("Material00:Type Undefined\n")},
        {"pore", pore, QStringLiteral("Material00:Type Pore\nMaterial00:Name Undefined\nMaterial00:Information \n")},
        {"fluid", fluid,
         QStringLiteral("Material00:Name Water\nMaterial00:Type Fluid\nMaterial00:Information at 20 C\n")},
        {"solid", solid, QStringLiteral("Material00:Name Glass\nMaterial00:Type Solid\nMaterial00:Information \n")},
        {"porous", porous(QStringLiteral("Felt"), QStringLiteral("Air")),
         QStringLiteral("Material00:Name Felt\nMaterial00:Type Porous\nMaterial00:Fluid Air\n"
                        "Material00:Information \n")},
    };
    for (const Case& c : cases) {
        SettingsMap map;
        // write() may change the material's names, so it works on a copy and the untouched
        // original remains for the comparison below.
        ConstituentMaterial m = c.material;
        m.write(map, QStringLiteral("Material00"));
        EXPECT_EQ(map.toText(false, false).toStdString(), c.text.toStdString()) << c.what;

        ConstituentMaterial back;
        // Release 5 is the earliest whose information text is read. With 4 the fluid row would
        // lose "at 20 C" and no longer equal its source.
        back.read(map, 5, QStringLiteral("Material00"));
        EXPECT_EQ(back, c.material) << c.what;
    }
}

// Keys that exist keep their position and get new values, foreign keys such as M:Other stay as
// they are, and a key not there yet goes to the end. So Type stays ahead of Name here, although a
// fluid written to an empty map has Name first.
TEST(ConstituentMaterialTest, WriteOverwritesExistingKeysInPlace)
{
    SettingsMap map;
    map.readString(QStringLiteral("M:Type Solid\nM:Other 1\nM:Name Glass\n"));
    ConstituentMaterial m;
    m.makeFluid(QStringLiteral("Oil"));
    m.write(map, QStringLiteral("M"));
    EXPECT_EQ(map.toText(false, false).toStdString(),
              std::string("M:Type Fluid\nM:Other 1\nM:Name Oil\nM:Information \n"));
}

TEST(ConstituentMaterialTest, TypeWithoutTextIsWrittenAsUndefined)
{
    // The values just outside the known codes 0 to 3. The name and the solid flag are still set,
    // but the type alone decides that nothing beyond the Type line is written.
    for (int type : {-1, 4}) {
        ConstituentMaterial m;
        m.makeSolid(QStringLiteral("Glass"));
        m.materialType = type;
        SettingsMap map;
        m.write(map, QStringLiteral("M"));
        EXPECT_EQ(map.toText(false, false).toStdString(), "M:Type Undefined\n") << type;
    }
}

// write() first brings the object itself in line with its flags. Both flags are 0 here, so "Glass"
// and "Stale" turn into "Undefined" in the material as well as in the map.
TEST(ConstituentMaterialTest, WriteMakesNamesFollowFlags)
{
    ConstituentMaterial m;
    m.makeSolid(QStringLiteral("Glass"));
    m.hasSolid = 0;
    m.fluidName = QStringLiteral("Stale");
    SettingsMap map;
    m.write(map, QStringLiteral("M"));
    EXPECT_EQ(m.solidName, QStringLiteral("Undefined"));
    EXPECT_EQ(m.fluidName, QStringLiteral("Undefined"));
    EXPECT_EQ(map.getString(QStringLiteral("M:Name")), QStringLiteral("Undefined"));
}

TEST(ConstituentMaterialTest, ReadsTypeTextsAndRelease)
{
    // The type text decides which other keys count. A solid ignores a Fluid key and a pore ignores
    // its Name, while an unknown or missing type, including "solid" in lower case, discards
    // everything else.
    struct Case {
        const char* text;
        int release;
        Fields expected;
        const char* information;
    };
    const Case cases[] = {
        {"Type Pore\nName Water\nInformation i\n", 5, {0, 0, 0, "Undefined", "Undefined"}, "i"},
        {"Type Fluid\nName Water\n", 5, {0, 0, 1, "Undefined", "Water"}, ""},
        {"Type Solid\nName Glass\nFluid Air\nInformation i\n", 6, {1, 1, 0, "Glass", "Undefined"}, "i"},
        {"Type Porous\nName Felt\nFluid Air\n", 5, {2, 1, 1, "Felt", "Air"}, ""},
        // Releases before 5 carry no information text.
        {"Type Solid\nName Glass\nInformation i\n", 4, {1, 1, 0, "Glass", "Undefined"}, ""},
        // A type without its name is flagged with an empty name, which the check refuses.
        {"Type Solid\n", 5, {1, 1, 0, "", "Undefined"}, ""},
        {"Type solid\nName Glass\nInformation i\n", 5, {3, 0, 0, "Undefined", "Undefined"}, ""},
        {"Name Glass\n", 5, {3, 0, 0, "Undefined", "Undefined"}, ""},
    };
    for (const Case& c : cases) {
        SettingsMap map;
        // The tags put the keys under the Material07 prefix, which is the one passed to read().
        map.readString(QStringLiteral("<Material07>\n") + QString::fromLatin1(c.text) +
                       QStringLiteral("</Material07>\n"));
        ConstituentMaterial m;
        // Reading has to replace old information even when the block has none or the release is
        // too old to carry it.
        m.information = QStringLiteral("stale");
        m.read(map, c.release, QStringLiteral("Material07"));
        expectFields(m, c.expected, c.text);
        EXPECT_EQ(m.information, QString::fromLatin1(c.information)) << c.text;
        // Missing keys and unknown type texts are handled by falling back to defaults; they must
        // not leave an error in the map.
        EXPECT_FALSE(map.hasError()) << c.text;
    }
}

TEST(ConstituentMaterialTest, CheckReportsFirstInconsistency)
{
    struct Case {
        const char* what;
        std::function<void(ConstituentMaterial&)> set;
        QString message;  // empty: valid
    };
    const Case cases[] = {
        {"default", [](ConstituentMaterial&) {}, QString()},
        {"porous", [](ConstituentMaterial& m) { m.setManualPorous(); }, QString()},
        {"empty solid",
         [](ConstituentMaterial& m) {
             // Both names are empty after these two calls, and the message about the solid is the
             // one expected.
             m.makeSolid(QString());
             m.fluidName.clear();
         },
         QStringLiteral("No 'Solid' material specified.")},
        {"empty fluid", [](ConstituentMaterial& m) { m.makeFluid(QString()); },
         QStringLiteral("No 'Fluid' material specified.")},
        {"type -1", [](ConstituentMaterial& m) { m.materialType = -1; },
         QStringLiteral("The 'MaterialType' must be in {Pore,Solid,Porous,Undefined}")},
        {"type 7 passes", [](ConstituentMaterial& m) { m.materialType = 7; }, QString()},
        {"solid with fluid",
         [](ConstituentMaterial& m) {
             m.makeSolid(QStringLiteral("Glass"));
             // Raising the flag is enough to be refused, although the fluid name is still
             // "Undefined".
             m.hasFluid = 1;
         },
         QStringLiteral("If the 'MaterialType' is 'Solid' the 'Fluid' must be 'Undefined'.")},
        {"pore with solid",
         [](ConstituentMaterial& m) {
             // setPore resets names and flags, so the conflicting solid has to be added after it.
             m.setPore();
             m.solidName = QStringLiteral("Glass");
             m.hasSolid = 1;
         },
         QStringLiteral("If the 'MaterialType' is 'Pore' the 'Solid' must be 'Undefined'.")},
    };
    for (const Case& c : cases) {
        ConstituentMaterial m;
        c.set(m);
        // A valid material must leave the caller's message alone, which an initially empty string
        // could not show.
        QString message = QStringLiteral("untouched");
        EXPECT_EQ(m.check(message), c.message.isEmpty()) << c.what;
        EXPECT_EQ(message, c.message.isEmpty() ? QStringLiteral("untouched") : c.message) << c.what;
    }

    // Joins read() and check(): reading accepts a solid without a name and stores an empty one,
    // and it is check() that turns it down.
    SettingsMap map;
    map.readString(QStringLiteral("M:Type Solid\n"));
    ConstituentMaterial unnamed;
    unnamed.read(map, 5, QStringLiteral("M"));
    QString message;
    EXPECT_FALSE(unnamed.check(message));
    EXPECT_EQ(message, QStringLiteral("No 'Solid' material specified."));
}

TEST(ConstituentMaterialTest, NamesForUserInterface)
{
    ConstituentMaterial pore;
    pore.setPore();
    ConstituentMaterial water;
    water.makeFluid(QStringLiteral("Water"));
    ConstituentMaterial solid;
    // Sets the type alone, so the name stays "Undefined". Such a solid is shown by its type,
    // without a name in front.
    solid.materialType = 1;
    ConstituentMaterial glass;
    glass.makeSolid(QStringLiteral("Glass"));
    ConstituentMaterial manualSolid;
    manualSolid.setManualSolid();
    // The detailed text names both phases, the brief one drops the fluid. For Manual with Air,
    // name() replaces the manual solid by "Porous" and gives "Air in Porous", while phaseName()
    // keeps "Manual". Type 0 has the phase name "Pore" even when filled with water.
    struct Case {
        ConstituentMaterial m;
        const char* detailed;
        const char* brief;
        const char* name;
        const char* phase;
    };
    const Case cases[] = {
        {pore, "Pore", "Pore", "Pore", "Pore"},
        {water, "Water (Fluid)", "Pore", "Water", "Pore"},
        {solid, "Solid", "Solid", "Solid", "Undefined"},
        {glass, "Glass (Solid)", "Glass (Solid)", "Glass", "Glass"},
        {manualSolid, "Manual (Solid)", "Manual (Solid)", "Manual", "Manual"},
        {porous(QStringLiteral("Undefined"), QStringLiteral("Air")), "Porous", "Undefined (Porous)", "Porous",
         "Undefined"},
        {porous(QStringLiteral("Felt"), QStringLiteral("Undefined")), "Felt (Porous)", "Felt (Porous)",
         "Undefined in Felt", "Felt"},
        {porous(QStringLiteral("Manual"), QStringLiteral("Undefined")), "Manual (Porous)", "Manual (Porous)",
         "Porous", "Manual"},
        {porous(QStringLiteral("Manual"), QStringLiteral("Air")), "Air in Manual (Porous)", "Manual (Porous)",
         "Air in Porous", "Manual"},
        {porous(QStringLiteral("Felt"), QStringLiteral("Air")), "Air in Felt (Porous)", "Felt (Porous)",
         "Air in Felt", "Felt"},
        {ConstituentMaterial(), "Undefined", "Undefined", "Undefined", "Undefined"},
    };
    for (const Case& c : cases) {
        // The rows have no label of their own, so the detailed name identifies them in a failure.
        const std::string what = c.m.displayName(true).toStdString();
        EXPECT_EQ(c.m.displayName(true), QString::fromLatin1(c.detailed)) << what;
        EXPECT_EQ(c.m.displayName(false), QString::fromLatin1(c.brief)) << what;
        EXPECT_EQ(c.m.name(), QString::fromLatin1(c.name)) << what;
        EXPECT_EQ(c.m.phaseName(), QString::fromLatin1(c.phase)) << what;
    }
}

// For a manual material the information replaces the name, since "Manual" says nothing about it. A
// named material keeps its name and gets the information in brackets.
TEST(ConstituentMaterialTest, InformationStandsInForManualName)
{
    ConstituentMaterial manual;
    manual.setManualSolid();
    manual.information = QStringLiteral("Binder A");
    EXPECT_EQ(manual.name(), QStringLiteral("Binder A"));
    ConstituentMaterial glass;
    glass.makeSolid(QStringLiteral("Glass"));
    glass.information = QStringLiteral("coated");
    EXPECT_EQ(glass.name(), QStringLiteral("Glass [coated]"));
    ConstituentMaterial manualFluid;
    manualFluid.setManualFluid();
    manualFluid.information = QStringLiteral("Brine");
    EXPECT_EQ(manualFluid.name(), QStringLiteral("Brine"));
}

TEST(ConstituentMaterialTest, ManualAndEquality)
{
    ConstituentMaterial glass;
    glass.makeSolid(QStringLiteral("Glass"));
    EXPECT_FALSE(glass.isManual());
    ConstituentMaterial manualFluid;
    manualFluid.setManualFluid();
    EXPECT_TRUE(manualFluid.isManual());
    // One manual phase is enough, here the fluid, even though the solid has a real name.
    EXPECT_TRUE(porous(QStringLiteral("Felt"), QStringLiteral("Manual")).isManual());
    // Exactly "Manual", with case.
    ConstituentMaterial lower;
    lower.makeSolid(QStringLiteral("manual"));
    EXPECT_FALSE(lower.isManual());

    // Before each further change the copy is reset to glass, so every comparison differs in a
    // single field: information, then the case of the solid name, then the fluid flag.
    ConstituentMaterial other = glass;
    EXPECT_TRUE(other == glass);
    other.information = QStringLiteral("x");
    EXPECT_TRUE(other != glass);
    other = glass;
    other.solidName = QStringLiteral("glass");
    EXPECT_TRUE(other != glass);
    other = glass;
    other.hasFluid = 1;
    EXPECT_FALSE(other == glass);
}

}  // namespace
}  // namespace tessaro
