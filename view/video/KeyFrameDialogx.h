#pragma once

#include "gui/dialogs/TSDialog.h"

class QScrollBar;

namespace tessaro {

class KeyFrameTable;

// The modal "Key Frames" dialog around a key-frame table; it reads and
// writes no parameters.
class KeyFrameDialogx : public TSDialog
{
    Q_OBJECT
public:
    explicit KeyFrameDialogx(int lastFrame);

    int lastFrame;
    QScrollBar* verticalScrollBar = nullptr;
    QScrollBar* horizontalScrollBar = nullptr;
    KeyFrameTable* table = nullptr;

public slots:
    void clickedOk() override;
    void ScrollVertical(int a, int b);

protected:
    QLayout* buildWidgets() override;
};

}  // namespace tessaro
