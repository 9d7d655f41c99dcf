#pragma once

#include "app/commands/Cmd.h"
#include "app/macros/MacroFile.h"

#include <QStringList>

#include <memory>

namespace tessaro {

class CmdQueue;

// "Tessaro:ExecuteMacro": runs a macro with variables once, with one value
// per variable, through a nested queue. The current settings and the queue
// hold the values in a block named after the macro's identifier (global
// form); macro files and scripts give them directly at the command's prefix
// (macro form), which the queue hand-over converts.
class ExecuteTvmCmd : public Cmd
{
public:
    enum class Form
    {
        Global,
        Macro
    };

    ExecuteTvmCmd();
    ~ExecuteTvmCmd() override;

    // That of the macro's first command. Throws CmdError when the macro does
    // not parse.
    int modifiesStructure() override;
    QString name() override { return QStringLiteral("Tessaro:ExecuteMacro"); }
    bool run() override;
    bool checkPreconditions() override { return true; }
    bool adjustParameters() override { return true; }
    bool checkParameters() override;
    bool readParameters(SettingsMap& map) override { return readImpl(map, Form::Global); }
    bool writeParameters(SettingsMap& map) override { return writeImpl(map, Form::Global); }
    // Throws std::runtime_error when the block cannot be read.
    void setQueuedParameters(SettingsMap& map) override;

    bool readImpl(SettingsMap& map, Form form);
    bool writeImpl(SettingsMap& map, Form form);

    QString macroPath() const { return m_macroPath; }
    const MacroFile& macro() const { return m_macro; }
    QStringList variableKeys() const { return m_keys; }
    QStringList variableValues() const { return m_values; }

private:
    // The caller holds the macro's MacroNesting mark: the nested checks of
    // the parse would otherwise recurse into a macro that runs itself.
    std::unique_ptr<CmdQueue> parsedQueue() const;

    QString m_macroPath;
    MacroFile m_macro;
    QStringList m_keys;
    QStringList m_values;
};

// The description handed to the nested queue of a macro run: the macro's
// path and, with values, one line per variable "  <Name> = <value>" with the
// name right-aligned in 20 characters.
QString macroRunDescription(const QString& path, const MacroFile& macro, const QStringList& values);

// Folder of the macro most recently run from the macro panel or chosen in
// the macro execution dialog; empty at start.
QString& currentMacroFolder();

// The first command of the parsed queue, reading its map: its structure
// effect, 0 for a queue without commands.
int firstCommandStructureEffect(const CmdQueue& queue);

}  // namespace tessaro
