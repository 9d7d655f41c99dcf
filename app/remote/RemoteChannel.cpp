#include "app/remote/RemoteChannel.h"

#include "core/TSUtilityLib/Logger.h"
#include "core/startup/SettingsStore.h"

#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QTcpSocket>

#include <array>
#include <exception>

namespace tessaro {

namespace {

constexpr qsizetype challengeBytes = 32;

bool isHexChallenge(const QByteArray& text)
{
    if (text.size() != 2 * challengeBytes)
        return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')))
            return false;
    return true;
}

// Time independent of where the texts differ.
bool sameBytes(const QByteArray& a, const QByteArray& b)
{
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

}  // namespace

QString remoteAuthToken(QString& error)
{
    error.clear();
    SettingsMap& settings = SettingsStore::instance().startupSettings;
    const QString key = QString::fromLatin1(remoteAuthTokenKey);
    QString token;
    if (settings.contains(key)) {
        bool found = false;
        token = settings.valueText(key, found);
    }
    if (token.isEmpty())
        error = QStringLiteral("Remote macros are off: the start-up setting '%1' is empty.").arg(key);
    return token;
}

QByteArray RemoteChannel::answerFor(const QByteArray& challengeHex, const QString& token)
{
    return QMessageAuthenticationCode::hash(challengeHex, token.toUtf8(), QCryptographicHash::Sha256).toHex();
}

RemoteChannel::RemoteChannel(QTcpSocket* socket, Role role, const QString& token, QObject* parent)
    : QObject(parent), m_socket(socket), m_peerAddress(socket->peerAddress().toString()), m_role(role),
      m_key(token.toUtf8()), m_timer(this)
{
    Q_ASSERT(!token.isEmpty());
    m_socket->setParent(this);
    m_parser.setHandshakeMode(true);
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &RemoteChannel::timedOut);
    connect(m_socket, &QTcpSocket::readyRead, this, &RemoteChannel::readAvailable);
    connect(m_socket, &QTcpSocket::disconnected, this, &RemoteChannel::socketClosed);
}

RemoteChannel::~RemoteChannel()
{
    m_key.fill('\0');
}

void RemoteChannel::start()
{
    std::array<quint32, challengeBytes / 4> words{};
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    m_ownChallenge = QByteArray(reinterpret_cast<const char*>(words.data()), challengeBytes).toHex();
    m_socket->write(remote::authChallengeMessage(m_ownChallenge));
    m_timer.start(m_timeoutMs);
    // Bytes may have come before start().
    if (m_socket->bytesAvailable() > 0)
        readAvailable();
}

bool RemoteChannel::send(const QByteArray& message)
{
    if (!m_authenticated || m_closed || m_socket->state() != QAbstractSocket::ConnectedState)
        return false;
    return m_socket->write(message) == message.size();
}

void RemoteChannel::leaveReadsToOwner()
{
    disconnect(m_socket, &QTcpSocket::readyRead, this, &RemoteChannel::readAvailable);
}

void RemoteChannel::readAvailable()
{
    if (m_closed || m_ownChallenge.isEmpty())
        return;
    // Any failure while taking the input (memory running out for a large
    // payload, a handler that throws) ends the connection like a protocol
    // error; nothing may leave this slot.
    QString failure;
    try {
        m_parser.append(m_socket->readAll());
        while (!m_closed) {
            std::optional<RemoteMessage> message = m_parser.next();
            if (!message)
                break;
            if (!m_authenticated)
                handleHandshake(*message);
            else
                emit messageReceived(*message);
        }
        if (m_closed || !m_parser.failed())
            return;
        failure = m_parser.error();
    } catch (const std::exception& e) {
        failure = QString::fromLocal8Bit(e.what());
    } catch (...) {
        failure = QStringLiteral("unknown failure");
    }
    if (m_closed)
        return;
    if (!m_authenticated) {
        refuse();
        return;
    }
    m_closed = true;
    logDebug("TCPIP Protokoll Error or Mid Read Disconnect\n");
    m_socket->abort();
    emit protocolError(failure);
}

void RemoteChannel::handleHandshake(const RemoteMessage& message)
{
    const QByteArray payload = message.text.toLatin1();
    if (message.kind == RemoteMessage::Kind::AuthChallenge) {
        // A second challenge, or our own sent back, is no honest peer.
        if (!m_peerChallenge.isEmpty() || !isHexChallenge(payload)
            || sameBytes(payload.toLower(), m_ownChallenge)) {
            refuse();
            return;
        }
        m_peerChallenge = payload;
        if (m_role == Role::Connecting)
            sendAnswer();
        return;
    }
    // The parser in handshake mode hands out nothing but the two kinds.
    if (!sameBytes(payload.toLower(), answerFor(m_ownChallenge, QString::fromUtf8(m_key)))) {
        refuse();
        return;
    }
    if (m_role == Role::Accepting) {
        if (m_peerChallenge.isEmpty()) {
            refuse();
            return;
        }
        sendAnswer();
    }
    m_timer.stop();
    m_authenticated = true;
    m_parser.setHandshakeMode(false);
    emit authenticated();
}

void RemoteChannel::sendAnswer()
{
    if (m_answered)
        return;
    m_answered = true;
    m_socket->write(remote::authResponseMessage(answerFor(m_peerChallenge, QString::fromUtf8(m_key))));
}

void RemoteChannel::timedOut()
{
    if (!m_authenticated && !m_closed)
        refuse();
}

void RemoteChannel::socketClosed()
{
    if (!m_authenticated && !m_closed)
        refuse();
}

void RemoteChannel::refuse()
{
    m_closed = true;
    m_timer.stop();
    logMessage("Remote macro peer %s: authentication failed, connection refused.\n",
               m_peerAddress.toUtf8().constData());
    m_socket->abort();
    emit authenticationFailed();
}

}  // namespace tessaro
