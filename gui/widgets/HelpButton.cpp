/*
 * Builds the address of a user-guide chapter from the configured server and hands it to the
 * desktop's browser. A click runs helpClicked, which calls the static openHelp, and that relies on
 * helpUrl; both static methods can also be used without a button. An empty URL is the sign that
 * there is nothing to open.
 */
#include "gui/widgets/HelpButton.h"

#include "core/startup/MessageBox.h"
#include "core/startup/SettingsStore.h"
#include "core/results/BuildInfo.h"
#include "core/settings/SettingsMap.h"

#include <QDesktopServices>
#include <QUrlQuery>

namespace tessaro {

namespace {

// The help server is an installation setting; nothing is opened without one.
const QString serverKey = QStringLiteral("Tessaro:Preferences:Help:Server");

}  // namespace

HelpButton::HelpButton(const QString& chapterText, QWidget* parent)
    : QPushButton(QStringLiteral("Help"), parent)
    , chapter(chapterText)
{
    setToolTip(QStringLiteral("Click to access online help."));
    connect(this, &QPushButton::clicked, this, &HelpButton::helpClicked);
}

QUrl HelpButton::helpUrl(const QString& chapterText)
{
    SettingsMap& current = SettingsStore::instance().current;
    // A missing entry and one made of blanks both end as an empty host, which counts as not
    // configured.
    const QString host = current.contains(serverKey) ? current.getString(serverKey).trimmed() : QString();
    if (host.isEmpty())
        return QUrl();
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(host);
    url.setPath(QStringLiteral("/Support/UserGuide.php"));
    // QUrlQuery encodes the chapter, so no chapter text can alter the address.
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("lang"), QStringLiteral("en"));
    query.addQueryItem(QStringLiteral("chapter"), chapterText);
    query.addQueryItem(QStringLiteral("release"), QString::fromLatin1(BuildInfo::releaseText()));
    url.setQuery(query);
    // A host that QUrl rejects gives an empty URL too, so callers need to test only for that.
    return url.isValid() ? url : QUrl();
}

bool HelpButton::openHelp(const QString& chapterText, QWidget* parent)
{
    const QUrl url = helpUrl(chapterText);
    if (url.isEmpty()) {
        messageBoxInformation(parent, QStringLiteral("Help"),
                              QStringLiteral("No online help is installed: the help server is not configured (")
                                  + serverKey + QStringLiteral(")."));
        return false;
    }
    QDesktopServices::openUrl(url);
    // True means that the address was handed over to the desktop services.
    return true;
}

void HelpButton::helpClicked()
{
    // The chapter is read at the click, so a later change of the public member takes effect.
    openHelp(chapter, this);
}

}  // namespace tessaro
