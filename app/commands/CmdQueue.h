#pragma once

#include "core/results/Release.h"
#include "core/settings/SettingsMap.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace tessaro {

class Cmd;

// The commands of a macro with their parameter blocks, checked before
// anything runs and then run one after the other through prepare() and
// execute(). Errors are CmdError texts naming the command by number and name.
// checkLevel: 0 no pre-check, 1 the parameter block, 2 also the command's
// parameter check.
class CmdQueue
{
public:
    CmdQueue();
    ~CmdQueue();
    CmdQueue(const CmdQueue&) = delete;
    CmdQueue& operator=(const CmdQueue&) = delete;

    // "Name { block } Name { block } ..."; an empty block "{}" gives a
    // command without parameters.
    void parse(const QString& text, int release, int checkLevel);
    void addCommand(const QString& name, const SettingsMap& map, int release, int checkLevel);
    void addCommand(const QString& name, const SettingsMap& map, int checkLevel);
    void setDescription(const QString& text, const SettingsMap* expertMap = nullptr);

    void executeAll(const QString& progressTitle);
    void executeStep();
    void recordAll();
    void extractToSettings();
    void skipCurrent();
    void clear();

    QStringList commandNames() const;
    QString currentCommandName() const;
    SettingsMap* currentMap() const;
    int currentIndex() const { return m_current; }
    int size() const { return static_cast<int>(m_commands.size()); }

private:
    void executeNext();
    void mergeBlockIntoSettings(Cmd& cmd, SettingsMap& map);

    std::vector<std::unique_ptr<SettingsMap>> m_maps;
    std::vector<std::unique_ptr<Cmd>> m_commands;
    int m_current = 0;
    QString m_description;
    SettingsMap m_expertMap;
};

}  // namespace tessaro
