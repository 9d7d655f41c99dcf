#pragma once

#include "modules/manufacturingdb/ItemKind.h"

#include <QDialog>
#include <QString>

class QLineEdit;
class QPushButton;

namespace tessaro {

class ComboInput;
class ManufacturingDataBase;

struct NameAndType {
    QString name;
    QString type;
};

// Names a new item and, for web types and webs, picks its machine type or
// web type.
class NameTypeInputDialog : public QDialog
{
    Q_OBJECT

public:
    NameTypeInputDialog(ManufacturingDataBase* store, ItemKind kind, QWidget* parent = nullptr);

    NameAndType result() const;

    QLineEdit* nameField = nullptr;
    ComboInput* typeInput = nullptr;
    QPushButton* okButton = nullptr;
    QPushButton* cancelButton = nullptr;
};

}  // namespace tessaro
