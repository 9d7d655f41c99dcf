/*
 * Exercises a button that shows a constituent material as a name and a colour swatch and opens a
 * dialog to choose another. The fixture fills a small material data base and sets up the shared
 * colour options, from which the swatch colours are taken. The tests set materials directly,
 * through settings or through the dialog, then compare the button's text, the pixels of its icon
 * and the signals it sends. The GUI modes are checked last, where a plain label can take the
 * button's place.
 */
#include "modules/materialdb/widgets/MaterialChooserInput.h"

#include "core/settings/SettingsMap.h"
#include "gui/inputs/FixedEdit.h"
#include "gui/inputs/InputGroup.h"
#include "modules/materialdb/widgets/MaterialDialog.h"
#include "modules/materialdb/widgets/MaterialTreeView.h"
#include "modules/materialdb/tests/DataBaseFixture.h"
#include "view/state/ColorOptions.h"

#include <QApplication>
#include <QGridLayout>
#include <QImage>
#include <QLabel>
#include <QSignalSpy>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>

namespace tessaro {
namespace {

// This name marks an absent solid or fluid, and material() derives the two has-flags from it.
const QString U = QStringLiteral("Undefined");

// Type 0 is a pore or fluid, 1 a solid and 2 a porous material. A part counts as present when its
// name is not "Undefined": material(0, U, "Water") has hasSolid 0 and hasFluid 1.
ConstituentMaterial material(int type, const QString& solid, const QString& fluid)
{
    ConstituentMaterial m;
    m.materialType = type;
    m.solidName = solid;
    m.fluidName = fluid;
    m.hasSolid = solid != U ? 1 : 0;
    m.hasFluid = fluid != U ? 1 : 0;
    return m;
}

QImage swatch(const MaterialChooserInput& row)
{
    // The conversion to RGB32 makes every pixel opaque, so a pixel can be compared directly with a
    // colour built by qRgb().
    return row.icon().pixmap(row.iconSize()).toImage().convertToFormat(QImage::Format_RGB32);
}

// Pixels of the swatch that are not the plain colour: the overlay.
int overlayPixels(const MaterialChooserInput& row, const QColor& color)
{
    // Counts over the whole image, so a result of 0 proves a plain swatch, whereas a positive
    // count tells nothing about the overlay's shape.
    const QImage image = swatch(row);
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += QColor(image.pixel(x, y)) != color ? 1 : 0;
    return count;
}

QColor leftEdge(const MaterialChooserInput& row)
{
    // The middle of the left edge keeps the plain colour even when an overlay is drawn, so the
    // base colour can be read there.
    const QImage image = swatch(row);
    return QColor(image.pixel(0, image.height() / 2));
}

// Runs the row's chooser and, once the dialog is up, lets choose act on it.
void chooseInDialog(MaterialChooserInput& row, const std::function<void(MaterialDialog&)>& choose)
{
    QString title;
    // The timer has to be set before the click, because click() does not return until the dialog
    // is closed; the timer then fires inside the dialog's event loop. That also keeps the captured
    // references valid. The given function must close the dialog, or the click never returns.
    QTimer::singleShot(0, [&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<MaterialDialog*>(widget);
            if (dialog && dialog->isVisible()) {
                title = dialog->windowTitle();
                choose(*dialog);
                return;
            }
        }
    });
    row.click();
    // The title is filled in only when a visible dialog was found, so an empty title here means
    // that choose never ran.
    EXPECT_EQ(title, QStringLiteral("Material Selector"));
}

// These constants repeat the colours that SetUp() gives the data-base records and user colour 3;
// change both together.
constexpr QRgb steelColor = qRgb(10, 20, 30);
constexpr QRgb waterColor = qRgb(0, 0, 200);
constexpr QRgb sandColor = qRgb(200, 150, 100);
constexpr QRgb idThreeColor = qRgb(1, 2, 3);

class MaterialChooserInputTest : public testing::DataBaseFixture {
protected:
    void SetUp() override
    {
        // The base class is set up first and torn down last, so its data base is there for the
        // whole life of this fixture.
        DataBaseFixture::SetUp();
        addMaterial("Steel.txt", "Type Solid\nColor:RGB 10,20,30");
        addMaterial("Water.txt", "Type Fluid\nColor:RGB 0,0,200");
        addMaterial("Sandstone.txt", "Type Porous\nColor:RGB 200,150,100");
        // Oil has no colour line, which gives the tests a known material that must fall back to
        // another colour.
        addMaterial("Oil.txt", "Type Fluid");
        TSColors& colors = ColorOptions::instance().colors;
        // The colour options are a single shared instance, so the scheme and the one user colour
        // changed here are saved and put back in TearDown().
        savedScheme = colors.schemeWord();
        savedColor = colors.userColors[3];
        colors.userColors[3] = {1, 2, 3};
        // Under this scheme a material's own colour comes before the colour of its ID.
        colors.setScheme(QStringLiteral("DATABASE"));
    }
    void TearDown() override
    {
        TSColors& colors = ColorOptions::instance().colors;
        colors.setScheme(savedScheme);
        colors.userColors[3] = savedColor;
        DataBaseFixture::TearDown();
    }

    QString savedScheme;
    RGB savedColor{};
};

TEST_F(MaterialChooserInputTest, FreshRowShowsUndefinedOnWhite)
{
    MaterialChooserInput row(QStringLiteral("Matrix"), QStringLiteral("Matrix"), true, true, true, true,
                             QStringLiteral("The matrix."));
    EXPECT_EQ(row.text(), QStringLiteral("Undefined ..."));
    EXPECT_EQ(row.fixedLabel->text(), U);
    EXPECT_EQ(row.label->text(), QStringLiteral("Matrix"));
    EXPECT_EQ(row.toolTip(), QStringLiteral("Click to choose another constituent material."));
    EXPECT_EQ(row.label->toolTip(), QStringLiteral("The matrix."));
    EXPECT_EQ(row.swatchColor(), QColor(Qt::white));
    EXPECT_EQ(overlayPixels(row, Qt::white), 0);

    QSignalSpy colors(&row, &MaterialChooserInput::colorChanged);
    // There is no material yet, so the ID's colour, user colour 3, replaces the white.
    row.setMaterialID(true, 3);
    EXPECT_EQ(row.swatchColor(), QColor(idThreeColor));
    ASSERT_EQ(colors.count(), 1);
    EXPECT_EQ(colors[0][0].value<QColor>(), QColor(idThreeColor));
}

TEST_F(MaterialChooserInputTest, ShowsNameSwatchAndOverlayOfTheMaterial)
{
    // The colour is the material's own if the data base has one, else the ID's if the ID is shown,
    // else white. Gold is not in the data base and so gets the ID's colour, while Oil without an
    // ID turns white. The empty pore stays white even with an ID. The overlay marks the fluid and
    // porous cases but not the empty pore.
    const struct {
        const char* name;
        ConstituentMaterial material;
        bool fluidAware;
        bool showId;
        QString text;
        QRgb color;
        bool overlay;
    } cases[] = {
        {"solid", material(1, "Steel", U), true, false, "Steel (Solid) ...", steelColor, false},
        {"pore fluid", material(0, U, "Water"), true, false, "Water (Fluid) ...", waterColor, true},
        {"porous", material(2, "Sandstone", "Water"), true, false, "Water in Sandstone (Porous) ...", sandColor,
         true},
        {"porous, not fluid-aware", material(2, "Sandstone", "Water"), false, false, "Sandstone (Porous) ...",
         sandColor, true},
        {"fluid without colour", material(0, U, "Oil"), true, false, "Oil (Fluid) ...", qRgb(255, 255, 255), true},
        {"unknown solid with ID", material(1, "Gold", U), true, true, "Gold (Solid) ...", idThreeColor, false},
        {"manual solid with ID", material(1, "Manual", U), true, true, "Manual (Solid) ...", idThreeColor, false},
        {"manual fluid with ID", material(0, U, "Manual"), true, true, "Manual (Fluid) ...", idThreeColor, true},
        {"empty pore with ID", material(0, U, U), true, true, "Pore ...", qRgb(255, 255, 255), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The second flag says whether pore fluids are offered. Without it the text drops "Water
        // in" and names only the solid, though the overlay remains.
        MaterialChooserInput row(QStringLiteral("Fill"), QStringLiteral("Fill"), true, c.fluidAware, true, true,
                                 QString());
        row.setMaterialID(c.showId, 3);
        row.setMaterial(c.material);
        EXPECT_EQ(row.text(), c.text);
        EXPECT_EQ(row.swatchColor(), QColor(c.color));
        // The swatch is checked in the painted icon as well, since swatchColor() alone would not
        // show that the icon was redrawn.
        EXPECT_EQ(leftEdge(row), QColor(c.color));
        EXPECT_EQ(overlayPixels(row, QColor(c.color)) > 0, c.overlay);
    }
}

TEST_F(MaterialChooserInputTest, ColoursByIdUnlessTheDataBaseColoursAreChosen)
{
    // With this scheme the ID's colour wins, even over a material that has its own. As long as no
    // ID is shown, Steel keeps its data-base colour.
    ColorOptions::instance().colors.setScheme(QStringLiteral("USER_DEFINED"));
    MaterialChooserInput row(QStringLiteral("Fill"), QStringLiteral("Fill"), true, true, true, true, QString());
    row.setMaterial(material(1, QStringLiteral("Steel"), U));
    EXPECT_EQ(row.swatchColor(), QColor(steelColor));
    row.setMaterialID(true, 3);
    EXPECT_EQ(row.swatchColor(), QColor(idThreeColor));
}

TEST_F(MaterialChooserInputTest, GivenColourStaysWhateverIsChosen)
{
    // The three numbers after the key fix the swatch colour. Neither the solid nor the fluid
    // changes it, and the fluid gets no overlay.
    MaterialChooserInput row(QStringLiteral("Phase"), QStringLiteral("Phase"), 90, 80, 70, true, true, true, true,
                             QString());
    QSignalSpy colors(&row, &MaterialChooserInput::colorChanged);
    for (const ConstituentMaterial& m : {material(1, "Steel", U), material(0, U, "Water")}) {
        row.setMaterial(m);
        EXPECT_EQ(leftEdge(row), QColor(90, 80, 70));
        EXPECT_EQ(overlayPixels(row, QColor(90, 80, 70)), 0);
    }
    // The signal is sent once for each material set, although the colour stays the same.
    EXPECT_EQ(colors.count(), 2);
}

TEST_F(MaterialChooserInputTest, WritesAndReadsTheMaterialUnderItsKey)
{
    InputGroup group(nullptr);
    auto* written = new MaterialChooserInput(&group, QStringLiteral("Fill"), QStringLiteral("Fill:Material"), true,
                                             true, true, true, QString());
    // Declared after the group, the owner deletes the row while the group it is registered with
    // still exists.
    std::unique_ptr<MaterialChooserInput> owner(written);
    ConstituentMaterial porous = material(2, QStringLiteral("Sandstone"), QStringLiteral("Water"));
    porous.information = QStringLiteral("wet");
    written->setMaterial(porous);
    SettingsMap map;
    // Writing goes through the group, which shows that the constructor registered the row there.
    // The row that reads the map back belongs to no group.
    group.write(map);
    EXPECT_EQ(map.getString(QStringLiteral("Fill:Material:Type")), QStringLiteral("Porous"));
    EXPECT_EQ(map.getString(QStringLiteral("Fill:Material:Name")), QStringLiteral("Sandstone"));
    EXPECT_EQ(map.getString(QStringLiteral("Fill:Material:Fluid")), QStringLiteral("Water"));

    MaterialChooserInput read(QStringLiteral("Fill"), QStringLiteral("Fill:Material"), true, true, true, true,
                              QString());
    read.read(map);
    EXPECT_EQ(read.getMaterial(), porous);
    EXPECT_EQ(read.text(), QStringLiteral("Water in Sandstone (Porous) ..."));

    // A missing block reads as undefined.
    SettingsMap empty;
    // The row already holds the porous material at this point, so reading an empty map must reset
    // it rather than leave it alone.
    read.read(empty);
    EXPECT_EQ(read.getMaterial(), ConstituentMaterial());
    QString message;
    EXPECT_TRUE(group.check(message));
}

TEST_F(MaterialChooserInputTest, ReadingAnnouncesTheMaterial)
{
    SettingsMap map = testing::mapOf(QStringLiteral("<Material05>\nType Fluid\nName Water\n</Material05>\n"));
    for (bool showId : {false, true}) {
        SCOPED_TRACE(showId);
        MaterialChooserInput row(QStringLiteral("ID 05"), QStringLiteral("Material05"), true, true, true, true,
                                 QString());
        // Showing the ID decides which signals are sent: the material itself is announced either
        // way, but the two signals that carry the ID, 5 here, come only when it is shown.
        row.setMaterialID(showId, 5);
        // materialChanged exists in two overloads, so qOverload is needed to name the one to
        // watch.
        QSignalSpy changed(&row, qOverload<const ConstituentMaterial&>(&MaterialChooserInput::materialChanged));
        QSignalSpy idChanged(&row, qOverload<int>(&MaterialChooserInput::materialChanged));
        QSignalSpy porous(&row, &MaterialChooserInput::porousChanged);
        row.read(map);
        ASSERT_EQ(changed.count(), 1);
        EXPECT_EQ(changed[0][0].value<ConstituentMaterial>(), material(0, U, "Water"));
        EXPECT_GT(overlayPixels(row, QColor(waterColor)), 0);
        ASSERT_EQ(idChanged.count(), showId ? 1 : 0);
        ASSERT_EQ(porous.count(), showId ? 1 : 0);
        if (showId) {
            EXPECT_EQ(idChanged[0][0].toInt(), 5);
            EXPECT_EQ(porous[0][0].toInt(), 5);
            // The second argument tells whether the new material is porous; Water is a plain
            // fluid.
            EXPECT_FALSE(porous[0][1].toBool());
        }

        // The slot form shows the material silently.
        row.slotSetMaterial(material(2, QStringLiteral("Sandstone"), U));
        EXPECT_EQ(changed.count(), 1);
        EXPECT_EQ(idChanged.count(), showId ? 1 : 0);
        EXPECT_EQ(row.text(), QStringLiteral("Sandstone (Porous) ..."));
    }
}

TEST_F(MaterialChooserInputTest, TakesTheChosenMaterialOnlyWhenItDiffers)
{
    MaterialChooserInput row(QStringLiteral("Fill"), QStringLiteral("Fill"), false, true, true, false, QString());
    // Set before the spy exists, so that this change is not counted among the dialog's.
    row.setMaterial(material(1, QStringLiteral("Steel"), U));
    QSignalSpy changed(&row, qOverload<const ConstituentMaterial&>(&MaterialChooserInput::materialChanged));

    chooseInDialog(row, [](MaterialDialog& dialog) {
        // The row's flags: no "Undefined" entries, no porous group.
        EXPECT_EQ(dialog.materialTree->topLevelItem(0)->child(0)->text(0), QStringLiteral("Manual"));
        EXPECT_EQ(dialog.solidField->text(), QStringLiteral("Steel"));
        dialog.clickedOk();
    });
    // Accepting the dialog with Steel still selected leaves the material as it was, so nothing is
    // announced.
    EXPECT_EQ(changed.count(), 0);

    chooseInDialog(row, [](MaterialDialog& dialog) {
        dialog.materialTree->selectMaterial(QStringLiteral("Water"), QStringLiteral("Fluid"));
        dialog.clickedOk();
    });
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(row.getMaterial(), material(0, U, "Water"));
    EXPECT_EQ(row.text(), QStringLiteral("Water (Fluid) ..."));

    // A cancelled dialog still holds the row's material.
    chooseInDialog(row, [](MaterialDialog& dialog) {
        dialog.materialTree->selectMaterial(QStringLiteral("Steel"), QStringLiteral("Solid"));
        dialog.clickedCancel();
    });
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(row.getMaterial(), material(0, U, "Water"));
}

TEST_F(MaterialChooserInputTest, GuiModesSwapButtonAndName)
{
    // The page is never shown, so the checks below use isHidden(), which reports a widget's own
    // hide state, and not isVisible(), which would be false throughout.
    QWidget page;
    auto* grid = new QGridLayout(&page);
    auto* row = new MaterialChooserInput(QStringLiteral("Fill"), QStringLiteral("Fill"), true, true, true, true,
                                         QString());
    // Placing the row in the grid makes the page its parent, so the page deletes it. The button
    // sits in column 1.
    row->addToLayout(grid, 0, 0);
    row->setMaterial(material(1, QStringLiteral("Steel"), U));
    EXPECT_EQ(row->rowCount(), 1);
    EXPECT_EQ(grid->itemAtPosition(0, 1)->widget(), row);
    EXPECT_TRUE(row->fixedLabel->isHidden());

    // In the fixed mode the button gives way to the label with the name, whose text lacks the "
    // ..." that invites a click.
    row->setGUIMode(Fixed);
    EXPECT_TRUE(row->isHidden());
    EXPECT_FALSE(row->fixedLabel->isHidden());
    EXPECT_FALSE(row->label->isHidden());
    EXPECT_EQ(row->fixedLabel->text(), QStringLiteral("Steel (Solid)"));

    row->setGUIMode(Hidden);
    EXPECT_TRUE(row->isHidden());
    EXPECT_TRUE(row->label->isHidden());
    EXPECT_TRUE(row->fixedLabel->isHidden());

    row->setGUIMode(Active);
    EXPECT_FALSE(row->isHidden());
    EXPECT_FALSE(row->label->isHidden());
    EXPECT_TRUE(row->fixedLabel->isHidden());

    row->hideInput();
    EXPECT_TRUE(row->isHidden());
    EXPECT_TRUE(row->label->isHidden());
    row->showInput();
    // Disabling is not hiding: the button and its label stay in place but no longer react.
    row->setInputEnabled(false);
    EXPECT_FALSE(row->isHidden());
    EXPECT_FALSE(row->isEnabled());
    EXPECT_FALSE(row->label->isEnabled());
    row->setLabelText(QStringLiteral("Matrix"));
    EXPECT_EQ(row->label->text(), QStringLiteral("Matrix"));
}

TEST_F(MaterialChooserInputTest, AnInactiveRowGreysItsButtonWithTheFixedLook)
{
    MaterialChooserInput row(QStringLiteral("Fill"), QStringLiteral("Fill"), true, true, true, true, QString());
    // Taken before the mode changes, so that the return to Active can be compared with the row's
    // real starting colour and not with an assumed one.
    const QColor normal = row.palette().color(QPalette::Window);
    row.setGUIMode(Inactive);
    EXPECT_EQ(row.palette().color(QPalette::Window), QColor(210, 210, 210));
    EXPECT_EQ(row.palette().color(QPalette::Button), QColor(210, 210, 210));
    EXPECT_EQ(row.palette().color(QPalette::ButtonText), QColor(125, 125, 125));
    EXPECT_EQ(row.label->palette().color(QPalette::WindowText), QColor(125, 125, 125));
    row.setGUIMode(Active);
    EXPECT_EQ(row.palette().color(QPalette::Window), normal);
}

}  // namespace
}  // namespace tessaro
