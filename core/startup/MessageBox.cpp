/*
 * Decides for every message box whether it becomes a real window or a logged text block. The four
 * typed functions only add their type number and meet in showMessageBox, which asks
 * realBoxPossible and then either calls the installed host or logs the block and answers with the
 * default button. Callers therefore get an answer in both cases, and a process without a window
 * never waits for one. The host pointer and the wait settings are plain process-wide state without
 * locking.
 */
#include "core/startup/MessageBox.h"

#include "core/startup/Config.h"
#include "core/TSUtilityLib/Logger.h"

namespace tessaro {

bool messageBoxWaitMode = false;
bool useWaitingTime = true;
int waitingTime = 20;

namespace {

MessageBoxHost*& installedMessageBoxHost()
{
    static MessageBoxHost* host = nullptr;
    return host;
}

// Widgets need the GUI application object; a process without one (a console
// program, a unit test) gets the console block even when the mode says window.
bool realBoxPossible()
{
    const Config& config = Config::instance();
    // Both conditions come from the shared Config instance, not from a Config object a caller may
    // have made for itself.
    if (!config.gui || !config.isInteractive())
        return false;
    // The waiting time matters here only in wait mode: 0 then means no box, while with the mode
    // off a 0 is ignored.
    if (messageBoxWaitMode && waitingTime == 0)
        return false;
    // showMessageBox calls the host without a null check of its own and relies on this test for
    // it.
    const MessageBoxHost* host = MessageBoxHost::instance();
    return host && host->canShowBox();
}

}  // namespace

MessageBoxHost* MessageBoxHost::instance()
{
    return installedMessageBoxHost();
}

void MessageBoxHost::install(MessageBoxHost* host)
{
    installedMessageBoxHost() = host;
}

QWidget* programMainWindow()
{
    const MessageBoxHost* host = MessageBoxHost::instance();
    return host ? host->mainWindow() : nullptr;
}

void setProgramMainWindow(QWidget* window)
{
    // Without a host the window is dropped, not kept for later, so the host has to be installed
    // before the main window is set.
    if (MessageBoxHost* host = MessageBoxHost::instance())
        host->setMainWindow(window);
}

QString messageBoxTypeName(int type)
{
    switch (type) {
    case 1:
        return QStringLiteral("Information");
    case 2:
        return QStringLiteral("Warning");
    case 3:
        return QStringLiteral("Critical");
    case 4:
        return QStringLiteral("Question");
    default:
        return QStringLiteral("Message");
    }
}

QString messageBoxConsoleText(int type, const QString& title, const QString& text)
{
    // Only the first line of the text gets the leading space; further lines of a text with line
    // breaks start at the margin.
    return QStringLiteral("\n** ") + messageBoxTypeName(type) + QStringLiteral(" **\n ") + title
           + QStringLiteral("\n ") + text + QStringLiteral("\n\n");
}

void logMessageBoxText(int type, const QString& title, const QString& text, bool debugLevel)
{
    // The byte array is a named variable because the log calls below use its bytes. The text goes
    // through "%s", so a percent sign in it is printed and not read as a format.
    const QByteArray block = messageBoxConsoleText(type, title, text).toUtf8();
    if (debugLevel)
        logDebug("%s", block.constData());
    else
        logMessage("%s", block.constData());
}

unsigned int showMessageBox(int type, QWidget* parent, const QString& title, const QString& text,
                            unsigned int buttons, unsigned int defaultButton, bool richText)
{
    // The default button is also what code running unattended acts on, so callers should choose a
    // default that suits a run without a user.
    if (!realBoxPossible()) {
        logMessageBoxText(type, title, text, false);
        return defaultButton;
    }
    return MessageBoxHost::instance()->showBox(type, parent, title, text, buttons, defaultButton, richText);
}

unsigned int messageBoxInformation(QWidget* parent, const QString& title, const QString& text, unsigned int buttons,
                                   unsigned int defaultButton, bool richText)
{
    return showMessageBox(1, parent, title, text, buttons, defaultButton, richText);
}

unsigned int messageBoxWarning(QWidget* parent, const QString& title, const QString& text, unsigned int buttons,
                               unsigned int defaultButton, bool richText)
{
    return showMessageBox(2, parent, title, text, buttons, defaultButton, richText);
}

unsigned int messageBoxCritical(QWidget* parent, const QString& title, const QString& text, unsigned int buttons,
                                unsigned int defaultButton, bool richText)
{
    return showMessageBox(3, parent, title, text, buttons, defaultButton, richText);
}

unsigned int messageBoxQuestion(QWidget* parent, const QString& title, const QString& text, unsigned int buttons,
                                unsigned int defaultButton, bool richText)
{
    return showMessageBox(4, parent, title, text, buttons, defaultButton, richText);
}

}  // namespace tessaro
