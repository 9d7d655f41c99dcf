#pragma once

#include <QAction>
#include <QString>

namespace tessaro {

// An entry of the Help menu: opens the user-guide page of its chapter in the
// system's web browser, as the panels' help buttons do.
class HelpAction : public QAction
{
    Q_OBJECT

public:
    HelpAction(const QString& text, const QString& chapter, QObject* parent);

    QString chapter;

public slots:
    void helpClicked();
};

}  // namespace tessaro
