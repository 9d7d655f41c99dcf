#pragma once

#include "core/startup/SettingsStore.h"
#include "core/settings/SettingsMap.h"
#include "core/testsupport/TestDir.h"
#include "modules/materialdb/MaterialDataBase.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace tessaro::testing {

// A material data-base folder of its own for each test, made the folder of
// the start-up settings, with the cache cleared before and after.
class DataBaseFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        folder = testDir() / (std::string(info->test_suite_name()) + "_" + info->name());
        // A repeated run names the same folder: start it empty again.
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        SettingsMap& startup = SettingsStore::instance().startupSettings;
        startup.resetPrefix();
        startup.put(QStringLiteral("MaterialDataBase:Path"), QString::fromStdString(folder.string()));
        setMaterialDataBaseLoaded(false);
    }
    void TearDown() override { setMaterialDataBaseLoaded(false); }

    // A material file with a header of the given release and the map text of
    // its "Material" block.
    void addMaterial(const std::string& fileName, const std::string& materialText,
                     const std::string& release = "2017", const std::string& description = "")
    {
        writeFile(folder / fileName, "<Header>\nRelease " + release + "\nCreator test\n</Header>\n\n<Description>\n" +
                                         description + "\n</Description>\n\n<Material>\n" + materialText +
                                         "\n</Material>\n");
    }

    SettingsMap dataBase() { return readMaterialDataBase(false); }

    std::filesystem::path folder;
};

inline SettingsMap mapOf(const QString& text)
{
    SettingsMap map;
    EXPECT_TRUE(map.readString(text)) << map.errorText().toStdString();
    return map;
}

}  // namespace tessaro::testing
