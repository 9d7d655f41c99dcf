#pragma once

#include "app/commands/Cmd.h"

namespace tessaro {

// Copies a result file with its packed results and its result folder (two
// levels) into targetFolder; false with the reason in errorText.
bool copyResultFiles(const QString& resultFile, const QString& targetFolder, QString& errorText);

// "Tessaro:CopyResult".
class CopyResultCmd : public Cmd
{
public:
    int modifiesStructure() override { return 0; }
    QString name() override { return QStringLiteral("Tessaro:CopyResult"); }
    bool run() override { return copyResultFiles(resultFileName, copyPath, m_errorMessage); }
    bool checkPreconditions() override;
    bool readParameters(SettingsMap& map) override;
    bool writeParameters(SettingsMap& map) override;

    QString resultFileName;
    QString copyPath;
};

}  // namespace tessaro
