#include "gui/mainwindow/HelpAction.h"

#include "gui/widgets/HelpButton.h"

#include <QDesktopServices>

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
    // No help server configured: no address, nothing to open.
    const QUrl page = HelpButton::helpUrl(chapter);
    if (!page.isEmpty())
        QDesktopServices::openUrl(page);
}

}  // namespace tessaro
