#pragma once

#include "gui/dialogs/TSDialog.h"

#include "core/settings/SettingsMap.h"

#include <QString>
#include <QStringList>

class QCheckBox;
class QListWidget;

namespace tessaro {

// Lets the user tick the components of a field file to load, offers the
// distance field and shows the file's header.
class VolumeFieldComponentChoserDialog : public TSDialog
{
    Q_OBJECT

public:
    VolumeFieldComponentChoserDialog(const QString& fileName, const QStringList& componentNames,
                                     const SettingsMap& header);

    // The checked components in list order, then "Distance" when the
    // distance box is checked.
    QStringList getSelectedComponents() const;

    QListWidget* componentList() const { return m_list; }
    QCheckBox* distanceBox() const { return m_distance; }

protected slots:
    void clickedOk() override;
    void clickedCheckAll();
    void clickedUncheckAll();

protected:
    QLayout* buildWidgets() override;

private:
    void setAllChecked(bool checked);

    QStringList m_names;
    SettingsMap m_header;
    QListWidget* m_list = nullptr;
    QCheckBox* m_distance = nullptr;
};

}  // namespace tessaro
