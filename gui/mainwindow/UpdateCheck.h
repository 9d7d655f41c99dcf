#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;

namespace tessaro {

// Asks the release server once per start whether a newer revision exists and
// tells the user with a link to its release notes.
class UpdateCheck : public QObject
{
    Q_OBJECT

public:
    explicit UpdateCheck(QObject* parent);
    ~UpdateCheck() override;

    // Sends the request and returns at once; nothing is sent while no
    // release server is configured.
    void check();

    // The release-information address; empty without a configured server.
    static QUrl releaseInfoUrl();
    // Steps of the answer after the network: the offered revision compared
    // with ownRevision, the question and the remembered preferences.
    static void evaluate(const QByteArray& body, int ownRevision);
    // The running build's revision, -1 for a build without one.
    static int runningRevision();

public slots:
    void replyFinished(QNetworkReply* reply);

private:
    QNetworkAccessManager* manager;
};

}  // namespace tessaro
