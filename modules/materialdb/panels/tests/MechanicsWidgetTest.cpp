/*
 * Tests MechanicsWidget, the editor for one material law, which shows one page of inputs per law
 * type. The first tests cover the thermal expansion switch and the choice of the page, the next
 * ones send laws through setLaw() and law() and compare both ends, including the conversion of
 * elastic constants and the checks on the UMAT tables. UmatFileTest then covers the choice of a
 * UMAT file and opening it in an editor, for which it puts files on disk and answers a modal
 * dialog from a timer. The order of the type selector and the order of the Page values must agree,
 * since the tests use one as the other.
 */
#include "modules/materialdb/panels/MechanicsWidget.h"

#include "core/startup/Config.h"
#include "core/testsupport/TestDir.h"
#include "generators/distributions/widgets/DistributionTableWidget.h"
#include "generators/distributions/widgets/QTableWithCopyPaste.h"
#include "gui/dialogs/tests/BoxLog.h"
#include "gui/inputs/ComboInput.h"
#include "gui/inputs/DoubleInput.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QPushButton>
#include <QThread>
#include <QTimer>

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <array>
#include <filesystem>

namespace tessaro {
namespace {

using Page = MechanicsWidget::Page;

// Shows a fresh widget for every test, because the visibility checks need a shown top-level
// widget. The helpers look inputs up by page and separate "hidden itself" from "on a page that is
// not shown".
class MechanicsWidgetTest : public ::testing::Test
{
protected:
    MechanicsWidgetTest() : widget(QString()) { widget.show(); }

    const std::vector<DoubleInput*>& expansion() const { return widget.thermalExpansionInputs(); }

    // The input with the key on the page (keys repeat across pages).
    DoubleInput* input(Page p, const QString& key) const
    {
        for (DoubleInput* in : widget.page(p)->findChildren<DoubleInput*>())
            if (in->key == key)
                return in;
        return nullptr;
    }

    // isHidden() is true only if the widget itself was hidden. An input on a page in the
    // background is not visible but need not be hidden, so the two helpers can both return false
    // for it.
    static bool explicitlyHidden(const DoubleInput* in) { return in->isHidden() && in->label->isHidden(); }
    static bool visible(const DoubleInput* in) { return in->isVisible() && in->label->isVisible(); }

    // Indexes 0 to 6 are the law types in the order of the pages, from IsotropicPage to UmatPage.
    // The cast makes sure that QComboBox's own setCurrentIndex() is called.
    void selectType(int index) { static_cast<QComboBox*>(widget.typeInput())->setCurrentIndex(index); }

    MechanicsWidget widget;
};

TEST_F(MechanicsWidgetTest, LaysOutTheThirteenExpansionInputsAndHidesThemAtStart)
{
    struct Expected
    {
        Page page;
        const char* caption;
        const char* key;
    };
    // The order matters: entry i is compared with input i of thermalExpansionInputs(), and the
    // tests that number the inputs go by the same list. The count is 1 + 2 + 3 + 3 for the first
    // four pages and 1 for each of the other four, 13 in all.
    const std::vector<Expected> expected{
        {Page::IsotropicPage, "Thermal Expansion Coefficient a", "ThermalExpansion"},
        {Page::TransverseIsotropicPage, "Thermal Expansion Coefficient a_L", "ThermalExpansion:InDirection"},
        {Page::TransverseIsotropicPage, "Thermal Expansion Coefficient a_T", "ThermalExpansion:Orthogonal"},
        {Page::OrthotropicPage, "Thermal Expansion Coefficient a_1", "ThermalExpansion:Direction1"},
        {Page::OrthotropicPage, "Thermal Expansion Coefficient a_2", "ThermalExpansion:Direction2"},
        {Page::OrthotropicPage, "Thermal Expansion Coefficient a_3", "ThermalExpansion:Direction3"},
        {Page::AnisotropicTensorPage, "Thermal Expansion Coefficient a_1", "ThermalExpansion:Direction1"},
        {Page::AnisotropicTensorPage, "Thermal Expansion Coefficient a_2", "ThermalExpansion:Direction2"},
        {Page::AnisotropicTensorPage, "Thermal Expansion Coefficient a_3", "ThermalExpansion:Direction3"},
        {Page::NeoHookeanPage, "Thermal Expansion Coefficient a", "ThermalExpansion"},
        {Page::MooneyRivlinPage, "Thermal Expansion Coefficient a", "ThermalExpansion"},
        {Page::UmatPage, "Thermal Expansion Coefficient a", "ThermalExpansion"},
        {Page::FluidPage, "Thermal Expansion Coefficient a", "ThermalExpansion"},
    };
    ASSERT_EQ(expansion().size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].caption);
        const DoubleInput* in = expansion()[i];
        EXPECT_EQ(in->label->text(), QString(expected[i].caption) + " [1/K]");
        EXPECT_EQ(in->key, expected[i].key);
        EXPECT_TRUE(widget.page(expected[i].page)->isAncestorOf(in));
        // isVisible() would prove nothing here, since inputs on the pages in the background are
        // not visible anyway.
        EXPECT_TRUE(explicitlyHidden(in));
    }
    EXPECT_FALSE(widget.thermalExpansionBox()->isChecked());
    EXPECT_TRUE(widget.thermalExpansionBox()->text().isEmpty());

    // Type, switch and pages in rows 0, 1 and 2 of the widget's grid.
    auto* grid = static_cast<QGridLayout*>(widget.layout());
    int row = -1, column = -1, rowSpan = 0, columnSpan = 0;
    grid->getItemPosition(grid->indexOf(widget.thermalExpansionBox()), &row, &column, &rowSpan, &columnSpan);
    EXPECT_EQ((std::array{row, column, columnSpan}), (std::array{1, 1, 2}));
    // The pages all lie in the same grid cell and span its three columns, so they would cover each
    // other if more than one were shown.
    for (int p = 0; p < Page::pageCount; ++p) {
        grid->getItemPosition(grid->indexOf(widget.page(Page(p))), &row, &column, &rowSpan, &columnSpan);
        EXPECT_EQ((std::array{row, column, columnSpan}), (std::array{2, 0, 3}));
    }
    // Seven types for eight pages: the fluid page has no entry of its own and is reached through
    // the fluid mode.
    EXPECT_EQ(widget.typeInput()->count(), 7);
    EXPECT_EQ(widget.typeInput()->keyWords.join(';'),
              "Isotropic;TransverseIsotropic;Orthotropic;AnisotropicTensor;NeoHookIsotropic;"
              "MooneyRivlinIsotropic;UMAT");
}

TEST_F(MechanicsWidgetTest, TickingShowsTheCurrentPageAndLaterPagesFollowTheBox)
{
    DoubleInput* isoA = input(Page::IsotropicPage, "ThermalExpansion");
    EXPECT_TRUE(widget.page(Page::IsotropicPage)->isVisible());
    EXPECT_FALSE(visible(isoA));

    widget.thermalExpansionBox()->setChecked(true);
    EXPECT_TRUE(visible(isoA));
    // Ticking the box clears the hidden state on every page at once, not just on the current one.
    // A page chosen later then shows its inputs without further work.
    for (const DoubleInput* in : expansion())
        EXPECT_FALSE(in->isHidden());

    selectType(2);
    EXPECT_FALSE(widget.page(Page::IsotropicPage)->isVisible());
    EXPECT_TRUE(widget.page(Page::OrthotropicPage)->isVisible());
    for (const char* key : {"ThermalExpansion:Direction1", "ThermalExpansion:Direction2",
                            "ThermalExpansion:Direction3"})
        EXPECT_TRUE(visible(input(Page::OrthotropicPage, key))) << key;

    // Unticked while another page is shown: the page switched to keeps them hidden.
    widget.thermalExpansionBox()->setChecked(false);
    selectType(1);
    EXPECT_TRUE(widget.page(Page::TransverseIsotropicPage)->isVisible());
    EXPECT_FALSE(visible(input(Page::TransverseIsotropicPage, "ThermalExpansion:InDirection")));
    // An ordinary input of the same page is visible, so the coefficient is missing because of the
    // box and not because the page is not shown.
    EXPECT_TRUE(visible(input(Page::TransverseIsotropicPage, "YoungsModulus:InDirection")));
}

TEST_F(MechanicsWidgetTest, HiddenInputsKeepTheirNumbers)
{
    // Every input gets its own number, from 1e-6 for the first to 1.3e-5 for the thirteenth, so
    // values that changed places would be noticed.
    for (std::size_t i = 0; i < expansion().size(); ++i)
        expansion()[i]->setValue(1e-6 * double(i + 1));
    widget.thermalExpansionBox()->setChecked(true);
    widget.thermalExpansionBox()->setChecked(false);
    for (const DoubleInput* in : expansion())
        EXPECT_TRUE(explicitlyHidden(in));
    widget.thermalExpansionBox()->setChecked(true);
    for (std::size_t i = 0; i < expansion().size(); ++i) {
        EXPECT_FALSE(expansion()[i]->isHidden());
        EXPECT_DOUBLE_EQ(expansion()[i]->getValue(), 1e-6 * double(i + 1));
    }
    // Toggling the box must not move the type selector.
    EXPECT_EQ(widget.typeInput()->currentIndex(), 0);
}

TEST_F(MechanicsWidgetTest, SettingTheSameStateEmitsNothingAndChangesNothing)
{
    // QCheckBox emits toggled() only when its state changes. Unticking the unticked box gives no
    // signal, and ticking it twice gives one, so code connected to it runs once per real change.
    QSignalSpy toggled(widget.thermalExpansionBox(), &QCheckBox::toggled);
    widget.thermalExpansionBox()->setChecked(false);
    EXPECT_EQ(toggled.count(), 0);
    for (const DoubleInput* in : expansion())
        EXPECT_TRUE(explicitlyHidden(in));
    widget.thermalExpansionBox()->setChecked(true);
    widget.thermalExpansionBox()->setChecked(true);
    EXPECT_EQ(toggled.count(), 1);
    for (const DoubleInput* in : expansion())
        EXPECT_FALSE(in->isHidden());
}

TEST_F(MechanicsWidgetTest, OtherInputsAreNeverShownOrHiddenByTheSwitch)
{
    // Puts the fluid page in front, so its coefficient can be tested with visible(). The isotropic
    // page is in the background now, which is why its Young's modulus is tested with isHidden().
    widget.setFluidMode(true);
    DoubleInput* bulk = input(Page::FluidPage, "BulkModulus");
    ASSERT_NE(bulk, nullptr);
    EXPECT_EQ(bulk->label->text(), "Bulk Modulus K [GPa]");
    DoubleInput* youngs = input(Page::IsotropicPage, "YoungsModulus");
    for (bool on : {true, false, true}) {
        widget.thermalExpansionBox()->setChecked(on);
        EXPECT_FALSE(bulk->isHidden());
        EXPECT_FALSE(youngs->isHidden());
        EXPECT_EQ(visible(input(Page::FluidPage, "ThermalExpansion")), on);
    }
}

TEST_F(MechanicsWidgetTest, TypeSelectorShowsOnePageAndFluidFormOnlyTheFluidPage)
{
    // Index 7 is one past the last of the seven types, which leaves the combo box without a
    // selection. The page shown is then still the UMAT page: min(7, 6) gives 6.
    for (int index : {0, 3, 6, 7}) {
        selectType(index);
        const int shown = std::min(index, int(Page::UmatPage));
        for (int p = 0; p < Page::pageCount; ++p)
            EXPECT_EQ(widget.page(Page(p))->isVisible(), p == shown) << index << " page " << p;
    }
    widget.setFluidMode(true);
    EXPECT_FALSE(widget.typeInput()->isVisible());
    for (int p = 0; p < Page::pageCount; ++p)
        EXPECT_EQ(widget.page(Page(p))->isVisible(), p == Page::FluidPage);
    // Leaving the fluid form brings back the page that was shown before it, without choosing a
    // type again.
    widget.setFluidMode(false);
    EXPECT_TRUE(widget.typeInput()->isVisible());
    EXPECT_TRUE(widget.page(Page::UmatPage)->isVisible());
}

// Fills in the constants of every law type, whatever type is asked for. The round trip can then
// show which of them a page really carries.
MaterialLaw makeLaw(MaterialLawType type)
{
    MaterialLaw law;
    law.setName("steel");
    law.setType(type);
    law.setYoungsModuli({210.0, 120.0, 90.5});
    law.setPoissonRatios({0.3, 0.25, 0.2});
    law.setShearModuli({80.0, 40.0, 30.0});
    law.setThermalExpansions({1.2e-5, 2.5e-6, 3e-7});
    law.setBulkModulus(2.2);
    std::vector<double> c;
    // A symmetric 6 x 6 stiffness matrix has 21 independent constants. They run from 10 to 40 in
    // steps of 1.5, all different, so two swapped cells would be found.
    for (int i = 0; i < 21; ++i)
        c.push_back(10.0 + i * 1.5);
    law.setAnisotropicStiffness(c);
    law.setUmatFile("laws/plastic.so");
    law.setMaterialLawName("PLASTIC");
    law.setAnisotropicUmat(true);
    law.setPrecision("single");
    law.setParameterNames({"yield", "hardening", "rate"});
    law.setParameterValues({0.25, 1e3, 2.0});
    law.setInternalNames({"plastic strain", "damage"});
    law.setInternalValues({0.0, 1.5});
    // One description for two state variables: the list may be shorter than the names, and the
    // round trip must return it at that length.
    law.setInternalDescriptions({"equivalent"});
    return law;
}

// The constants a law of the type does not use are 0 when read back.
MaterialLaw keepUsed(MaterialLaw law)
{
    MaterialLaw::Triple e = law.youngsModuli(), nu = law.poissonRatios(), g = law.shearModuli(),
                        a = law.thermalExpansions();
    switch (law.type()) {
    case MaterialLawType::Isotropic:
    case MaterialLawType::NeoHookIsotropic:
    case MaterialLawType::MooneyRivlinIsotropic:
    case MaterialLawType::UMAT:
    case MaterialLawType::CompressibleFluid:
        // These types have a single value per constant. For example, the moduli {210, 120, 90.5}
        // become {210, 0, 0}.
        e = {e[0], 0, 0};
        nu = {nu[0], 0, 0};
        a = {a[0], 0, 0};
        break;
    case MaterialLawType::TransverseIsotropic:
        // Two directions remain, along the fibre and across it, with one shear modulus: the moduli
        // become {210, 120, 0} and the shear moduli {80, 0, 0}.
        e[2] = nu[2] = a[2] = 0;
        g = {g[0], 0, 0};
        break;
    // Orthotropic and anisotropic laws use all three values, so nothing is cleared.
    default:
        break;
    }
    law.setYoungsModuli(e);
    law.setPoissonRatios(nu);
    law.setShearModuli(g);
    law.setThermalExpansions(a);
    return law;
}

TEST_F(MechanicsWidgetTest, LawsRoundTripThroughThePages)
{
    const std::vector<std::pair<MaterialLawType, const char*>> cases{
        {MaterialLawType::Isotropic, "Solid"},           {MaterialLawType::TransverseIsotropic, "Solid"},
        {MaterialLawType::Orthotropic, "Solid"},         {MaterialLawType::AnisotropicTensor, "Solid"},
        {MaterialLawType::NeoHookIsotropic, "Solid"},    {MaterialLawType::MooneyRivlinIsotropic, "Porous"},
        {MaterialLawType::UMAT, "Solid"},                {MaterialLawType::CompressibleFluid, "Fluid"},
    };
    for (const auto& [type, materialType] : cases) {
        for (bool expansionOn : {true, false}) {
            SCOPED_TRACE((MaterialLaw::typeName(type) + (expansionOn ? " with" : " without")).toStdString());
            MaterialLaw original = makeLaw(type);
            original.setAllowThermalExpansion(expansionOn);
            // Without the reset, an input that setLaw() left alone could still hold the previous
            // case's number and pass unnoticed.
            widget.reset();
            widget.setLaw(original, materialType);
            EXPECT_EQ(widget.thermalExpansionBox()->isChecked(), expansionOn);
            const MaterialLaw back = widget.law();
            EXPECT_EQ(back, keepUsed(original));
            EXPECT_EQ(back.name(), "steel");
            const MaterialLaw::Triple none{0, 0, 0};
            // keepUsed() leaves the coefficients in place when expansion is off, while the law
            // read back has zeros there. The comparison of the whole laws therefore does not
            // settle them, and they are checked on their own.
            EXPECT_EQ(back.thermalExpansions(), expansionOn ? keepUsed(original).thermalExpansions() : none);
            if (type == MaterialLawType::UMAT) {
                EXPECT_EQ(back.umatFile(), "laws/plastic.so");
                EXPECT_EQ(back.materialLawName(), "PLASTIC");
                EXPECT_TRUE(back.anisotropicUmat());
                EXPECT_EQ(back.precision(), "single");
                EXPECT_EQ(back.parameterNames(), original.parameterNames());
                EXPECT_EQ(back.parameterValues(), original.parameterValues());
                // makeLaw() gives the parameters no descriptions, so none may turn up, not even a
                // list of empty ones.
                EXPECT_TRUE(back.parameterDescriptions().isEmpty());
                EXPECT_EQ(back.internalValues(), original.internalValues());
                EXPECT_EQ(back.internalDescriptions(), original.internalDescriptions());
            }
            if (type == MaterialLawType::AnisotropicTensor) {
                EXPECT_EQ(back.anisotropicStiffness(), original.anisotropicStiffness());
            }
            // Loading a law must set the inputs as a click on the box would, on all pages.
            for (const DoubleInput* in : expansion())
                EXPECT_EQ(in->isHidden(), !expansionOn);
        }
    }
}

TEST_F(MechanicsWidgetTest, HiddenExpansionValuesAreNotReadWhileSwitchedOff)
{
    widget.thermalExpansionBox()->setChecked(true);
    input(Page::IsotropicPage, "ThermalExpansion")->setValue(1.5e-5);
    widget.thermalExpansionBox()->setChecked(false);
    // While the box is off, law() reports 0 and not the number in the hidden input. The input
    // keeps 1.5e-5, which is read again once the box is ticked.
    EXPECT_EQ(widget.law().thermalExpansions()[0], 0.0);
    EXPECT_FALSE(widget.law().allowThermalExpansion());
    widget.thermalExpansionBox()->setChecked(true);
    EXPECT_DOUBLE_EQ(widget.law().thermalExpansions()[0], 1.5e-5);
}

TEST_F(MechanicsWidgetTest, IsotropicPageConvertsBetweenBothInputModes)
{
    QWidget* iso = widget.page(Page::IsotropicPage);
    DoubleInput* e = input(Page::IsotropicPage, "YoungsModulus");
    DoubleInput* nu = input(Page::IsotropicPage, "PoissonsRatio");
    DoubleInput* k = nullptr;
    DoubleInput* g = nullptr;
    for (DoubleInput* in : iso->findChildren<DoubleInput*>()) {
        // K and G are told apart by caption, as they are needed here as a pair along with E and
        // nu.
        if (in->caption == "Bulk Modulus K")
            k = in;
        if (in->caption == "Shear Modulus G")
            g = in;
    }
    ASSERT_TRUE(k && g);
    e->setValue(210.0);
    nu->setValue(0.3);
    // K = E / (3 (1 - 2 nu)) = 210 / 1.2 = 175 and G = E / (2 (1 + nu)) = 210 / 2.6 = 80.7692. The
    // texts show six significant digits.
    EXPECT_EQ((QStringList{k->text(), g->text()}), (QStringList{"175", "80.7692"}));
    EXPECT_FALSE(k->isVisible());  // shown read-only in its mirror

    auto modes = iso->findChildren<ComboInput*>();
    ASSERT_EQ(modes.size(), 1);
    // Mode 1 turns the direction round: K and G are typed in, E and nu follow from them.
    static_cast<QComboBox*>(modes[0])->setCurrentIndex(1);
    EXPECT_TRUE(k->isVisible());
    EXPECT_FALSE(e->isVisible());
    k->setValue(175.0);
    // 1050/13 is G without rounding. With the displayed 80.7692 the way back would miss E = 210
    // and nu = 0.3 by more than EXPECT_DOUBLE_EQ allows.
    g->setValue(1050.0 / 13.0);
    EXPECT_DOUBLE_EQ(e->getValue(), 210.0);
    EXPECT_DOUBLE_EQ(nu->getValue(), 0.3);

    // A law shown in this mode keeps its own E and nu.
    MaterialLaw law;
    // K and G mode is still on. The law's E = 100 and nu = 0.25 give K = 100 / 1.5 = 66.6667 and G
    // = 100 / 2.5 = 40 on display. E and nu are compared exactly below, so they must not be
    // computed back from K and G.
    law.setYoungsModuli({100.0, 0, 0});
    law.setPoissonRatios({0.25, 0, 0});
    widget.setLaw(law, "Solid");
    EXPECT_EQ(widget.law().youngsModuli()[0], 100.0);
    EXPECT_EQ(widget.law().poissonRatios()[0], 0.25);
    EXPECT_EQ((QStringList{k->text(), g->text()}), (QStringList{"66.6667", "40"}));
}

// Rows of (name, value, description); nullptr leaves the cell untouched.
using Rows = std::vector<std::array<const char*, 3>>;

void fillTable(DistributionTableWidget* table, const Rows& rows)
{
    // Dropping all rows first makes the cells new. A cell left out with nullptr is then truly
    // untouched and does not hold the text of the case before.
    table->setRowCount(0);
    table->setRowCount(static_cast<int>(rows.size()));
    for (int r = 0; r < static_cast<int>(rows.size()); ++r)
        for (int c = 0; c < 3; ++c)
            if (const char* text = rows[std::size_t(r)][std::size_t(c)])
                table->setCellText(r, c, QString::fromUtf8(text));
}

TEST_F(MechanicsWidgetTest, UmatTablesKeepTheirRowsAlignedOrNameTheGap)
{
    // A row counts only with both name and value. A row empty in all three cells is skipped
    // without an error, whether its cells hold empty texts or were never set. An incomplete row is
    // reported with its number counted from 1, and law() leaves it out: with a gap in row 2,
    // "yield" and "rate" keep their own values 0.25 and 2. A missing description before a later
    // one stays as an empty text, so "MPa" remains with the second name.
    const struct {
        const char* what;
        Rows rows;
        bool stateVariables;
        const char* error;  // empty: accepted
        QStringList names;
        std::vector<double> values;
        QStringList descriptions;
    } cases[] = {
        {"empty rows dropped, a description keeps its row",
         {{"yield", "0.25", nullptr}, {"", "", ""}, {"hardening", "1000", "MPa"}, {nullptr, nullptr, nullptr}},
         false, "", {"yield", "hardening"}, {0.25, 1000.0}, {"", "MPa"}},
        {"trailing empty descriptions are not stored",
         {{"yield", "0.25", "start"}, {"rate", "2", " "}}, false, "", {"yield", "rate"}, {0.25, 2.0}, {"start"}},
        {"a name without value",
         {{"yield", "0.25", nullptr}, {"hardening", "", "MPa"}, {"rate", "2", nullptr}}, false,
         "Material Parameters, row 2: the row needs a value, or leave the whole row empty.", {"yield", "rate"},
         {0.25, 2.0}, {}},
        {"a value without name", {{"", "1.5", nullptr}}, true,
         "State Variables, row 1: the row needs a name, or leave the whole row empty.", {}, {}, {}},
        {"a description alone", {{"a", "1", nullptr}, {nullptr, nullptr, "lost"}}, true,
         "State Variables, row 2: the row needs a name, or leave the whole row empty.", {"a"}, {1.0}, {}},
    };
    selectType(Page::UmatPage);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        widget.reset();
        // Chosen again after reset(), since the two tables are read and checked for a UMAT law
        // only.
        selectType(Page::UmatPage);
        DistributionTableWidget* table = c.stateVariables ? widget.umatStateVariableTable() : widget.umatParameterTable();
        fillTable(table, c.rows);
        EXPECT_EQ(widget.inputError(), QString::fromUtf8(c.error));
        const MaterialLaw law = widget.law();
        EXPECT_EQ(c.stateVariables ? law.internalNames() : law.parameterNames(), c.names);
        EXPECT_EQ(c.stateVariables ? law.internalValues() : law.parameterValues(), c.values);
        EXPECT_EQ(c.stateVariables ? law.internalDescriptions() : law.parameterDescriptions(), c.descriptions);
        // Only accepted tables are sent round. A law read from a table with a gap has lost the
        // incomplete row.
        if (!*c.error) {
            // Shown again, the rows come back with their descriptions in place.
            widget.setLaw(law, QStringLiteral("Solid"));
            EXPECT_EQ(widget.law(), law);
        }
    }
    // Other law types have no tables to check.
    selectType(Page::IsotropicPage);
    // The last case left a gap in the state variables, so this shows that the type decides whether
    // the tables are looked at.
    EXPECT_TRUE(widget.inputError().isEmpty());
}

TEST_F(MechanicsWidgetTest, ResetClearsTheUmatPageToADoublePrecisionLawWithEmptyTables)
{
    // This law differs from the expected defaults in every UMAT field checked below, for example
    // "single" against "double", so reset() has to change each of them.
    MaterialLaw law = makeLaw(MaterialLawType::UMAT);
    law.setAllowThermalExpansion(true);
    widget.setLaw(law, QStringLiteral("Solid"));
    widget.reset();
    for (const DistributionTableWidget* table : {widget.umatParameterTable(), widget.umatStateVariableTable()}) {
        // A cleared table keeps one blank row, ready for typing, and law() must not turn it into a
        // parameter.
        ASSERT_EQ(table->innerTable->rowCount(), 1);
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(table->getCellText(0, c), QString()) << c;
    }
    selectType(6);
    // With the box off the coefficient would read as 0 in any case. Ticked, the 0 comes from the
    // input that reset() cleared.
    widget.thermalExpansionBox()->setChecked(true);
    const MaterialLaw back = widget.law();
    ASSERT_EQ(back.type(), MaterialLawType::UMAT);
    EXPECT_EQ(back.umatFile(), QString());
    EXPECT_EQ(back.materialLawName(), QString());
    EXPECT_FALSE(back.anisotropicUmat());
    EXPECT_EQ(back.precision(), "double");
    EXPECT_TRUE(back.parameterNames().isEmpty());
    EXPECT_TRUE(back.internalValues().empty());
    EXPECT_EQ(back.thermalExpansions()[0], 0.0);
}

TEST_F(MechanicsWidgetTest, AStoredLawWithUnequalListsShowsTheLongestAsRows)
{
    MaterialLaw law;
    law.setType(MaterialLawType::UMAT);
    law.setParameterNames({"a", "b", "c"});
    // Three names but two values. The longest list sets the number of rows, so no stored name is
    // lost, and the third value cell stays empty.
    law.setParameterValues({1.0, 2.0});
    widget.setLaw(law, QStringLiteral("Solid"));
    const DistributionTableWidget* table = widget.umatParameterTable();
    ASSERT_EQ(table->innerTable->rowCount(), 3);
    EXPECT_EQ(table->getCellText(2, 0), QStringLiteral("c"));
    EXPECT_EQ(table->getCellText(2, 1), QString());
    // The third row has no value: it is named, not silently shifted.
    EXPECT_EQ(widget.inputError(),
              QStringLiteral("Material Parameters, row 3: the row needs a value, or leave the whole row empty."));
}

// Adds real files to the widget tests: one source inside the data base folder, which lies below
// the settings folder, and one file outside of both. The tests build their own widget with that
// data base folder instead of using the inherited one.
class UmatFileTest : public MechanicsWidgetTest
{
protected:
    void SetUp() override
    {
        // Cleaned, because browseTo() compares folders as text, and a trailing slash or a ".."
        // would make equal folders differ.
        settings = QDir::cleanPath(Config::instance().settingsFolder());
        dataBase = settings + QStringLiteral("/MaterialDataBase");
        std::filesystem::create_directories((dataBase + QStringLiteral("/laws")).toStdString());
        testing::writeFile((dataBase + QStringLiteral("/laws/plastic.f")).toStdString(), "      END\n");
        outside = QString::fromStdString((testing::testDir() / "elsewhere.so").string());
        testing::writeFile(outside.toStdString(), "");
    }

    // Runs browse() with the file dialog answered by the path.
    QString browseTo(const QString& path, MechanicsWidget& w)
    {
        QString caption, folder;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* chooser = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            // The timer can fire before the dialog is up. Such a tick is ignored and the next one,
            // 10 ms later, tries again.
            if (!chooser || !chooser->isVisible())
                return;
            caption = chooser->windowTitle();
            folder = QDir::cleanPath(chooser->directory().absolutePath());
            if (path.isEmpty()) {
                chooser->reject();
                return;
            }
            // fileNameEdit is the object name of the name field in Qt's own file dialog.
            chooser->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(path);
            // QFileDialog declares done() as protected, so it is called through QDialog, where it
            // is public. It closes the dialog directly, without the checks that accept() makes on
            // the typed name.
            static_cast<QDialog*>(chooser)->done(QDialog::Accepted);
        });
        poll.start(10);
        w.browse();
        poll.stop();
        // If no dialog came up, both texts are still empty and these checks fail.
        EXPECT_EQ(caption, QStringLiteral("Select File"));
        EXPECT_EQ(folder, settings);
        return w.umatFileEdit()->text();
    }

    QString settings;
    QString dataBase;
    QString outside;
};

TEST_F(UmatFileTest, BrowseStoresAFileOfTheDataBaseRelativeToTheSettingsFolder)
{
    MechanicsWidget w(dataBase);
    // The stored path starts with the data base folder's own name, because it is relative to the
    // folder above it. A file from elsewhere keeps its full path.
    EXPECT_EQ(browseTo(dataBase + QStringLiteral("/laws/plastic.f"), w), QStringLiteral("MaterialDataBase/laws/plastic.f"));
    EXPECT_EQ(browseTo(outside, w), outside);
    // Cancel keeps the line.
    EXPECT_EQ(browseTo(QString(), w), outside);
}

TEST_F(UmatFileTest, EditOpensOnlyFortranSourcesThroughTheDispatcher)
{
    // A recording stand-in for the editor of the dispatcher's "editor" script.
    const std::filesystem::path bin = testing::testDir() / "editor-bin";
    const std::filesystem::path record = testing::testDir() / "opened.txt";
    std::filesystem::create_directories(bin);
    // The script takes the name of the desktop's opener and writes its arguments to the record
    // file, one per line, in place of opening anything.
    testing::writeFile(bin / "xdg-open", "#!/usr/bin/env bash\nprintf '%s\\n' \"$@\" > '" + record.string() + "'\n");
    std::filesystem::permissions(bin / "xdg-open", std::filesystem::perms::owner_all);
    const QByteArray path = qgetenv("PATH");
    // Placed first in PATH, the folder is searched before the system's own. Processes started from
    // here inherit the variable, so the old value is put back at the end for the tests that
    // follow.
    qputenv("PATH", QByteArray(bin.c_str()) + ':' + path);

    testing::BoxLog boxes;
    MechanicsWidget w(dataBase);
    // The extension is compared with its case: plastic.F is refused just like a library, and only
    // the lower-case .f is opened. An empty line has a message of its own.
    const struct {
        const char* file;
        const char* box;  // empty: opened
    } cases[] = {
        {"", "No Fortran source files (*.f) is specified."},
        {"MaterialDataBase/laws/plastic.F", "You can only edit Fortran source files (*.f) with a text editor."},
        {"MaterialDataBase/laws/plastic.so", "You can only edit Fortran source files (*.f) with a text editor."},
        {"MaterialDataBase/laws/plastic.f", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        boxes.clear();
        // Box texts and record are cleared for each case, so what is found after the click belongs
        // to that click.
        std::filesystem::remove(record);
        w.umatFileEdit()->setText(QString::fromUtf8(c.file));
        w.editButton()->click();
        if (*c.box) {
            EXPECT_TRUE(boxes.text().contains(QStringLiteral("Data-Base Dialog"))) << boxes.text().toStdString();
            EXPECT_TRUE(boxes.text().contains(QString::fromUtf8(c.box))) << boxes.text().toStdString();
            // The editor would run as a process of its own, so a wrongly started one gets a moment
            // to write its record before its absence is checked.
            QThread::msleep(100);
            EXPECT_FALSE(std::filesystem::exists(record));
        } else {
            EXPECT_TRUE(boxes.text().isEmpty()) << boxes.text().toStdString();
            QElapsedTimer clock;
            clock.start();
            // Waits for content and not just for the file, since the shell creates the file before
            // printf writes to it. After five seconds the loop gives up and the comparison fails.
            while (testing::readFile(record).empty() && clock.elapsed() < 5000)
                QThread::msleep(20);
            // The relative path from the line is completed with the settings folder, the reverse
            // of what browse() does when it stores a file.
            EXPECT_EQ(testing::readFile(record), (settings + QStringLiteral("/") + QString::fromUtf8(c.file)).toStdString() + "\n");
        }
    }
    qputenv("PATH", path);
}

}  // namespace
}  // namespace tessaro
