#pragma once

#include "app/commands/Cmd.h"
#include "app/core/TS.h"
#include "core/startup/Config.h"
#include "core/startup/SettingsStore.h"
#include "core/testsupport/TestDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <vector>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

namespace tessaro::testing {

// Each test gets an empty project folder of its own and command-line mode,
// so message boxes print and answer with their default button.
class ProjectTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        static int counter = 0;
        project = QString::fromStdString(testDir().string()) + QStringLiteral("/project%1").arg(++counter);
        QDir().mkpath(project);
        setProjectFolder(project);
        QDir::setCurrent(project);
        Config::instance().setMode(false, false);
        SettingsStore::instance().current.clear();
    }

    static QByteArray bytes(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    static void put(const QString& path, const QByteArray& content)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    QString project;
};

// Reads the built-in defaults once per test program. Whether the map is
// empty does not tell: a window or panel built before puts its own few keys
// into it.
inline bool loadBuiltinDefaultsOnce()
{
    static bool loaded = false;
    if (!loaded)
        loaded = SettingsStore::instance().loadBuiltinDefaults();
    return loaded;
}

// A project test that starts from the built-in defaults in the current
// settings.
class DefaultsProjectTest : public ProjectTest
{
protected:
    void SetUp() override
    {
        ProjectTest::SetUp();
        ASSERT_TRUE(loadBuiltinDefaultsOnce());
        SettingsStore& store = SettingsStore::instance();
        store.current = store.builtinDefaults;
    }
};

// A command made fresh and the result file its run must leave in the
// project folder.
struct CommandAndResult
{
    const char* resultFile;
    std::function<std::unique_ptr<Cmd>()> make;
};

// Prepares and executes each command from the current settings as they are,
// and expects its result file in the project folder.
inline void expectEachRunsAndWritesItsResult(const QString& project, const std::vector<CommandAndResult>& cases)
{
    for (const CommandAndResult& c : cases) {
        std::unique_ptr<Cmd> cmd = c.make();
        const std::string name = cmd->getName().toStdString();
        ASSERT_TRUE(cmd->prepare(false)) << name << ": " << cmd->getErrorMessage().toStdString();
        EXPECT_TRUE(cmd->execute()) << name << ": " << cmd->getErrorMessage().toStdString();
        EXPECT_TRUE(QFileInfo::exists(project + QStringLiteral("/") + QLatin1String(c.resultFile))) << name;
    }
}

}  // namespace tessaro::testing
