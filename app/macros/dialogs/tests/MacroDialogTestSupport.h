#pragma once

#include "app/commands/Cmd.h"
#include "app/commands/CmdFactory.h"
#include "app/commands/RenderingSwitch.h"
#include "app/commands/tests/CmdTestSupport.h"
#include "app/macros/ExecuteTvmCmd.h"
#include "app/macros/VaryTvmCmd.h"
#include "core/startup/tests/ScriptedFileDialogs.h"

#include <QString>
#include <QStringList>

#include <iterator>
#include <vector>

namespace tessaro::testing {

// What the fixture commands ran with, and whether the views were drawing then.
struct RecordLog
{
    std::vector<QString> values;
    std::vector<bool> renderingDuringRun;
};

inline RecordLog& recordLog()
{
    static RecordLog log;
    return log;
}

// Records the value it runs with. A value containing "bad" fails its run; a
// key "Refuse" in the settings it reads refuses the parameters.
class RecordCmd : public Cmd
{
public:
    int modifiesStructure() override { return 0; }
    QString name() override { return QStringLiteral("Test:Record"); }
    bool run() override
    {
        recordLog().values.push_back(m_value);
        recordLog().renderingDuringRun.push_back(isRenderingEnabled());
        if (!m_value.contains(QLatin1String("bad")))
            return true;
        m_errorMessage = QStringLiteral("refused ") + m_value;
        return false;
    }
    bool checkPreconditions() override { return true; }
    bool readParameters(SettingsMap& map) override
    {
        if (map.contains(QStringLiteral("Refuse"))) {
            m_errorMessage = QStringLiteral("parameters refused");
            return false;
        }
        m_value = map.getString(QStringLiteral("Value"));
        return true;
    }
    bool writeParameters(SettingsMap& map) override
    {
        map.put(QStringLiteral("Value"), m_value);
        return true;
    }
    void setValue(const QString& value) { m_value = value; }

private:
    QString m_value;
};

inline void addRecordCommands()
{
    static const CmdTableEntry commands[] = {
        {"Test:Record", [] { return static_cast<Cmd*>(new RecordCmd); }, false},
        {"Tessaro:ExecuteMacro", [] { return static_cast<Cmd*>(new ExecuteTvmCmd); }, false},
        {"Tessaro:VaryMacro", [] { return static_cast<Cmd*>(new VaryTvmCmd); }, false},
    };
    addCommandTable(commands, std::size(commands));
}

// A macro file text of Test:Record commands, one per value, with the given
// variables block (may be empty).
inline QByteArray recordMacro(const QStringList& values, const QString& variables = QString(),
                              const char* release = "2017")
{
    QString text = QStringLiteral("<Header>\n  Release %1\n</Header>\n").arg(QString::fromLatin1(release));
    if (!variables.isEmpty())
        text += QStringLiteral("<Variables>\n") + variables + QStringLiteral("</Variables>\n");
    text += QStringLiteral("<Macro>\n");
    for (const QString& value : values)
        text += QStringLiteral("Test:Record {\n  Value \"") + value + QStringLiteral("\"\n}\n");
    return (text + QStringLiteral("</Macro>\n")).toUtf8();
}

inline QString variableBlock(int i, const QString& name, const QString& type, const QString& fallback,
                             const QString& unit = QString())
{
    QString text = QStringLiteral("  <Variable%1>\n    Name %2\n    Type %3\n    BuiltinDefault %4\n").arg(i).arg(
        name, type, fallback);
    if (!unit.isEmpty())
        text += QStringLiteral("    Unit ") + unit + QStringLiteral("\n");
    return text + QStringLiteral("  </Variable%1>\n").arg(i);
}

// A rendering switch that only remembers what it was told.
class RenderingProbe
{
public:
    RenderingProbe()
    {
        setRenderingHooks({[this] { return enabled; },
                           [this](bool on) {
                               enabled = on;
                               calls.push_back(on);
                           }});
    }
    ~RenderingProbe() { setRenderingHooks({}); }
    RenderingProbe(const RenderingProbe&) = delete;
    RenderingProbe& operator=(const RenderingProbe&) = delete;

    bool enabled = true;
    std::vector<bool> calls;
};

}  // namespace tessaro::testing
