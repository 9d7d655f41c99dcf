#pragma once

#include <QLineEdit>

namespace tessaro {

// The read-only mirror of an entry field: black text on the dialog background,
// disabled, shown in the entry's grid cell only in Fixed mode.
class FixedEdit : public QLineEdit
{
    Q_OBJECT

public:
    FixedEdit();
};

}  // namespace tessaro
