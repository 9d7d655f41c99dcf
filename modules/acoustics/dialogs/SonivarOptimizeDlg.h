#pragma once

#include "modules/acoustics/dialogs/SonivarBaseDlg.h"

class QLineEdit;
class QListWidget;

namespace tessaro::Sonivar {

// "Find optimal material for given absorption curve": every checked material
// of the database within the grammage interval is compressed to each whole
// millimetre of its thickness range inside the thickness interval, its
// absorption predicted from its power-law fit, and the five closest to the
// desired curve (least squares) are shown after it. Stores nothing.
class SonivarOptimizeDlg : public SonivarBaseDlg
{
    Q_OBJECT

public:
    SonivarOptimizeDlg();
    ~SonivarOptimizeDlg() override;

    virtual QString dialogName() const { return QStringLiteral("SonivarOptimizeDlg"); }

    VliessDataPtr desired;
    QLineEdit* thicknessMin = nullptr;
    QLineEdit* thicknessMax = nullptr;
    QLineEdit* grammageMin = nullptr;
    QLineEdit* grammageMax = nullptr;
    QListWidget* materialList = nullptr;

public slots:
    void clickedOk() override { accept(); }
    void optimizeClicked();
    void clearClicked();
    void loadExampleData();
    void checkSelectedMedia();
    void uncheckSelectedMedia();
    void constraintsChanged();

protected:
    QLayout* buildWidgets() override;
};

}  // namespace tessaro::Sonivar
