/*
 * Prepares a fresh folder of sample files before each test and points the process-wide start-up
 * settings at it, so that a store constructed in the test body picks it up by default. The small
 * helpers take paths relative to that folder, which lets tests add, damage and inspect files
 * without building full paths.
 */
#pragma once

#include "core/startup/SettingsStore.h"
#include "core/startup/tests/LogCapture.h"
#include "core/testsupport/TestDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace tessaro::testing {

// A small manufacturing data base of its own for each test, made the folder
// of the start-up settings: two machine types, one web type on "Carding"
// and one web of that type.
class ManufacturingFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Suite and test name together give each test its own folder, for example
        // "ManufacturingDataBaseTest_AddsWritesAndRemovesItems", so tests do not see each other's
        // files.
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        folder = testDir() / (std::string(info->test_suite_name()) + "_" + info->name());
        // A repeated run names the same folder: start it empty again.
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        // The settings object is shared by all tests in the process, so the path is written anew
        // each time and replaces whatever the previous test left there.
        SettingsMap& startup = SettingsStore::instance().startupSettings;
        startup.resetPrefix();
        startup.put(QStringLiteral("ManufacturingDB:Path"), path());

        // ParamCount matches the number of numbered blocks that follow. Tests rely on the 2 here,
        // so a further parameter needs both a block and a higher count.
        write("MachineTypes/Carding.txt",
              "<MachineType>\n  Name Carding\n  Description \"A carding machine\"\n  ParamCount 2\n"
              "  <Parameter01>\n    Name Speed\n    Description \"Belt speed\"\n    Unit m/min\n"
              "    ValType CONTINUOUS\n    Range \"1,50\"\n    TypicalValue 10\n  </Parameter01>\n"
              "  <Parameter02>\n    Name Layers\n    Description \"\"\n    Unit \"\"\n    ValType ORDINAL\n"
              "    Range \"1,9\"\n    TypicalValue 3\n  </Parameter02>\n</MachineType>\n");
        // Written after Carding but sorted before it, so Airlay takes position 0 and Carding
        // position 1.
        write("MachineTypes/Airlay.txt",
              "<MachineType>\n  Name Airlay\n  Description \"\"\n  ParamCount 1\n"
              "  <Parameter01>\n    Name Flow\n    ValType CONTINUOUS\n    Range \"0,1\"\n  </Parameter01>\n"
              "</MachineType>\n");
        // The files refer to each other by name: Felt names Carding, and Web1 below names both
        // Felt and Carding. Renaming one means changing the others.
        write("MaterialTypes/Felt.txt",
              "<MaterialType>\n  Name Felt\n  MachineTypeName Carding\n  Description \"Needled felt\"\n"
              "  <FunctionalParameters>\n    ParamCount 1\n    <Parameter01>\n      Name Permeability\n"
              "      ValType CONTINUOUS\n      Range \"0,1\"\n    </Parameter01>\n  </FunctionalParameters>\n"
              "  <StructuralParameters>\n    ParamCount 1\n    <Parameter01>\n      Name Thickness\n"
              "      ValType CONTINUOUS\n      Unit mm\n      Range \"0,5\"\n      TypicalValue 2\n"
              "    </Parameter01>\n  </StructuralParameters>\n</MaterialType>\n");
        // The web sets only Speed of Carding's two parameters, hence ParamCount 1. Its values lie
        // within the ranges of the types: 12 in 1 to 50, 0.5 in 0 to 1 and 1.5 in 0 to 5.
        write("Materials/Web1.txt",
              "<Material>\n  Name Web1\n  Description \"First web\"\n  MaterialTypeName Felt\n"
              "  MachineTypeName Carding\n"
              "  <MachineParameters>\n    ParamCount 1\n    <Parameter01>\n      Name Speed\n"
              "      Value 12 [m/min]\n    </Parameter01>\n  </MachineParameters>\n"
              "  <FunctionalParameters>\n    ParamCount 1\n    <Parameter01>\n      Name Permeability\n"
              "      Value 0.5\n    </Parameter01>\n  </FunctionalParameters>\n"
              "  <StructuralParameters>\n    ParamCount 1\n    <Parameter01>\n      Name Thickness\n"
              "      Value 1.5 [mm]\n    </Parameter01>\n  </StructuralParameters>\n</Material>\n");
    }

    QString path() const { return QString::fromStdString(folder.string()); }
    // Parent folders are created on demand, so "tree/a/b/c.txt" works in one call. This is also
    // how the three kind folders come into being.
    void write(const std::string& relative, const std::string& text) const
    {
        std::filesystem::create_directories((folder / relative).parent_path());
        writeFile(folder / relative, text);
    }
    std::string read(const std::string& relative) const { return readFile(folder / relative); }
    // Links are followed, so a link whose target is gone counts as not existing.
    bool exists(const std::string& relative) const { return std::filesystem::exists(folder / relative); }

    // Empty until SetUp assigns it; the helpers above depend on it.
    std::filesystem::path folder;
};

}  // namespace tessaro::testing
