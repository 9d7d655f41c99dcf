#pragma once

#include "gui/dialogs/TSDialog.h"
#include "modules/acoustics/Material.h"

#include <QStringList>

#include <vector>

class QGridLayout;
class QPushButton;
class QStandardItemModel;
class QTableView;

namespace tessaro {

class GraphWidget;

namespace Sonivar {

// The common base of the dialogs that work on the acoustic absorption
// database: the database folder and default frequencies from the
// configuration (read once, at construction), the materials loaded on first
// use, the material files, and two widgets a subclass places in its layout:
// a table of absorption values (one column per entry, editable or read-only,
// with a text export) and a graph of absorption curves on a logarithmic
// frequency axis. Builds no window content of its own.
class SonivarBaseDlg : public TSDialog
{
    Q_OBJECT

public:
    SonivarBaseDlg();
    ~SonivarBaseDlg() override;

    const QString& databasePath() const { return m_databasePath; }
    const std::vector<int>& defaultFrequencies() const { return m_defaultFrequencies; }
    // Loads the folder first while the list is empty.
    const std::vector<MaterialPtr>& materials();
    // The "*.snv" entries of the folder without their last suffix; no file
    // is read.
    QStringList materialNames() const;
    // Every readable material with at least one entry; an unreadable file
    // gives a warning naming it.
    void loadDatabase();
    bool readMaterialFile(const QString& fileName, VliessDataList& entries, int& grammage, int& density) const;
    void writeMaterialFile(const QString& fileName, const VliessDataList& entries, int grammage, int density) const;

    QGridLayout* createTable(bool readOnly);
    QGridLayout* createGraph();
    void setTableCurves(const VliessDataList& curves);
    void setGraphCurves(const VliessDataList& curves);
    // The table written as text: a header line with the entry names, then
    // one line per point of the first entry.
    bool writeTable(const QString& fileName) const;

    QTableView* tableView = nullptr;
    bool tableReadOnly = false;
    QPushButton* insertRowButton = nullptr;
    QPushButton* deleteRowButton = nullptr;
    QStandardItemModel* tableModel = nullptr;
    GraphWidget* graph = nullptr;
    VliessDataList tableCurves;
    VliessDataList graphCurves;

public slots:
    void tableChanged();
    void insertRowButtonClicked();
    void deleteRowButtonClicked();
    void saveTableClicked();
    void setTableEnabled(bool enabled);

private:
    void rebuildModel();
    void readTableBack();
    void updateGraph();
    int selectedRow() const;

    QString m_databasePath;
    std::vector<int> m_defaultFrequencies;
    std::vector<MaterialPtr> m_materials;
    bool m_fillingTable = false;
};

}  // namespace Sonivar
}  // namespace tessaro
