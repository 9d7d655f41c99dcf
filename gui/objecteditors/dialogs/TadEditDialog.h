#pragma once

#include "gui/dialogs/TDialog.h"

#include <memory>
#include <vector>

class QLabel;
class QSpinBox;

namespace tessaro {

class BaseTAD;
class LengthUnitBox;
class TadSingleObjectWidget;

// Lists the analytic objects in memory, at most 1000 at a time, and collects
// removals, new material IDs and edited objects for "Solidra:TadEdit". Row r
// of the table always stands for object first + r: an object without an
// editor keeps a disabled gap row.
class TadEditDialog : public TDialog
{
    Q_OBJECT

public:
    TadEditDialog();
    ~TadEditDialog() override;

    QString commandName() override { return QStringLiteral("Solidra:TadEdit"); }
    // Only the unit: a new dialog has no pending changes.
    bool readFromMap(SettingsMap& map) override;
    bool writeToMap(SettingsMap& map) override;
    bool checkInputs() override { return true; }

    LengthUnitBox* unitBox = nullptr;
    TadSingleObjectWidget* objects = nullptr;
    QSpinBox* firstBox = nullptr;
    QSpinBox* lastBox = nullptr;
    QLabel* countLabel = nullptr;
    QWidget* rangeRow = nullptr;
    // 1-based, inclusive.
    int first = 1;
    int last = 0;
    std::vector<int> removed;
    std::vector<int> materialNumbers;
    std::vector<int> materialIds;
    std::vector<int> changedNumbers;
    std::vector<std::unique_ptr<BaseTAD>> changedObjects;

public slots:
    void resetTad();
    void removeTad(int row);
    void changeTadMaterialID(int row);
    void changeTadObject(int row);
    void showSelectedTad();
    void showTadData();

protected:
    QLayout* buildWidgets() override;

private:
    // The object number of a row of objects in memory, or 0.
    int objectNumber(int row) const;
};

}  // namespace tessaro
