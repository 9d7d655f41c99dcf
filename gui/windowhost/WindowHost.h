#pragma once

#include <QMainWindow>
#include <QString>

class QAction;

namespace tessaro {

// What the widgets below the main window ask of it: the parent of their
// windows and boxes, the progress window, the view actions, the module start page and
// the recording state. The main window derives from it, so that views, inputs,
// dialogs and the result viewer never link the window itself.
class WindowHost : public QMainWindow
{
    Q_OBJECT

public:
    ~WindowHost() override;

    // The main window, null outside window mode.
    static WindowHost* instance();

    // Raises a window once the progress window is done with the run.
    virtual void raiseAfterProgress(QWidget* window) = 0;
    virtual QAction* show2DViewAction() const = 0;
    virtual QAction* show3DViewAction() const = 0;

    // A module command's run: the window shows the module's start page
    // meanwhile and puts the views back afterwards.
    virtual void beginModuleRun(const QString& module) = 0;
    virtual void endModuleRun(const QString& module) = 0;
    // After a command loaded or replaced the structure: the visibility prompt.
    virtual void refresh() = 0;
    // Brings the view controls and the structure-dependent actions up to
    // date with the structure in memory.
    virtual void refreshStructureControls() = 0;

signals:
    void MacroRecording(bool recording);

protected:
    // Registers itself first: children the window creates may already ask.
    WindowHost();
};

}  // namespace tessaro
