/*
 * Exercises the dialog that lets a user pick a solid, fluid or porous material from the data base.
 * Each test opens it on a given material with flags for the groups on offer, moves the selection
 * in its trees, and compares the fields and the returned material. The dialogs are not run
 * modally; their OK and Cancel handlers are called directly. Window sizes go through the shared
 * settings store, which the fixture clears around every test, and editing the data base goes
 * through an installable host.
 */
#include "modules/materialdb/widgets/MaterialDialog.h"

#include "core/startup/SettingsStore.h"
#include "gui/inputs/FixedEdit.h"
#include "gui/inputs/TextInput.h"
#include "gui/util/TextMetrics.h"
#include "modules/materialdb/widgets/DataBaseEditorHost.h"
#include "modules/materialdb/widgets/MaterialTreeView.h"
#include "modules/materialdb/tests/DataBaseFixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>

namespace tessaro {
namespace {

// The order of the members matters, since the cases fill them by position, as in {false, true,
// true, true} for everything but "Undefined".
struct Flags {
    bool undefined, poreFluid, solid, porous;
};
constexpr Flags all{true, true, true, true};

// The has-flags follow from the names, so material(2, "Sandstone", U) has a solid part but no
// fluid, which is what a porous choice without pore fluids must return.
ConstituentMaterial material(int type, const QString& solid, const QString& fluid)
{
    ConstituentMaterial m;
    m.materialType = type;
    m.solidName = solid;
    m.fluidName = fluid;
    m.hasSolid = solid != QLatin1String("Undefined") ? 1 : 0;
    m.hasFluid = fluid != QLatin1String("Undefined") ? 1 : 0;
    return m;
}

const QString U = QStringLiteral("Undefined");

// Looks for the exact heading text, which differs between the trees: fluids are under "Pore
// (Fluid)" in the material tree and under "Fluid" in the fluid tree. Returns null when no heading
// matches.
QTreeWidgetItem* topLevel(QTreeWidget* tree, const QString& name)
{
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        if (tree->topLevelItem(i)->text(0) == name)
            return tree->topLevelItem(i);
    return nullptr;
}

class MaterialDialogTest : public testing::DataBaseFixture {
protected:
    void SetUp() override
    {
        DataBaseFixture::SetUp();
        addMaterial("Steel.txt", "Type Solid\nTopics Metal\nColor:RGB 10,20,30");
        addMaterial("Water.txt", "Type Fluid\nColor:RGB 0,0,255");
        addMaterial("Oil.txt", "Type Fluid");
        addMaterial("Sandstone.txt", "Type Porous\nTopics Rock,Natural");
        // A type that is none of the three on offer: it is listed among the data-base entries but
        // must not turn up in the material tree.
        addMaterial("Mystery.txt", "Type Gas");
        // Done before and after each test, so that a size stored by one test cannot become the
        // opening size in another.
        clearSizes();
    }
    void TearDown() override
    {
        clearSizes();
        DataBaseFixture::TearDown();
    }

    static void clearSizes()
    {
        SettingsStore& store = SettingsStore::instance();
        for (SettingsMap* map : {&store.startupSettings, &store.current}) {
            // Keys are looked up below the current prefix, so the prefix has to be reset before
            // the removal can reach the top-level block.
            map->resetPrefix();
            map->remove(QStringLiteral("MaterialDialog"));
        }
    }

    // The dialog is built but not shown, which is why the tests ask isHidden() and not
    // isVisible().
    static std::unique_ptr<MaterialDialog> open(const ConstituentMaterial& m, Flags f)
    {
        return std::make_unique<MaterialDialog>(m, QStringLiteral("Material Selector"), f.undefined, f.poreFluid,
                                                f.solid, f.porous);
    }

    // Presses OK and returns the resulting material. It ends the dialog, so the fields have to be
    // checked before this call.
    static ConstituentMaterial accepted(MaterialDialog& dialog)
    {
        dialog.clickedOk();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        return dialog.getMaterial();
    }
};

TEST_F(MaterialDialogTest, ListsTheDataBaseInItsOrder)
{
    auto dialog = open(ConstituentMaterial(), all);
    // File-name order, whatever the type.
    const std::vector<QStringList> expected{{"Gas", "Mystery", "Basic"},
                                            {"Fluid", "Oil", "Basic"},
                                            {"Porous", "Sandstone", "Rock, Natural"},
                                            {"Solid", "Steel", "Metal"},
                                            {"Fluid", "Water", "Basic"}};
    EXPECT_EQ(dialog->entries(), expected);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Material Selector"));
    EXPECT_TRUE(dialog->saveButton->isHidden());
    EXPECT_TRUE(dialog->setStartupButton->isHidden());

    // The fluid tree always offers the fluids, whatever the groups.
    QTreeWidgetItem* fluids = topLevel(dialog->fluidTree, QStringLiteral("Fluid"));
    ASSERT_NE(fluids, nullptr);
    // The four children are Undefined, Manual, Oil and Water.
    EXPECT_EQ(fluids->childCount(), 4);
    EXPECT_EQ(fluids->child(0)->text(0), U);
    EXPECT_EQ(fluids->child(1)->text(0), QStringLiteral("Manual"));
}

TEST_F(MaterialDialogTest, OffersOnlyTheAllowedGroups)
{
    const struct {
        Flags flags;
        QStringList groups;
    } cases[] = {
        {{false, false, true, true}, {"Solid", "Porous"}},
        {{false, true, false, false}, {"Pore (Fluid)"}},
        {all, {"Solid", "Pore (Fluid)", "Porous", "Undefined"}},
    };
    for (const auto& c : cases) {
        auto dialog = open(material(1, QStringLiteral("Steel"), U), c.flags);
        QStringList shown;
        for (int i = 0; i < dialog->materialTree->topLevelItemCount(); ++i) {
            QTreeWidgetItem* item = dialog->materialTree->topLevelItem(i);
            // A group that is not allowed may still be in the tree as a hidden item, so counting
            // the top-level items would not be enough.
            if (!item->isHidden())
                shown.append(item->text(0));
        }
        EXPECT_EQ(shown, c.groups);
        // The first child of each group depends on the flags: "Undefined" when it is allowed,
        // otherwise "Manual".
        const QString first = c.flags.undefined ? U : QStringLiteral("Manual");
        for (const QString& group : c.groups)
            if (group != U) {
                EXPECT_EQ(topLevel(dialog->materialTree, group)->child(0)->text(0), first) << group.toStdString();
            }
        // Only the data-base materials of the three types are offered.
        for (int i = 0; i < dialog->materialTree->materialCount(); ++i)
            EXPECT_NE(dialog->materialTree->materialItem(i)->text(0), QStringLiteral("Mystery"));
    }
}

TEST_F(MaterialDialogTest, PorousWithoutPoreFluidsReturnsNoFluid)
{
    // The second flag is off, so choosing a porous material brings up neither the fluid tree nor
    // the fluid field, and the result carries no fluid.
    auto dialog = open(ConstituentMaterial(), {false, false, true, true});
    dialog->materialTree->selectMaterial(QStringLiteral("Sandstone"), QStringLiteral("Porous"));
    EXPECT_EQ(dialog->typeField->text(), QStringLiteral("Porous"));
    EXPECT_EQ(dialog->solidLabel->text(), QStringLiteral("Porous"));
    EXPECT_TRUE(dialog->fluidTree->isHidden());
    EXPECT_TRUE(dialog->fluidField->isHidden());
    EXPECT_EQ(accepted(*dialog), material(2, QStringLiteral("Sandstone"), U));
}

TEST_F(MaterialDialogTest, OpensOnTheCallersMaterial)
{
    ConstituentMaterial porous = material(2, QStringLiteral("Sandstone"), QStringLiteral("Water"));
    porous.information = QStringLiteral("wet sand");
    // Gold is not in the data base, so the dialog falls back to the first entry of the solid
    // group: "Undefined" if that is allowed, else "Manual". When nothing but the undefined group
    // is offered, even a known Steel comes back as an undefined material.
    const struct {
        const char* name;
        ConstituentMaterial given;
        Flags flags;
        QString type, solid, fluid;  // empty: the row is hidden
        ConstituentMaterial returned;
    } cases[] = {
        {"undefined", ConstituentMaterial(), all, U, "", "", ConstituentMaterial()},
        {"empty pore", material(0, U, U), all, "Fluid", "", U, material(0, U, U)},
        {"fluid", material(0, U, "Water"), all, "Fluid", "", "Water", material(0, U, "Water")},
        {"solid", material(1, "Steel", U), all, "Solid", "Steel", "", material(1, "Steel", U)},
        {"unknown solid", material(1, "Gold", U), all, "Solid", U, "", material(1, U, U)},
        {"unknown solid, no undefined", material(1, "Gold", U), {false, true, true, true}, "Solid", "Manual", "",
         material(1, "Manual", U)},
        {"porous with fluid", porous, all, "Porous", "Sandstone", "Water", porous},
        {"nothing but undefined offered", material(1, "Steel", U), {true, false, false, false}, U, "", "",
         ConstituentMaterial()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto dialog = open(c.given, c.flags);
        EXPECT_EQ(dialog->typeField->text(), c.type);
        EXPECT_EQ(dialog->solidField->isHidden(), c.solid.isEmpty());
        EXPECT_EQ(dialog->solidLabel->isHidden(), c.solid.isEmpty());
        if (!c.solid.isEmpty()) {
            EXPECT_EQ(dialog->solidField->text(), c.solid);
        }
        EXPECT_EQ(dialog->fluidField->isHidden(), c.fluid.isEmpty());
        if (!c.fluid.isEmpty()) {
            EXPECT_EQ(dialog->fluidField->text(), c.fluid);
        }
        // The second tree is for the fluid inside a porous material; a plain fluid is picked in
        // the material tree, so the second tree stays hidden for it.
        EXPECT_EQ(dialog->fluidTree->isHidden(), c.type != QLatin1String("Porous"));
        EXPECT_EQ(dialog->informationInput->text(), c.given.information);
        EXPECT_EQ(accepted(*dialog), c.returned);
    }
}

TEST_F(MaterialDialogTest, ReturnsWhatTheTreesShow)
{
    ConstituentMaterial noted = material(2, QStringLiteral("Sandstone"), QStringLiteral("Oil"));
    noted.information = QStringLiteral("oily");
    // Every case opens on Steel, so a choice that had no effect would return Steel and fail.
    // Selecting a group heading gives that group's type with undefined names. The search for "WAT"
    // ignores case and selects Water without a further click.
    const struct {
        const char* name;
        std::function<void(MaterialDialog&)> choose;
        ConstituentMaterial returned;
    } cases[] = {
        {"manual fluid",
         [](MaterialDialog& d) { d.materialTree->selectMaterial(QStringLiteral("Manual"), QStringLiteral("Fluid")); },
         material(0, U, "Manual")},
        {"solid header",
         [](MaterialDialog& d) { d.materialTree->setCurrentItem(topLevel(d.materialTree, QStringLiteral("Solid"))); },
         material(1, U, U)},
        {"pore header",
         [](MaterialDialog& d) {
             d.materialTree->setCurrentItem(topLevel(d.materialTree, QStringLiteral("Pore (Fluid)")));
         },
         material(0, U, U)},
        {"search", [](MaterialDialog& d) { d.materialTree->searchField()->setText(QStringLiteral("WAT")); },
         material(0, U, "Water")},
        {"porous and its fluid",
         [](MaterialDialog& d) {
             d.materialTree->selectMaterial(QStringLiteral("Sandstone"), QStringLiteral("Porous"));
             d.fluidTree->selectMaterial(QStringLiteral("Oil"), QStringLiteral("Fluid"));
             d.informationInput->setText(QStringLiteral("oily"));
         },
         noted},
        {"undefined group",
         [](MaterialDialog& d) { d.materialTree->selectMaterial(U, QString()); }, ConstituentMaterial()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto dialog = open(material(1, QStringLiteral("Steel"), U), all);
        c.choose(*dialog);
        EXPECT_EQ(accepted(*dialog), c.returned);
    }
}

TEST_F(MaterialDialogTest, CancelKeepsTheMaterialAndOkStoresTheSize)
{
    SettingsStore& store = SettingsStore::instance();
    const ConstituentMaterial steel = material(1, QStringLiteral("Steel"), U);

    auto cancelled = open(steel, all);
    cancelled->materialTree->selectMaterial(QStringLiteral("Water"), QStringLiteral("Fluid"));
    // Water is selected at this point, yet Cancel must return the material the dialog was opened
    // with and store no size in either map.
    cancelled->clickedCancel();
    EXPECT_EQ(cancelled->getMaterial(), steel);
    EXPECT_FALSE(store.current.contains(QStringLiteral("MaterialDialog:Width")));
    EXPECT_FALSE(store.startupSettings.contains(QStringLiteral("MaterialDialog:Width")));

    // A calling dialog's pushed prefix does not move the keys.
    store.current.push(QStringLiteral("SomeCommand"));
    auto unchanged = open(steel, all);
    unchanged->resize(640, 480);
    EXPECT_EQ(accepted(*unchanged), steel);
    EXPECT_EQ(store.current.currentPrefix(), QStringLiteral("SomeCommand"));
    // Needed before the lookups below, which would otherwise search under "SomeCommand".
    store.current.resetPrefix();
    for (SettingsMap* map : {&store.startupSettings, &store.current}) {
        EXPECT_EQ(map->getInt(QStringLiteral("MaterialDialog:Width")), 640);
        EXPECT_EQ(map->getInt(QStringLiteral("MaterialDialog:Height")), 480);
    }

    // A new dialog starts with the stored 640 by 480, which shows that the size is read as well as
    // written.
    auto reopened = open(steel, all);
    EXPECT_EQ(reopened->size(), QSize(640, 480));
}

TEST_F(MaterialDialogTest, DefaultWidthIsThirtyLabelHeights)
{
    auto dialog = open(ConstituentMaterial(), all);
    // The defaults apply because SetUp() has removed any stored size.
    EXPECT_EQ(dialog->width(), 30 * getLabelHeight());
    EXPECT_EQ(dialog->height(), 3 * getLabelTextWidth(QStringLiteral("Edit Material Data-Base")));
}

TEST_F(MaterialDialogTest, RefillingReadsTheDataBaseAgain)
{
    auto dialog = open(material(0, U, QStringLiteral("Water")), all);
    addMaterial("Basalt.txt", "Type Solid");
    // Clearing the loaded mark makes the next fill go back to the files; a data base still marked
    // as loaded would not include Basalt. materialChanged() then brings the fields in line with
    // the refilled trees.
    setMaterialDataBaseLoaded(false);
    dialog->fillTrees();
    dialog->materialChanged();
    bool found = false;
    for (int i = 0; i < dialog->materialTree->materialCount(); ++i)
        found = found || dialog->materialTree->materialItem(i)->text(0) == QLatin1String("Basalt");
    EXPECT_TRUE(found);
    // The previous choice is not restored: the first material of the first group shows.
    EXPECT_EQ(dialog->typeField->text(), QStringLiteral("Solid"));
    EXPECT_EQ(dialog->solidField->text(), U);
}

// Stands for the editor: records what it was asked and adds a material.
class RecordingEditor : public DataBaseEditorHost
{
public:
    // Installs itself as the editor for as long as it lives. The destructor takes it out again, so
    // no later dialog can call an editor that is gone.
    explicit RecordingEditor(std::function<void()> edit) : m_edit(std::move(edit)) { install(this); }
    ~RecordingEditor() override { install(nullptr); }
    void editMaterialDataBase(QWidget*, const QString& material) override
    {
        // The name is recorded before the edit runs, so it is what the dialog passed in and cannot
        // be affected by the change to the data base.
        asked << material;
        m_edit();
    }
    QStringList asked;

private:
    std::function<void()> m_edit;
};

TEST_F(MaterialDialogTest, EditButtonRunsTheEditorOnTheShownMaterialAndRereads)
{
    {
        // No editor is installed yet, so the button is disabled. The block closes this dialog
        // before the editor below is created.
        auto dialog = open(material(1, QStringLiteral("Steel"), U), all);
        EXPECT_EQ(dialog->editButton->text(), QStringLiteral("Edit Material Data-Base"));
        EXPECT_FALSE(dialog->editButton->isEnabled());
    }
    // Stands for a user who adds a material: it writes a new file and marks the data base as no
    // longer loaded, so that the dialog's refill picks it up.
    RecordingEditor editor([this] {
        addMaterial("Glass.txt", "Type Solid");
        setMaterialDataBaseLoaded(false);
    });
    for (const auto& [m, name] : {std::pair{material(1, QStringLiteral("Steel"), U), "Steel"},
                                  std::pair{material(0, U, QStringLiteral("Water")), "Water"}}) {
        auto dialog = open(m, all);
        ASSERT_TRUE(dialog->editButton->isEnabled());
        // The editor is shared by both passes, so the names from the earlier one are cleared
        // before the click.
        editor.asked.clear();
        dialog->editButton->click();
        EXPECT_EQ(editor.asked, QStringList{QString::fromLatin1(name)});
        // The trees show what the editor left on disk.
        QTreeWidgetItem* solids = topLevel(dialog->materialTree, QStringLiteral("Solid"));
        ASSERT_NE(solids, nullptr);
        bool found = false;
        for (int i = 0; i < solids->childCount(); ++i)
            found = found || solids->child(i)->text(0) == QStringLiteral("Glass");
        EXPECT_TRUE(found) << name;
    }
}

}  // namespace
}  // namespace tessaro
