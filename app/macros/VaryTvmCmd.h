#pragma once

#include "app/commands/Cmd.h"
#include "app/macros/MacroFile.h"

#include <QStringList>

#include <functional>
#include <vector>

namespace tessaro {

// "Tessaro:VaryMacro": runs a macro once for every combination of value
// lists. A variable is constant ("NONE"), varies over its own list ("VARY",
// a master) or follows a master in lockstep (its "Variation" is the master's
// key). Masters nest in macro order, the first outermost. Global and macro
// form as for ExecuteTvmCmd.
class VaryTvmCmd : public Cmd
{
public:
    enum class Form
    {
        Global,
        Macro
    };

    VaryTvmCmd();
    ~VaryTvmCmd() override;

    // The largest effect of the first command over all combinations.
    int modifiesStructure() override;
    QString name() override { return QStringLiteral("Tessaro:VaryMacro"); }
    bool run() override;
    bool checkPreconditions() override;
    bool adjustParameters() override { return true; }
    bool checkParameters() override;
    bool readParameters(SettingsMap& map) override { return readImpl(map, Form::Global); }
    bool writeParameters(SettingsMap& map) override { return writeImpl(map, Form::Global); }
    // Throws CmdError when the block cannot be read.
    void setQueuedParameters(SettingsMap& map) override;

    bool readImpl(SettingsMap& map, Form form);
    bool writeImpl(SettingsMap& map, Form form);

    // "ValueList" of the map's current block parsed for the variable type.
    static QStringList makeValueList(const QString& type, SettingsMap& map);
    // Product of the masters' list lengths; 1 without masters.
    int runCount() const;
    int runsDone() const { return m_runsDone; }
    bool continueOnError() const { return m_continueOnError; }
    QString macroPath() const { return m_macroPath; }
    const std::vector<QStringList>& valueLists() const { return m_valueLists; }
    const std::vector<int>& coupling() const { return m_coupling; }

private:
    // Calls visit with the values of every combination, in run order.
    void forEachCombination(const std::function<void(const QStringList&)>& visit) const;
    void executeOnce(const QStringList& values);

    bool m_continueOnError = false;
    int m_runsDone = 0;
    QString m_macroPath;
    MacroFile m_macro;
    QStringList m_keys;
    int m_variableCount = 0;
    std::vector<QStringList> m_valueLists;
    std::vector<int> m_coupling;
};

}  // namespace tessaro
