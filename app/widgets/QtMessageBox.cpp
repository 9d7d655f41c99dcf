/*
 * Shows modal Qt message boxes for the message box host and returns the pressed button as a
 * number. In wait mode a timer answers with the default button if the user does not, and the text
 * is logged; otherwise only critical boxes are logged. The host also holds the program's main
 * window, which serves as parent when a caller gives none.
 */
#include "app/widgets/WidgetHosts.h"

#include "core/startup/MessageBox.h"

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

namespace {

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

int minimumBoxWidth()
{
    const QLabel label;
    const int width = QFontMetrics(label.font())
                          .horizontalAdvance(QStringLiteral("This is to define the standard with of a message box."));
    return std::max(width, 400);
}

class QtMessageBoxHost : public MessageBoxHost
{
public:
    bool canShowBox() const override { return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr; }

    unsigned int showBox(int type, QWidget* parent, const QString& title, const QString& text, unsigned int buttons,
                         unsigned int defaultButton, bool richText) override
    {
        QMessageBox box(iconOf(type), title, text, QMessageBox::StandardButtons(buttons),
                        parent ? parent : mainWindow(), Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
        if (richText)
            box.setTextFormat(Qt::RichText);
        box.setDefaultButton(static_cast<QMessageBox::StandardButton>(defaultButton));

        // The spacer spans all columns of a new last row, which keeps the box at least
        // minimumBoxWidth() wide, so 400 or more.
        if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
            auto* spacer = new QSpacerItem(minimumBoxWidth(), 0, QSizePolicy::Minimum, QSizePolicy::Expanding);
            grid->addItem(spacer, grid->rowCount(), 0, 1, grid->columnCount());
        }

        if (messageBoxWaitMode) {
            // As a child of the box, the timer goes away with it and cannot fire after an early
            // answer.
            auto* timer = new QTimer(&box);
            timer->setSingleShot(true);
            QObject::connect(timer, &QTimer::timeout, &box,
                             [&box, defaultButton] { box.done(static_cast<int>(defaultButton)); });
            // Seconds to milliseconds: 1 gives 1000. Timer and log come before exec(), which
            // blocks until the box closes.
            timer->start(waitingTime * 1000);
            logMessageBoxText(type, title, text, false);
        } else if (type == 3) {
            logMessageBoxText(type, title, text, true);
        }
        return static_cast<unsigned int>(box.exec());
    }

    QWidget* mainWindow() const override { return m_mainWindow.data(); }
    void setMainWindow(QWidget* window) override { m_mainWindow = window; }

private:
    // Turns null by itself when the window is destroyed, so a box shown later simply has no
    // parent.
    QPointer<QWidget> m_mainWindow;
};

}  // namespace

MessageBoxHost& qtMessageBoxHost()
{
    static QtMessageBoxHost host;
    return host;
}

}  // namespace tessaro
