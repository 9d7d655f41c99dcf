#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

namespace tessaro {

// One message of the remote macro line protocol, as the receiver sees it.
struct RemoteMessage
{
    enum class Kind
    {
        Command,        // "CMD:", text = macro
        StatusRequest,  // "STR:"
        Status,         // "STA:", text = status map
        Debug,          // "DBG:", text = log line
        Finish,         // "FIN:", status = "SUCS", "BUSY" or "EROR"; text = error text
        PutFile,        // "PFL:", path = target, payload = file bytes
        GetFile,        // "GFL:", path = source, secondPath = target
        Disconnect,     // "DCN:"
        Abort,          // "ABR:"
        AuthChallenge,  // "AUT:", text = challenge (hex)
        AuthResponse,   // "AUR:", text = answer (hex)
    };

    Kind kind = Kind::Command;
    QString text;
    QString status;
    QString path;
    QString secondPath;
    QByteArray payload;
};

// The byte forms of the messages. Texts and paths go out as Latin-1, one byte
// per character, cut at a first NUL (a receiver reads a text only that far),
// and the length line counts exactly the bytes that follow.
namespace remote {

QByteArray commandMessage(const QString& macro);
QByteArray statusRequestMessage();
QByteArray statusMessage(const QString& status);
QByteArray debugMessage(const QString& line);
QByteArray finishSuccessMessage();
QByteArray finishBusyMessage();
QByteArray finishErrorMessage(const QString& error);
QByteArray putFileMessage(const QString& targetPath, const QByteArray& bytes);
// The token, path and length lines of a put-file message whose bytes the
// caller sends itself.
QByteArray putFileHeader(const QString& targetPath, qint64 size);
QByteArray getFileMessage(const QString& sourcePath, const QString& targetPath);
QByteArray disconnectMessage();
QByteArray abortMessage();
QByteArray authChallengeMessage(const QByteArray& challengeHex);
QByteArray authResponseMessage(const QByteArray& answerHex);

// The text of a payload: Latin-1 up to its first NUL.
QString payloadText(const QByteArray& payload);

}  // namespace remote

// Incremental parser of the receiving side. Bytes are appended as they
// arrive; next() hands out one complete message at a time, so the caller can
// change the parser's mode between two messages of one read (the handshake
// does). Only complete lines are taken as token, length or path lines;
// payload bytes are taken as soon as they are there.
//
// In handshake mode only "AUT:" and "AUR:" are accepted, with at most
// maxHandshakePayload bytes and lines of at most maxHandshakeLine bytes;
// anything else is a protocol error, so nothing of an unauthenticated peer
// is buffered beyond that.
class RemoteProtocolParser
{
public:
    // Receives the payload of a put-file message as it arrives, so a large
    // file never has to be held whole; the completed message then carries an
    // empty payload.
    class PutFileSink
    {
    public:
        virtual ~PutFileSink() = default;
        virtual void begin(const QString& path, std::int64_t length) = 0;
        virtual void data(const char* bytes, qsizetype n) = 0;
    };

    static constexpr std::int64_t maxHandshakePayload = 128;
    static constexpr qsizetype maxHandshakeLine = 64;

    void append(const QByteArray& bytes);
    // The next complete message, or nothing when more bytes are needed or
    // after a protocol error.
    std::optional<RemoteMessage> next();

    void setHandshakeMode(bool on) { m_handshakeMode = on; }
    bool handshakeMode() const { return m_handshakeMode; }
    // None keeps put-file payloads in the message.
    void setPutFileSink(PutFileSink* sink) { m_sink = sink; }
    bool failed() const { return !m_error.isEmpty(); }
    const QString& error() const { return m_error; }
    // Bytes received but not yet taken into a message.
    qsizetype buffered() const { return m_buffer.size() - m_pos; }

private:
    enum class Phase
    {
        Token,
        Argument,  // GetFile: the target path line; Finish: the status line
        Length,
        Data,
    };

    bool takeLine(QByteArray& line);
    std::optional<RemoteMessage> complete();
    void fail(const QString& text);

    QByteArray m_buffer;
    qsizetype m_pos = 0;
    Phase m_phase = Phase::Token;
    RemoteMessage m_current;
    std::int64_t m_remaining = 0;
    bool m_handshakeMode = false;
    PutFileSink* m_sink = nullptr;
    QString m_error;
};

}  // namespace tessaro
