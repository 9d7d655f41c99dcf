/*
 * Shows the 3D camera as editable numbers beside the statistics of the whole structure, and
 * carries edits back. The camera's transformChanged leads to cameraChanged, which rewrites the
 * fields; a finished edit in one of them leads to translationRotationEdited, which passes all
 * values to the camera. The angle and quaternion fields share grid cells, and m_quaternionMode
 * decides both which are visible and which are read. "Sync" sends the renderer's state as a macro
 * over the TCPIP link and is enabled only while that reports a connection. A file-local pointer
 * remembers the page built last, for callers that have no page at hand.
 */
#include "view/controls/ViewControl3D.h"

#include "app/core/TS.h"
#include "app/remote/TCPIP.h"
#include "core/TSUtilityLib/Logger.h"
#include "core/results/FileHeader.h"
#include "core/settings/SettingsMap.h"
#include "gui/widgets/VoxelStatsComboBox.h"
#include "structure/voxelizer/VoxelStacks.h"
#include "view/controls/MaterialStatsList.h"
#include "view/scene/GLMovable.h"
#include "view/view3d/GLWidget.h"
#include "view/view3d/Renderer3D.h"

#include <QComboBox>
#include <QDoubleValidator>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

#include <array>
#include <cmath>

namespace tessaro {

namespace {

// 180 / pi, the factor from radians to degrees: a heading of pi / 2 is shown as 90.00.
constexpr double degrees = 57.29577951308232;

// Builds a field that starts at "0". The validator is added only for a real range, so
// numberField(this, 0, 0) gives a field without limits, as the translations need. With a
// validator, Qt holds back editingFinished while the text is outside the range, so such a value
// does not reach the camera. The field owns its validator.
QLineEdit* numberField(QWidget* parent, double low, double high)
{
    auto* field = new QLineEdit(QStringLiteral("0"), parent);
    if (low < high)
        field->setValidator(new QDoubleValidator(low, high, 2, field));
    return field;
}

// Two decimals in plain notation: 12.3456 becomes "12.35", and 5 becomes "5.00".
QString fixed(double value)
{
    return QString::number(value, 'f', 2);
}

}  // namespace

namespace {

// Returns a reference to the pointer, so that the constructor and destructor can assign through
// it; current() hands out only its value.
ViewControl3D*& currentPage3D()
{
    static ViewControl3D* page = nullptr;
    return page;
}

}  // namespace

ViewControl3D* ViewControl3D::current()
{
    return currentPage3D();
}

ViewControl3D::~ViewControl3D()
{
    // A newer page may have registered itself since. With page A built before page B, destroying A
    // must leave the pointer on B.
    if (currentPage3D() == this)
        currentPage3D() = nullptr;
}

// Builds the widgets first, then the connections, then the initial state. The order matters:
// displayQuaternionEdits and ConnectionStatusChanged dereference widgets made above them. Without
// a camera argument the page takes the one of the GLWidget instance. tabs may be null; the page is
// then neither enabled as a tab nor shown here.
ViewControl3D::ViewControl3D(QTabWidget* tabs, GLMovable* camera)
    : RendererControl(QStringLiteral("Structure"), tabs),
      m_camera(camera ? camera : &GLWidget::instance()->getCamera())
{
    auto* grid = new QGridLayout(this);
    m_type = new VoxelStatsComboBox(QStringLiteral("Tessaro:SVFCountType3D"));
    stats3D = new QComboBox(this);
    stats3D->setMinimumWidth(110);
    objects3D = new QLabel(QStringLiteral("--"), this);
    components3D = new QLabel(QStringLiteral("--"), this);
    grid->addWidget(m_type, 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("3D:"), this), 0, 1);
    grid->addWidget(stats3D, 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("Objects"), this), 1, 0);
    grid->addWidget(new QLabel(QStringLiteral("3D:"), this), 1, 1);
    grid->addWidget(objects3D, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Components"), this), 2, 0);
    grid->addWidget(new QLabel(QStringLiteral("3D:"), this), 2, 1);
    grid->addWidget(components3D, 2, 2);
    auto* home = new QPushButton(QStringLiteral("Go Home"), this);
    home->setToolTip(QStringLiteral("Reset camera to initial settings, same as typing 'c' in view window."));
    syncButton = new QPushButton(QStringLiteral("Sync"), this);
    syncButton->setEnabled(false);
    grid->addWidget(home, 0, 4);
    grid->addWidget(syncButton, 1, 4);
    const char* const t[3] = {"TX", "TY", "TZ"};
    const char* const a[3] = {"HDG:", "ATT:", "BNK:"};
    // Heading and bank span a full turn as -180 to 180, while attitude needs only -90 to 90 to
    // reach straight down and straight up.
    const double limit[3] = {180, 90, 180};
    const char* const l[3] = {"LocalRotX:", "LocalRotY:", "LocalRotZ:"};
    for (int i = 0; i < 3; ++i) {
        grid->addWidget(new QLabel(QLatin1String(t[i]), this), i, 5);
        translation[i] = numberField(this, 0, 0);
        grid->addWidget(translation[i], i, 6);
        m_angleLabels[i] = new QLabel(QLatin1String(a[i]), this);
        grid->addWidget(m_angleLabels[i], i, 7);
        angles[i] = numberField(this, -limit[i], limit[i]);
        grid->addWidget(angles[i], i, 8);
        grid->addWidget(new QLabel(QLatin1String(l[i]), this), i, 9);
        localRotation[i] = numberField(this, -360, 360);
        grid->addWidget(localRotation[i], i, 10);
    }
    // QX, QY, QZ in place of the angles; QA under the local rotations, since
    // LocalRotX, shown in both modes, holds row 0 of columns 9 and 10.
    const char* const q[4] = {"QA:", "QX:", "QY:", "QZ:"};
    const int rows[4] = {0, 0, 1, 2};
    const int columns[4] = {9, 7, 7, 7};
    for (int i = 0; i < 4; ++i) {
        m_quaternionLabels[i] = new QLabel(QLatin1String(q[i]), this);
        quaternion[i] = numberField(this, -1, 1);
        // Only QA is moved down by three rows: i = 0 gives row 0 + 3 = 3 in columns 9 and 10. QX,
        // QY and QZ stay in rows 0 to 2 of columns 7 and 8, the cells of the three angles.
        grid->addWidget(m_quaternionLabels[i], rows[i] + (i == 0 ? 3 : 0), columns[i]);
        grid->addWidget(quaternion[i], rows[i] + (i == 0 ? 3 : 0), columns[i] + 1);
    }
    // All thirteen fields share one slot, which reads the whole set again and so need not know
    // which field was edited.
    for (QLineEdit* field : {translation[0], translation[1], translation[2], angles[0], angles[1], angles[2],
                             localRotation[0], localRotation[1], localRotation[2], quaternion[0], quaternion[1],
                             quaternion[2], quaternion[3]})
        connect(field, &QLineEdit::editingFinished, this, &ViewControl3D::translationRotationEdited);
    connect(home, &QPushButton::clicked, this, &ViewControl3D::goHome);
    connect(syncButton, &QPushButton::clicked, this, &ViewControl3D::SyncScreen);
    connect(m_camera, &GLMovableState::transformChanged, this, &ViewControl3D::cameraChanged);
    connect(&TCPIP::instance(), &TCPIP::ConnectionStatusChanged, this, &ViewControl3D::ConnectionStatusChanged);
    grid->setColumnStretch(3, 1);
    // The quaternion fields lie in the same cells as the angles, so one set has to be hidden from
    // the start.
    displayQuaternionEdits(false);
    // The signal tells only of later changes; this call sets the button for a link that already
    // exists.
    ConnectionStatusChanged();
    if (tabs) {
        tabs->setTabEnabled(tabIndex(), true);
        show();
    }
    currentPage3D() = this;
}

// Shows one of the two rotation sets and hides the other. The flag is stored along with the
// visibility because translationRotationEdited reads the rotation from the visible set. Texts are
// left alone, since cameraChanged fills both sets whatever the mode.
void ViewControl3D::displayQuaternionEdits(bool on)
{
    m_quaternionMode = on;
    for (int i = 0; i < 4; ++i) {
        m_quaternionLabels[i]->setVisible(on);
        quaternion[i]->setVisible(on);
    }
    for (int i = 0; i < 3; ++i) {
        m_angleLabels[i]->setVisible(!on);
        angles[i]->setVisible(!on);
    }
}

void ViewControl3D::cameraChanged()
{
    const Quaternion& q = m_camera->getOrientation();
    double heading = 0.0;
    double attitude = 0.0;
    double bank = 0.0;
    Quaternion::toEuler(q, heading, attitude, bank);
    // Leaving before the first field is written keeps the last good numbers in the whole page, not
    // only in the angles.
    if (std::isnan(heading) || std::isnan(attitude) || std::isnan(bank)) {
        logDebug("MainWnd::cameraChanged BUG: received angles (%f,%f,%f) from GLCamera\n", heading, attitude, bank);
        return;
    }
    // Signals are blocked for each write, so filling the fields from the camera is not announced
    // as a change of their text.
    const auto put = [](QLineEdit* field, double value) {
        const QSignalBlocker blocker(field);
        field->setText(fixed(value));
    };
    put(angles[0], heading * degrees);
    put(angles[1], attitude * degrees);
    put(angles[2], bank * degrees);
    const auto& t = m_camera->getTranslation();
    const auto& r = m_camera->getLocalRotation();
    for (int i = 0; i < 3; ++i) {
        put(translation[i], t[i]);
        put(localRotation[i], r[i]);
    }
    // The scalar part comes first, matching QA, QX, QY, QZ and the order in which
    // translationRotationEdited reads them back.
    put(quaternion[0], q.w);
    put(quaternion[1], q.x);
    put(quaternion[2], q.y);
    put(quaternion[3], q.z);
}

// Sends translation, orientation and local rotation to the camera together, whichever field was
// edited. Text that is no number, such as an emptied translation field, is read as 0.
void ViewControl3D::translationRotationEdited()
{
    // Every field is read before the first setter: its announcement
    // rewrites the fields from the camera.
    const std::array<float, 3> t{translation[0]->text().toFloat(), translation[1]->text().toFloat(),
                                 translation[2]->text().toFloat()};
    const std::array<float, 3> r{localRotation[0]->text().toFloat(), localRotation[1]->text().toFloat(),
                                 localRotation[2]->text().toFloat()};
    Quaternion q;
    if (m_quaternionMode) {
        q.w = quaternion[0]->text().toDouble();
        q.x = quaternion[1]->text().toDouble();
        q.y = quaternion[2]->text().toDouble();
        q.z = quaternion[3]->text().toDouble();
    } else {
        // The fields hold degrees and fromEuler gets radians: 90 becomes about 1.5708. The
        // arguments go in as heading, attitude, bank, the order toEuler returns them in.
        const auto radians = [](QLineEdit* field) { return float(field->text().toFloat() * (2.0 * M_PI / 360.0)); };
        q = Quaternion::fromEuler(radians(angles[0]), radians(angles[1]), radians(angles[2]));
    }
    m_camera->setTranslation(t);
    m_camera->setOrientation(q);
    m_camera->setLocalRotation(r);
}

void ViewControl3D::goHome()
{
    m_camera->reset();
}

void ViewControl3D::ConnectionStatusChanged()
{
    syncButton->setEnabled(TCPIP::instance().isConnected());
}

// Writes the renderer's state as the body of a single Tessaro:Set3dViewStatus command, after a
// file header. The number in the prefix is the length of the macro text alone, without the "CMD:"
// line and the number itself.
QString ViewControl3D::syncMessage()
{
    SettingsMap state;
    Renderer3D::instance().write(state);
    const QString macro = QStringLiteral("<Header>\n") + FileHeader().toText()
                          + QStringLiteral("</Header>\n<Macro>\n Tessaro:Set3dViewStatus{\n") + state.toText(true, false)
                          + QStringLiteral("\n}") + QStringLiteral("\n</Macro>\n");
    return QStringLiteral("\nCMD:\n") + QString::number(macro.size()) + QStringLiteral("\n") + macro;
}

void ViewControl3D::SyncScreen()
{
    // The link may have closed since the button was last enabled, so its state is asked again
    // before the message is built.
    if (!TCPIP::instance().isConnected()) {
        logDebug("No Connection anymore!\n");
        return;
    }
    // To each end this instance has: it may listen for one peer and be the
    // client of another, and both show the same view.
    const QString message = syncMessage();
    TCPIP& hub = TCPIP::instance();
    if (Client* client = hub.client())
        emit client->write(message);
    if (Server* server = hub.server())
        emit server->write(message);
}

// Refreshes the three statistics of the page. Components show "--" when counting is off or count
// is negative; the object count does not depend on count3D and needs only the statistics.
void ViewControl3D::update3DStats(bool count3D, int count)
{
    components3D->setText(count3D && count >= 0 ? QString::number(count) : QStringLiteral("--"));
    // The statistics count the objects with voxels in the grid.
    const VoxelStacks* stats = TS::instance().getTADStats();
    objects3D->setText(stats ? QString::number(stats->objectCount()) : QStringLiteral("--"));
    // Refilled like the 2D page's 3D column, keeping the chosen item.
    const int index = stats3D->currentIndex();
    // clear() resets the current index to -1, which is why it was saved above. The refilled list
    // may be shorter, for example after a material has gone; an index past its end falls back to
    // the first item.
    stats3D->clear();
    fillMaterialStats(stats3D, true, 0, 0, m_type->currentIndex());
    stats3D->setCurrentIndex(index >= 0 && index < stats3D->count() ? index : 0);
}

}  // namespace tessaro
