#include "app/remote/RemoteProtocolParser.h"

#include <algorithm>

namespace tessaro {

namespace remote {
namespace {

// The wire is 8-bit, one byte per character (Latin-1), so that a peer reads
// a path or macro byte for byte as it was meant.
QByteArray textBytes(const QString& text)
{
    QByteArray bytes = text.toLatin1();
    const qsizetype nul = bytes.indexOf('\0');
    if (nul >= 0)
        bytes.truncate(nul);
    return bytes;
}

QByteArray lengthLine(qsizetype n)
{
    return QByteArray::number(static_cast<qint64>(n)) + '\n';
}

QByteArray withPayload(const char* tokenLine, const QByteArray& payload)
{
    return QByteArray(tokenLine) + lengthLine(payload.size()) + payload;
}

}  // namespace

// The leading line feed ends any partial line the receiver still holds.
QByteArray commandMessage(const QString& macro) { return withPayload("\nCMD:\n", textBytes(macro)); }
QByteArray statusRequestMessage() { return QByteArrayLiteral("STR:\n"); }
QByteArray statusMessage(const QString& status) { return withPayload("STA:\n", textBytes(status)); }
QByteArray debugMessage(const QString& line) { return withPayload("DBG:\n", textBytes(line)); }
QByteArray finishSuccessMessage() { return QByteArrayLiteral("FIN:\nSUCS\n"); }
QByteArray finishBusyMessage() { return QByteArrayLiteral("FIN:\nBUSY\n"); }
QByteArray finishErrorMessage(const QString& error) { return withPayload("FIN:\nEROR\n", textBytes(error)); }

QByteArray putFileHeader(const QString& targetPath, qint64 size)
{
    return "PFL:" + textBytes(targetPath) + '\n' + QByteArray::number(size) + '\n';
}

QByteArray putFileMessage(const QString& targetPath, const QByteArray& bytes)
{
    return putFileHeader(targetPath, bytes.size()) + bytes;
}

QByteArray getFileMessage(const QString& sourcePath, const QString& targetPath)
{
    return "GFL:" + textBytes(sourcePath) + '\n' + textBytes(targetPath) + '\n';
}

QByteArray disconnectMessage() { return QByteArrayLiteral("DCN:\n"); }
QByteArray abortMessage() { return QByteArrayLiteral("ABR:\n"); }
QByteArray authChallengeMessage(const QByteArray& challengeHex) { return withPayload("AUT:\n", challengeHex); }
QByteArray authResponseMessage(const QByteArray& answerHex) { return withPayload("AUR:\n", answerHex); }

QString payloadText(const QByteArray& payload)
{
    const qsizetype nul = payload.indexOf('\0');
    return QString::fromLatin1(nul < 0 ? payload : payload.left(nul));
}

}  // namespace remote

void RemoteProtocolParser::append(const QByteArray& bytes)
{
    if (failed())
        return;
    // Drop what has been taken so the buffer holds only pending bytes.
    if (m_pos > 0) {
        m_buffer.remove(0, m_pos);
        m_pos = 0;
    }
    if (m_buffer.isEmpty())
        m_buffer = bytes;  // shared, not copied: the usual case in a long transfer
    else
        m_buffer.append(bytes);
}

bool RemoteProtocolParser::takeLine(QByteArray& line)
{
    const qsizetype end = m_buffer.indexOf('\n', m_pos);
    if (end < 0) {
        // An unauthenticated peer cannot make us hold an endless line.
        if (m_handshakeMode && buffered() > maxHandshakeLine)
            fail(QStringLiteral("Handshake line too long"));
        return false;
    }
    line = m_buffer.mid(m_pos, end + 1 - m_pos);
    m_pos = end + 1;
    return true;
}

void RemoteProtocolParser::fail(const QString& text)
{
    m_error = text;
    m_buffer.clear();
    m_pos = 0;
}

std::optional<RemoteMessage> RemoteProtocolParser::complete()
{
    RemoteMessage done = std::move(m_current);
    m_current = RemoteMessage();
    m_phase = Phase::Token;
    using Kind = RemoteMessage::Kind;
    if (done.kind != Kind::PutFile)
        done.text = remote::payloadText(done.payload);
    if (done.kind != Kind::PutFile && done.kind != Kind::Finish)
        done.payload.clear();
    return done;
}

std::optional<RemoteMessage> RemoteProtocolParser::next()
{
    using Kind = RemoteMessage::Kind;
    QByteArray line;
    while (!failed()) {
        switch (m_phase) {
        case Phase::Token: {
            if (!takeLine(line))
                return std::nullopt;
            if (line.size() < 4)
                continue;  // also the empty line in front of "CMD:"
            const QByteArray token = line.left(4);
            const QByteArray argument = line.mid(4);
            m_current = RemoteMessage();
            if (m_handshakeMode && token != "AUT:" && token != "AUR:") {
                fail(QStringLiteral("Message before authentication"));
                return std::nullopt;
            }
            if (token == "CMD:" || token == "STA:" || token == "DBG:" || token == "AUT:" || token == "AUR:") {
                m_current.kind = token == "CMD:"   ? Kind::Command
                                 : token == "STA:" ? Kind::Status
                                 : token == "DBG:" ? Kind::Debug
                                 : token == "AUT:" ? Kind::AuthChallenge
                                                   : Kind::AuthResponse;
                m_phase = Phase::Length;
            } else if (token == "PFL:") {
                m_current.kind = Kind::PutFile;
                m_current.path = QString::fromLatin1(argument.chopped(1));
                m_phase = Phase::Length;
            } else if (token == "GFL:") {
                m_current.kind = Kind::GetFile;
                m_current.path = QString::fromLatin1(argument.chopped(1));
                m_phase = Phase::Argument;
            } else if (token == "FIN:") {
                m_current.kind = Kind::Finish;
                m_phase = Phase::Argument;
            } else if (token == "STR:" || token == "DCN:" || token == "ABR:") {
                RemoteMessage m;
                m.kind = token == "STR:" ? Kind::StatusRequest : token == "DCN:" ? Kind::Disconnect : Kind::Abort;
                return m;
            }
            // Any other token: the line is dropped.
            continue;
        }
        case Phase::Argument: {
            if (!takeLine(line))
                return std::nullopt;
            if (m_current.kind == Kind::GetFile) {
                m_current.secondPath = QString::fromLatin1(line.chopped(1));
                return complete();
            }
            const QByteArray status = line.left(4);
            if (status == "EROR") {
                m_current.status = QStringLiteral("EROR");
                m_phase = Phase::Length;
            } else if (status == "SUCS" || status == "BUSY") {
                m_current.status = QString::fromLatin1(status);
                return complete();
            }
            // Any other status line: the next line is read as the status line.
            continue;
        }
        case Phase::Length: {
            if (!takeLine(line))
                return std::nullopt;
            bool ok = false;
            const std::int64_t n = line.trimmed().toLongLong(&ok);
            const std::int64_t length = ok ? n : 0;  // not a number: an empty payload
            if (length < 0) {
                fail(QStringLiteral("Negative length"));
                return std::nullopt;
            }
            if (m_handshakeMode && length > maxHandshakePayload) {
                fail(QStringLiteral("Handshake payload too long"));
                return std::nullopt;
            }
            m_remaining = length;
            m_current.payload.clear();
            m_phase = Phase::Data;
            if (m_sink && m_current.kind == Kind::PutFile)
                m_sink->begin(m_current.path, length);
            continue;
        }
        case Phase::Data: {
            // The announced length is never reserved up front: the payload
            // grows only by bytes that actually arrived.
            const qsizetype available = m_buffer.size() - m_pos;
            const qsizetype take = static_cast<qsizetype>(std::min<std::int64_t>(m_remaining, available));
            if (take > 0) {
                if (m_sink && m_current.kind == Kind::PutFile)
                    m_sink->data(m_buffer.constData() + m_pos, take);
                else
                    m_current.payload.append(m_buffer.constData() + m_pos, take);
                m_pos += take;
                m_remaining -= take;
            }
            if (m_remaining > 0)
                return std::nullopt;
            return complete();
        }
        }
    }
    return std::nullopt;
}

}  // namespace tessaro
