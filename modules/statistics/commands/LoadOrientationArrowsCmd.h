#pragma once

#include "app/commands/Cmd.h"

namespace tessaro {

// Loads an STL triangle mesh into the 3D view's mesh display, replacing the
// meshes shown. "Filomant" colours it by facet labels
// ("Filomant:LoadOrientationArrows"); "Tensivar" shows it plainly
// ("Tensivar:LoadPMA"); any other module word leaves the name empty.
class LoadOrientationArrowsCmd : public Cmd
{
public:
    explicit LoadOrientationArrowsCmd(const QString& moduleWord);

    int modifiesStructure() override { return 0; }
    QString name() override { return m_commandName; }
    bool run() override;
    bool checkPreconditions() override;
    bool checkParameters() override { return true; }
    bool readParameters(SettingsMap& map) override;
    bool writeParameters(SettingsMap& map) override;

    const QString& fileName() const { return m_fileName; }

private:
    QString m_commandName;
    QString m_fileName;
};

}  // namespace tessaro
