#pragma once

#include <QObject>

namespace tessaro {

// Swallows every event of the objects it is installed on.
class AllEventsFilter : public QObject
{
    Q_OBJECT

public:
    AllEventsFilter();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace tessaro
