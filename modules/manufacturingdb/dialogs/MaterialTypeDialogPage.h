#pragma once

#include "modules/manufacturingdb/dialogs/MachineTypeDialogPage.h"

namespace tessaro {

// The "Web type" tab: the machine type page over the web types; a web type
// that webs still use is not deleted.
class MaterialTypeDialogPage : public MachineTypeDialogPage
{
    Q_OBJECT

public:
    MaterialTypeDialogPage(QV_DBdialog* owner, const QString& title, QWidget* parent = nullptr,
                           Qt::WindowFlags flags = {});

    void setFolder() override;
    // Shows the webs that use it in a box.
    bool isWebTypeUsed(const QString& name);

public slots:
    void onDelete() override;
};

}  // namespace tessaro
