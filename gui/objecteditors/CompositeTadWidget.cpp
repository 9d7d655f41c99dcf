/*
 * Edits an object made of several parts: two fixed pages hold the controls and the common frame,
 * and each part has a further tab with its own editor. Part i, counted from 1, sits at
 * subEditors[i - 1] and at tab index i + 1, and deleting and saving rely on that offset. Saving
 * lets the part editors write their own sub-blocks and then adds the frame. Loading passes through
 * a structure object first and rebuilds the tabs from what it kept. Lengths are shown in the
 * host's unit but stored in metres.
 */
#include "gui/objecteditors/CompositeTadWidget.h"

#include "core/TSUtilityLib/Logger.h"
#include "core/settings/SettingsMap.h"
#include "core/text/TextFormat.h"
#include "gui/objecteditors/ObjectEditorFactory.h"
#include "structure/objectfactory/ObjectFactory.h"
#include "structure/objects/BaseTAD.h"
#include "structure/objects/CombinedObjectTAD.h"
#include "structure/objects/CompositeFrame.h"
#include "structure/objects/IntersectedObjectTAD.h"
#include "structure/objects/TadGeometry.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

#include <memory>

namespace tessaro {

using namespace editorfields;

namespace {

constexpr double compositePi = 3.141592653589793;

// Goes into the tab caption of a subtracted part and is searched for again in writeToMap, so
// neither a type name nor another operation word may contain it.
const QString subtractedMark = QStringLiteral("sub.");

}  // namespace

// The order matters beyond display: the constructor fills the type box from this list, and
// createOb looks the name up again by the box's index. Six solids come first, then two prefixes
// times seven profiles.
const QStringList& CompositeTadWidget::partTypeNames()
{
    static const QStringList names = [] {
        QStringList list{QStringLiteral("Sphere"),          QStringLiteral("HollowSphere"),
                         QStringLiteral("Ellipsoid"),       QStringLiteral("Box"),
                         QStringLiteral("PlanarPolyhedron"), QStringLiteral("ConvexPolyhedron")};
        for (const char* prefix : {"Short", "GeneralShort"}) {
            for (const char* profile : {"Circular", "Hollow", "Elliptical", "Rectangular", "Angular", "Rosetta",
                                        "Cellulose"})
                list << QStringLiteral("%1%2Fiber").arg(QLatin1String(prefix), QLatin1String(profile));
        }
        return list;
    }();
    return names;
}

CompositeTadWidget::CompositeTadWidget(int id, const QString& typeName, bool withOperations)
    : TadSettingsWidget(id), m_typeName(typeName), m_withOperations(withOperations)
{
    // Margins around the tab widget and the style's page margins would take
    // the width the captions need in the object list's editor column.
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    partTabs = new QTabWidget(this);
    grid->addWidget(partTabs, 1, 0);

    auto* general1 = new QWidget;
    auto* grid1 = new QGridLayout(general1);
    grid1->setContentsMargins(0, 2, 0, 2);
    partTypeBox = new QComboBox(general1);
    partTypeBox->addItems(partTypeNames());
    createButton = new QPushButton(QStringLiteral("Create"), general1);
    deleteButton = new QPushButton(QStringLiteral("Delete"), general1);
    partNumberLabel = new QLabel(QStringLiteral("Object No."), general1);
    partNumber = new QSpinBox(general1);
    grid1->addWidget(partTypeBox, 0, 0, 1, 2);
    if (withOperations) {
        operationBox = new QComboBox(general1);
        operationBox->addItems({QStringLiteral("Add"), QStringLiteral("Subtract")});
        grid1->addWidget(operationBox, 0, 2);
        grid1->addWidget(createButton, 1, 0, 1, 2);
        grid1->addWidget(deleteButton, 2, 0);
        grid1->addWidget(partNumberLabel, 2, 1);
        grid1->addWidget(partNumber, 2, 2);
    } else {
        grid1->addWidget(createButton, 1, 0);
        grid1->addWidget(deleteButton, 1, 1);
        grid1->addWidget(partNumberLabel, 1, 2);
        grid1->addWidget(partNumber, 1, 3);
    }

    auto* general2 = new QWidget;
    auto* grid2 = new QGridLayout(general2);
    grid2->setContentsMargins(2, 2, 2, 2);
    centerLabel = new QLabel(QStringLiteral("Center [m]"), general2);
    auto* directionLabel = new QLabel(QStringLiteral("Direction"), general2);
    auto* perpendicularLabel = new QLabel(QStringLiteral("Perpendicular"), general2);
    perpendicularLabel->setEnabled(false);
    const char* perp[3] = {"0", "-1", "0"};
    for (int i = 0; i < 3; ++i) {
        center[i] = makeEdit(general2, QStringLiteral("0"));
        direction[i] = makeEdit(general2, i == 0 ? QStringLiteral("1") : QStringLiteral("0"));
        perpendicular[i] = makeEdit(general2, QString::fromLatin1(perp[i]));
        perpendicular[i]->setEnabled(false);
        grid2->addWidget(center[i], 0, i + 1);
        grid2->addWidget(direction[i], 2, i + 1);
        grid2->addWidget(perpendicular[i], 4, i + 1);
    }
    scalingFactor = makeEdit(general2, QStringLiteral("1"));
    rotation = makeEdit(general2, QStringLiteral("0"));
    grid2->addWidget(centerLabel, 0, 0);
    grid2->addWidget(new QLabel(QStringLiteral("Scaling Factor"), general2), 1, 0);
    grid2->addWidget(scalingFactor, 1, 1);
    grid2->addWidget(directionLabel, 2, 0);
    grid2->addWidget(new QLabel(QStringLiteral("Rotation about Direction [%1]").arg(degreeSign()), general2), 3, 0,
                     1, 2);
    grid2->addWidget(rotation, 3, 2, 1, 2);
    grid2->addWidget(perpendicularLabel, 4, 0);

    partTabs->addTab(general1, QStringLiteral("General 1"));
    partTabs->addTab(general2, QStringLiteral("General 2"));
    // The type box stands at its first entry, so the form opens with a sphere. This runs before
    // the signals are connected, and so reports no edit.
    createOb();

    for (QLineEdit* edit : direction)
        connect(edit, &QLineEdit::textChanged, this, &CompositeTadWidget::getPer);
    connect(rotation, &QLineEdit::textChanged, this, &CompositeTadWidget::calculatePer);
    connect(createButton, &QPushButton::clicked, this, &CompositeTadWidget::createOb);
    connect(deleteButton, &QPushButton::clicked, this, &CompositeTadWidget::deleteOb);
    // Qt calls slots in the order of connection, so the perpendicular is recomputed, and a part
    // created or deleted, before the edit is reported.
    for (QLineEdit* edit : frameEdits())
        connect(edit, &QLineEdit::textChanged, this, &CompositeTadWidget::emitObEdited);
    connect(deleteButton, &QPushButton::clicked, this, &CompositeTadWidget::emitObEdited);
    connect(createButton, &QPushButton::clicked, this, &CompositeTadWidget::emitObEdited);
}

QList<QLineEdit*> CompositeTadWidget::frameEdits() const
{
    return {center[0], center[1], center[2], direction[0], direction[1], direction[2], rotation, scalingFactor};
}

// Makes the editor the last part. With just the two fixed pages present the tab count is 2, so the
// first part becomes number 1. The caption also stores the operation, as in "Ob. 1: Sphere
// (sub.)", and writeToMap reads it back from there.
void CompositeTadWidget::appendPart(TadSettingsWidget* editor, const QString& typeName, const QString& operationWord)
{
    editor->setUnit(m_unitFactor, m_unit);
    const int number = partTabs->count() - 1;
    QString caption = QStringLiteral("Ob. %1: %2").arg(number).arg(typeName);
    if (m_withOperations)
        caption += QStringLiteral(" (%1)").arg(operationWord);
    partTabs->addTab(editor, caption);
    subEditors << editor;
    connect(editor, &TadSettingsWidget::objectEdited, this, &CompositeTadWidget::emitObEdited);
}

// Keeps the selection within the existing parts: deleting one of three while 3 is selected moves
// it to 2. With no parts it is held at 0, which deleteOb rejects.
void CompositeTadWidget::refreshPartControls()
{
    const int parts = static_cast<int>(subEditors.size());
    deleteButton->setEnabled(parts > 0);
    partNumberLabel->setEnabled(parts > 0);
    partNumber->setEnabled(parts > 0);
    if (parts > 0)
        partNumber->setRange(1, parts);
    else
        partNumber->setRange(0, 0);
}

void CompositeTadWidget::createOb()
{
    const int index = partTypeBox->currentIndex();
    TadSettingsWidget* editor =
        index >= 0 && index < partTypeNames().size() ? createObjectEditor(partTypeNames()[index], 1) : nullptr;
    const QString word = operationBox && operationBox->currentIndex() == 1 ? subtractedMark : QStringLiteral("add");
    if (editor)
        appendPart(editor, partTypeNames()[index], word);
    refreshPartControls();
}

// List entry, tab and widget must go together, or the offset between list and tabs breaks.
// removeTab leaves the page widget alive, hence the explicit delete.
void CompositeTadWidget::deleteOb()
{
    const int i = partNumber->value();
    if (i < 1 || i > subEditors.size())
        return;
    TadSettingsWidget* editor = subEditors.takeAt(i - 1);
    partTabs->removeTab(i + 1);
    delete editor;
    // Closes the gap in the numbers. After deleting part 2 of three, tab 3 holds the old part 3,
    // and its "Ob. 3: Box (add)" becomes "Ob. 2: Box (add)". The text behind the colon is kept
    // because it carries the operation.
    for (int j = i; j + 1 < partTabs->count(); ++j) {
        const QString old = partTabs->tabText(j + 1);
        partTabs->setTabText(j + 1, QStringLiteral("Ob. %1:").arg(j) + old.mid(old.indexOf(QLatin1Char(':')) + 1));
    }
    refreshPartControls();
}

// A new direction needs a new reference, and the rotation measured from the old one is dropped.
// The vector is shown here directly, because setting the text to "0" emits no signal when it
// already is "0".
void CompositeTadWidget::getPer()
{
    referencePerpendicular = perpendicularUnitVector(editVector(direction));
    showVector(perpendicular, referencePerpendicular, false);
    rotation->setText(QStringLiteral("0"));
}

// Starts from the reference, not from the perpendicular on display, so angles do not add up while
// typing: entering 90 passes through 9, yet ends at 90 and not 99.
void CompositeTadWidget::calculatePer()
{
    const double theta = editValue(rotation) * compositePi / 180.0;
    showVector(perpendicular, rotatePerpendicular(editVector(direction), referencePerpendicular, theta), false);
}

// Dividing by the unit factor gives metres: with a factor of 1e6, a centre entry of 20 is stored
// as 2e-5. Scaling factor and axes are not lengths and go in unchanged.
void CompositeTadWidget::writeToMap(SettingsMap& map)
{
    const double f = m_unitFactor;
    const Vec3<double> c = editVector(center);
    const Vec3<double> position{c.x / f, c.y / f, c.z / f};
    std::unique_ptr<BaseTAD> object;
    if (m_withOperations)
        object = std::make_unique<CombinedObjectTAD>(position, editValue(scalingFactor), editVector(direction),
                                                     editVector(perpendicular));
    else
        object = std::make_unique<IntersectedObjectTAD>(position, editValue(scalingFactor), editVector(direction),
                                                        editVector(perpendicular));
    for (int i = 1; i <= subEditors.size(); ++i) {
        logDebug("save sub-object %d.\n", i);
        map.push(QStringLiteral("SubObject%1").arg(i));
        subEditors[i - 1]->writeToMap(map);
        if (m_withOperations) {
            const QString operation =
                partTabs->tabText(i + 1).contains(subtractedMark) ? QStringLiteral("subtract") : QStringLiteral("add");
            logDebug("SubObject %lu: operation is %s.\n", static_cast<unsigned long>(i), qPrintable(operation));
            map.put(QStringLiteral("Operation"), operation);
        }
        map.pop(1);
    }
    // This object was given just the frame and no parts, so the number of parts is taken from the
    // editors and put after it.
    object->writeToMap(map);
    map.put(QStringLiteral("NumberOfSubObjects"), static_cast<int>(subEditors.size()));
}

// Stored lengths are in metres, so the unit goes back to metres before the fields are filled; a
// later setUnit converts from there.
void CompositeTadWidget::readFromMap(SettingsMap& map)
{
    m_unitFactor = 1.0;
    m_unit = QStringLiteral("m");
    while (!subEditors.isEmpty()) {
        partNumber->setValue(1);
        deleteOb();
    }
    // An object of the editor's own class reads the block; a failed read
    // keeps what it read before the failing part (its frame and the parts
    // before it), so that is shown rather than an empty default.
    std::unique_ptr<BaseTAD> object;
    if (m_withOperations)
        object = std::make_unique<CombinedObjectTAD>();
    else
        object = std::make_unique<IntersectedObjectTAD>();
    CompositeFrame::setPartFactory(&createTAD);
    QString errors;
    object->readFromMap(map, errors);
    // The object is written to a separate map, so the frame and the part types come from what it
    // kept. The part editors themselves read from the original map.
    SettingsMap block;
    object->writeToMap(block);
    // Keeps direction and rotation from triggering their slots while they are filled. The part
    // editors need no blocking yet, because appendPart connects them after they have read.
    blockInputSignals(true);
    const int n = block.getInt(QStringLiteral("NumberOfSubObjects"), 0);
    for (int i = 1; i <= n; ++i) {
        const QString prefix = QStringLiteral("SubObject%1").arg(i);
        const QString type = block.getString(prefix + QStringLiteral(":Type"), QString());
        // Parts of a type without an editor are left out.
        TadSettingsWidget* editor = createObjectEditor(type, 1);
        if (!editor)
            continue;
        map.push(prefix);
        editor->readFromMap(map);
        // A missing operation counts as added. The stored word "subtract" becomes the caption mark
        // that writeToMap looks for.
        QString word = QStringLiteral("add");
        if (m_withOperations && map.contains(QStringLiteral("Operation"))) {
            word = map.getString(QStringLiteral("Operation"));
            if (word == QLatin1String("subtract"))
                word = subtractedMark;
        }
        map.pop(1);
        appendPart(editor, type, word);
    }
    refreshPartControls();
    showVector(center, block.getVec3(QStringLiteral("Position")), true);
    showVector(direction, block.getVec3(QStringLiteral("Axis1")), true);
    scalingFactor->setText(exactText(block.getDouble(QStringLiteral("ScalingFactor"), 1.0)));
    // Must come after the direction, from which it takes the reference, and before the rotation
    // and perpendicular, which it overwrites.
    getPer();
    const Vec3<double> second = block.getVec3(QStringLiteral("Axis2"));
    const Vec3<double>& r = referencePerpendicular;
    // For unit vectors the dot product is the cosine of the angle: reference (0, -1, 0) and second
    // axis (0, 0, -1) give 0, hence 90 degrees.
    const double alpha = safeAcos(second.x * r.x + second.y * r.y + second.z * r.z) * 180.0 / compositePi;
    // Signals are still blocked, so setting the rotation below does not run calculatePer and the
    // stored axis stays on display.
    showVector(perpendicular, second, true);
    rotation->setText(numberText(alpha));
    blockInputSignals(false);
}

void CompositeTadWidget::blockInputSignals(bool block)
{
    for (QLineEdit* edit : frameEdits())
        edit->blockSignals(block);
    for (TadSettingsWidget* editor : subEditors)
        editor->blockInputSignals(block);
}

// The centre is the frame's one length; parts convert their own fields. Signals are blocked
// because a change of unit leaves the object itself as it was.
void CompositeTadWidget::setUnit(double factor, const QString& unit)
{
    const double old = m_unitFactor;
    m_unitFactor = factor;
    m_unit = unit;
    blockInputSignals(true);
    for (QLineEdit* edit : center)
        convertLength(edit, old, factor);
    for (TadSettingsWidget* editor : subEditors)
        editor->setUnit(factor, unit);
    blockInputSignals(false);
    centerLabel->setText(QStringLiteral("Center [%1]").arg(unit));
}

void CompositeTadWidget::setViewMode(bool expanded)
{
    partTabs->setVisible(expanded);
}

}  // namespace tessaro
