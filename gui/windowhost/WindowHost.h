#pragma once

#include <QMainWindow>
#include <QString>

class QAction;

namespace tessaro {

// What the widgets below the main window ask of it: the parent of their
// windows and boxes, the progress window, the view actions, the run page and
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

    // A command's page during its run: the view actions stay disabled until
    // endRunPage puts back what was there.
    virtual void beginRunPage(const QString& pageText) = 0;
    virtual void endRunPage() = 0;
    // After a command loaded or replaced the structure.
    virtual void refresh() = 0;

signals:
    void MacroRecording(bool recording);

protected:
    // Registers itself first: children the window creates may already ask.
    WindowHost();
};

}  // namespace tessaro
