#pragma once

#include "modules/manufacturingdb/dialogs/AddMaterialTypeVal.h"

namespace tessaro {

// The window of a new web of a web type: the three parameter counts, a
// description, and one value editor per set (structural, functional,
// machine); "Ok", shown once the three sections are collected, writes the
// web file.
class AddNewWeb : public AddMaterialTypeVal
{
    Q_OBJECT

public:
    // Reads the web type: std::runtime_error when it is missing or unreadable.
    AddNewWeb(QWidget* parent, ManufacturingDataBase* store, const QString& webName, const QString& webTypeName,
              Qt::WindowFlags flags = {});

    bool buildDialog() override;
    void buildTypePage() override;
    void buildPages(const QString& title) override;
    void checkWebComplete();

    QString webTypeName;
    QString webName;
    QLabel* webTypeLabel = nullptr;
    QLineEdit* webTypeEdit = nullptr;
    QPushButton* saveButton = nullptr;

public slots:
    void _onButtonClicked(int id) override;
    void _onAdd();
    void _onSave() override;
};

}  // namespace tessaro
