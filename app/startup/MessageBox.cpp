/*
 * Shows a message as a modal window when the program runs interactively with a GUI, and otherwise
 * writes it to the log as a text block and answers with the default button. The four public
 * variants choose a type number and pass everything on to showMessageBox. That number decides both
 * the icon and the heading of the block. In wait mode the window closes itself after a set time,
 * so an unattended run goes on with the default answer.
 */
#include "app/startup/MessageBox.h"

#include "app/startup/Config.h"
#include "core/TSUtilityLib/Logger.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QSpacerItem>
#include <QTimer>

#include <algorithm>

namespace tessaro {

bool messageBoxWaitMode = false;
bool useWaitingTime = true;
// In seconds. In wait mode 0 means that no window is opened at all.
int waitingTime = 20;

namespace {

// QPointer turns null when the widget is destroyed, so programMainWindow gives null afterwards
// instead of a dangling pointer. The window is not owned here.
QPointer<QWidget>& mainWindowPointer()
{
    static QPointer<QWidget> window;
    return window;
}

QMessageBox::Icon iconOf(int type)
{
    switch (type) {
    case 1:
        return QMessageBox::Information;
    case 2:
        return QMessageBox::Warning;
    case 3:
        return QMessageBox::Critical;
    case 4:
        return QMessageBox::Question;
    default:
        return QMessageBox::NoIcon;
    }
}

enum class BlockLevel
{
    Message,
    Debug
};

// The text is passed as an argument to a fixed format, so a percent sign in it is printed as it
// stands.
void logConsoleBlock(int type, const QString& title, const QString& text, BlockLevel level)
{
    const QByteArray block = messageBoxConsoleText(type, title, text).toUtf8();
    if (level == BlockLevel::Message)
        logMessage("%s", block.constData());
    else
        logDebug("%s", block.constData());
}

// Widgets need the GUI application object; a process without one (a console
// program, a unit test) gets the console block even when the mode says window.
bool realBoxPossible()
{
    const Config& config = Config::instance();
    if (!config.gui || !config.isInteractive())
        return false;
    // With no time to wait the window would close as soon as it opened, so the console block takes
    // its place.
    if (messageBoxWaitMode && waitingTime == 0)
        return false;
    // A plain QCoreApplication, or none at all, makes the cast give null.
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

// Creates a QLabel to get at the label font, so it needs the GUI application that realBoxPossible
// has checked for. The sentence is only measured, and small fonts still give at least 400 pixels.
int minimumBoxWidth()
{
    const QLabel label;
    const int width = QFontMetrics(label.font())
                          .horizontalAdvance(QStringLiteral("This is to define the standard with of a message box."));
    return std::max(width, 400);
}

}  // namespace

QWidget* programMainWindow()
{
    return mainWindowPointer().data();
}

void setProgramMainWindow(QWidget* window)
{
    mainWindowPointer() = window;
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

// Type 2 with title Disk and text Full gives an empty line, then ** Warning **, Disk and Full on
// lines of their own, the last two indented by one space, and another empty line.
QString messageBoxConsoleText(int type, const QString& title, const QString& text)
{
    return QStringLiteral("\n** ") + messageBoxTypeName(type) + QStringLiteral(" **\n ") + title
           + QStringLiteral("\n ") + text + QStringLiteral("\n\n");
}

// Returns the value of the button pressed, or defaultButton when no window can be shown or the
// waiting time runs out. Callers thus cannot tell a default answer from a real click.
unsigned int showMessageBox(int type, QWidget* parent, const QString& title, const QString& text,
                            unsigned int buttons, unsigned int defaultButton, bool richText)
{
    if (!realBoxPossible()) {
        logConsoleBlock(type, title, text, BlockLevel::Message);
        return defaultButton;
    }

    QMessageBox box(iconOf(type), title, text, QMessageBox::StandardButtons(buttons),
                    parent ? parent : programMainWindow(), Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    if (richText)
        box.setTextFormat(Qt::RichText);
    box.setDefaultButton(static_cast<QMessageBox::StandardButton>(defaultButton));

    // QMessageBox works out its own size, so the width is enforced from inside: a spacer in a new
    // last row, spanning all columns, stretches the grid. The layout takes ownership of it.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
        auto* spacer = new QSpacerItem(minimumBoxWidth(), 0, QSizePolicy::Minimum, QSizePolicy::Expanding);
        grid->addItem(spacer, grid->rowCount(), 0, 1, grid->columnCount());
    }

    if (messageBoxWaitMode) {
        // The timer is a child of the box and goes with it, so it cannot fire after an earlier
        // click has ended the function.
        auto* timer = new QTimer(&box);
        timer->setSingleShot(true);
        // done ends exec with the given number, so a timeout looks like a press of the default
        // button.
        QObject::connect(timer, &QTimer::timeout, &box,
                         [&box, defaultButton] { box.done(static_cast<int>(defaultButton)); });
        // QTimer counts in milliseconds: 20 becomes 20000.
        timer->start(waitingTime * 1000);
        logConsoleBlock(type, title, text, BlockLevel::Message);
    } else if (type == 3) {
        // Outside wait mode only critical messages leave a trace in the log, and only at debug
        // level.
        logConsoleBlock(type, title, text, BlockLevel::Debug);
    }
    return static_cast<unsigned int>(box.exec());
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
