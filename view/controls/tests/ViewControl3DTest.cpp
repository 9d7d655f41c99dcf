/*
 * Drives the 3D view page through its public widgets and slots and checks what reaches the camera,
 * the log, the network peers and the statistics list. Most tests build a QTabWidget, a GLMovable
 * and the page on the stack, so the widgets are fresh each time. The TS and TCPIP singletons are
 * shared between tests, which is why a test that loads a grid or opens connections undoes this at
 * its end. The sync tests compare what peers receive with the text from syncMessage(), and the
 * statistics test works from voxel counts small enough to check by hand.
 */
#include "view/controls/ViewControl3D.h"

#include "app/commands/tests/CmdTestSupport.h"
#include "app/core/TS.h"
#include "app/remote/TCPIP.h"
#include "app/remote/tests/RemoteTestSupport.h"
#include "structure/grid/VG.h"
#include "structure/materials/ConstituentMaterial.h"
#include "structure/voxelizer/VoxelStacks.h"
#include "view/scene/GLMovable.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace tessaro {
namespace {

using ViewControl3DTest = testing::ProjectTest;

// Follows one round trip: text typed into the fields goes to the camera through
// translationRotationEdited(), and the camera's change comes back as reformatted text in all the
// field groups.
TEST_F(ViewControl3DTest, FieldsAndCameraFollowEachOther)
{
    QTabWidget tabs;
    GLMovable camera(QStringLiteral("Camera"));
    // The page must be declared after the tab widget and the camera. It is then destroyed first
    // and leaves its parent, so the tab widget does not try to delete an object that lives on the
    // stack.
    ViewControl3D page(&tabs, &camera);
    // The test never calls addTab(), so finding the tab at index 0 shows that the constructor adds
    // the page itself.
    EXPECT_EQ(tabs.tabText(0), QStringLiteral("Structure"));
    EXPECT_TRUE(tabs.isTabEnabled(0));
    EXPECT_FALSE(page.syncButton->isEnabled());
    // Every number field starts as "0"; the camera's first announcement
    // brings the two-decimal form. Column 3 takes the spare width.
    for (QLineEdit* field : {page.translation[2], page.angles[0], page.localRotation[1], page.quaternion[0]})
        EXPECT_EQ(field->text(), QStringLiteral("0"));
    auto* grid = qobject_cast<QGridLayout*>(page.layout());
    ASSERT_NE(grid, nullptr);
    for (int column = 0; column <= 10; ++column)
        EXPECT_EQ(grid->columnStretch(column), column == 3 ? 1 : 0) << "column " << column;

    // An attitude of 90 degrees typed in: the camera turns and the fields
    // come back in the two-decimal form.
    page.angles[1]->setText(QStringLiteral("90"));
    page.translation[0]->setText(QStringLiteral("1.5"));
    // setText() emits neither textEdited nor editingFinished, so the handler is called by hand,
    // once both fields hold their new text.
    page.translationRotationEdited();
    const Quaternion& q = camera.getOrientation();
    // A turn by 90 degrees has w = cos(45 degrees) = 0.7071, which the quaternion field below
    // shows as 0.71.
    EXPECT_NEAR(q.w, std::sqrt(0.5), 1e-6);
    // The vector part of a unit quaternion with this w has length 0.7071. Its absolute components
    // add up to just that only when a single axis carries it all, so the check holds for either
    // sign and for whichever axis the angle belongs to.
    EXPECT_NEAR(std::fabs(q.x) + std::fabs(q.y) + std::fabs(q.z), std::sqrt(0.5), 1e-6);
    EXPECT_FLOAT_EQ(camera.getTranslation()[0], 1.5f);
    EXPECT_EQ(page.angles[1]->text(), QStringLiteral("90.00"));
    EXPECT_EQ(page.translation[0]->text(), QStringLiteral("1.50"));
    EXPECT_EQ(page.quaternion[0]->text(), QStringLiteral("0.71"));

    // goHome() moves the camera, and the fields must follow without another call from here.
    page.goHome();
    EXPECT_EQ(page.angles[1]->text(), QStringLiteral("0.00"));
    EXPECT_EQ(page.translation[0]->text(), QStringLiteral("0.00"));

    page.displayQuaternionEdits(true);
    // isHidden() reports the explicit hide state. isVisible() would be false for both groups,
    // because the page is never shown on screen.
    EXPECT_TRUE(page.angles[0]->isHidden());
    EXPECT_FALSE(page.quaternion[0]->isHidden());
}

TEST_F(ViewControl3DTest, SyncMessageCarriesAOneCommandMacroWithItsLength)
{
    const QString message = ViewControl3D::syncMessage();
    ASSERT_TRUE(message.startsWith(QStringLiteral("\nCMD:\n")));
    // The prefix is 6 characters long and has two line feeds of its own, so the search starts
    // behind it. The text from 6 up to the line feed found is the decimal length, and the macro
    // begins right after.
    const int newline = message.indexOf(QLatin1Char('\n'), 6);
    const QString macro = message.mid(newline + 1);
    // The announced length counts the macro alone, without the prefix, the number or the line feed
    // that ends it.
    EXPECT_EQ(message.mid(6, newline - 6).toInt(), macro.size());
    EXPECT_TRUE(macro.contains(QStringLiteral("<Macro>\n Tessaro:Set3dViewStatus{\n")));
    EXPECT_TRUE(macro.endsWith(QStringLiteral("\n}\n</Macro>\n")));
}

TEST_F(ViewControl3DTest, SyncWithoutAConnectionOnlyLogsALine)
{
    ASSERT_FALSE(TCPIP::instance().isConnected());
    QTabWidget tabs;
    GLMovable camera(QStringLiteral("Camera"));
    ViewControl3D page(&tabs, &camera);
    testing::LogCapture log;
    page.SyncScreen();
    EXPECT_TRUE(log.text_.contains(QStringLiteral("No Connection anymore!\n"))) << log.text_.toStdString();
}

// An instance that listens for one peer and is the client of another
// sends the view to both.
TEST_F(ViewControl3DTest, SyncReachesThePeerOfTheServerAndThatOfTheClient)
{
    using Kind = RemoteMessage::Kind;
    testing::setTestToken();
    TCPIP& hub = TCPIP::instance();
    // Port 0 lets the system pick a free port, which is why the peer asks serverPort() where to
    // connect.
    hub.startServer(0);
    ASSERT_TRUE(hub.isServerListening());
    std::unique_ptr<testing::Peer> accepted = testing::Peer::connectTo(hub.serverPort());
    // Connections complete in the event loop, so qWaitFor() keeps it running until the condition
    // holds or 3 seconds have passed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return hub.isConnected(); }, 3000));
    testing::PeerServer listening;
    ASSERT_TRUE(hub.connectToServer(listening.port(), QStringLiteral("127.0.0.1")));
    // The peer pointer is tested first because it may still be null while the connection is being
    // accepted.
    ASSERT_TRUE(QTest::qWaitFor([&] { return listening.peer && listening.peer->authenticated; }, 3000));

    QTabWidget tabs;
    GLMovable camera(QStringLiteral("Camera"));
    ViewControl3D page(&tabs, &camera);
    page.SyncScreen();
    const QString message = ViewControl3D::syncMessage();
    // The peers store the command text without its framing, so the prefix and the length line are
    // cut off before the comparison.
    const QString macro = message.mid(message.indexOf(QLatin1Char('\n'), 6) + 1);
    for (testing::Peer* peer : {accepted.get(), listening.peer.get()}) {
        ASSERT_TRUE(peer->waitFor(Kind::Command, 0, 3000))
            << (peer == accepted.get() ? "server's peer" : "client's peer");
        EXPECT_EQ(peer->find(Kind::Command)->text, macro);
    }
    // Both roles are closed because the hub outlives the test, and the test without a connection
    // requires isConnected() to be false.
    hub.disconnectClient();
    hub.disconnectServer();
}

TEST_F(ViewControl3DTest, StatisticsListMaterialsWithTheirColoursThenNames)
{
    // 20 x 10 x 1: material 1 in 50 of 200 voxels; materials 2 and 3 share
    // one name, so their sum is one name item.
    auto vg = std::make_unique<VG>();
    // Of 20 * 10 * 1 = 200 voxels, 5 * 10 = 50 get material 1 (25%), and one each gets materials 2
    // and 3 (0.5% each). The remaining 148 stay at material 0 (74%).
    vg->resize(20, 10, 1);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 5; ++x)
            vg->set(x, y, 0, 1);
    vg->set(19, 9, 0, 2);
    vg->set(18, 9, 0, 3);
    // The counts are gathered while the local pointer still owns the grid; the move into TS on the
    // next line leaves it null.
    vg->gatherStatistics();
    TS::instance().setVG(std::move(vg), 1e-6);
    ConstituentMaterial pore;
    pore.setPore();
    ConstituentMaterial fibre;
    fibre.makeSolid(QStringLiteral("Fibre"));
    ConstituentMaterial binder;
    binder.makeSolid(QStringLiteral("Binder"));
    TS::instance().setConstituentMaterial(0, pore);
    TS::instance().setConstituentMaterial(1, fibre);
    TS::instance().setConstituentMaterial(2, binder);
    TS::instance().setConstituentMaterial(3, binder);

    QTabWidget tabs;
    GLMovable camera(QStringLiteral("Camera"));
    ViewControl3D page(&tabs, &camera);
    page.update3DStats(true, 7);
    EXPECT_EQ(page.components3D->text(), QStringLiteral("7"));
    // No statistics object has been set at this point, so the object count is shown as dashes.
    EXPECT_EQ(page.objects3D->text(), QStringLiteral("--"));
    // Objects counted by the statistics (those with voxels in the grid), not
    // the core's object list, which is empty here.
    auto stats = std::make_unique<VoxelStacks>(20, 10, 1);
    stats->changeObjectCount(3);
    TS::instance().setTADStats(std::move(stats));
    page.update3DStats(true, 7);
    EXPECT_EQ(page.objects3D->text(), QStringLiteral("3"));
    TS::instance().setTADStats(nullptr);
    // The first four items belong to material IDs 0 to 3 and pad the number to five characters.
    // The other three are sums by name, where Binder is 0.50 + 0.50 = 1.00 and the number is not
    // padded.
    const QStringList expected = {": 74.00", ": 25.00", ":  0.50", ":  0.50",
                                  "Pore : 74.00", "Fibre : 25.00", "Binder : 1.00"};
    // The loop below indexes both lists by position, so a different count stops the test here.
    ASSERT_EQ(page.stats3D->count(), expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(page.stats3D->itemText(i), expected[i]) << "item " << i;
        // The per-ID items are told apart by their material's colour only.
        EXPECT_EQ(page.stats3D->itemIcon(i).isNull(), i >= 4) << "item " << i;
    }
    // A refill keeps the chosen item.
    page.stats3D->setCurrentIndex(5);
    page.update3DStats(false, 7);
    EXPECT_EQ(page.stats3D->currentIndex(), 5);
    EXPECT_EQ(page.components3D->text(), QStringLiteral("--"));
    TS::instance().deleteVG();
}

}  // namespace
}  // namespace tessaro
