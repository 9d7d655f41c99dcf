#pragma once

#include <QMenu>

class QAction;
class QActionGroup;

namespace tessaro {

// The project folder menu: "Browse ...", "Options ..." and the ten most
// recent project folders, newest first. The list lives in the start-up
// settings ("Tessaro:ChangeProjectFolder:FolderName0" the newest) and is
// saved whenever the project folder changes; every change runs the change
// command through the window's executor.
class LastProjDirMenu : public QMenu
{
    Q_OBJECT

public:
    explicit LastProjDirMenu(const QString& title, QWidget* parent = nullptr);

    // The folders oldest first, as the group holds them.
    QStringList folders() const;
    QActionGroup* folderGroup = nullptr;
    QAction* pendingAction = nullptr;

    // A path as a menu text: "&" doubled unless it already holds "&&".
    static QString escapedText(const QString& folder);

public slots:
    void slotProjDirChanged();
    void slotChange(QAction* action);
    void chooseProjFileDir();
    void slotOptions();

private:
    QAction* newFolderAction(const QString& folder);
};

}  // namespace tessaro
