/*
 * Tests the object list, whose rows pair a title and material cell with a picture and the settings
 * editor for the object's type. Objects enter by value, by type index, from a SettingsMap or as
 * rows built when shown, and the tests check that these routes write matching blocks in the
 * material modes and units tried. Further tests cover removal, collapsing, colours, pictures,
 * caption widths and the editor factory. Rows count from 0, while the keys Object1, Object2 and so
 * on count from 1. Tests that measure widths or rely on rows in view first show the list and
 * process events.
 */
#include "gui/objecteditors/TadSingleObjectWidget.h"

#include "core/settings/SettingsMap.h"
#include "gui/inputs/ComboInput.h"
#include "gui/inputs/MaterialIDInput.h"
#include "gui/objecteditors/BoxTadWidget.h"
#include "gui/objecteditors/InfiniteFiberTadWidget.h"
#include "gui/objecteditors/ObjectEditorFactory.h"
#include "gui/objecteditors/SphereTadWidget.h"
#include "gui/objecteditors/TadImageWidget.h"
#include "gui/objecteditors/TadSettingsWidget.h"
#include "gui/objecteditors/TadTableWidget.h"
#include "modules/materialdb/widgets/MaterialIdColor.h"
#include "structure/objectfactory/ObjectFactory.h"
#include "structure/objects/BoxTAD.h"
#include "structure/objects/SphereTAD.h"
#include "structure/objects/SurfaceTAD.h"
#include "view/state/ColorOptions.h"

#include <QApplication>

#include <QComboBox>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QPainter>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSvgRenderer>
#include <QTabWidget>
#include <QTableWidget>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace tessaro {
namespace {

// Every row's editor type, once as a sphere and once as a turned box with
// lengths that 6 digits would not carry.
void fillSample(TadSingleObjectWidget& list)
{
    // The assertions here need a function that returns void. A failure leaves this helper but not
    // the calling test, which then goes on with a shorter list.
    QString message;
    SphereTAD sphere({1e-6, 2e-6, 3e-6}, 1.25e-5);
    ASSERT_TRUE(list.addObject(sphere, 3, message, false)) << message.toStdString();
    // The two axes are at right angles, as -1 + 1 + 0 = 0, but neither has length 1 nor lies along
    // a coordinate axis.
    BoxTAD box({5e-6, 0, 0}, {1, 1, 0}, {-1, 1, 0.5}, 1.2345678e-5, 2e-5, 3e-5, 0.0, 0);
    ConstituentMaterial solid;
    solid.setManualSolid();
    // This overload takes a full material instead of an ID, and the final true adds the row
    // collapsed, so the sample mixes both kinds of row.
    ASSERT_TRUE(list.addObject(box, solid, message, true)) << message.toStdString();
    // Every one of the 44 types, with its defaults.
    for (int type = 0; type < TadSingleObjectWidget::typeNames().size(); ++type)
        ASSERT_TRUE(list.addObjectOfType(type, false)) << TadSingleObjectWidget::typeNames()[type].toStdString();
}

// The sphere and the box plus one row for each of the 44 types. It has to change together with
// fillSample or the type list.
constexpr int sampleRows = 46;

// Writes the list below a prefix instead of at the root and returns the text of the map. A failed
// write is reported but still yields text, because ASSERT cannot be used in a function that
// returns a value.
QString blockText(TadSingleObjectWidget& list)
{
    SettingsMap map;
    map.push("Objects");
    EXPECT_TRUE(list.writeToMap(map));
    // Leaves the Objects prefix again before the text is taken.
    map.resetPrefix();
    return map.toText(true, true);
}

TEST(TadSingleObjectWidgetTest, ObjectListRoundTripsInEveryMaterialModeAndUnit)
{
    for (int mode = 0; mode < 3; ++mode) {
        // Three modes times three factors give nine runs. The larger factors make lengths pass
        // through a conversion in both directions, where lost digits would show up in the text.
        for (double factor : {1.0, 1000.0, 1e6}) {
            TadSingleObjectWidget source(false, mode);
            fillSample(source);
            // The list takes the unit name first and the factor second, the reverse of setUnit on
            // a single editor.
            source.setUnit("u", factor);
            SettingsMap map;
            ASSERT_TRUE(source.writeToMap(map));
            const QString first = map.toText(true, true);

            TadSingleObjectWidget copy(false, mode);
            // The copy gets the same unit before it reads, so that its fields are filled in that
            // unit and converted back by the same factor.
            copy.setUnit("u", factor);
            QString message;
            ASSERT_TRUE(copy.readFromMap(map, message)) << message.toStdString();
            ASSERT_EQ(copy.rowCount(), sampleRows);
            SettingsMap again;
            copy.writeToMap(again);
            EXPECT_EQ(again.toText(true, true).toStdString(), first.toStdString())
                << "mode " << mode << " factor " << factor;
        }
    }
}

TEST(TadSingleObjectWidgetTest, UnitFactorsShowLengthsExactly)
{
    struct Case
    {
        double factor;
        QString shown;
    };
    // The object is made with a radius of 1.25e-5, so the field shows the diameter: 2.5e-5 m,
    // 2.5e-5 * 1000 = 0.025, or 2.5e-5 * 1e6 = 25.
    for (const Case& c : {Case{1.0, "2.5e-05"}, Case{1000.0, "0.025"}, Case{1e6, "25"}}) {
        TadSingleObjectWidget list(false, 1);
        QString message;
        SphereTAD sphere({0, 0, 0}, 1.25e-5);
        ASSERT_TRUE(list.addObject(sphere, 1, message, false));
        list.setUnit("u", c.factor);
        auto* editor = qobject_cast<SphereTadWidget*>(list.settingsWidget(0));
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->diameter->text(), c.shown);
    }
}

TEST(TadSingleObjectWidgetTest, MaterialKeysFollowTheMaterialMode)
{
    // In mode 1 an object is stored with its material ID and without a nested Material block.
    TadSingleObjectWidget byId(false, 1);
    fillSample(byId);
    SettingsMap map;
    byId.writeToMap(map);
    EXPECT_EQ(map.getInt("NumberOfObjects"), sampleRows);
    EXPECT_EQ(map.getInt("Object1:MaterialID"), 3);
    EXPECT_EQ(map.getString("Object1:Type"), "Sphere");
    EXPECT_EQ(map.getString("Object2:Type"), "Box");
    EXPECT_FALSE(map.contains("Object1:Material:Type"));

    TadSingleObjectWidget chosen(false, 2);
    fillSample(chosen);
    // Switching a single row shows that mode 2 keeps the choice per object: the first is then
    // stored by ID and the second with its material written out.
    chosen.rowWidget(0)->setMaterialMode("MaterialID");
    SettingsMap mixed;
    chosen.writeToMap(mixed);
    EXPECT_EQ(mixed.getString("Object1:MaterialMode"), "MaterialID");
    EXPECT_EQ(mixed.getString("Object2:MaterialMode"), "Material");
    EXPECT_TRUE(mixed.contains("Object2:Material:Type"));
}

TEST(TadSingleObjectWidgetTest, UnknownTypeStopsReadingAndKeepsThePrefix)
{
    SettingsMap map;
    map.push("List");
    map.put("NumberOfObjects", 2);
    map.put("Object1:Type", "Sphere");
    map.put("Object1:MaterialID", 2);
    // The second type is unknown while the announced count is 2, so reading has to fail after one
    // good object.
    map.put("Object2:Type", "Pyramid");
    const QString before = map.currentPrefix();
    TadSingleObjectWidget list(false, 1);
    QString message;
    EXPECT_FALSE(list.readFromMap(map, message));
    EXPECT_EQ(message, "Object number 2 could not be initialized");
    // Objects read before the failure stay in the list, so a caller that gets false may find it
    // partly filled.
    EXPECT_EQ(list.rowCount(), 1);
    EXPECT_EQ(list.materialID(0), 2);
    // Reading moves the prefix from object to object. It must be back at its start even on
    // failure, or later lookups by the caller would go to the wrong block.
    EXPECT_EQ(map.currentPrefix(), before);

    TadSingleObjectWidget other(false, 1);
    // Valid type indices run from 0 to 43, so 44 is the first one past the end. A refused index
    // adds no row.
    EXPECT_FALSE(other.addObjectOfType(44, false));
    EXPECT_FALSE(other.addObjectOfType(-1, false));
    EXPECT_EQ(other.rowCount(), 0);
}

// A list filled with rows built when shown against the same objects added at
// once: only the rows in view are built, a row scrolled to shows its own
// object, a unit change and a removal reach rows built later, and the two
// lists write the same block.
TEST(TadSingleObjectWidgetTest, RowsBuiltWhenShownShowAndWriteAsRowsBuiltAtOnce)
{
    // The sample is written out and turned back into plain objects, so that both lists below start
    // from the same 46 objects.
    TadSingleObjectWidget sample(false, 1);
    fillSample(sample);
    SettingsMap block;
    sample.writeToMap(block);
    std::vector<std::unique_ptr<BaseTAD>> objects;
    for (int k = 1; k <= sampleRows; ++k) {
        block.push(QStringLiteral("Object%1").arg(k));
        QString errors;
        objects.push_back(createTAD(block, errors));
        ASSERT_NE(objects.back(), nullptr) << k << " " << errors.toStdString();
        // Without this pop the next pass would look below Object1:Object2 instead of Object2.
        block.pop(1);
    }

    TadSingleObjectWidget atOnce(true, 1);
    TadSingleObjectWidget whenShown(true, 1);
    for (int i = 0; i < sampleRows; ++i) {
        // Collapses rows 1, 6, 11 and so on, so both row heights occur among the rows that wait
        // for their widgets.
        const bool collapsed = i % 5 == 1;
        QString message;
        ASSERT_TRUE(atOnce.addObject(*objects[std::size_t(i)], i % 16, message, collapsed));
        // The list that builds rows later takes over an object of its own, hence the clone; the
        // other list receives a reference.
        ASSERT_TRUE(whenShown.addObjectWhenShown(objects[std::size_t(i)]->clone(), i % 16, collapsed));
    }
    // An object this route does not accept is answered with false and adds no row, which the next
    // check confirms.
    EXPECT_FALSE(whenShown.addObjectWhenShown(std::make_unique<SurfaceTAD>(), 1, false));
    ASSERT_EQ(whenShown.rowCount(), sampleRows);
    // Rows without widgets need their final height already, because the heights decide which rows
    // are in view and where scrolling ends.
    for (int row = 0; row < sampleRows; ++row)
        ASSERT_EQ(whenShown.table->rowHeight(row), atOnce.table->rowHeight(row)) << row;

    QTableWidget* table = whenShown.table;
    whenShown.show();
    // Rows in view get their widgets only after the show has been processed. A null cell widget in
    // column 2 marks a row that is not built yet.
    QApplication::processEvents();
    EXPECT_NE(table->cellWidget(0, 2), nullptr);
    EXPECT_EQ(table->cellWidget(sampleRows - 1, 2), nullptr);

    atOnce.setUnit("u", 1e6);
    // The first rows exist by now and the last do not, so the unit has to reach finished editors
    // as well as rows built afterwards.
    whenShown.setUnit("u", 1e6);
    table->scrollToBottom();
    QApplication::processEvents();
    QWidget* last = table->cellWidget(sampleRows - 1, 2);
    ASSERT_NE(last, nullptr);
    EXPECT_TRUE(table->viewport()->rect().intersects(last->geometry()));
    // The jump to the bottom passes over row 23, which must stay unbuilt.
    EXPECT_EQ(table->cellWidget(sampleRows / 2, 2), nullptr);

    // The sphere leaves; row 0 is then the box, still waiting for its widgets.
    atOnce.removeRow(0);
    whenShown.removeRow(0);
    // The former row 1 moved up and keeps its own ID, 1 % 16 = 1.
    EXPECT_EQ(whenShown.materialID(0), 1);
    EXPECT_EQ(whenShown.rowWidget(0)->row(), 0);
    // Row 23 now holds the former row 24, and 24 % 16 = 8. The ID has to move with its object even
    // if the row has no widgets.
    EXPECT_EQ(whenShown.materialID(sampleRows / 2), (sampleRows / 2 + 1) % 16);
    // Writing must cover rows that were never shown, with the new unit taken into account.
    EXPECT_EQ(blockText(whenShown).toStdString(), blockText(atOnce).toStdString());
}

TEST(TadSingleObjectWidgetTest, RemoveDependsOnTheCreateRow)
{
    // With false as first argument the list removes the row itself and then reports its former
    // index through deleted.
    TadSingleObjectWidget withCreate(false, 1);
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(withCreate.addObjectOfType(0, false));
    QSignalSpy deleted(&withCreate, &TadSingleObjectWidget::deleted);
    withCreate.rowWidget(1)->removeButton->click();
    EXPECT_EQ(withCreate.rowCount(), 2);
    ASSERT_EQ(deleted.count(), 1);
    EXPECT_EQ(deleted.at(0).at(0).toInt(), 1);
    // The row below the gap moves from 2 to 1, and its cell must report the new index, because the
    // next click on its button refers to it.
    EXPECT_EQ(withCreate.rowWidget(1)->row(), 1);
    // The editor keeps the id it was made with.
    EXPECT_EQ(withCreate.settingsWidget(1)->objectId(), 2);

    // With true the button merely sends deleteDemanded. The row stays until the host takes it out,
    // for instance with removeRow.
    TadSingleObjectWidget withoutCreate(true, 1);
    ASSERT_TRUE(withoutCreate.addObjectOfType(3, false));
    ASSERT_TRUE(withoutCreate.addObjectOfType(3, false));
    QSignalSpy demanded(&withoutCreate, &TadSingleObjectWidget::deleteDemanded);
    withoutCreate.rowWidget(1)->removeButton->click();
    EXPECT_EQ(withoutCreate.rowCount(), 2);
    ASSERT_EQ(demanded.count(), 1);
    EXPECT_EQ(demanded.at(0).at(0).toInt(), 1);
}

TEST(TadSingleObjectWidgetTest, CollapsedRowExpandsOnItsTitle)
{
    TadSingleObjectWidget list(false, 1);
    // Type index 3 is the box, and true adds it collapsed, which the title marks with three dots.
    ASSERT_TRUE(list.addObjectOfType(3, true));
    TadTableWidget* cell = list.rowWidget(0);
    EXPECT_EQ(cell->titleButton->text(), "Box...");
    // The list is not shown in this test, so isVisible would be false for any child. isHidden
    // reports whether the widget itself was hidden.
    EXPECT_TRUE(cell->removeButton->isHidden());
    EXPECT_TRUE(cell->materialIdInput->isHidden());
    EXPECT_EQ(list.table->rowHeight(0), list.minimisedRowHeight);
    EXPECT_EQ(list.imageWidget(0)->height(), 0);
    // Minimised rows of mode 1 wear the colour of their material ID.
    EXPECT_NE(cell->titleButton->palette().color(QPalette::Button), cell->palette().color(QPalette::Button));

    QSignalSpy spy(cell, &TadTableWidget::viewModeChanged);
    cell->titleButton->click();
    ASSERT_EQ(spy.count(), 1);
    // The second argument tells whether the row is now expanded.
    EXPECT_EQ(spy.at(0).at(1).toBool(), true);
    EXPECT_EQ(cell->titleButton->text(), "Box");
    EXPECT_FALSE(cell->removeButton->isHidden());
    EXPECT_EQ(list.table->rowHeight(0), list.expandedRowHeight);
    // The picture grows from height 0 back to a square.
    EXPECT_EQ(list.imageWidget(0)->height(), list.imageWidget(0)->width());
}

// Width a line edit leaves for its text (the line edit keeps 2 pixels on
// either side inside its contents rectangle).
int editTextWidth(QLineEdit* edit)
{
    QStyleOptionFrame option;
    // initFrom copies the size and state of the edit but not the frame width, so lineWidth is set
    // separately; at 0 the frame would count as room for text. With a width of 80 and a frame of 2
    // pixels, 80 - 4 - 4 = 72 remain.
    option.initFrom(edit);
    option.lineWidth = edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit);
    return edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit).width() - 4;
}

// At the list's own size the title cell of a material-mode list and the
// editors of the oriented objects, polyhedra, straight and curved fibres and
// composites show their captions whole, and the single diameter box of a
// circular fibre its number.
TEST(TadSingleObjectWidgetTest, CaptionsAndDiameterFitTheirColumnsAtTheInitialSize)
{
    for (const char* type : {"Ellipsoid", "Box", "ShortRosettaFiber", "InfiniteCircularFiber",
                             "InfiniteEllipticalFiber", "PlanarPolyhedron", "CurvedRosettaFiber",
                             "CurvedCelluloseFiber", "IntersectedObject", "CombinedObject", "ConvexPolyhedron",
                             "Triangle", "GeneralCurvedAngularFiber"}) {
        SCOPED_TRACE(type);
        TadSingleObjectWidget list(false, 2);
        // indexOf gives -1 for a name that is not in the list. addObjectOfType refuses that, so a
        // misspelt type fails here instead of testing another object.
        ASSERT_TRUE(list.addObjectOfType(TadSingleObjectWidget::typeNames().indexOf(type), false));
        list.show();
        // The layouts settle while events are processed; widths measured before that would not be
        // the ones on screen.
        QApplication::processEvents();

        QList<QLabel*> labels = list.rowWidget(0)->findChildren<QLabel*>();
        labels += list.settingsWidget(0)->findChildren<QLabel*>();
        // Hidden labels are skipped below, so the loop could pass without measuring anything.
        // Having seen this one caption proves that visible labels were reached.
        bool sawModeLabel = false;
        // Every page of an editor's tabs in turn.
        QTabWidget* tabs = list.settingsWidget(0)->findChild<QTabWidget*>();
        // An editor without tabs gets a single pass.
        for (int page = 0; page < (tabs ? tabs->count() : 1); ++page) {
            if (tabs)
                tabs->setCurrentIndex(page);
            QApplication::processEvents();
            for (QLabel* label : labels) {
                // Labels on the other tab pages are not visible now; they are measured when their
                // page is the current one.
                if (!label->isVisible())
                    continue;
                sawModeLabel = sawModeLabel || label->text() == "Material Mode";
                EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(label->text()))
                    << label->text().toStdString() << " page " << page;
            }
        }
        EXPECT_TRUE(sawModeLabel);
    }

    // The point boxes of a triangle and the size boxes of short fibres hold
    // their default numbers.
    for (const char* type : {"Triangle", "ShortCircularFiber", "ShortCelluloseFiber", "GeneralShortCelluloseFiber"}) {
        TadSingleObjectWidget numbers(false, 2);
        ASSERT_TRUE(numbers.addObjectOfType(TadSingleObjectWidget::typeNames().indexOf(type), false));
        numbers.show();
        QApplication::processEvents();
        for (QLineEdit* edit : numbers.settingsWidget(0)->findChildren<QLineEdit*>()) {
            if (edit->isVisible()) {
                EXPECT_GE(editTextWidth(edit), edit->fontMetrics().horizontalAdvance(edit->text()))
                    << type << " " << edit->text().toStdString();
            }
        }
    }

    TadSingleObjectWidget list(false, 2);
    ASSERT_TRUE(list.addObjectOfType(TadSingleObjectWidget::typeNames().indexOf("InfiniteCircularFiber"), false));
    list.show();
    QApplication::processEvents();
    auto* fibre = qobject_cast<InfiniteFiberTadWidget*>(list.settingsWidget(0));
    ASSERT_NE(fibre, nullptr);
    QLineEdit* diameter = fibre->sizes[0];
    // The width check below is meaningful for this text alone; a shorter number would fit a box
    // that is too narrow.
    ASSERT_EQ(diameter->text(), "2e-05");
    EXPECT_GE(editTextWidth(diameter), diameter->fontMetrics().horizontalAdvance(diameter->text()));
}

// A minimised row of a material-ID list wears the colour the views show for
// its ID, and follows a change of that colour when the ID is set again.
TEST(TadSingleObjectWidgetTest, MinimisedTitleWearsTheViewColourOfItsMaterialId)
{
    // These colours belong to a single instance shared by the process. The user colours are copied
    // and the scheme index noted, so that both can be put back at the end.
    TSColors& colors = ColorOptions::instance().colors;
    const auto userColors = colors.userColors;
    const int scheme = colors.schemeIndex();
    // The entry set in userColors counts while the user-defined scheme is active.
    colors.setScheme(QString::fromLatin1(TSColors::schemeWords()[TSColors::UserDefined]));
    colors.userColors[4] = {10, 200, 30};
    EXPECT_EQ(materialIdColorComponent(4, 0), 10);
    EXPECT_EQ(materialIdColorComponent(4, 1), 200);
    EXPECT_EQ(materialIdColorComponent(4, 2), 30);
    // IDs 16 and -1 and component 3 lie outside the table and must give 0 instead of reading past
    // its ends.
    for (const auto& [id, component] : {std::pair{16, 0}, std::pair{-1, 0}, std::pair{4, 3}})
        EXPECT_EQ(materialIdColorComponent(id, component), 0) << id << " " << component;

    TadSingleObjectWidget list(false, 1);
    QString message;
    SphereTAD sphere({0, 0, 0}, 1e-6);
    ASSERT_TRUE(list.addObject(sphere, 4, message, true));
    // The same ID in an expanded row, which must keep its normal button colour.
    ASSERT_TRUE(list.addObject(sphere, 4, message, false));
    const auto title = [&](int row) { return list.rowWidget(row)->titleButton->palette().color(QPalette::Button); };
    EXPECT_EQ(title(0), QColor(10, 200, 30));
    EXPECT_NE(title(1), QColor(10, 200, 30));
    colors.userColors[4] = {250, 5, 5};
    // The ID stays 4, so the list must renew the colour even when the ID does not change. Altering
    // the colour table alone is not what updates the row here.
    list.setMaterialID(0, 4);
    EXPECT_EQ(title(0), QColor(250, 5, 5));

    colors.userColors = userColors;
    // A negative index names no scheme and would become a huge position when cast to size_t, so it
    // is not looked up.
    if (scheme >= 0)
        colors.setScheme(QString::fromLatin1(TSColors::schemeWords()[std::size_t(scheme)]));
}

TEST(TadSingleObjectWidgetTest, CreateAppendsTheChosenTypeWithManualMaterialAndId1)
{
    TadSingleObjectWidget list(false, 0);
    QSignalSpy added(&list, &TadSingleObjectWidget::added);
    // Index 0 is the sphere, as the picture checked below shows.
    list.typeBox->setCurrentIndex(0);
    list.addTad();
    ASSERT_EQ(list.rowCount(), 1);
    EXPECT_EQ(added.count(), 1);
    EXPECT_EQ(list.materialID(0), 1);
    EXPECT_EQ(list.getMaterial(0).solidName, "Manual");
    EXPECT_EQ(list.imageWidget(0)->file(), ":/Sphere");
    // Row 5 does not exist. The list answers with a substitute material of type 3 and with ID 0
    // instead of reaching outside its rows.
    EXPECT_EQ(list.getMaterial(5).materialType, 3);
    EXPECT_EQ(list.materialID(5), 0);

    // The given number labels the first row; it changes the header and not the row index used in
    // calls.
    list.setRowNumbering(1001);
    EXPECT_EQ(list.table->verticalHeaderItem(0)->text(), "1001");
}

TEST(TadSingleObjectWidgetTest, EditsReachTheHostWithTheObjectId)
{
    TadSingleObjectWidget list(false, 1);
    ASSERT_TRUE(list.addObjectOfType(0, false));
    QSignalSpy spy(&list, &TadSingleObjectWidget::objectEdited);
    // The edit happens in the inner editor. The list has to pass its signal on exactly once, with
    // the id of the object.
    qobject_cast<SphereTadWidget*>(list.settingsWidget(0))->diameter->setText("3e-5");
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toInt(), 0);
}

TEST(TadSingleObjectWidgetTest, IconTableNamesThePictures)
{
    // Picture names do not follow from type names by a fixed rule, so pairs are listed, among them
    // three types that share the default picture.
    const std::pair<const char*, const char*> cases[] = {
        {"Sphere", ":/Sphere"},
        {"PlanarPolyhedron", ":/PlanPolyhedron"},
        {"ShortRosettaFiber", ":/ShortRosetta"},
        {"InfiniteHollowFiber", ":/HollowCrossSection"},
        {"GeneralCurvedCelluloseFiber", ":/CelluloseCrossSection"},
        {"CurvedAngularFiber", ":/AngularCrossSection"},
        {"GeneralShortCircularFiber", ":/DefaultObject"},
        {"IntersectedObject", ":/DefaultObject"},
        {"HollowSphere", ":/DefaultObject"},
    };
    for (const auto& [type, file] : cases)
        EXPECT_EQ(TadSingleObjectWidget::iconFile(type), file) << type;
    EXPECT_EQ(TadSingleObjectWidget::typeNames().size(), 44);
    EXPECT_EQ(TadSingleObjectWidget::typeNames().last(), "IntersectedObject");
}

// Every type's row shows an SVG picture of the resource archive with visible
// shapes; a path outside the archive shows nothing.
TEST(TadSingleObjectWidgetTest, EveryTypeShowsAnSvgPictureOfTheArchive)
{
    TadSingleObjectWidget list(false, 1);
    const QStringList& types = TadSingleObjectWidget::typeNames();
    for (int type = 0; type < types.size(); ++type) {
        SCOPED_TRACE(types[type].toStdString());
        ASSERT_TRUE(list.addObjectOfType(type, false));
        // Types are added once each and in order, so the row index equals the type index.
        TadImageWidget* image = list.imageWidget(type);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->file(), TadSingleObjectWidget::iconFile(types[type]));
        ASSERT_TRUE(image->renderer()->isValid()) << image->file().toStdString();
        EXPECT_EQ(image->renderer()->defaultSize(), QSize(64, 64));
        QImage picture(64, 64, QImage::Format_ARGB32);
        // A new QImage has undefined pixels, so it is cleared first; otherwise leftovers could be
        // counted as drawn shapes.
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        image->renderer()->render(&painter);
        // The painter has to finish before the pixels of the image are read.
        painter.end();
        int covered = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                covered += qAlpha(picture.pixel(x, y)) > 128 ? 1 : 0;
        // 64 * 64 / 10 is 409 in whole numbers, so at least 410 pixels must be more than half
        // opaque. A valid but nearly empty picture fails.
        EXPECT_GT(covered, 64 * 64 / 10);
    }
    const TadImageWidget missing(0, QStringLiteral(":/NoSuchPicture"), 10, 10);
    EXPECT_FALSE(missing.renderer()->isValid());
}

TEST(TadSingleObjectWidgetTest, FactoryComparesNamesExactly)
{
    // The editors are made without a parent here, so the test owns them and unique_ptr deletes
    // them.
    std::unique_ptr<TadSettingsWidget> sphere(createObjectEditor("Sphere", 4));
    ASSERT_NE(qobject_cast<SphereTadWidget*>(sphere.get()), nullptr);
    EXPECT_EQ(sphere->objectId(), 4);
    std::unique_ptr<TadSettingsWidget> box(createObjectEditor("Box", 0));
    EXPECT_NE(qobject_cast<BoxTadWidget*>(box.get()), nullptr);
    std::unique_ptr<TadSettingsWidget> combined(createObjectEditor("CombinedObject", 0));
    EXPECT_NE(combined, nullptr);
    // Every listed name gets the editor of its own type and profile: the
    // object it writes carries that name.
    for (const QString& type : TadSingleObjectWidget::typeNames()) {
        std::unique_ptr<TadSettingsWidget> editor(createObjectEditor(type, 1));
        ASSERT_NE(editor, nullptr) << type.toStdString();
        SettingsMap written;
        editor->writeToMap(written);
        EXPECT_EQ(written.getString("Type").toStdString(), type.toStdString());
    }
    // Close variants must give null as well: another spelling, a prefix on a type that does not
    // have it, a name without its profile, and a different letter case.
    EXPECT_EQ(createObjectEditor("ShortCircularFibre", 0), nullptr);
    EXPECT_EQ(createObjectEditor("GeneralInfiniteCircularFiber", 0), nullptr);
    EXPECT_EQ(createObjectEditor("ShortFiber", 0), nullptr);
    EXPECT_EQ(createObjectEditor("sphere", 0), nullptr);
    EXPECT_EQ(createObjectEditor("Pyramid", 0), nullptr);
}

}  // namespace
}  // namespace tessaro
