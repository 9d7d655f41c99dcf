#pragma once

#include "gui/dialogs/TDialog.h"

class QLabel;
class QLineEdit;
class QListWidget;

namespace tessaro::Sonivar {

// Where the acoustic absorption database lives and the default frequencies
// (1/s) at which the database dialogs predict absorption and preset manual
// input ("Sonivar:ConfigDlg"). The frequency list keeps the order it is
// given; adding inserts in ascending place.
class SonivarConfigDlg : public TDialog
{
    Q_OBJECT

public:
    explicit SonivarConfigDlg(QWidget* parent = nullptr);
    ~SonivarConfigDlg() override;

    QString commandName() override { return QStringLiteral("Sonivar:ConfigDlg"); }
    bool readFromMap(SettingsMap& map) override;
    bool writeToMap(SettingsMap& map) override;

    // The built-in frequency list.
    static const QString& builtinFrequencies();

    QLabel* databaseLabel = nullptr;
    QLineEdit* frequencyEdit = nullptr;
    QListWidget* frequencyList = nullptr;

public slots:
    void addFrequencyClicked();
    void delFrequencyClicked();
    void pickDatabaseClicked();

protected:
    QLayout* buildWidgets() override;
};

}  // namespace tessaro::Sonivar
