#pragma once

#include <QComboBox>

namespace tessaro::detail {

// Selects entry index of the box; an index the box does not offer (an older
// or damaged setting) leaves the selection as it is.
inline void selectIndex(QComboBox* box, int index)
{
    if (index >= 0 && index < box->count())
        box->setCurrentIndex(index);
}

}  // namespace tessaro::detail
