/*
 * Builds the status panel and keeps its texts and dot in step with the core. Every refresh reads
 * the current state from the TS singleton, so the slots need no arguments and may run in any
 * order. A geometry or project-folder signal runs updateLabels, which ends in updateGeometry; an
 * analytic-object signal runs updateGeometry alone and repaints just the dot. Mouse presses are
 * matched against the label rectangles, and the dialog or menu opened there writes no label
 * itself.
 */
#include "gui/mainwindow/StatusBox.h"

#include "app/core/TS.h"
#include "core/TSUtilityLib/Logger.h"
#include "core/text/TextFormat.h"
#include "gui/mainwindow/LastProjDirMenu.h"
#include "gui/mainwindow/MemoryState.h"
#include "modules/import/dialogs/GeoRevDLG.h"
#include "gui/util/GuiUtilities.h"
#include "structure/grid/VG.h"

#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>

namespace tessaro {

namespace {

// Joins the prime factors with x, so 20 reads 2x2x5.
QString factors(int n)
{
    QStringList parts;
    for (int f : primeFactors(n))
        parts << QString::number(f);
    return parts.join(QLatin1Char('x'));
}

// Inclusive at both ends on each axis.
bool inside(const QWidget* label, const QPoint& p)
{
    // The geometry is in the parent's coordinates, so p must be too. A label at x 10 with width 50
    // accepts 10 to 60, one pixel more than QRect::contains would.
    const QRect g = label->geometry();
    return g.x() <= p.x() && p.x() <= g.x() + g.width() && g.y() <= p.y() && p.y() <= g.y() + g.height();
}

}  // namespace

StatusBox::StatusBox(QWidget* parent)
    : QGroupBox(parent)
{
    setTitle(QStringLiteral("Status"));
    grid = new QGridLayout(this);
    grid->setContentsMargins(3, 3, 3, 3);
    tadCaption = new QLabel(QStringLiteral("Analytic Object-Data:  "), this);
    tadDot = new QLabel(this);
    // Made without a parent; adding it to the grid below hands it to this box, which then deletes
    // it.
    memoryState = new MemoryState;
    idValue = new QLabel(QStringLiteral("--"), this);
    domainValue = new QLabel(QStringLiteral("--"), this);
    voxelValue = new QLabel(QStringLiteral("--"), this);
    boxelsCaption = new QLabel(QStringLiteral("Boxels:"), this);
    boxelsValue = new QLabel(QStringLiteral("--"), this);
    projectValue = new QLabel(QStringLiteral("--"), this);

    voxelValue->setToolTip(QStringLiteral("Click with left mouse button to change the voxel length."));
    projectValue->setToolTip(QStringLiteral("Click with left mouse button to change the project folder."));
    const QString dotTip = QStringLiteral("Green dot:  tad-data is in memory.\n")
                           + QStringLiteral("Yellow dot: tad-data is in memory, but does not match voxel geometry.\n")
                           + QStringLiteral("Red dot:     no tad-data is in memory.");
    tadCaption->setToolTip(dotTip);
    tadDot->setToolTip(dotTip);

    grid->addWidget(tadCaption, 0, 0, 1, 2);
    grid->addWidget(tadDot, 0, 2, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Memory:"), this), 2, 0);
    grid->addWidget(memoryState, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("ID:"), this), 2, 2);
    grid->addWidget(idValue, 2, 3);
    grid->addWidget(new QLabel(QStringLiteral("Domain:"), this), 3, 0);
    grid->addWidget(domainValue, 3, 1);
    grid->addWidget(new QLabel(QStringLiteral("Voxel:"), this), 3, 2);
    grid->addWidget(voxelValue, 3, 3);
    grid->addWidget(boxelsCaption, 4, 0);
    grid->addWidget(boxelsValue, 4, 1, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("Project:"), this), 5, 0);
    grid->addWidget(projectValue, 5, 1, 1, 3);
    // Spare width goes to the two value columns, so the captions keep their natural width.
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);

    TS& core = TS::instance();
    connect(&core, &TS::GeometryChanged, this, &StatusBox::updateLabels);
    connect(&core, &TS::TADChanged, this, &StatusBox::updateGeometry);
    connect(&core, &TS::ProjectDirChanged, this, &StatusBox::updateLabels);
    // Fills the labels at once, since the signals report only later changes.
    updateLabels();
    // The boxel row stays in the grid and updateLabels keeps its text current, so showing it again
    // takes no refresh.
    boxelsValue->hide();
    boxelsCaption->hide();
}

// Keeps the end of the path, where the project's own folder stands; a path of 50 characters
// becomes 38. The full path remains readable in the tooltip set by updateLabels.
QString StatusBox::shortFolderText(const QString& folder)
{
    if (folder.size() > 35)
        return QStringLiteral("...") + folder.right(35);
    return folder;
}

QString StatusBox::factorTooltip(int nx, int ny, int nz)
{
    return QStringLiteral("nx = ") + factors(nx) + QStringLiteral("\nny = ") + factors(ny) + QStringLiteral("\nnz = ")
           + factors(nz);
}

// State 0 is green and 1 is yellow; every other value falls to red. The tooltip text in the
// constructor describes the same three cases and must change with them.
QColor StatusBox::dotColor(int tadState)
{
    switch (tadState) {
    case 0:
        return QColor(0, 200, 0, 255);
    case 1:
        return QColor(220, 220, 0, 255);
    default:
        return QColor(200, 0, 0, 255);
    }
}

void StatusBox::updateLabels()
{
    TS& core = TS::instance();
    // Only counts, length and hash: the panel never walks the voxels itself.
    if (const VG* vg = core.getVG()) {
        const int nx = vg->nx();
        const int ny = vg->ny();
        const int nz = vg->nz();
        domainValue->setText(QString::number(nx) + QLatin1Char('x') + QString::number(ny) + QLatin1Char('x')
                             + QString::number(nz));
        domainValue->setToolTip(factorTooltip(nx, ny, nz));
        const QString length = lengthToText(core.getVoxelLength());
        voxelValue->setText(length);
        // The first two factors lose the last two characters of the length text and the third
        // keeps them. chopped requires a text of at least two characters.
        boxelsValue->setText(length.chopped(2) + QLatin1Char('x') + length.chopped(2) + QLatin1Char('x') + length);
        // Shown as a signed 32-bit number, so a hash of 4294967295 appears as -1.
        idValue->setText(QString::number(static_cast<std::int32_t>(core.getStructureHash())));
    } else {
        // Without a structure the old values must go, including the factor tooltip, or the panel
        // would describe a deleted one.
        for (QLabel* label : {domainValue, voxelValue, boxelsValue, idValue})
            label->setText(QStringLiteral("--"));
        domainValue->setToolTip(QString());
    }
    const QString folder = getProjectFolder();
    projectValue->setToolTip(folder);
    projectValue->setText(shortFolderText(folder));
    updateGeometry();
}

void StatusBox::updateGeometry()
{
    const int p = tadDot->fontInfo().pixelSize();
    QPixmap dot(p + 2, p + 2);
    // A new pixmap has undefined content, so the background is painted first. With a pixel size of
    // 12 the pixmap is 14 by 14 and the circle starts at row 2, touching the bottom edge.
    dot.fill(palette().color(QPalette::Current, QPalette::Window));
    QPainter painter(&dot);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QBrush(dotColor(TS::instance().getTADState()), Qt::SolidPattern));
    painter.drawEllipse(QRect(0, 2, p, p));
    painter.end();
    tadDot->setPixmap(dot);
}

void StatusBox::mousePressEvent(QMouseEvent* event)
{
    // The labels do not handle the press themselves, so it reaches this box with a position in the
    // box's coordinates, as inside needs.
    const QPoint at = event->position().toPoint();
    if (inside(voxelValue, at)) {
        GeoRevDLG dialog(QStringLiteral("StatusBox:REVDialog"), QStringLiteral("Reset Voxel Length"));
        dialog.exec();
    } else if (inside(projectValue, at)) {
        logDebug("Show project folders.\n");
        LastProjDirMenu menu(QStringLiteral("Choose Project Folder"));
        // A popup menu is placed in screen coordinates, hence the global position here and not the
        // local one.
        menu.exec(event->globalPosition().toPoint());
    }
    event->accept();
}

}  // namespace tessaro
