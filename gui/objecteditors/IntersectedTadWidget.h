#pragma once

#include "gui/objecteditors/CompositeTadWidget.h"

namespace tessaro {

// An intersected object: the common part of all its parts.
class IntersectedTadWidget : public CompositeTadWidget
{
    Q_OBJECT

public:
    explicit IntersectedTadWidget(int id);
};

}  // namespace tessaro
