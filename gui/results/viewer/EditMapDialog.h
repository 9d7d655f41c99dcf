#pragma once

#include "gui/dialogs/TSDialog.h"

#include <QString>

namespace tessaro {

class DistributionTableWidget;
class SettingsMap;

// Edits a flat parameter map as a table of key, unit and value; OK replaces
// the map by the rows with a key.
class EditMapDialog : public TSDialog
{
    Q_OBJECT

public:
    // map is the caller's and must outlive the dialog.
    EditMapDialog(const QString& title, SettingsMap* map);

    DistributionTableWidget* table() const { return m_table; }

public slots:
    void clickedOk() override;

protected:
    QLayout* buildWidgets() override;

private:
    SettingsMap* m_map;
    DistributionTableWidget* m_table = nullptr;
};

}  // namespace tessaro
