#pragma once

#include <QMenu>
#include <QString>

namespace tessaro {

// "Save Settings ..." writes the 3D view state (the 2D one while the 3D view
// is hidden) as a macro of one command; "Load Settings ..." runs such a
// macro and nothing else.
class ViewStatusMenu : public QMenu
{
    Q_OBJECT

public:
    explicit ViewStatusMenu(const QString& title, QWidget* parent = nullptr);

    // Where both file dialogs start: "ViewSettings" in the user's settings
    // folder, made when missing.
    static QString startFolder();
    // name + ".tmc" unless its suffix is exactly "tmc".
    static QString macroFileName(const QString& name);
    // Throws the macro writer's file errors.
    static void saveViewState(const QString& path, bool threeD);
    // 0 run, 1 not a saved view state (nothing run), 2 failed with message.
    static int loadViewState(const QString& path, QString& message);

public slots:
    void slotSaveSettings();
    void slotLoadSettings();
};

}  // namespace tessaro
