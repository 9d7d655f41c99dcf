#pragma once

#include <QDialog>

class QTableWidget;

namespace tessaro {

class InputGroup;
class MaterialIDInput;

// "Edit Selected Objects": the non-modal panel on the analytic objects picked
// in the 3D view. Lists the core's selectedTadObjects and deletes them or
// gives them a new material ID (commands "Solidra:DeleteSelectedTad" and
// "Solidra:ReassignSelectedTad"). The main window makes one and shows it; a
// new structure empties the selection.
class TADSelectionDialog : public QDialog
{
    Q_OBJECT

public:
    explicit TADSelectionDialog(QWidget* parent);

    QTableWidget* table() const { return m_table; }
    MaterialIDInput* materialID() const { return m_materialID; }

public slots:
    void clearClicked();
    void deleteClicked();
    void materialClicked();
    void closeClicked();
    void selectionChanged();

private:
    InputGroup* m_group;
    QTableWidget* m_table;
    MaterialIDInput* m_materialID;
};

}  // namespace tessaro
