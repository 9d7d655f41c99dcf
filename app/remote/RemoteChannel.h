#pragma once

#include "app/remote/RemoteProtocolParser.h"

#include <QObject>
#include <QTimer>

class QTcpSocket;

namespace tessaro {

// The start-up setting that holds the shared secret of remote peers.
inline constexpr const char* remoteAuthTokenKey = "Tessaro:Remote:AuthToken";

// The token from the start-up settings. Empty, with error naming the key,
// when it is missing or empty: server and client then refuse to start. The
// value is read without the echo getters, so it never reaches a log.
QString remoteAuthToken(QString& error);

// One connection of the remote macro protocol: the socket, the parser and
// the mutual handshake that comes before everything else.
//
// Each end sends "AUT:" with a random 32-byte challenge (hex) and answers
// the peer's challenge with "AUR:" and HMAC-SHA256(token, challenge) (hex).
// The connecting end answers at once; the accepting end answers only after
// the peer's answer matched, so an unauthenticated peer never gets the
// accepting end to compute an answer it could reflect on another connection.
// Until the peer's answer matches, no other message is taken (the parser
// is in handshake mode) and send() refuses. A wrong answer, a peer that
// echoes our own challenge, any other message, the peer closing first, or
// no answer within the time-out closes the connection and logs
// "Remote macro peer <address>: authentication failed, connection refused."
class RemoteChannel : public QObject
{
    Q_OBJECT

public:
    enum class Role
    {
        Accepting,
        Connecting,
    };

    static constexpr int defaultAuthTimeoutMs = 5000;

    // The socket becomes a child of the channel. The token must not be empty.
    RemoteChannel(QTcpSocket* socket, Role role, const QString& token, QObject* parent = nullptr);
    ~RemoteChannel() override;

    void setAuthTimeout(int ms) { m_timeoutMs = ms; }
    // Sends the challenge and starts the time-out; call once the socket is
    // connected.
    void start();

    bool isAuthenticated() const { return m_authenticated; }
    QTcpSocket* socket() const { return m_socket; }
    RemoteProtocolParser& parser() { return m_parser; }
    // Writes one encoded message; false before authentication or when the
    // socket is gone.
    bool send(const QByteArray& message);

    static QByteArray answerFor(const QByteArray& challengeHex, const QString& token);

    // Takes what the socket holds. An owner that reads on the socket's
    // readyRead() itself calls leaveReadsToOwner() and then this from there.
    void readAvailable();
    void leaveReadsToOwner();

signals:
    void authenticated();
    void authenticationFailed();
    // Protocol errors after the handshake; the connection is closed.
    void protocolError(const QString& text);
    void messageReceived(const tessaro::RemoteMessage& message);

private slots:
    void timedOut();
    void socketClosed();

private:
    void handleHandshake(const RemoteMessage& message);
    void sendAnswer();
    void refuse();

    QTcpSocket* m_socket;
    QString m_peerAddress;
    Role m_role;
    QByteArray m_key;
    QByteArray m_ownChallenge;
    QByteArray m_peerChallenge;
    RemoteProtocolParser m_parser;
    QTimer m_timer;  // a child, so it follows the channel to its thread
    int m_timeoutMs = defaultAuthTimeoutMs;
    bool m_answered = false;
    bool m_authenticated = false;
    bool m_closed = false;
};

}  // namespace tessaro
