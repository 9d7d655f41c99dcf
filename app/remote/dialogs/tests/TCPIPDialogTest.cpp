#include "app/remote/dialogs/TCPIPDialog.h"

#include "app/remote/RemoteProtocolParser.h"
#include "app/remote/TCPIP.h"
#include "app/remote/tests/RemoteTestSupport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTcpServer>
#include <QTimer>

namespace tessaro {
namespace {

using testing::LogCapture;
using testing::Peer;
using Kind = RemoteMessage::Kind;

std::size_t countOf(const Peer& peer, Kind kind)
{
    std::size_t n = 0;
    for (const RemoteMessage& m : peer.messages)
        n += m.kind == kind;
    return n;
}

TEST(TCPIPDialogTest, APortThatIsNoNumberStartsNothing)
{
    testing::setTestToken();
    LogCapture log;
    TCPIPDialog dialog(nullptr);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Sync & Execute Remote Macro"));
    EXPECT_EQ(dialog.statusLabel->text(), QStringLiteral("No Connection!"));
    EXPECT_EQ(dialog.macroFileLabel->text(), QStringLiteral("<file>"));
    EXPECT_TRUE(dialog.serverButton->isChecked() || dialog.clientButton->isChecked());
    dialog.portField->setText(QStringLiteral("88a8"));
    for (QRadioButton* role : {dialog.serverButton, dialog.clientButton}) {
        role->setChecked(true);
        log.text_.clear();
        dialog.Start();
        EXPECT_TRUE(log.text_.contains("Syntax Error!\n")) << log.text_.toStdString();
        EXPECT_FALSE(log.text_.contains("Try to Connect"));
        EXPECT_FALSE(TCPIP::instance().isServerListening());
        EXPECT_TRUE(dialog.startButton->isEnabled());
    }
    // Without a connection Send only says so.
    log.text_.clear();
    dialog.Send();
    EXPECT_TRUE(log.text_.contains("No Connection\n"));
}

TEST(TCPIPDialogTest, WhileConnectedTheRoleIsFixedMacrosAreSentAndTheirEndsLogged)
{
    testing::setTestToken();
    TCPIP& hub = TCPIP::instance();
    hub.startServer(0);
    std::unique_ptr<Peer> peer = Peer::connectTo(hub.serverPort());
    ASSERT_TRUE(QTest::qWaitFor([&] { return hub.isConnected(); }, 3000));

    LogCapture log;
    TCPIPDialog dialog(nullptr);
    EXPECT_FALSE(dialog.startButton->isEnabled());
    EXPECT_FALSE(dialog.serverButton->isEnabled());
    EXPECT_FALSE(dialog.clientButton->isEnabled());

    dialog.Send();
    EXPECT_TRUE(log.text_.contains("File Access Error!\n")) << "the label still reads <file>";

    QByteArray macro = "<Macro>\n";
    macro += QByteArray(120 - macro.size() - 9, 'x');
    macro += "\n</Macro>";
    ASSERT_EQ(macro.size(), 120);
    QFile file(QStringLiteral("m.tmc"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(macro);
    file.close();
    dialog.macroFileLabel->setText(QStringLiteral("m.tmc"));
    dialog.Send();
    ASSERT_TRUE(peer->waitFor(Kind::Command));
    EXPECT_EQ(peer->find(Kind::Command)->text.toUtf8(), macro);

    log.text_.clear();
    dialog.CommandEndRecived(QStringLiteral("SUCCESS"), QStringLiteral("Success"));
    dialog.CommandEndRecived(QStringLiteral("FAILED"), QStringLiteral("Failure while executing A:B:\nno"));
    dialog.CommandEndRecived(QStringLiteral("BUSY"), QString());
    dialog.CommandEndRecived(QStringLiteral("NONE"), QStringLiteral("quiet"));
    EXPECT_EQ(log.text_, QStringLiteral("Macro End: SUCCESS\nMacro End: FAILED\nFailure while executing A:B:\nno"
                                        "Macro End: BUSY\n"));

    // One status request at a time: an unanswered one is not repeated; an
    // answer is shown and the next request follows.
    ASSERT_TRUE(peer->waitFor(Kind::StatusRequest, 0, 3000));
    QTest::qWait(2200);
    EXPECT_EQ(countOf(*peer, Kind::StatusRequest), 1u);
    peer->channel.send(remote::statusMessage(QStringLiteral("Progress:IsBusy 0\n")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.statusLabel->text().contains("IsBusy"); }, 3000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return countOf(*peer, Kind::StatusRequest) == 2; }, 3000));
    hub.disconnectServer();
}

// A listener on 127.0.0.1:8888 (here the test's own, or another program's
// when the port is taken already) makes the dialog a client.
TEST(TCPIPDialogTest, ATakenDefaultPortPreselectsTheClient)
{
    testing::setTestToken();
    ASSERT_FALSE(TCPIP::instance().isConnected());
    ASSERT_FALSE(TCPIP::instance().isServerListening());
    QTcpServer other;
    other.listen(QHostAddress(QStringLiteral("127.0.0.1")), 8888);
    ASSERT_FALSE(TCPIP::isPortFree(8888));
    TCPIPDialog dialog(nullptr);
    EXPECT_TRUE(dialog.clientButton->isChecked());
    EXPECT_FALSE(dialog.serverButton->isChecked());
    EXPECT_TRUE(dialog.startButton->isEnabled());
    EXPECT_TRUE(dialog.clientButton->isEnabled());
}

// Browse opens a chooser titled "Macro" for macro files; the picked file's
// path becomes the label.
TEST(TCPIPDialogTest, BrowseAsksForAMacroFileAndShowsItsPath)
{
    testing::setTestToken();
    QFile file(QStringLiteral("chosen.tmc"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<Macro>\n</Macro>\n");
    file.close();
    const QString path = QDir::current().absoluteFilePath(QStringLiteral("chosen.tmc"));

    TCPIPDialog dialog(nullptr);
    QString title;
    QStringList filters;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* chooser = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!chooser || !chooser->isVisible())
            return;
        title = chooser->windowTitle();
        filters = chooser->nameFilters();
        // Typed and accepted at once: the chooser's own check would race its
        // background folder scan.
        if (auto* edit = chooser->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
            edit->setText(path);
        static_cast<QDialog*>(chooser)->done(QDialog::Accepted);
    });
    poll.start(20);
    dialog.ChooseFile();
    poll.stop();
    EXPECT_EQ(title, QStringLiteral("Macro"));
    EXPECT_EQ(filters, QStringList{QStringLiteral("Tessaro Macro (*.tmc)")});
    EXPECT_EQ(QFileInfo(dialog.macroFileLabel->text()).absoluteFilePath(), path);
}

}  // namespace
}  // namespace tessaro
