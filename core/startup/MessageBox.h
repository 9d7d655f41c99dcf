#pragma once

#include <QString>

class QWidget;

namespace tessaro {

// Button values of the message boxes; they are Qt's standard-button values,
// so callers without a widget header can name them.
enum MessageBoxButton : unsigned int
{
    MsgNoButton = 0,
    MsgOk = 0x400,
    MsgYes = 0x4000,
    MsgYesToAll = 0x8000,
    MsgNo = 0x10000,
    MsgCancel = 0x400000
};

// The macro message mode: while it is on, boxes must not block for ever.
extern bool messageBoxWaitMode;
// The preferences "UseWaitingTime" and "WaitingTime" (seconds; 0 shows no box
// at all while waiting).
extern bool useWaitingTime;
extern int waitingTime;

// The owner of boxes whose parent is null; none outside window mode or
// while no host is installed.
QWidget* programMainWindow();
void setProgramMainWindow(QWidget* window);

// What the boxes need from the widget layer: the real modal box and the main
// window that owns it. The program installs the Qt implementation at start;
// without a host (console programs, tests without widgets) every box is
// printed as its console block and answered with its default button.
class MessageBoxHost
{
public:
    virtual ~MessageBoxHost() = default;

    // The installed host, or none.
    static MessageBoxHost* instance();
    // The caller keeps ownership; none uninstalls.
    static void install(MessageBoxHost* host);

    // False when this process cannot show a box (no GUI application object).
    virtual bool canShowBox() const = 0;
    // The modal box, asked for only in interactive window mode; in the macro
    // message mode it closes itself with the default button after
    // waitingTime seconds. The button that closed it.
    virtual unsigned int showBox(int type, QWidget* parent, const QString& title, const QString& text,
                                 unsigned int buttons, unsigned int defaultButton, bool richText) = 0;
    virtual QWidget* mainWindow() const = 0;
    virtual void setMainWindow(QWidget* window) = 0;
};

// Every box of the application. A real modal box appears only in interactive
// window mode (and not while waiting with a waiting time of 0); otherwise the
// console block "\n** <type> **\n <title>\n <text>\n\n" is logged and the
// default button is the answer. The result is the button that closed the box.
unsigned int messageBoxInformation(QWidget* parent, const QString& title, const QString& text,
                                   unsigned int buttons = MsgOk, unsigned int defaultButton = MsgOk,
                                   bool richText = false);
unsigned int messageBoxWarning(QWidget* parent, const QString& title, const QString& text,
                               unsigned int buttons = MsgOk, unsigned int defaultButton = MsgOk,
                               bool richText = false);
unsigned int messageBoxCritical(QWidget* parent, const QString& title, const QString& text,
                                unsigned int buttons = MsgOk, unsigned int defaultButton = MsgOk,
                                bool richText = false);
unsigned int messageBoxQuestion(QWidget* parent, const QString& title, const QString& text,
                                unsigned int buttons, unsigned int defaultButton, bool richText = false);

// type 1 information, 2 warning, 3 critical, 4 question.
unsigned int showMessageBox(int type, QWidget* parent, const QString& title, const QString& text,
                            unsigned int buttons, unsigned int defaultButton, bool richText);
// "Information", "Warning", "Critical", "Question", else "Message".
QString messageBoxTypeName(int type);
// The console block of a box.
QString messageBoxConsoleText(int type, const QString& title, const QString& text);
// Logs the console block as a message, or at debug level.
void logMessageBoxText(int type, const QString& title, const QString& text, bool debugLevel);

}  // namespace tessaro
