/*
 * Drives the material widgets against the process-wide TS instance and colour options, which
 * supply the names, the present IDs and the colours they show. The tests change that shared state
 * first, then build or refresh an input and look at its entries, its icons and what it stores in a
 * SettingsMap. Some inputs follow a change by themselves, while the single ID list has to be told,
 * so the order of change and refresh matters. The last test joins the inputs into one group whose
 * combo box decides which of them is visible.
 */
#include "gui/inputs/MaterialIDInput.h"

#include "app/core/TS.h"
#include "core/settings/SettingsMap.h"
#include "gui/inputs/ComboBoxInputWithWidgets.h"
#include "gui/inputs/ComboInput.h"
#include "gui/inputs/CreateAnalyzeMaterialInput.h"
#include "gui/inputs/FixedEdit.h"
#include "gui/inputs/InputGroup.h"
#include "gui/inputs/MaterialIcon.h"
#include "gui/inputs/MaterialInput.h"
#include "gui/inputs/MultiMaterialIDInput.h"
#include "gui/inputs/PoreMaterialInfo.h"
#include "gui/util/TextMetrics.h"
#include "structure/grid/VG.h"
#include "view/state/ColorOptions.h"

#include <QApplication>
#include <QGridLayout>
#include <QImage>
#include <QLabel>
#include <QStandardItem>
#include <QStandardItemModel>
#include <QWidget>

#include <memory>

#include <gtest/gtest.h>

namespace tessaro {
namespace {

// Saves the user colours and the materials of the shared instances before a test and puts them
// back afterwards, so each test may overwrite them freely. A structure set by a test is deleted at
// the end.
class MaterialInputsTest : public ::testing::Test
{
protected:
    MaterialInputsTest()
        : group(nullptr)
        , grid(new QGridLayout(&page))
    {
        TSColors& colors = ColorOptions::instance().colors;
        savedColors = colors.userColors;
        // With the user-defined scheme in force, the entries written by setColor are the ones the
        // icons show.
        colors.setScheme(TSColors::schemeWords()[TSColors::UserDefined]);
        savedMaterials = TS::instance().getConstituentMaterials();
    }
    ~MaterialInputsTest() override
    {
        // This body runs before the members are destroyed, so inputs placed on page still exist
        // here and may react to the materials being put back.
        ColorOptions::instance().colors.userColors = savedColors;
        TS::instance().setConstituentMaterials(savedMaterials);
        TS::instance().deleteVG();
    }

    static ConstituentMaterial solid(const QString& name)
    {
        ConstituentMaterial m;
        m.makeSolid(name);
        return m;
    }
    static ConstituentMaterial pore()
    {
        ConstituentMaterial m;
        m.setPore();
        return m;
    }
    // A structure of one voxel per listed material ID.
    static void structureWith(const std::vector<int>& ids)
    {
        auto vg = std::make_unique<VG>();
        // The voxels lie in one row along x: {0, 1, 2, 3, 3} gives a 5 x 1 x 1 grid in which ID 3
        // occurs twice and ID 4 not at all. An empty list would ask for a size of zero.
        vg->resize(static_cast<std::int64_t>(ids.size()), 1, 1);
        for (std::size_t i = 0; i < ids.size(); ++i)
            vg->set(static_cast<int>(i), 0, 0, static_cast<unsigned char>(ids[i]));
        // The statistics have to be gathered while vg still owns the structure; after the move
        // below the pointer is null.
        vg->gatherStatistics();
        TS::instance().setVG(std::move(vg), 1e-6);
    }

    static void setColor(int id, RGB rgb) { ColorOptions::instance().colors.userColors[id] = rgb; }

    // The colour in the icon's corner, away from the drawn digits.
    static QColor iconCorner(const MaterialIDInput& input, int id)
    {
        // Asking for the icon's own first size avoids scaling, which could blend the corner pixel.
        // An icon without sizes yields an invalid size and so no matching colour, which makes the
        // comparison fail instead of crashing.
        const QIcon icon = input.itemIcon(id);
        return icon.pixmap(icon.availableSizes().value(0)).toImage().pixelColor(0, 0);
    }

    // Declared first because grid is built on it. It is also destroyed after group, so the inputs
    // it owns are deleted only when the group is already gone.
    QWidget page;
    InputGroup group;
    QGridLayout* grid;
    std::array<RGB, 16> savedColors{};
    std::vector<ConstituentMaterial> savedMaterials;
};

TEST_F(MaterialInputsTest, MaterialIDInputListsSixteenIDsAndStoresTheIndex)
{
    ConstituentMaterial steel;
    steel.makeSolid("Steel");
    TS::instance().setConstituentMaterial(3, steel);

    // Created with new because placing the input in the grid makes page its parent, and page then
    // deletes it.
    auto* input = new MaterialIDInput(&group, "Overlap Material ID", "ID", "tip");
    input->addToLayout(grid, 0, 0);
    ASSERT_EQ(group.members().size(), 1u);
    ASSERT_EQ(input->count(), 16);
    EXPECT_EQ(input->itemText(3), " Steel (Solid)");
    // The combo box has to use the icons' real size, or Qt would draw them scaled down.
    EXPECT_EQ(input->iconSize(), input->itemIcon(0).availableSizes().value(0));

    SettingsMap map;
    input->read(map);  // a missing key reads as ID 0
    EXPECT_EQ(input->currentIndex(), 0);
    map.put("ID", 7);
    input->read(map);
    EXPECT_EQ(input->currentIndex(), 7);
    map.put("ID", 16);  // outside the structure's IDs: ignored
    input->read(map);
    EXPECT_EQ(input->currentIndex(), 7);
    // A negative ID is ignored too. Passed on as an index, -1 would clear the combo box's
    // selection.
    map.put("ID", -1);
    input->read(map);
    EXPECT_EQ(input->currentIndex(), 7);

    // The position in the list is the material ID itself, so row 12 is stored as "12".
    input->setCurrentIndex(12);
    SettingsMap out;
    input->write(out);
    EXPECT_EQ(out.getString("ID"), "12");
}

TEST_F(MaterialInputsTest, MaterialIDIconsFollowTheColourOptionsAndKeepThePick)
{
    // The colour is set before the input exists, since the icons are painted from the colours of
    // that moment.
    setColor(2, {255, 0, 0});
    MaterialIDInput input("ID", "ID", "");
    EXPECT_EQ(iconCorner(input, 2), QColor(255, 0, 0));

    input.setCurrentIndex(2);
    setColor(2, {0, 0, 255});
    ConstituentMaterial copper;
    copper.makeSolid("Copper");
    TS::instance().setConstituentMaterial(2, copper);
    EXPECT_EQ(iconCorner(input, 2), QColor(255, 0, 0));  // nothing is connected by the input itself
    // The refresh renews texts and icons of the existing rows. Adding rows again would give 32 of
    // them, and clearing the list first would lose the pick at row 2.
    input.updateMaterialIDs();
    EXPECT_EQ(iconCorner(input, 2), QColor(0, 0, 255));
    EXPECT_EQ(input.itemText(2), " Copper (Solid)");
    EXPECT_EQ(input.currentIndex(), 2);
    EXPECT_EQ(input.count(), 16);
}

TEST_F(MaterialInputsTest, SwatchesAndIconsCarryTheMaterialColour)
{
    setColor(3, {255, 255, 0});
    setColor(4, {0, 0, 255});
    const QImage swatch = makeMaterialColorSwatch(3).toImage();
    EXPECT_EQ(swatch.size(), QSize(8, 8));
    // Two opposite corners and the middle stand for the whole area: the swatch is filled to its
    // edges and fully opaque, as the alpha of 255 demands.
    for (const QPoint& p : {QPoint(0, 0), QPoint(4, 4), QPoint(7, 7)})
        EXPECT_EQ(swatch.pixelColor(p), QColor(255, 255, 0, 255));

    const QImage idIcon = makeMaterialIdIcon(4).toImage();
    EXPECT_EQ(idIcon.size(), getIdLabelSize());
    EXPECT_GT(idIcon.width(), makeMaterialIcon(4).width());  // room for "ID 04"
    EXPECT_EQ(idIcon.pixelColor(0, 0), QColor(0, 0, 255));
    // White text on blue: some pixels carry the text colour.
    bool text = false;
    // The blue background has a red part of 0 and white text one of 255, so a value above 128 can
    // only come from the digits, even where their edges are smoothed. Both loops stop at the first
    // hit.
    for (int y = 0; y < idIcon.height() && !text; ++y)
        for (int x = 0; x < idIcon.width() && !text; ++x)
            text = idIcon.pixelColor(x, y).red() > 128;
    EXPECT_TRUE(text);
}

TEST_F(MaterialInputsTest, FixedModeShowsTheIdOnItsColour)
{
    // A near-white and a dark colour are used so that both text colours, black and white, come up.
    setColor(5, {250, 250, 250});
    setColor(6, {0, 0, 255});
    auto* input = new MaterialIDInput("Hollow Parts Material ID", "ID", "");
    input->addToLayout(grid, 0, 0);
    // isVisible() is true only when the parents are shown as well, so without this the visibility
    // checks below would fail.
    page.show();
    input->setCurrentIndex(5);
    input->setGUIMode(Fixed);
    EXPECT_TRUE(input->mirror->isVisible());
    EXPECT_FALSE(input->isVisible());
    EXPECT_TRUE(input->label->isVisible());
    EXPECT_EQ(input->mirror->text(), "05");
    EXPECT_EQ(input->mirror->width(), 36);
    const QPalette& light = input->mirror->palette();
    // The colours must be set in more than one palette group: the Disabled group is read here, the
    // Active one for ID 6 further down.
    EXPECT_EQ(light.color(QPalette::Disabled, QPalette::Base), QColor(250, 250, 250));
    EXPECT_EQ(light.color(QPalette::Disabled, QPalette::Text), QColor(Qt::black));

    // The pick changes while the input is already Fixed, so the mirror has to follow the index
    // itself and not just the switch of mode.
    input->setCurrentIndex(6);
    EXPECT_EQ(input->mirror->text(), "06");
    EXPECT_EQ(input->mirror->palette().color(QPalette::Active, QPalette::Text), QColor(Qt::white));

    input->setGUIMode(Hidden);
    EXPECT_FALSE(input->label->isVisible());
    EXPECT_FALSE(input->isVisible());
    EXPECT_FALSE(input->mirror->isVisible());
    input->setGUIMode(Active);
    EXPECT_TRUE(input->isVisible());
    EXPECT_FALSE(input->mirror->isVisible());
}

TEST_F(MaterialInputsTest, MultiMaterialIDInputWritesAndShowsTheCheckedIDs)
{
    auto* input = new MultiMaterialIDInput(&group, "Analyze MaterialIDs", "IDs", "");
    input->addToLayout(grid, 0, 0);
    ASSERT_EQ(input->model->rowCount(), 16);
    // The comparison is exact: an entry can be checked but not selected, as Qt::ItemIsSelectable
    // is missing from the flags.
    EXPECT_EQ(input->items[4]->flags(), Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
    EXPECT_EQ(input->items[4]->checkState(), Qt::Unchecked);

    SettingsMap map;
    input->write(map);
    // An empty choice is stored as the word NONE, while the closed box shows its own text for it.
    EXPECT_EQ(map.getString("IDs"), "NONE");
    EXPECT_EQ(input->closedText(), "<none>");

    // Checked in the order 3, 1 but stored as "1,3": the list follows the rows, not the clicks.
    // The stored text has no blanks, the shown one has.
    input->items[3]->setCheckState(Qt::Checked);
    input->items[1]->setCheckState(Qt::Checked);
    input->write(map);
    EXPECT_EQ(map.getString("IDs"), "1,3");
    EXPECT_EQ(input->closedText(), "1, 3");

    map.put("IDs", "2,15,16");  // 16 is no material ID of the structure
    input->read(map);
    EXPECT_EQ(input->checkedIDs(), (std::vector<int>{2, 15}));
    // Reading NONE has to uncheck 2 and 15 again, not merely add nothing.
    map.put("IDs", "NONE");
    input->read(map);
    EXPECT_TRUE(input->checkedIDs().empty());

    // The preset goes by the same rules as a read: 20 is dropped as out of range, and 5 and 0 come
    // back in ascending order.
    MultiMaterialIDInput preset("IDs", "IDs", "", {5, 0, 20});
    EXPECT_EQ(preset.checkedIDs(), (std::vector<int>{0, 5}));
}

TEST_F(MaterialInputsTest, MultiMaterialIDInputRepaintsAndFollowsTheMaterials)
{
    auto* input = new MultiMaterialIDInput("IDs", "IDs", "");
    input->addToLayout(grid, 0, 0);
    page.show();
    // Lets the paint events of showing the page pass before the counter is installed, so they are
    // not mistaken for the repaint caused by the check mark.
    QApplication::processEvents();

    struct PaintCounter : QObject
    {
        int paints = 0;
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Paint)
                ++paints;
            // Returning false passes the event on, so the input still handles what is counted
            // here.
            return false;
        }
    } counter;
    input->installEventFilter(&counter);
    input->items[6]->setCheckState(Qt::Checked);
    QApplication::processEvents();
    // At least one, not exactly one, because the window system may ask for further paints.
    EXPECT_GE(counter.paints, 1);
    input->removeEventFilter(&counter);

    // This input picks up a new material without a refresh call, unlike MaterialIDInput.
    TS::instance().setConstituentMaterial(6, solid("Glass"));
    EXPECT_EQ(input->items[6]->text(), "Glass (Solid)");
    setColor(6, {0, 255, 0});
    // setColor writes straight into the colour table, which announces nothing, so the signal is
    // sent by hand.
    emit ColorOptions::instance().colors.changed();
    const QIcon icon = input->items[6]->icon();
    EXPECT_EQ(icon.pixmap(icon.availableSizes().value(0)).toImage().pixelColor(0, 0), QColor(0, 255, 0));
    // Neither the new name nor the new icon may reset the check mark set above.
    EXPECT_EQ(input->items[6]->checkState(), Qt::Checked);
}

TEST_F(MaterialInputsTest, MaterialInputListsEachPresentMaterialOnce)
{
    TS& ts = TS::instance();
    ts.setConstituentMaterial(0, pore());
    ts.setConstituentMaterial(1, solid("Steel"));
    ts.setConstituentMaterial(2, solid("Steel"));
    ts.setConstituentMaterial(3, solid("Copper"));
    ts.setConstituentMaterial(4, solid("Glass"));
    // IDs 1 and 2 share one material and give a single entry, and ID 3 counts once despite its two
    // voxels. That leaves pore, steel and copper.
    structureWith({0, 1, 2, 3, 3});

    MaterialInput input(&group, "Analyze Material", "Material", "");
    EXPECT_EQ(input.count(), 3);  // ID 4 holds no voxel
    EXPECT_EQ(input.itemText(1), "Steel (Solid)");
    EXPECT_EQ(input.itemText(2), "Copper (Solid)");
    EXPECT_EQ(input.materials.size(), 3u);

    // The material itself is stored, not its row. Moving to row 1 before the read proves that the
    // read finds copper's row 2 again.
    input.setCurrentIndex(2);
    SettingsMap map;
    input.write(map);
    input.setCurrentIndex(1);
    input.read(map);
    EXPECT_EQ(input.currentIndex(), 2);

    // A material that is not present selects the first one.
    SettingsMap glass;
    ConstituentMaterial g = solid("Glass");
    g.write(glass, "Material");
    input.read(glass);
    EXPECT_EQ(input.currentIndex(), 0);

    // A local input may be placed as well: it is destroyed before page, and a destroyed child
    // removes itself from its parent.
    input.addToLayout(grid, 0, 0);
    input.setCurrentIndex(2);
    input.setGUIMode(Fixed);
    EXPECT_EQ(input.mirror->text(), "Copper (Solid)");
}

TEST_F(MaterialInputsTest, WithoutAStructureAllIDsCountAndNoPoreIsListed)
{
    TS& ts = TS::instance();
    ts.deleteVG();
    // Fourteen IDs are pore and two are steel, so listing each material once leaves two entries.
    std::vector<ConstituentMaterial> all(16, pore());
    all[5] = solid("Steel");
    all[9] = solid("Steel");
    ts.setConstituentMaterials(all);
    MaterialInput input("Material", "Material", "");
    ASSERT_EQ(input.count(), 2);
    EXPECT_EQ(input.itemText(0), "Pore");
    EXPECT_EQ(input.itemText(1), "Steel (Solid)");
    // The info counts only IDs that occur in a structure; the fourteen pore IDs do not appear
    // while there is none.
    EXPECT_EQ(PoreMaterialInfo().text(), "(Pore Material IDs: none)");

    ts.setConstituentMaterial(3, pore());
    ts.setConstituentMaterial(1, solid("Copper"));
    // Pore IDs 0 and 3 occur here, and 3 is named once although it has two voxels. Copper's ID 1
    // is left out.
    structureWith({0, 1, 3, 3});
    EXPECT_EQ(PoreMaterialInfo().text(), "(Pore Material IDs: ID 00, ID 03)");
    // Only copper is left in the structure, so ID 0 no longer counts although its material is
    // still pore.
    structureWith({1});
    EXPECT_EQ(PoreMaterialInfo().text(), "(Pore Material IDs: none)");
}

TEST_F(MaterialInputsTest, AnalyzeMaterialChoiceShowsTheInputOfItsMode)
{
    // The choice is a QObject child of the group's parent.
    InputGroup analysis(&page);
    auto* choice = createAnalyzeMaterialInput(&analysis, "Analyze", false);
    choice->addToLayout(grid, 0, 0);
    page.show();
    ASSERT_EQ(analysis.members().size(), 3u);
    // The order in the group matters: the material input comes first, then the ID list.
    auto* material = dynamic_cast<MaterialInput*>(analysis.members()[0]);
    auto* ids = dynamic_cast<MultiMaterialIDInput*>(analysis.members()[1]);
    ASSERT_NE(material, nullptr);
    ASSERT_NE(ids, nullptr);
    EXPECT_EQ(material->key, "Material");
    EXPECT_EQ(ids->key, "MaterialIDs");
    ASSERT_EQ(choice->combo->count(), 3);

    SettingsMap map;
    // Without a stored mode the choice falls back to all solid materials, which needs neither
    // extra input.
    analysis.read(map);
    EXPECT_EQ(choice->combo->currentText(), "All Solid Materials");
    EXPECT_FALSE(material->isVisible());
    EXPECT_FALSE(ids->isVisible());

    map.put("AnalyzeMode", "ChosenMaterialIDs");
    analysis.read(map);
    EXPECT_FALSE(material->isVisible());
    EXPECT_TRUE(ids->isVisible());
    // The dependent input is indented one step deeper than the combo box that shows it.
    EXPECT_EQ(ids->indent, choice->combo->indent + 1);

    SettingsMap out;
    analysis.write(out);
    EXPECT_EQ(out.getString("AnalyzeMode"), "ChosenMaterialIDs");
    // Hidden inputs of the group are written too: the material is stored although the mode is
    // ChosenMaterialIDs. MaterialAnalysisChoice, in contrast, writes only what its mode uses.
    EXPECT_TRUE(out.contains("Material"));
    EXPECT_EQ(out.getString("MaterialIDs"), "NONE");

    InputGroup withPore(&page);
    auto* porous = createAnalyzeMaterialInput(&withPore, "Analyze", true);
    porous->addToLayout(grid, 5, 0);
    ASSERT_EQ(porous->combo->count(), 4);
    EXPECT_EQ(porous->combo->itemText(0), "Pore Space");
    EXPECT_EQ(porous->keyWords.front(), "Pore");
    EXPECT_EQ(porous->options.size(), 4u);
    // Key words and options run parallel to the combo box rows. Row 0 is the pore space, which
    // needs no further input, so its option is null.
    EXPECT_EQ(porous->options[0], nullptr);
}

}  // namespace
}  // namespace tessaro
