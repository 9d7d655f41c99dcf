#pragma once

#include "modules/manufacturingdb/dialogs/MaterialTypeDialogPage.h"

namespace tessaro {

// The "Web" tab: the web type page over the webs, deleting without a check.
class MaterialDialogPage : public MaterialTypeDialogPage
{
    Q_OBJECT

public:
    MaterialDialogPage(QV_DBdialog* owner, const QString& title, QWidget* parent = nullptr, Qt::WindowFlags flags = {});
};

}  // namespace tessaro
