/*
 * Connects a menu action's trigger to helpClicked, which opens the help of the stored chapter and
 * passes the action's parent along if that is a widget, else null.
 */
#include "gui/mainwindow/HelpAction.h"

#include "gui/widgets/HelpButton.h"

#include <QWidget>

namespace tessaro {

HelpAction::HelpAction(const QString& text, const QString& chapter, QObject* parent)
    : QAction(text, parent)
    , chapter(chapter)
{
    setToolTip(QStringLiteral("Select to access online help."));
    connect(this, &QAction::triggered, this, &HelpAction::helpClicked);
}

void HelpAction::helpClicked()
{
    HelpButton::openHelp(chapter, qobject_cast<QWidget*>(parent()));
}

}  // namespace tessaro
