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
    // Opens the chapter's page; without a help server it says so in a box
    // over parent rather than doing nothing. False when nothing was opened.
    static bool openHelp(const QString& chapter, QWidget* parent);

    QString chapter;

public slots:
    void helpClicked();
};

}  // namespace tessaro
