/*
 * Checks the command that looks up a material by name in the loaded data base and writes the entry
 * it finds to a result file. The first tests work without files: they pass parameters through
 * settings maps and call lookUpDataBaseMaterial() on data bases written out as text. The fixture
 * tests then run the whole command in a project folder of their own. There the order counts: the
 * material files are added, readMaterialDataBase() loads them, and only then can a run find them.
 */
#include "structure/materials/commands/GetMaterialInformationCmd.h"

#include "app/commands/CmdError.h"
#include "app/commands/tests/CmdTestSupport.h"
#include "core/startup/tests/LogCapture.h"
#include "core/results/ResultInfo.h"
#include "core/settings/SettingsMap.h"
#include "modules/materialdb/tests/DataBaseFixture.h"

#include <gtest/gtest.h>

namespace tessaro {
namespace {

using testing::LogCapture;
using testing::mapOf;

// A fresh command writes both keys too, with empty values, so the block has the same keys whether
// or not they were filled in.
TEST(GetMaterialInformationCmd, ReadsAndWritesResultFileAndName)
{
    GetMaterialInformationCmd fresh;
    EXPECT_EQ(fresh.name(), "Tessaro:GetMaterialInformation");
    EXPECT_EQ(fresh.modifiesStructure(), 0);
    EXPECT_TRUE(fresh.checkPreconditions());
    SettingsMap empty;
    ASSERT_TRUE(fresh.writeParameters(empty));
    EXPECT_TRUE(empty.contains("ResultFileName"));
    EXPECT_EQ(empty.getString("ResultFileName"), "");
    EXPECT_TRUE(empty.contains("Name"));
    EXPECT_EQ(empty.getString("Name"), "");

    GetMaterialInformationCmd cmd;
    // The quotes keep the blank inside the name and are not part of the value read.
    SettingsMap in = mapOf("ResultFileName info.tsr\nName \"Glass Fibre\"\n");
    ASSERT_TRUE(cmd.readParameters(in));
    EXPECT_EQ(cmd.materialName, "Glass Fibre");
    EXPECT_EQ(cmd.getResultFileName(), "info.tsr");
    EXPECT_EQ(cmd.getResultFileState(), 0);

    SettingsMap out;
    ASSERT_TRUE(cmd.writeParameters(out));
    EXPECT_EQ(out.getString("ResultFileName"), "info.tsr");
    EXPECT_EQ(out.getString("Name"), "Glass Fibre");
}

// The search over hand-made data-base maps, with the debug lines it logs.
TEST(GetMaterialInformationCmd, SearchStopsAtTheFirstMissingEntry)
{
    struct Case {
        const char* name;
        const char* dataBase;
        const char* searched;
        bool found;
        const char* log;
        const char* density;  // of the copied entry
    };
    // The expected log has one line per entry looked at, as (entry name,searched name), and so
    // shows where the search ends. In the gap case Material2 is missing, so Glass under Material3
    // is not reached. An entry without a Name key still counts as present and its name reads as
    // empty, which is why the empty name matches Material2 there.
    const Case cases[] = {
        {"third entry",
         "Material1:Name Steel\nMaterial2:Name Water\nMaterial3:Name Glass\nMaterial3:Solid:Density 2500\n"
         "Material3:Color:RGB 1,2,3\n",
         "Glass", true, "name = (Steel,Glass).\nname = (Water,Glass).\nname = (Glass,Glass).\n", "2500"},
        {"gap before the entry",
         "Material1:Name Steel\nMaterial3:Name Glass\nMaterial3:Solid:Density 2500\n", "Glass", false,
         "name = (Steel,Glass).\n", nullptr},
        {"empty name matches a nameless entry",
         "Material1:Name Steel\nMaterial2:Solid:Density 7\nMaterial3:Name Glass\n", "", true,
         "name = (Steel,).\nname = (,).\n", "7"},
        {"case counts", "Material1:Name Glass\n", "glass", false, "name = (Glass,glass).\n", nullptr},
        {"empty data base", "", "Glass", false, "", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SettingsMap dataBase = mapOf(QString::fromLatin1(c.dataBase));
        SettingsMap result;
        LogCapture log;
        // The prefix is off during the search so that the log can be compared as one whole text.
        // It is switched back before the checks, because the setting outlives this case.
        setNoDebugPrefix(true);
        const bool found = lookUpDataBaseMaterial(dataBase, QString::fromLatin1(c.searched), result);
        setNoDebugPrefix(false);
        EXPECT_EQ(found, c.found);
        EXPECT_EQ(log.text(), c.log);
        // HasMaterial is written for a miss as well, MaterialDataBase just for a hit.
        EXPECT_EQ(result.getString("HasMaterial"), c.found ? "true" : "false");
        EXPECT_EQ(result.contains("MaterialDataBase"), c.found);
        if (c.density) {
            EXPECT_EQ(result.getString("MaterialDataBase:Solid:Density"), c.density);
        }
    }
}

TEST(GetMaterialInformationCmd, CopiesTheWholeEntryAndNoOther)
{
    SettingsMap dataBase = mapOf("Material1:Name Steel\nMaterial1:Solid:Density 7850\n"
                                 "Material2:Name Glass\nMaterial2:Type Solid\nMaterial2:Solid:Density 2500\n"
                                 "Material2:Elasticity:MaterialLaw1:YoungsModulus 72\n");
    SettingsMap result;
    ASSERT_TRUE(lookUpDataBaseMaterial(dataBase, "Glass", result));
    result.setPrefix("MaterialDataBase");
    // The exact list fails on a lost key as well as on one taken over from Steel. It is sorted,
    // unlike the lines of the entry above.
    EXPECT_EQ(result.keys(true), QStringList({"Elasticity:MaterialLaw1:YoungsModulus", "Name", "Solid:Density",
                                              "Type"}));
    EXPECT_EQ(result.getDouble("Elasticity:MaterialLaw1:YoungsModulus"), 72.0);
    // The data base itself is left as it was.
    EXPECT_EQ(dataBase.currentPrefix(), "");
    EXPECT_EQ(dataBase.getString("Material1:Name"), "Steel");
}

class GetMaterialInformationRunTest : public testing::DataBaseFixture
{
protected:
    void SetUp() override
    {
        // The base set-up goes first, since the project folder is made inside its folder.
        DataBaseFixture::SetUp();
        project = QString::fromStdString((folder / "project").string());
        QDir().mkpath(project);
        // The command gets the bare name info.tsr, and runFor() looks for the file in this folder.
        setProjectFolder(project);
        Config::instance().setMode(false, false);
        addMaterial("Glass.txt", "Type Solid\nSolid:Parameter None\nSolid:Density 2500 [kg/m^3]\n");
        addMaterial("Steel.txt", "Type Solid\nSolid:Parameter None\nSolid:Density 7850\n");
        addMaterial("Water.txt", "Type Fluid\nFlow:Parameter None\nFlow:Density 998\nFlow:Viscosity 0.001\n");
    }

    // Runs the command as a macro would give it and reads its result file.
    ResultInfo runFor(const char* name)
    {
        GetMaterialInformationCmd cmd;
        SettingsMap parameters;
        parameters.put("ResultFileName", "info.tsr");
        parameters.put("Name", name);
        // EXPECT and not ASSERT, as the ASSERT macros return without a value and so do not compile
        // in a function that returns one.
        EXPECT_TRUE(cmd.readParameters(parameters));
        EXPECT_TRUE(cmd.run());
        return ResultInfo(project + "/info.tsr");
    }

    QString project;
};

TEST_F(GetMaterialInformationRunTest, ResultFileHoldsTheDataBaseEntry)
{
    readMaterialDataBase(false);
    ResultInfo info = runFor("Steel");
    ASSERT_TRUE(info.isValid());
    EXPECT_EQ(info.getCommandName(), "Tessaro:GetMaterialInformation");
    EXPECT_EQ(info.getInputMap().getString("Name"), "Steel");
    SettingsMap result = info.getResultMap();
    EXPECT_EQ(result.getString("HasMaterial"), "true");
    EXPECT_EQ(result.getString("MaterialDataBase:Name"), "Steel");
    EXPECT_EQ(result.getString("MaterialDataBase:Release"), "2017");
    EXPECT_EQ(result.getDouble("MaterialDataBase:Solid:Density"), 7850.0);

    // An unknown name is no error: run() still returns true, as runFor() checks, and the result
    // file states the miss.
    SettingsMap missing = runFor("Copper").getResultMap();
    EXPECT_EQ(missing.getString("HasMaterial"), "false");
    EXPECT_FALSE(missing.contains("MaterialDataBase"));
}

TEST_F(GetMaterialInformationRunTest, DataBaseFolderIsNotReadAgain)
{
    readMaterialDataBase(false);
    // Copper is added after the loading, so finding it would mean that run() had read the folder
    // again. The search for Water shows that the loaded entries are still in use.
    addMaterial("Copper.txt", "Type Solid\nSolid:Parameter None\nSolid:Density 8960\n");
    EXPECT_EQ(runFor("Copper").getResultMap().getString("HasMaterial"), "false");
    EXPECT_EQ(runFor("Water").getResultMap().getString("HasMaterial"), "true");
}

TEST_F(GetMaterialInformationRunTest, UnwritableResultFileRaisesFileWriteError)
{
    readMaterialDataBase(false);
    GetMaterialInformationCmd cmd;
    cmd.setResultFileName("no/such/folder/info.tsr");
    cmd.materialName = "Steel";
    try {
        cmd.run();
        // Reached only when run() returns normally; without it a missing exception would let the
        // test pass.
        ADD_FAILURE() << "no FileWriteError";
    } catch (const FileWriteError& e) {
        // The message gives the name as it was set, without the project folder.
        EXPECT_EQ(e.getMessage(), "Error while writing file 'no/such/folder/info.tsr'.");
    }
}

}  // namespace
}  // namespace tessaro
