/*
 * Keeps analytic objects as rows of a table with a title and material cell, a picture and a
 * parameter editor. A row is built at once or held as a PendingRow until it comes into view or a
 * method asks for its widgets. m_pending runs parallel to the table, with an empty slot where
 * nothing waits, so inserting or removing a row has to change both. Values reach an editor as a
 * settings block in metres, and setUnit then converts them to the list's unit. Signals of cells
 * and editors are passed on as the list's own.
 */
#include "gui/objecteditors/TadSingleObjectWidget.h"

#include "core/TSUtilityLib/ProgressData.h"
#include "core/results/Release.h"
#include "core/settings/SettingsMap.h"
#include "gui/objecteditors/ObjectEditorFactory.h"
#include "gui/objecteditors/TadImageWidget.h"
#include "gui/objecteditors/TadSettingsWidget.h"
#include "gui/objecteditors/TadTableWidget.h"
#include "gui/util/TextMetrics.h"
#include "structure/objects/BaseTAD.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTableWidget>

#include <cmath>

namespace tessaro {

// Holds what is needed to build a row later. It owns the object until buildRow has copied the
// values into the editor and lets it go.
struct TadSingleObjectWidget::PendingRow
{
    std::unique_ptr<BaseTAD> object;
    int typeIndex = -1;
    int materialID = 0;
    bool collapsed = false;
};

namespace {

// The position in this list is the type index used by typeBox, PendingRow and TadImageWidget; the
// text is matched against typeName() and the "Type" entry of the settings. A new name also needs
// an editor in createObjectEditor, because addObjectWhenShown accepts a row on the index alone.
const char* const objectTypeNames[] = {
    "Sphere", "HollowSphere", "Ellipsoid", "Box", "Triangle", "PlanarPolyhedron", "ConvexPolyhedron",
    "ShortCircularFiber", "ShortHollowFiber", "ShortEllipticalFiber", "ShortRectangularFiber",
    "ShortAngularFiber", "ShortRosettaFiber", "ShortCelluloseFiber", "GeneralShortCircularFiber",
    "GeneralShortHollowFiber", "GeneralShortEllipticalFiber", "GeneralShortRectangularFiber",
    "GeneralShortAngularFiber", "GeneralShortRosettaFiber", "GeneralShortCelluloseFiber",
    "InfiniteCircularFiber", "InfiniteHollowFiber", "InfiniteEllipticalFiber", "InfiniteRectangularFiber",
    "InfiniteAngularFiber", "InfiniteRosettaFiber", "InfiniteCelluloseFiber", "CurvedCircularFiber",
    "CurvedHollowFiber", "CurvedEllipticalFiber", "CurvedRectangularFiber", "CurvedAngularFiber",
    "CurvedRosettaFiber", "CurvedCelluloseFiber", "GeneralCurvedCircularFiber", "GeneralCurvedHollowFiber",
    "GeneralCurvedEllipticalFiber", "GeneralCurvedRectangularFiber", "GeneralCurvedAngularFiber",
    "GeneralCurvedRosettaFiber", "GeneralCurvedCelluloseFiber", "CombinedObject", "IntersectedObject"};

const QString materialKey = QStringLiteral("Material");
const QString materialIdKey = QStringLiteral("MaterialID");
const QString materialModeKey = QStringLiteral("MaterialMode");

// Every new widget posts itself a polish request and layouts post layout
// requests. A long list is filled without the event loop running, so these
// pile up, and Qt walks the whole posted-event list each time a widget with a
// pending event is destroyed or gets another request: n rows cost n squared
// (10,000 objects read 35 times slower than 1,000). Only delivering all
// posted events clears the list; this is no event loop (no timers, input or
// window-system events), and deferred deletions of the running handler wait.
void deliverPostedEvents(int row)
{
    // Rows count from 0, so rows 63, 127, 191 and so on trigger a delivery.
    constexpr int rowsPerDelivery = 64;
    if ((row + 1) % rowsPerDelivery == 0)
        QCoreApplication::sendPostedEvents();
}

}  // namespace

const QStringList& TadSingleObjectWidget::typeNames()
{
    // Built on the first call and kept, so references to its entries, such as the one in placeRow,
    // stay valid.
    static const QStringList names = [] {
        QStringList list;
        for (const char* name : objectTypeNames)
            list << QString::fromLatin1(name);
        return list;
    }();
    return names;
}

// Whole names are compared, never parts: "ShortHollowFiber" gives ":/ShortHollow", while
// "CurvedHollowFiber" and "InfiniteHollowFiber" share ":/HollowCrossSection".
QString TadSingleObjectWidget::iconFile(const QString& typeName)
{
    static const QStringList plain = {QStringLiteral("Sphere"), QStringLiteral("Ellipsoid"), QStringLiteral("Box"),
                                      QStringLiteral("Pyramid"), QStringLiteral("ConvexPolyhedron"),
                                      QStringLiteral("CombinedObject")};
    if (plain.contains(typeName))
        return QStringLiteral(":/") + typeName;
    if (typeName == QLatin1String("PlanarPolyhedron"))
        return QStringLiteral(":/PlanPolyhedron");
    static const QStringList profiles = {QStringLiteral("Circular"), QStringLiteral("Hollow"),
                                         QStringLiteral("Elliptical"), QStringLiteral("Rectangular"),
                                         QStringLiteral("Angular"), QStringLiteral("Rosetta"),
                                         QStringLiteral("Cellulose")};
    for (const QString& profile : profiles) {
        const QString fibre = profile + QStringLiteral("Fiber");
        if (typeName == QStringLiteral("Short") + fibre)
            return QStringLiteral(":/Short") + profile;
        if (typeName == QStringLiteral("Infinite") + fibre || typeName == QStringLiteral("Curved") + fibre ||
            typeName == QStringLiteral("GeneralCurved") + fibre)
            return QStringLiteral(":/") + profile + QStringLiteral("CrossSection");
    }
    // Reached by names without a picture of their own, for example "HollowSphere" or
    // "GeneralShortCircularFiber".
    return QStringLiteral(":/DefaultObject");
}

TadSingleObjectWidget::TadSingleObjectWidget(bool withoutCreateRow, int materialMode)
    : m_withoutCreateRow(withoutCreateRow), m_materialMode(materialMode)
{
    // Heights follow the font through the line edit: at 24 pixels an expanded row takes 216 and a
    // minimised one 48.
    expandedRowHeight = 9 * getLineEditHeight();
    minimisedRowHeight = 2 * getLineEditHeight();
    titleColumnWidth =
        static_cast<int>(std::lround(1.4 * getLabelTextWidth(QStringLiteral("___Bundle_Infinite_Elliptical___"))));

    table = new QTableWidget(0, 3, this);
    table->setShowGrid(false);
    table->horizontalHeader()->hide();
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Has to follow the call for all columns, which would overwrite the mode of column 0.
    table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    table->horizontalHeader()->setStretchLastSection(true);

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setColumnStretch(3, 2);
    grid->addWidget(table, 1, 0, 1, 6);
    typeBox = new QComboBox(this);
    // Filled in list order and left unsorted, because addTad uses the current index as the type
    // index.
    typeBox->addItems(typeNames());
    if (!withoutCreateRow) {
        auto* create = new QPushButton(QStringLiteral("Create"), this);
        grid->addWidget(new QLabel(QStringLiteral("Object Type"), this), 2, 0);
        grid->addWidget(typeBox, 2, 1);
        grid->addWidget(create, 2, 2);
        connect(create, &QPushButton::clicked, this, &TadSingleObjectWidget::addTad);
    } else {
        typeBox->hide();
    }
    setMinimumSize(expandedRowHeight + 2 * titleColumnWidth, 2 * expandedRowHeight);
    resize(expandedRowHeight + 2 * titleColumnWidth, 3 * expandedRowHeight);

    // Rows waiting for their widgets are built as they come into view.
    table->viewport()->installEventFilter(this);
    connect(table->verticalScrollBar(), &QScrollBar::valueChanged, this, &TadSingleObjectWidget::buildShownRows);
}

TadSingleObjectWidget::~TadSingleObjectWidget()
{
    // The table outlives this part of the object: nothing it sends while it
    // is taken down may reach the rows already gone.
    table->viewport()->removeEventFilter(this);
    table->verticalScrollBar()->disconnect(this);
}

// Appends a row with the editor's default values. An index of -1, which indexOf returns for an
// unknown name, is refused here, so callers can pass it on unchecked.
bool TadSingleObjectWidget::addObjectOfType(int typeIndex, bool collapsed)
{
    if (typeIndex < 0 || typeIndex >= typeNames().size())
        return false;
    const int row = table->rowCount();
    // Created before the row is inserted, so a failure leaves the table as it was.
    TadSettingsWidget* editor = createObjectEditor(typeNames()[typeIndex], row);
    if (!editor)
        return false;
    table->insertRow(row);
    // Keeps m_pending as long as the table; the slot is empty because this row is built on the
    // spot.
    m_pending.emplace_back();
    placeRow(row, typeIndex, editor, collapsed);
    // Sent while the row still shows defaults; appendObject and readFromMap fill it in afterwards.
    emit added(row);
    return true;
}

// Puts the three widgets into a row that already exists in the table and connects them. Shared by
// rows built at once and rows built later; the object's own values are not set here.
void TadSingleObjectWidget::placeRow(int row, int typeIndex, TadSettingsWidget* editor, bool collapsed)
{
    const QString& type = typeNames()[typeIndex];
    table->setCellWidget(row, 2, editor);

    auto* cell = new TadTableWidget(type, row, m_materialMode);
    // A starting material, which fillRow or readFromMap replaces when the row stands for a given
    // object.
    ConstituentMaterial manual;
    manual.setManualSolid();
    cell->setMaterial(manual);
    cell->setMaterialID(1);
    connect(cell, &TadTableWidget::deleteDemanded, this, &TadSingleObjectWidget::removeTad);
    connect(cell, qOverload<int>(&TadTableWidget::materialChanged), this, &TadSingleObjectWidget::changeMaterial);
    connect(cell, &TadTableWidget::viewModeChanged, this, &TadSingleObjectWidget::changeViewMode);

    // Set before objectEdited is connected, so nothing sent during this conversion is reported as
    // an edit.
    editor->setUnit(m_unitFactor, m_unit);
    connect(editor, &TadSettingsWidget::objectEdited, this, &TadSingleObjectWidget::editObject);

    table->setCellWidget(row, 0, cell);
    table->setColumnWidth(0, titleColumnWidth);
    table->setCellWidget(row, 1,
                         new TadImageWidget(typeIndex, iconFile(type), expandedRowHeight, expandedRowHeight));
    // Skips the call when the width already fits, which is the case for nearly every row of a long
    // list.
    if (table->columnWidth(1) != expandedRowHeight)
        table->setColumnWidth(1, expandedRowHeight);
    if (table->rowHeight(row) != expandedRowHeight)
        table->setRowHeight(row, expandedRowHeight);

    // Comes last: a viewModeChanged sent from here leads to changeViewMode, which looks up the
    // editor and the picture of this row.
    cell->setCollapsed(collapsed);
}

// Copies an object into a built row by way of a settings block, the form the editors read. A null
// material means that materialID counts instead.
void TadSingleObjectWidget::fillRow(int row, const BaseTAD& object, const ConstituentMaterial* material,
                                    int materialID)
{
    SettingsMap block;
    object.writeToMap(block);
    TadTableWidget* cell = rowWidget(row);
    {
        // The material comes from the caller and not from the user, so materialChanged must not go
        // out.
        const QSignalBlocker blocker(cell);
        if (material)
            cell->setMaterial(*material);
        else
            cell->setMaterialID(materialID);
    }
    TadSettingsWidget* editor = settingsWidget(row);
    editor->readFromMap(block);
    // Has to follow readFromMap, which leaves the editor in metres.
    editor->setUnit(m_unitFactor, m_unit);
}

bool TadSingleObjectWidget::appendObject(BaseTAD& object, QString& message, bool collapsed,
                                         const ConstituentMaterial* material, int materialID)
{
    const int typeIndex = typeNames().indexOf(object.typeName());
    if (!addObjectOfType(typeIndex, collapsed)) {
        message = QStringLiteral("Object could not be initialized.");
        return false;
    }
    // addObjectOfType appends, so the new row is the last one.
    const int row = rowCount() - 1;
    fillRow(row, object, material, materialID);
    // After the row is complete, so nothing delivered meets a half-filled row.
    deliverPostedEvents(row);
    return true;
}

bool TadSingleObjectWidget::addObject(BaseTAD& object, int materialID, QString& message, bool collapsed)
{
    return appendObject(object, message, collapsed, nullptr, materialID);
}

bool TadSingleObjectWidget::addObject(BaseTAD& object, const ConstituentMaterial& material, QString& message,
                                      bool collapsed)
{
    // With a material given, fillRow ignores the ID, so the 0 has no effect.
    return appendObject(object, message, collapsed, &material, 0);
}

// Adds a row without widgets, which keeps long lists quick to fill. The object is taken by value,
// so a caller that moved it in has lost it even when the result is false.
bool TadSingleObjectWidget::addObjectWhenShown(std::unique_ptr<BaseTAD> object, int materialID, bool collapsed)
{
    // Every listed type has an editor, so the index alone decides.
    const int typeIndex = object ? typeNames().indexOf(object->typeName()) : -1;
    if (typeIndex < 0)
        return false;
    const int row = table->rowCount();
    table->insertRow(row);
    // The row gets its height while still empty, so the scroll range and the search for visible
    // rows count it correctly.
    table->setRowHeight(row, collapsed ? minimisedRowHeight : expandedRowHeight);
    m_pending.push_back(std::make_unique<PendingRow>(PendingRow{std::move(object), typeIndex, materialID, collapsed}));
    ++m_pendingCount;
    emit added(row);
    // A hidden table needs no pass now, since the viewport's Show event starts one.
    if (table->isVisible())
        queueShownRows();
    return true;
}

void TadSingleObjectWidget::buildRow(int row)
{
    // Callers need not check first: rows out of range, rows already built and gap rows all end
    // here.
    if (row < 0 || row >= int(m_pending.size()) || !m_pending[std::size_t(row)])
        return;
    // Taken out first: building delivers signals that may reach this row again.
    const std::unique_ptr<PendingRow> pending = std::move(m_pending[std::size_t(row)]);
    --m_pendingCount;
    TadSettingsWidget* editor = createObjectEditor(typeNames()[pending->typeIndex], row);
    Q_ASSERT(editor);
    placeRow(row, pending->typeIndex, editor, pending->collapsed);
    // A waiting row carries only a material ID, hence the null material.
    fillRow(row, *pending->object, nullptr, pending->materialID);
}

void TadSingleObjectWidget::buildShownRows()
{
    // Cleared ahead of the early returns; a pass that finds nothing to do would otherwise keep
    // queueShownRows from ever queueing again.
    m_shownRowsQueued = false;
    // Lists filled at once pay nothing here.
    if (m_pendingCount == 0)
        return;
    // Negative when the table has no rows.
    const int top = table->rowAt(0);
    if (top < 0)
        return;
    // Negative when the rows end above the viewport's lower edge. With three rows in a tall
    // viewport, bottom becomes 2.
    int bottom = table->rowAt(table->viewport()->height() - 1);
    if (bottom < 0)
        bottom = rowCount() - 1;
    for (int row = top; row <= bottom; ++row)
        buildRow(row);
}

void TadSingleObjectWidget::queueShownRows()
{
    // Many rows added in one go share a single pass, which runs once control is back in the event
    // loop.
    if (m_shownRowsQueued)
        return;
    m_shownRowsQueued = true;
    QMetaObject::invokeMethod(this, &TadSingleObjectWidget::buildShownRows, Qt::QueuedConnection);
}

bool TadSingleObjectWidget::eventFilter(QObject* watched, QEvent* event)
{
    // Showing or enlarging the viewport can uncover waiting rows. The event is only observed, and
    // the base class result lets it go on to the viewport.
    if (watched == table->viewport() && (event->type() == QEvent::Show || event->type() == QEvent::Resize))
        buildShownRows();
    return QWidget::eventFilter(watched, event);
}

bool TadSingleObjectWidget::readFromMap(SettingsMap& map, QString& message)
{
    // Starting from an empty table makes object k land in row k - 1, on which the lookups below
    // rely.
    clear(false);
    const int n = map.getInt(QStringLiteral("NumberOfObjects"), 0);
    for (int k = 1; k <= n; ++k) {
        map.push(QStringLiteral("Object%1").arg(k));
        const int typeIndex = typeNames().indexOf(map.getString(QStringLiteral("Type"), QString()));
        // A missing or unknown type ends the reading. The rows read so far stay, and the prefix is
        // taken back so the caller finds the map where it was.
        if (!addObjectOfType(typeIndex, false)) {
            message = QStringLiteral("Object number %1 could not be initialized").arg(k);
            map.pop(1);
            return false;
        }
        TadTableWidget* cell = rowWidget(k - 1);
        {
            const QSignalBlocker blocker(cell);
            auto readMaterial = [&] {
                ConstituentMaterial material;
                material.read(map, Release2017, materialKey);
                cell->setMaterial(material);
            };
            // Mode 0 stores a full material and mode 1 an ID. In the remaining mode each object
            // has its own "MaterialMode" entry, and the value "Material" selects the full record.
            if (m_materialMode == 0) {
                readMaterial();
            } else if (m_materialMode == 1) {
                cell->setMaterialID(map.getInt(materialIdKey, 0));
            } else {
                const QString mm = map.getString(materialModeKey, QString());
                cell->setMaterialMode(mm);
                if (mm == materialKey)
                    readMaterial();
                else
                    cell->setMaterialID(map.getInt(materialIdKey, 0));
            }
        }
        TadSettingsWidget* editor = settingsWidget(k - 1);
        // The map still stands inside this object's prefix, where its parameters lie. setUnit
        // comes second because reading sets the factor back to 1.
        editor->readFromMap(map);
        editor->setUnit(m_unitFactor, m_unit);
        map.pop(1);
        deliverPostedEvents(k - 1);
    }
    return true;
}

bool TadSingleObjectWidget::writeToMap(SettingsMap& map)
{
    int objects = 0;
    // The count precedes the objects, so the rows are walked twice with the same condition. Asking
    // for the widgets also builds every row still waiting.
    for (int i = 0; i < rowCount(); ++i)
        objects += rowWidget(i) && settingsWidget(i) ? 1 : 0;
    map.put(QStringLiteral("NumberOfObjects"), objects);
    int written = 0;
    for (int i = 0; i < rowCount(); ++i) {
        TadTableWidget* cell = rowWidget(i);
        if (!cell || !settingsWidget(i))
            continue;
        // Numbered by objects written and not by row: with a gap row between two objects the
        // blocks are Object1 and Object2.
        map.push(QStringLiteral("Object%1").arg(++written));
        bool asMaterial = m_materialMode == 0;
        if (m_materialMode == 2) {
            const QString mm = cell->materialModeText();
            map.put(materialModeKey, mm);
            // The same comparison as in readFromMap, so an object finds its material under the key
            // it was written to.
            asMaterial = mm == materialKey;
        }
        if (asMaterial) {
            ConstituentMaterial material = cell->getMaterial();
            material.write(map, materialKey);
        } else {
            map.put(materialIdKey, cell->materialID());
        }
        settingsWidget(i)->writeToMap(map);
        map.pop(1);
    }
    return true;
}

// Writes the parameters alone, at the map's present prefix and without the material. Gap rows and
// rows out of range write nothing.
void TadSingleObjectWidget::rowToMap(int row, SettingsMap& map)
{
    if (TadSettingsWidget* editor = settingsWidget(row))
        editor->writeToMap(map);
}

// A row with only a greyed text in the editor column. The widget lookups return null for it, which
// is how writeToMap and the material methods pass it over.
void TadSingleObjectWidget::addGapRow(const QString& text)
{
    const int row = table->rowCount();
    table->insertRow(row);
    // An empty slot, so the rows that follow keep their index in m_pending.
    m_pending.emplace_back();
    auto* label = new QLabel(text);
    label->setEnabled(false);
    table->setCellWidget(row, 2, label);
    table->setRowHeight(row, minimisedRowHeight);
}

int TadSingleObjectWidget::rowCount() const
{
    return table ? table->rowCount() : 0;
}

// Builds a waiting row before looking, so null is left for rows out of range and for rows without
// a title cell. Code that must not trigger building, such as setUnit and renumberCells, asks the
// table directly.
TadTableWidget* TadSingleObjectWidget::rowWidget(int row)
{
    buildRow(row);
    return row >= 0 && row < rowCount() ? qobject_cast<TadTableWidget*>(table->cellWidget(row, 0)) : nullptr;
}

TadImageWidget* TadSingleObjectWidget::imageWidget(int row)
{
    buildRow(row);
    return row >= 0 && row < rowCount() ? qobject_cast<TadImageWidget*>(table->cellWidget(row, 1)) : nullptr;
}

TadSettingsWidget* TadSingleObjectWidget::settingsWidget(int row)
{
    buildRow(row);
    return row >= 0 && row < rowCount() ? qobject_cast<TadSettingsWidget*>(table->cellWidget(row, 2)) : nullptr;
}

void TadSingleObjectWidget::renumberCells()
{
    // Rows not built yet take their number when they are.
    for (int i = 0; i < rowCount(); ++i)
        if (auto* cell = qobject_cast<TadTableWidget*>(table->cellWidget(i, 0)))
            cell->setRow(i);
}

void TadSingleObjectWidget::removeRow(int row)
{
    if (row < 0 || row >= rowCount())
        return;
    table->removeRow(row);
    // A row removed before it was built leaves the count too; buildShownRows takes 0 to mean that
    // nothing waits.
    m_pendingCount -= m_pending[std::size_t(row)] ? 1 : 0;
    m_pending.erase(m_pending.begin() + row);
    renumberCells();
    // Rows from below have moved up and may now be in view.
    buildShownRows();
}

void TadSingleObjectWidget::clear(bool withProgress)
{
    ProgressData& progress = ProgressData::instance();
    if (withProgress)
        progress.push(QStringLiteral("Delete tad-Objects from Dialog."), rowCount());
    // All rows in one go: removing row 0 and renumbering the rest each time
    // cost rows squared; no cell is left to renumber.
    if (withProgress) {
        // The steps are counted before the rows go, because rowCount() is the loop's bound and
        // would be 0 afterwards.
        for (std::int64_t step = 1; step <= rowCount(); ++step)
            progress.setValue(step);
    }
    table->setRowCount(0);
    m_pending.clear();
    m_pendingCount = 0;
    if (withProgress) {
        progress.finish();
        progress.pop();
    }
}

// Labels each table row in turn, gap rows included: first = 5 with three rows gives 5, 6, 7. Rows
// added later need another call.
void TadSingleObjectWidget::setRowNumbering(int first)
{
    QStringList labels;
    for (int i = 0; i < rowCount(); ++i)
        labels << QString::number(first + i);
    table->setVerticalHeaderLabels(labels);
}

void TadSingleObjectWidget::disableRow(int row)
{
    if (row < 0 || row >= rowCount())
        return;
    for (int column = 0; column < 3; ++column)
        if (QWidget* widget = table->cellWidget(row, column))
            widget->setEnabled(false);
}

void TadSingleObjectWidget::setMaterialID(int row, int id)
{
    if (TadTableWidget* cell = rowWidget(row))
        cell->setMaterialID(id);
}

int TadSingleObjectWidget::materialID(int row)
{
    // Builds the row if it still waits; without a title cell the result is 0.
    const TadTableWidget* cell = rowWidget(row);
    return cell ? cell->materialID() : 0;
}

void TadSingleObjectWidget::setMaterial(int row, const ConstituentMaterial& ma)
{
    if (TadTableWidget* cell = rowWidget(row))
        cell->setMaterial(ma);
}

ConstituentMaterial TadSingleObjectWidget::getMaterial(int row)
{
    if (const TadTableWidget* cell = rowWidget(row))
        return cell->getMaterial();
    // A fresh record is the undefined material.
    return ConstituentMaterial();
}

void TadSingleObjectWidget::setMaterialLabel(int row, const QString& text, int materialID)
{
    if (TadTableWidget* cell = rowWidget(row))
        cell->setMaterialLabel(text, materialID);
}

void TadSingleObjectWidget::setUnit(const QString& unit, double unitFactor)
{
    m_unit = unit;
    m_unitFactor = unitFactor;
    // Rows not built yet take the unit when they are.
    for (int i = 0; i < rowCount(); ++i)
        if (auto* editor = qobject_cast<TadSettingsWidget*>(table->cellWidget(i, 2)))
            editor->setUnit(unitFactor, unit);
}

void TadSingleObjectWidget::addTad()
{
    addObjectOfType(typeBox->currentIndex(), false);
}

void TadSingleObjectWidget::removeTad(int row)
{
    // Without the create row the list does not delete by itself: the row stays, and the host is
    // asked to act.
    if (m_withoutCreateRow) {
        emit deleteDemanded(row);
        return;
    }
    removeRow(row);
    // Sent after the removal, so the number is the row's former position, which the next row may
    // already have taken.
    emit deleted(row);
}

void TadSingleObjectWidget::changeMaterial(int row)
{
    emit materialChanged(row);
}

void TadSingleObjectWidget::editObject(int id)
{
    emit objectEdited(id);
}

// The row height, the editor and the picture have to change together, as none of them follows the
// others.
void TadSingleObjectWidget::changeViewMode(int row, bool expanded)
{
    if (row < 0 || row >= rowCount())
        return;
    table->setRowHeight(row, expanded ? expandedRowHeight : minimisedRowHeight);
    if (TadSettingsWidget* editor = settingsWidget(row))
        editor->setViewMode(expanded);
    if (TadImageWidget* image = imageWidget(row))
        image->setViewMode(expanded);
    // A minimised row brings the rows below it into view.
    buildShownRows();
}

}  // namespace tessaro
