/*
 * Fetches a small text file from the configured server and asks the user about a newer revision.
 * check sends the request and returns; the network manager later calls replyFinished, which passes
 * the body to evaluate. Evaluation takes the first version block as settings text, compares
 * revisions and consults the remembered answer. Preferences are read from the store's current map,
 * while the new answer goes to its startup settings.
 */
#include "gui/mainwindow/UpdateCheck.h"

#include "core/startup/MessageBox.h"
#include "core/startup/SettingsStore.h"
#include "core/TSUtilityLib/Logger.h"
#include "core/results/BuildInfo.h"
#include "core/settings/SettingsMap.h"
#include "core/settings/vocabulary/KeyVocabulary.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace tessaro {

namespace {

// The release server is an installation setting; empty means no check.
const QString serverKey = QStringLiteral("Tessaro:Preferences:Update:Server");
// These two keys work together: the flag silences only revisions up to the one stored under the
// second key.
const QString showAgainKey = QStringLiteral("Tessaro:Preferences:Update:ShowUpdateAgain");
const QString lastCheckKey = QStringLiteral("Tessaro:Preferences:Update:LastCheckRevision");

// Returns the trimmed text of the first version block, or an empty string without an opening tag.
// The block ends at the next opening tag, the closing tag or the end of the text, whichever comes
// first.
QString versionBlock(const QByteArray& body)
{
    // Anything from the first null byte on is ignored.
    const int zero = body.indexOf('\0');
    QString text = QString::fromUtf8(zero >= 0 ? body.left(zero) : body);
    const QString open = QStringLiteral("<Version>");
    const int start = text.indexOf(open);
    if (start < 0)
        return QString();
    text = text.mid(start + open.size());
    // Keeps a first block that lacks its closing tag from running into the next one.
    const int second = text.indexOf(open);
    if (second >= 0)
        text = text.left(second);
    const int end = text.indexOf(QStringLiteral("</Version>"));
    if (end >= 0)
        text = text.left(end);
    return text.trimmed();
}

}  // namespace

UpdateCheck::UpdateCheck(QObject* parent)
    : QObject(parent)
    , manager(new QNetworkAccessManager(this))
{
    // The manager reports each finished request here, failed ones included, so check need not keep
    // the reply.
    connect(manager, &QNetworkAccessManager::finished, this, &UpdateCheck::replyFinished);
}

UpdateCheck::~UpdateCheck() = default;

QUrl UpdateCheck::releaseInfoUrl()
{
    SettingsMap& current = SettingsStore::instance().current;
    const QString host = current.contains(serverKey) ? current.getString(serverKey).trimmed() : QString();
    if (host.isEmpty())
        return QUrl();
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(host);
    url.setPath(QStringLiteral("/Support/Releasenotes/latestRelease") + QString::fromLatin1(BuildInfo::releaseText())
                + QStringLiteral(".txt"));
    // An invalid address also becomes an empty one, so check has a single case to test.
    return url.isValid() ? url : QUrl();
}

void UpdateCheck::check()
{
    const QUrl url = releaseInfoUrl();
    if (url.isEmpty()) {
        logDebug("No release server is configured (%s).\n", serverKey.toUtf8().constData());
        return;
    }
    manager->get(QNetworkRequest(url));
}

// The whole text must be a number: 1234 gives 1234, while 1234M or an empty text gives -1. Being
// below every real revision, -1 lets any offered revision count as newer.
int UpdateCheck::runningRevision()
{
    bool ok = false;
    const int revision = QString::fromLatin1(BuildInfo::revision()).toInt(&ok);
    return ok ? revision : -1;
}

void UpdateCheck::replyFinished(QNetworkReply* reply)
{
    if (reply->error() != QNetworkReply::NoError)
        logDebug("Could not read file!\n");
    else
        evaluate(reply->readAll(), runningRevision());
    // The reply is still in use by the manager while this slot runs, so its deletion waits for the
    // event loop.
    reply->deleteLater();
}

void UpdateCheck::evaluate(const QByteArray& body, int ownRevision)
{
    const QString text = versionBlock(body);
    logDebug("The version info:\n%s\n", text.toUtf8().constData());
    SettingsMap info;
    info.readString(text, false);
    // A missing revision counts as 0, which the condition below rejects, so an empty or foreign
    // answer raises no question.
    const int newRevision = info.contains(QStringLiteral("Revision")) ? info.getInt(QStringLiteral("Revision")) : 0;
    const QString link = QStringLiteral("http://") + info.getString(QStringLiteral("Link"));
    // Name and link come from the network: escaped, so they cannot add markup to the box.
    const QString escapedLink = link.toHtmlEscaped();
    const QString message =
        QStringLiteral("The Tessaro update '<b>") + info.getString(keys::Name).toHtmlEscaped()
        + QStringLiteral("</b>' is available!<br>The update has revision ") + QString::number(newRevision)
        + QStringLiteral(" (you are running revision ") + QString::number(ownRevision)
        + QStringLiteral(").<br><br>For additional information visit:<br><a href=\"") + escapedLink
        + QStringLiteral("\">") + escapedLink
        + QStringLiteral("</a><br><br>Show this message again at next Tessaro start?");

    // Missing preferences mean ask. Say revision 100 is running and the user answered No to 120:
    // 120 is not offered again, but 130 is, because 120 is less than 130.
    SettingsStore& store = SettingsStore::instance();
    const bool showAgain = store.current.contains(showAgainKey) ? store.current.getBool(showAgainKey) : true;
    const int lastCheck = store.current.contains(lastCheckKey) ? store.current.getInt(lastCheckKey) : -1;
    // An answer without a revision offers nothing, also to a build that has none.
    if (newRevision > 0 && ownRevision < newRevision && (lastCheck < newRevision || showAgain)) {
        const unsigned int answer = messageBoxQuestion(nullptr, QStringLiteral("Tessaro Update"), message,
                                                       MsgYes | MsgNo, MsgYes, true);
        // Only No turns the reminder off; every other answer keeps it on.
        store.startupSettings.put(showAgainKey, answer != MsgNo);
        store.startupSettings.put(lastCheckKey, newRevision);
    }
}

}  // namespace tessaro
