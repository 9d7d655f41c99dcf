#include "app/main/ModuleCommandTables.h"

#include "app/commands/Cmd.h"
#include "app/commands/CmdFactory.h"

#include <gtest/gtest.h>

namespace tessaro {
namespace {

TEST(ModuleCommandTablesTest, FieldAndMaterialNamesCreateTheirCommands)
{
    EXPECT_EQ(createCmd(QStringLiteral("Tessaro:LoadVolumeField")), nullptr) << "nothing before the tables are added";
    addFieldCommands();
    addMaterialCommands();
    addFieldCommands();  // a second time changes nothing
    for (const char* name : {"Tessaro:LoadVolumeField", "Tessaro:DeleteVolumeField", "ConstituentMaterials",
                             "Tessaro:GetMaterialInformation"}) {
        const std::unique_ptr<Cmd> cmd = createCmd(QString::fromLatin1(name));
        ASSERT_NE(cmd, nullptr) << name;
        EXPECT_EQ(cmd->getName(), QString::fromLatin1(name));
        EXPECT_EQ(cmd->modifiesStructure(), 0) << name;
    }
    EXPECT_EQ(createCmd(QStringLiteral("Tessaro:LoadVolumeField:PostProcessing")), nullptr);
    EXPECT_EQ(createCmd(QStringLiteral("constituentmaterials")), nullptr);
}

TEST(ModuleCommandTablesTest, DistributionNamesCreateCommandsReportingTheirModule)
{
    addGenerationCommands();
    for (const char* name : {"Psammel:DistributeTAD", "Nemavo:DistributeTAD", "Fritane:DistributeTAD"}) {
        const std::unique_ptr<Cmd> cmd = createCmd(QString::fromLatin1(name));
        ASSERT_NE(cmd, nullptr) << name;
        EXPECT_EQ(cmd->getName(), QString::fromLatin1(name));
        EXPECT_EQ(cmd->modifiesStructure(), 2) << name;
    }
}

TEST(ModuleCommandTablesTest, ResultNamesCreateCommandsThatLeaveTheStructure)
{
    addResultCommands();
    for (const char* name : {"Matlab:Execute", "Substrel:ComputeResultNorm"}) {
        const std::unique_ptr<Cmd> cmd = createCmd(QString::fromLatin1(name));
        ASSERT_NE(cmd, nullptr) << name;
        EXPECT_EQ(cmd->getName(), QString::fromLatin1(name));
        EXPECT_EQ(cmd->modifiesStructure(), 0) << name;
    }
}

}  // namespace
}  // namespace tessaro
