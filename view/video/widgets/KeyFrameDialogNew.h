#pragma once

#include "gui/dialogs/TSDialog.h"

namespace tessaro {

// A second "Key Frames" dialog: the 3D renderer's variables group by group,
// one tab each, with an editor per type. The editors only show the values;
// OK keeps the dialog open.
class KeyFrameDialogNew : public TSDialog
{
    Q_OBJECT

public:
    KeyFrameDialogNew();
    ~KeyFrameDialogNew() override;

public slots:
    void clickedOk() override;

protected:
    QLayout* buildWidgets() override;
};

}  // namespace tessaro
