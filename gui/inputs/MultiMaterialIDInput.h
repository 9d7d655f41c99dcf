#pragma once

#include "gui/inputs/MaterialComboInput.h"

#include <vector>

class QStandardItem;
class QStandardItemModel;

namespace tessaro {

// A set of material IDs, 0 to 15, picked with check boxes in the drop-down
// list; the closed combo names the checked IDs. Names and icons follow the
// core's materials and the colour options by themselves.
class MultiMaterialIDInput : public MaterialComboInput
{
    Q_OBJECT

public:
    MultiMaterialIDInput(InputGroup* group, const QString& label, const QString& key, const QString& toolTip);
    MultiMaterialIDInput(const QString& label, const QString& key, const QString& toolTip);
    // IDs outside 0..15 are ignored.
    MultiMaterialIDInput(const QString& label, const QString& key, const QString& toolTip,
                         const std::vector<int>& checkedIDs);

    // The checked IDs ascending; "NONE" for none.
    void write(SettingsMap& map) override;
    void read(SettingsMap& map) override;

    std::vector<int> checkedIDs() const;
    void setChecked(const std::vector<int>& ids);
    // What the closed combo shows: "1, 3", or "<none>".
    QString closedText() const;

    QStandardItemModel* model = nullptr;
    std::vector<QStandardItem*> items;

public slots:
    void setCurrentIndex(int index);
    void slotColorsChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void updateFixedMirror() override;
};

}  // namespace tessaro
