#include "app/remote/RemoteProtocolParser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tessaro {
namespace {

using Kind = RemoteMessage::Kind;

// One short line per message, so a table can list what a stream yields.
std::string describe(const RemoteMessage& m)
{
    switch (m.kind) {
    case Kind::Command: return "CMD " + m.text.toStdString();
    case Kind::StatusRequest: return "STR";
    case Kind::Status: return "STA " + m.text.toStdString();
    case Kind::Debug: return "DBG " + m.text.toStdString();
    case Kind::Finish: return "FIN " + m.status.toStdString() + (m.status == "EROR" ? " " + m.text.toStdString() : "");
    case Kind::PutFile: return "PFL " + m.path.toStdString() + " " + m.payload.toHex().toStdString();
    case Kind::GetFile: return "GFL " + m.path.toStdString() + " -> " + m.secondPath.toStdString();
    case Kind::Disconnect: return "DCN";
    case Kind::Abort: return "ABR";
    case Kind::AuthChallenge: return "AUT " + m.text.toStdString();
    case Kind::AuthResponse: return "AUR " + m.text.toStdString();
    }
    return "?";
}

struct ParserCase
{
    const char* name;
    std::vector<QByteArray> reads;  // what each read delivers
    std::vector<std::string> messages;
    bool fails;
};

std::vector<std::string> parseReads(RemoteProtocolParser& parser, const std::vector<QByteArray>& reads)
{
    std::vector<std::string> out;
    for (const QByteArray& bytes : reads) {
        parser.append(bytes);
        while (auto m = parser.next())
            out.push_back(describe(*m));
    }
    return out;
}

TEST(RemoteProtocolParserTest, TableOfStreams)
{
    const std::vector<ParserCase> cases = {
        {"command with leading empty line", {"\nCMD:\n5\nabcde"}, {"CMD abcde"}, false},
        {"command split in every part", {"\nCM", "D:\n", "1", "1\nhello", " ", "world"}, {"CMD hello world"}, false},
        {"payload without line feed completes on its last byte", {"DBG:\n3\nab", "c"}, {"DBG abc"}, false},
        {"two messages in one read", {"STR:\nSTA:\n2\nokDCN:\n"}, {"STR", "STA ok", "DCN"}, false},
        {"short and unknown lines are dropped", {"ab\nXYZW\nQ\n\nABR:\n"}, {"ABR"}, false},
        {"unknown token does not disturb the next message", {"HELO:there\nCMD:\n1\nx"}, {"CMD x"}, false},
        {"length with blanks", {"DBG:\n  2 \nhi"}, {"DBG hi"}, false},
        {"length that is no number gives an empty payload", {"DBG:\nabc\nSTR:\n"}, {"DBG ", "STR"}, false},
        {"zero length completes at once", {"STA:\n0\n"}, {"STA "}, false},
        {"finish success and busy", {"FIN:\nSUCS\nFIN:\nBUSY\n"}, {"FIN SUCS", "FIN BUSY"}, false},
        {"finish skips other status lines", {"FIN:\nWHAT\nSUCS\n"}, {"FIN SUCS"}, false},
        {"finish error with text", {"FIN:\nEROR\n3\nabc"}, {"FIN EROR abc"}, false},
        {"put file keeps NUL bytes", {"PFL:out/a.bin\n4\n", QByteArray("a\0b\n", 4)}, {"PFL out/a.bin 6100620a"}, false},
        {"get file with two path lines", {"GFL:src.txt\n", "dst", ".txt\n"}, {"GFL src.txt -> dst.txt"}, false},
        {"text taken up to the first NUL", {QByteArray("DBG:\n4\nab\0c", 11)}, {"DBG ab"}, false},
        {"text counted in bytes, one per character", {"CMD:\n3\n\xe4\xf6x"}, {"CMD \xc3\xa4\xc3\xb6x"}, false},
        {"64-bit length is accepted", {"DBG:\n5000000000\nab"}, {}, false},
        {"negative length is a protocol error", {"DBG:\n-1\nSTR:\n"}, {}, true},
        {"messages before a negative length are kept", {"STR:\nCMD:\n-5\n"}, {"STR"}, true},
    };
    for (const ParserCase& c : cases) {
        SCOPED_TRACE(c.name);
        RemoteProtocolParser parser;
        EXPECT_EQ(parseReads(parser, c.reads), c.messages);
        EXPECT_EQ(parser.failed(), c.fails);
    }
}

// A stream cut at every byte yields the same messages as in one read.
TEST(RemoteProtocolParserTest, ByteByByteEqualsOneRead)
{
    const QByteArray stream = remote::commandMessage(QStringLiteral("a\nb")) + remote::statusRequestMessage()
                              + remote::finishErrorMessage(QStringLiteral("bad\n")) + remote::putFileMessage("p", "\n\n")
                              + remote::getFileMessage("s", "t") + remote::abortMessage();
    RemoteProtocolParser whole;
    const std::vector<std::string> expected = parseReads(whole, {stream});
    EXPECT_EQ(expected, (std::vector<std::string>{"CMD a\nb", "STR", "FIN EROR bad\n", "PFL p 0a0a", "GFL s -> t", "ABR"}));
    std::vector<QByteArray> bytes;
    for (char c : stream)
        bytes.push_back(QByteArray(1, c));
    RemoteProtocolParser split;
    EXPECT_EQ(parseReads(split, bytes), expected);
    EXPECT_EQ(split.buffered(), 0);
}

TEST(RemoteProtocolParserTest, LengthLineCountsTheBytesSent)
{
    // One byte per letter, and a NUL behind which nothing is sent.
    const QByteArray m = remote::commandMessage(QString(QChar(0xe4)) + QChar(0xe4) + QChar(0) + "tail");
    EXPECT_EQ(m, QByteArray("\nCMD:\n2\n\xe4\xe4"));
    EXPECT_EQ(remote::putFileMessage("f", QByteArray("\0\0", 2)), QByteArray("PFL:f\n2\n\0\0", 10));
    EXPECT_EQ(remote::finishErrorMessage("abc"), QByteArray("FIN:\nEROR\n3\nabc"));
    EXPECT_EQ(remote::getFileMessage("a", "b"), QByteArray("GFL:a\nb\n"));
}

TEST(RemoteProtocolParserTest, TextTravelsAsOneBytePerCharacter)
{
    // A peer writes a path, a macro or a message as Latin-1 bytes, and they
    // are read back as the same characters, not as UTF-8 sequences.
    const QString name = QString(QChar(0xe4)) + QStringLiteral("rger ") + QChar(0xb5) + QStringLiteral("m.txt");
    EXPECT_EQ(remote::putFileMessage(name, "x"), QByteArray("PFL:\xe4rger \xb5m.txt\n1\nx"));
    EXPECT_EQ(remote::getFileMessage(name, "t"), QByteArray("GFL:\xe4rger \xb5m.txt\nt\n"));
    EXPECT_EQ(remote::finishErrorMessage(name), QByteArray("FIN:\nEROR\n12\n\xe4rger \xb5m.txt"));

    RemoteProtocolParser parser;
    parser.append(QByteArray("PFL:\xe4rger \xb5m.txt\n1\nxGFL:\xe4\n\xb5\n\nCMD:\n2\n\xe4\xb5"));
    const auto put = parser.next();
    ASSERT_TRUE(put.has_value());
    EXPECT_EQ(put->path, name);
    const auto get = parser.next();
    ASSERT_TRUE(get.has_value());
    EXPECT_EQ(get->path, QString(QChar(0xe4)));
    EXPECT_EQ(get->secondPath, QString(QChar(0xb5)));
    const auto command = parser.next();
    ASSERT_TRUE(command.has_value());
    EXPECT_EQ(command->text, QString(QChar(0xe4)) + QChar(0xb5));
}

TEST(RemoteProtocolParserTest, HandshakeModeTakesOnlyShortAuthenticationMessages)
{
    {
        RemoteProtocolParser parser;
        parser.setHandshakeMode(true);
        EXPECT_EQ(parseReads(parser, {"\nAUT:\n2\nabAUR:\n2\ncd"}), (std::vector<std::string>{"AUT ab", "AUR cd"}));
        EXPECT_FALSE(parser.failed());
    }
    {
        RemoteProtocolParser parser;
        parser.setHandshakeMode(true);
        EXPECT_TRUE(parseReads(parser, {"\nCMD:\n5\nabcde"}).empty());
        EXPECT_TRUE(parser.failed());
    }
    {
        RemoteProtocolParser parser;
        parser.setHandshakeMode(true);
        EXPECT_TRUE(parseReads(parser, {"AUT:\n1000000\n"}).empty());
        EXPECT_TRUE(parser.failed());
    }
    {
        RemoteProtocolParser parser;
        parser.setHandshakeMode(true);
        EXPECT_TRUE(parseReads(parser, {QByteArray(65, 'x')}).empty());
        EXPECT_TRUE(parser.failed());
    }
    {
        // The mode changes between two messages of one read.
        RemoteProtocolParser parser;
        parser.setHandshakeMode(true);
        parser.append("AUR:\n1\nxCMD:\n1\ny");
        auto first = parser.next();
        ASSERT_TRUE(first);
        EXPECT_EQ(describe(*first), "AUR x");
        parser.setHandshakeMode(false);
        auto second = parser.next();
        ASSERT_TRUE(second);
        EXPECT_EQ(describe(*second), "CMD y");
    }
}

}  // namespace
}  // namespace tessaro
