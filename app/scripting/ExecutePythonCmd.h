#pragma once

#include "app/commands/Cmd.h"

#include <memory>

namespace tessaro {

// "Tessaro:ExecutePython": runs one script of the embedded interpreter as a
// command. Its parameters are "FileName" and the script's parameter block.
// The current settings and the queue hold the block under the script's
// identifier (global form); macro files and scripts pass it as "Variables"
// (macro form), which the queue hand-over converts.
class ExecutePythonCmd : public Cmd
{
public:
    enum class Form
    {
        Global,
        Macro
    };

    ExecutePythonCmd();
    ~ExecutePythonCmd() override;

    // The executor takes the undo back-up before every run.
    int modifiesStructure() override { return 1; }
    QString name() override { return QStringLiteral("Tessaro:ExecutePython"); }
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

    QString fileName() const { return m_fileName; }
    const SettingsMap* parameters() const { return m_parameters.get(); }

private:
    QString blockName(Form form) const;

    QString m_fileName;
    std::unique_ptr<SettingsMap> m_parameters;
};

}  // namespace tessaro
