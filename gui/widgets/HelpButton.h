#pragma once

#include <QPushButton>
#include <QString>
#include <QUrl>

namespace tessaro {

// "Help" beside a panel's inputs: opens the user-guide page of its chapter in
// the system's web browser.
class HelpButton : public QPushButton
{
    Q_OBJECT

public:
    HelpButton(const QString& chapter, QWidget* parent);

    // The page address; empty while no help server is configured.
    static QUrl helpUrl(const QString& chapter);

    QString chapter;

public slots:
    void helpClicked();
};

}  // namespace tessaro
