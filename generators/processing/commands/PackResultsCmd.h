#pragma once

#include "app/commands/Cmd.h"

#include <QStringList>

namespace tessaro {

// "Tessaro:PackResults": deletes files of chosen types from a result folder
// and/or packs folder and result file into an archive beside them. Only
// regular files inside the result folder and its direct sub-folders are
// touched; links are never followed.
class PackResultsCmd : public Cmd
{
public:
    int modifiesStructure() override { return 0; }
    QString name() override { return QStringLiteral("Tessaro:PackResults"); }
    bool run() override;
    bool checkPreconditions() override;
    bool checkParameters() override;
    bool readParameters(SettingsMap& map) override;
    bool writeParameters(SettingsMap& map) override;

    QString packMode;
    bool deleteAfterPack = false;
    QStringList suffixesToDelete;
    QStringList suffixesToPack;
    QString resultFile;

private:
    void cleanUp();
    void pack();
    // Removes the packed files and the folders they leave empty; what stays
    // is named in the log.
    static void removePackedFiles(const QString& resultFolder, const QStringList& packed);
};

// "Tessaro:UnPackResults": puts a packed result folder back beside its
// result file once the packed result is known to be the same result.
class UnPackResultsCmd : public Cmd
{
public:
    int modifiesStructure() override { return 0; }
    QString name() override { return QStringLiteral("Tessaro:UnPackResults"); }
    bool run() override;
    bool checkPreconditions() override;
    bool checkParameters() override { return true; }
    bool readParameters(SettingsMap& map) override;
    bool writeParameters(SettingsMap& map) override;

    QString resultFile;
    bool keepZip = false;
};

// The dispatcher arguments of the two archive runs and of the extraction.
QStringList zipFolderArguments(const QString& baseName);
QStringList zipFileArguments(const QString& baseName, const QString& fileName);
QStringList unzipArguments(const QString& archive, const QString& target);

}  // namespace tessaro
