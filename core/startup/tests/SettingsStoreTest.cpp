#include "core/startup/SettingsStore.h"

#include "core/startup/Config.h"
#include "core/startup/NumberOfThreads.h"
#include "core/startup/tests/LogCapture.h"
#include "core/testsupport/TestDir.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace tessaro {
namespace {

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void putFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

class SettingsStoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        startupFile = Config::instance().getStartupSettingsFile();
        QFile::remove(startupFile);
        QFile::remove(startupFile + ".bak");
    }
    QString startupFile;
};

TEST_F(SettingsStoreTest, WithoutAStartupFileTheDefaultsRuleAndAreWrittenAtTheEnd)
{
    {
        SettingsStore store;
        testing::LogCapture log;
        ASSERT_TRUE(store.load());
        EXPECT_EQ(store.current.toText(true, true), store.builtinDefaults.toText(true, true));
        EXPECT_DOUBLE_EQ(store.current.getDouble("ConstituentMaterials:Temperature"), 293.15);
        EXPECT_FALSE(QFileInfo::exists(startupFile));
    }
    SettingsMap written;
    ASSERT_TRUE(written.readFile(startupFile, false));
    EXPECT_DOUBLE_EQ(written.getDouble("ConstituentMaterials:Temperature"), 293.15);
}

TEST_F(SettingsStoreTest, StoredKeysOverrideDefaultsAndMissingOnesKeepTheirDefault)
{
    putFile(startupFile, "ConstituentMaterials:SurfaceTension 0.5\nTessaro:OutputOptions:GUIFontSize 12\n");
    SettingsStore store;
    ASSERT_TRUE(store.load());
    EXPECT_DOUBLE_EQ(store.current.getDouble("ConstituentMaterials:SurfaceTension"), 0.5);
    EXPECT_EQ(store.current.getInt("Tessaro:OutputOptions:GUIFontSize"), 12);
    EXPECT_DOUBLE_EQ(store.current.getDouble("ConstituentMaterials:Temperature"), 293.15);
    EXPECT_DOUBLE_EQ(store.builtinDefaults.getDouble("ConstituentMaterials:SurfaceTension"), 0.07275);
    EXPECT_DOUBLE_EQ(store.startupSettings.getDouble("ConstituentMaterials:SurfaceTension"), 0.5);
}

TEST_F(SettingsStoreTest, AStartupFileThatFailsToParseIsKeptAsBackup)
{
    const QByteArray broken = "ConstituentMaterials:SurfaceTension 0.5\n<Open>\n";
    putFile(startupFile, broken);
    {
        SettingsStore store;
        testing::LogCapture log;
        setDebugToConsole(false);
        ASSERT_TRUE(store.load());
        // What was read before the error still counts.
        EXPECT_DOUBLE_EQ(store.current.getDouble("ConstituentMaterials:SurfaceTension"), 0.5);
        EXPECT_NE(log.text().find("Error while loading startup settings: "), std::string::npos);
    }
    // The store's end leaves the unreadable file as it was.
    EXPECT_EQ(fileBytes(startupFile), broken);

    SettingsStore store;
    ASSERT_TRUE(store.load());
    ASSERT_TRUE(store.saveStartupSettings());
    EXPECT_EQ(fileBytes(startupFile + ".bak"), broken);
    SettingsMap written;
    EXPECT_TRUE(written.readFile(startupFile, false));
}

TEST(NumberOfThreadsTest, CountIsAtLeastOne)
{
    for (const auto& [given, expected] : {std::pair{4, 4}, {1, 1}, {0, 1}, {-3, 1}}) {
        setNumberOfThreads(given);
        EXPECT_EQ(getNumberOfThreads(), expected) << given;
    }
}

}  // namespace
}  // namespace tessaro
