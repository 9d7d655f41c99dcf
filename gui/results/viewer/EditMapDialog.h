#pragma once

#include "gui/dialogs/TSDialog.h"

#include <QString>

namespace tessaro {

class DistributionTableWidget;
class SettingsMap;

// Edits a flat parameter map as a table of key, unit and value; OK replaces
// the map by the rows with a key. Load... and Save... of the table read and
// write the rows as a settings-map file. A row that a result file or a map
// file would not give back unchanged (a key with a blank, a "<", a comment
// mark, a key given twice ...) is refused with a message box, before the map
// or the file is touched.
class EditMapDialog : public TSDialog
{
    Q_OBJECT

public:
    // map is the caller's and must outlive the dialog.
    EditMapDialog(const QString& title, SettingsMap* map);

    DistributionTableWidget* table() const { return m_table; }

    // The rows with a key as a map; false with the reason when one would not
    // read back unchanged.
    static bool rowsToMap(const DistributionTableWidget& table, SettingsMap& map, QString& problem);
    // Replaces the rows by the map's keys, units and values.
    static void mapToRows(SettingsMap& map, DistributionTableWidget& table);

public slots:
    void clickedOk() override;

protected:
    QLayout* buildWidgets() override;

private:
    SettingsMap* m_map;
    DistributionTableWidget* m_table = nullptr;
};

}  // namespace tessaro
