#pragma once

#include <QDialog>

class QPushButton;
class QTextBrowser;

namespace tessaro {

// The about box: version, revision and product number, or the page of the
// components this build uses with their licences.
class aboutDlg : public QDialog
{
    Q_OBJECT

public:
    aboutDlg(bool componentsPage, QWidget* parent, bool modal);

    static QString aboutPage();
    static QString componentsPage();

    QTextBrowser* page = nullptr;
    QPushButton* okButton = nullptr;

public slots:
    void doneOK();
};

}  // namespace tessaro
