#pragma once

#include <QComboBox>

namespace tessaro {

// The six axis directions "X+", "Y+", "Z+", "X-", "Y-", "Z-", by index.
class DirectionBox : public QComboBox
{
    Q_OBJECT

public:
    explicit DirectionBox(int index = 0);
};

}  // namespace tessaro
