#pragma once

#include "gui/objecteditors/CompositeTadWidget.h"

namespace tessaro {

// A combined object: parts added to or subtracted from the whole.
class CombinedTadWidget : public CompositeTadWidget
{
    Q_OBJECT

public:
    explicit CombinedTadWidget(int id);
};

}  // namespace tessaro
