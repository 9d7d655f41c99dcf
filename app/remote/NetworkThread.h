#pragma once

#include "app/remote/RemoteChannel.h"

#include <QObject>
#include <QFile>

#include <memory>
#include <vector>

class QTcpSocket;

namespace tessaro {

class TCPIP;

// The endpoint of one remote macro connection. It lives in the connection's
// own thread with its channel and socket and turns the peer's messages into
// actions: files are stored and sent here, status requests are answered
// from the hub's snapshot, and everything that must run on the main thread
// (macro text, log lines) leaves through queued signals.
//
// A put-file payload is streamed into a part file beside the target, which
// replaces the target only once the last byte arrived, so a cut transfer
// leaves no half file and the receiver never holds the file in memory. The
// part file is not synced to disk: the copy is as durable as any other
// file written by the program.
class NetworkThread : public QObject, private RemoteProtocolParser::PutFileSink
{
    Q_OBJECT

public:
    NetworkThread(QTcpSocket* socket, RemoteChannel::Role role, const QString& token, TCPIP& hub);
    ~NetworkThread() override;

    bool isAuthenticated() const { return m_channel->isAuthenticated(); }
    RemoteChannel& channel() { return *m_channel; }

signals:
    void ExecuteCommand(const QString& cmd);
    void Disconnected(tessaro::NetworkThread* self);
    void Connected(tessaro::NetworkThread* self);
    // Text the owner logs at debug level on the main thread.
    void Print(const QString& msg);
    // The peer's status text, for the owner to pass on to the hub.
    void StatusRecieved(const QString& status);

public slots:
    // Text goes out one byte per character, up to its first NUL.
    void Write(const QString& msg);
    void WriteB(const QByteArray& msg);
    // A put-file message of a local file, read and written in pieces here,
    // so nothing else the endpoint writes comes between them.
    void SendFile(const QString& source, const QString& target);
    // Starts the handshake; runs on the connection thread.
    void Initialize();
    void ReadyRead();

private slots:
    void received(const tessaro::RemoteMessage& message);
    void Disconnect();

public:
    void DisconnectThis();

private:
    // Gives the bytes just written up to 3000 ms to leave.
    void waitWritten();
    void replayDeferred();
    void begin(const QString& path, std::int64_t length) override;
    void data(const char* bytes, qsizetype n) override;
    void finishPutFile();
    void sendPieces(QFile& file, const QString& target);
    void dropPart();

    TCPIP& m_hub;
    RemoteChannel* m_channel;
    std::unique_ptr<QFile> m_part;
    QString m_targetPath;
    bool m_targetFailed = false;
    bool m_gone = false;
    // While a file goes out, the socket may hand in messages from inside its
    // write wait; those that answer on the socket wait until the file's last
    // piece is written, so nothing comes between the pieces.
    bool m_sending = false;
    std::vector<RemoteMessage> m_deferred;
};

}  // namespace tessaro
