#pragma once

#include "app/commands/Cmd.h"

#include <QStringList>

namespace tessaro {

// A spreadsheet program on the search path ("localc", "libreoffice").
bool isExcelInstalled();

// "Tessaro:LoadTSRToExcel": hands a result file to the spreadsheet add-in
// "tabellix" through the dispatcher, detached.
class LoadExcelCmd : public Cmd
{
public:
    int modifiesStructure() override { return 0; }
    QString name() override { return QStringLiteral("Tessaro:LoadTSRToExcel"); }
    bool run() override;
    bool checkPreconditions() override;
    bool checkParameters() override;
    bool readParameters(SettingsMap& map) override;
    bool writeParameters(SettingsMap& map) override;

    // The dispatcher arguments, without the final "Detached".
    QStringList scriptArguments() const;

    QString resultFileName;
    QString excelMode;
    bool saveExcelFile = false;
    QString excelFileName;
    bool loadInputMap = false;
    bool useGhostParticles = false;
    bool closeExcelWorkbook = false;
    bool addToActiveWorkbook = false;
};

}  // namespace tessaro
