#pragma once

#include "gui/dialogs/TDialog.h"

class QLineEdit;
class QRadioButton;

namespace tessaro {

// Settings of "Lacuvar:BubblePoint". The two contact angles always sum to
// 180 degrees; only the wetting one is stored.
class BubblePointDlg : public TDialog
{
    Q_OBJECT

public:
    BubblePointDlg();
    ~BubblePointDlg() override;

    QString commandName() override { return QStringLiteral("Lacuvar:BubblePoint"); }
    bool readFromMap(SettingsMap& map) override;
    bool writeToMap(SettingsMap& map) override;
    bool checkInputs() override;

    QLineEdit* fileNameEdit = nullptr;
    QLineEdit* wettingAngleEdit = nullptr;
    QLineEdit* nonWettingAngleEdit = nullptr;
    QLineEdit* surfaceTensionEdit = nullptr;
    QRadioButton* directionButtons[3] = {nullptr, nullptr, nullptr};

public slots:
    void wpAngleChanged(const QString& text);
    void nwpAngleChanged(const QString& text);

protected:
    QLayout* buildWidgets() override;
};

}  // namespace tessaro
