/*
 * Checks the field combo box, the component dialog and the interactive load against the real core
 * and settings singletons. The combo box tests put small fields into core slots and compare
 * entries, selection and emitted signals. The load tests run the whole command: a queued timer
 * operates the modal dialog from inside its event loop, and a listener on the core records the
 * component setting while the load is under way. Because core, settings and message box state
 * outlive a test, the fixtures clear or restore what they touch.
 */
#include "structure/fields/widgets/VolumeFieldComboBox.h"
#include "structure/fields/widgets/VolumeFieldComponentChoserDialog.h"
#include "structure/fields/widgets/LoadVolumeFieldInteractively.h"

#include "app/core/TS.h"
#include "core/startup/Config.h"
#include "core/startup/MessageBox.h"
#include "core/startup/SettingsStore.h"
#include "gui/widgets/StringMapTable.h"
#include "structure/fields/VolumeField.h"
#include "structure/fields/tests/FieldTestSupport.h"
#include "view/state/tests/TextVar.h"

#include <QApplication>
#include <QCheckBox>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace tessaro::testing {
namespace {

// Makes a minimal 2x2x2 field. The box tells kinds apart by component: 1 to 3 are vector parts and
// 5 to 10 tensor parts, while the scalars here use 0. A mainDirection of -1 means no direction,
// which a box with requireDirection rejects.
std::unique_ptr<VolumeField> field(const QString& name, int component, int mainDirection = -1)
{
    auto f = std::make_unique<VolumeField>(2, 2, 2, VolumeField::CENTERED);
    f->name = name;
    f->component = component;
    f->mainDirection = mainDirection;
    return f;
}

QStringList entries(const QComboBox& box)
{
    QStringList texts;
    for (int i = 0; i < box.count(); ++i)
        texts.append(box.itemText(i));
    return texts;
}

// The core is one object for the whole process, so its slots are emptied before and after each
// test; otherwise fields of one test would show up as entries in the next.
class VolumeFieldComboBoxTest : public ::testing::Test
{
protected:
    void SetUp() override { core.clearVolumeFields(); }
    void TearDown() override { core.clearVolumeFields(); }

    // A scalar, the two special fields, a complete vector with a direction,
    // a vector without one and a tensor.
    void loadMixedFields()
    {
        core.setVolumeField(field("p", 0), 0);
        core.setVolumeField(field("Material", 0), 1);
        core.setVolumeField(field("VelocityX", 1, 2), 2);
        core.setVolumeField(field("VelocityY", 2, 2), 3);
        core.setVolumeField(field("VelocityZ", 3, 2), 4);
        core.setVolumeField(field("uX", 1), 5);
        core.setVolumeField(field("uY", 2), 6);
        core.setVolumeField(field("uZ", 3), 7);
        const char* tensor[] = {"sXX", "sYY", "sZZ", "sYZ", "sXZ", "sXY"};
        // Components 5 to 10 land in slots 10 to 15. Slots 8, 9 and 16 to 19 stay empty, so the
        // box also has to step over gaps.
        for (int i = 0; i < 6; ++i)
            core.setVolumeField(field(tensor[i], 5 + i), 10 + i);
        core.setVolumeField(field("Distance", 0), 20);
    }

    TS& core = TS::instance();
};

TEST_F(VolumeFieldComboBoxTest, ListsScalarsVectorsAndTensorsAsConfigured)
{
    loadMixedFields();
    struct Case
    {
        bool offerOff;
        int components;
        bool requireDirection;
        bool includeSpecial;
        QStringList expected;
    };
    // Entries follow slot order, which is why Distance from slot 20 comes last. The vector u has
    // no main direction and drops out once a direction is required; a component count of 2 matches
    // no kind of field and gives an empty box.
    const Case cases[] = {
        {false, 1, false, true,
         {"p", "Material", "VelocityX", "VelocityY", "VelocityZ", "uX", "uY", "uZ", "sXX", "sYY", "sZZ", "sYZ",
          "sXZ", "sXY", "Distance"}},
        {true, 1, false, false,
         {"off", "p", "VelocityX", "VelocityY", "VelocityZ", "uX", "uY", "uZ", "sXX", "sYY", "sZZ", "sYZ", "sXZ",
          "sXY"}},
        {false, 3, false, true, {"Velocity", "u"}},
        {false, 3, true, true, {"Velocity"}},
        {false, 6, false, true, {"s"}},
        {false, 2, false, true, {}},
    };
    for (const Case& c : cases) {
        VolumeFieldComboBox box(c.offerOff, c.components, nullptr, c.requireDirection, c.includeSpecial);
        EXPECT_EQ(entries(box), c.expected) << c.components << " " << c.requireDirection;
    }
}

TEST_F(VolumeFieldComboBoxTest, IncompleteVectorsAndTensorsAreLeftOut)
{
    // Two of three vector parts and one of six tensor parts: each passes the component range
    // check, but the lookup of the complete set then comes up short.
    core.setVolumeField(field("VelocityX", 1), 0);
    core.setVolumeField(field("VelocityY", 2), 1);
    core.setVolumeField(field("sXX", 5), 2);
    VolumeFieldComboBox vectors(false, 3, nullptr, false, true);
    VolumeFieldComboBox tensors(false, 6, nullptr, false, true);
    EXPECT_TRUE(entries(vectors).isEmpty());
    EXPECT_TRUE(entries(tensors).isEmpty());
    // The box rebuilds itself when the core's fields change.
    core.setVolumeField(field("VelocityZ", 3), 3);
    EXPECT_EQ(entries(vectors), QStringList{"Velocity"});
}

TEST_F(VolumeFieldComboBoxTest, PartnerFollowsTheBoxAndTheBoxFollowsThePartner)
{
    loadMixedFields();
    TextVar partner(QStringLiteral("Field"));
    VolumeFieldComboBox box(true, 1, &partner, false, true);
    // Attached after construction, so it counts only what the test itself triggers.
    QSignalSpy emitted(&box, SIGNAL(signalVolumeFieldChanged(QString)));
    // Building the entries did not reach the partner.
    EXPECT_EQ(partner.setCalls, 0);

    // Goes the full circle: the box emits uY, the partner stores it and signals back, and the box
    // selects the same index with signals blocked. Without that block the setCalls check below
    // would guard against a second round.
    box.setCurrentIndex(box.findText("uY"));
    EXPECT_EQ(partner.value, "uY");
    ASSERT_EQ(emitted.count(), 1);
    EXPECT_EQ(emitted.at(0).at(0).toString(), "uY");
    // The partner's echo selects the same entry and ends the round trip.
    EXPECT_EQ(partner.setCalls, 1);

    // A change that starts at the partner moves the box silently, so the count stays at the 1 from
    // the choice above.
    partner.set(QStringLiteral("sXZ"));
    EXPECT_EQ(box.currentText(), "sXZ");
    EXPECT_EQ(emitted.count(), 1);
    // A name that is not among the entries clears the selection instead of keeping the old one,
    // again without a signal.
    partner.set(QStringLiteral("absent"));
    EXPECT_EQ(box.currentIndex(), -1);
    EXPECT_EQ(emitted.count(), 1);

    // "off" stands for no field.
    partner.set(QStringLiteral("p"));
    // The partner has just moved the box silently to p at index 1, so the step to index 0 is the
    // only new emission and raises the count from 1 to 2.
    box.setCurrentIndex(0);
    EXPECT_EQ(emitted.count(), 2);
    EXPECT_EQ(emitted.at(1).at(0).toString(), "");
    EXPECT_EQ(partner.value, "");
}

TEST_F(VolumeFieldComboBoxTest, ReloadKeepsAChoiceThatStillExistsAndEmitsNothing)
{
    loadMixedFields();
    TextVar partner(QStringLiteral("Field"));
    VolumeFieldComboBox box(false, 3, &partner, false, true);
    // The entries are Velocity and u, so the choice starts at index 1.
    box.setCurrentIndex(box.findText("u"));
    ASSERT_EQ(partner.value, "u");
    QSignalSpy emitted(&box, SIGNAL(signalVolumeFieldChanged(QString)));

    // A field before the choice disappears: the entry moves, the choice stays.
    core.setVolumeField(nullptr, 2);
    EXPECT_EQ(entries(box), QStringList{"u"});
    EXPECT_EQ(box.currentText(), "u");

    // Slot 7 holds uZ, so the chosen vector itself breaks up. The box ends without a selection,
    // yet the partner keeps the value u because a rebuild emits nothing.
    core.setVolumeField(nullptr, 7);
    EXPECT_TRUE(entries(box).isEmpty());
    EXPECT_EQ(box.currentIndex(), -1);
    EXPECT_EQ(emitted.count(), 0);
    EXPECT_EQ(partner.value, "u");
}

TEST(VolumeFieldComponentChoserDialog, ListsTheComponentsAndReturnsTheChoice)
{
    SettingsMap header;
    header.put(QStringLiteral("Nx"), 4);
    header.put(QStringLiteral("NamesOfImages"), QStringLiteral("Velocity"));
    // Velocity is a component in its own right here, next to its X, Y and Z parts; only Distance
    // is treated specially.
    const QStringList names{"VelocityX", "VelocityY", "VelocityZ", "Velocity", "Distance"};
    VolumeFieldComponentChoserDialog dialog(QStringLiteral("results/flow.vap"), names, header);

    EXPECT_EQ(dialog.windowTitle(), "Loading volume file flow.vap");
    EXPECT_TRUE(dialog.saveButton->isHidden());
    EXPECT_TRUE(dialog.loadButton->isHidden());
    EXPECT_TRUE(dialog.restoreButton->isHidden());
    EXPECT_TRUE(dialog.setStartupButton->isHidden());
    EXPECT_TRUE(dialog.restoreStartupButton->isHidden());

    QListWidget* list = dialog.componentList();
    // Five names give four rows, as Distance is represented by the check box.
    ASSERT_EQ(list->count(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(list->item(i)->text(), names[i]);
        EXPECT_EQ(list->item(i)->checkState(), Qt::Checked);
        EXPECT_TRUE(list->item(i)->flags() & Qt::ItemIsUserCheckable);
    }
    QCheckBox* distance = dialog.distanceBox();
    EXPECT_EQ(distance->text(), "Allow clipping by distance");
    EXPECT_TRUE(distance->isEnabled());
    EXPECT_FALSE(distance->isChecked());
    // Untouched, the dialog returns every row but not the distance field, which starts unchecked.
    EXPECT_EQ(dialog.getSelectedComponents(), names.mid(0, 4));

    auto* tabs = dialog.findChild<QTabWidget*>();
    ASSERT_NE(tabs, nullptr);
    ASSERT_EQ(tabs->count(), 2);
    EXPECT_EQ(tabs->tabText(0), "Select Volume Field");
    EXPECT_EQ(tabs->tabText(1), "View File Header");
    auto* table = qobject_cast<StringMapTable*>(tabs->widget(1));
    ASSERT_NE(table, nullptr);
    // One row for each of the two header entries put in above.
    EXPECT_EQ(table->topLevelItemCount(), 2);

    QPushButton* uncheckAll = nullptr;
    QPushButton* checkAll = nullptr;
    for (auto* button : dialog.findChildren<QPushButton*>()) {
        if (button->text() == "Uncheck all")
            uncheckAll = button;
        if (button->text() == "Check all")
            checkAll = button;
    }
    ASSERT_TRUE(uncheckAll && checkAll);
    // The distance box is outside the reach of both buttons, so after this click its own tick is
    // all that remains to be returned.
    uncheckAll->click();
    distance->setChecked(true);
    EXPECT_EQ(dialog.getSelectedComponents(), QStringList{"Distance"});
    checkAll->click();
    // Row 1 is VelocityY, which is then absent from the expected list while the order of the
    // others is unchanged.
    list->item(1)->setCheckState(Qt::Unchecked);
    EXPECT_EQ(dialog.getSelectedComponents(), (QStringList{"VelocityX", "VelocityZ", "Velocity", "Distance"}));

    // Without Distance among the names the check box is disabled, and the single component comes
    // back alone.
    VolumeFieldComponentChoserDialog noDistance(QStringLiteral("t.hht"), QStringList{"T"}, header);
    EXPECT_FALSE(noDistance.distanceBox()->isEnabled());
    EXPECT_EQ(noDistance.getSelectedComponents(), QStringList{"T"});
}

// Runs the interactive load; chooser acts on the dialog when one is shown.
class InteractiveLoad : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TESSARO_REQUIRE_NUMPY();
        // Message boxes go to the console, so that an error never blocks.
        savedWaitMode = messageBoxWaitMode;
        savedWaitingTime = waitingTime;
        messageBoxWaitMode = true;
        waitingTime = 0;
        core.clearVolumeFields();
        // The key below is a full path, so a prefix left set would make remove() look in the wrong
        // place.
        current.resetPrefix();
        current.remove(QStringLiteral("Tessaro:LoadVolumeField"));
        // The value the command reads while it runs.
        connection = QObject::connect(&core, qOverload<int>(&TS::VolumeFieldChanged), [this](int) {
            // Called directly from the core's signal during the load. This is the moment to read
            // ComponentsToLoad, since the tests expect the key to be gone once the load has
            // returned.
            SettingsMap& map = SettingsStore::instance().current;
            map.setPrefix(QStringLiteral("Tessaro:LoadVolumeField"));
            componentsDuringRun = map.getString(QStringLiteral("ComponentsToLoad"));
            map.resetPrefix();
        });
    }
    void TearDown() override
    {
        // Comes before the clearing, so that emptying the slots cannot call the lambda again; the
        // lambda also holds this fixture's pointer and must not outlive it.
        QObject::disconnect(connection);
        core.clearVolumeFields();
        messageBoxWaitMode = savedWaitMode;
        waitingTime = savedWaitingTime;
    }

    // Performs one load of the file. A shown dialog blocks the call until it is closed, so chooser
    // has to close it with OK or Cancel, or the test hangs.
    void run(const QString& file, std::function<void(VolumeFieldComponentChoserDialog&)> chooser)
    {
        current.setPrefix(QStringLiteral("Tessaro:LoadVolumeField"));
        current.put(QStringLiteral("FileName"), file);
        current.resetPrefix();
        dialogShown = false;
        // Queued before the load starts, because nothing after the call runs while a dialog is
        // open. The timer fires in the dialog's own event loop, where the dialog is the active
        // modal widget.
        QTimer::singleShot(0, [this, chooser] {
            QWidget* modal = QApplication::activeModalWidget();
            auto* dialog = qobject_cast<VolumeFieldComponentChoserDialog*>(modal);
            if (!dialog) {
                // Any other box fails the test instead of blocking it.
                if (auto* other = qobject_cast<QDialog*>(modal)) {
                    ADD_FAILURE() << "unexpected box " << other->windowTitle().toStdString();
                    other->reject();
                }
                return;
            }
            dialogShown = true;
            chooser(*dialog);
        });
        loadVolumeFieldInteractively();
        // If no dialog appeared, the timer may still be waiting. It is delivered here, finds no
        // modal widget and leaves dialogShown false; left pending, it could act on the dialog of a
        // later run.
        QApplication::processEvents();
    }

    // Names come in slot order, so comparing the lists also checks where the fields were placed
    // relative to each other.
    QStringList loadedNames() const
    {
        QStringList names;
        for (int slot = 0; slot < TS::VolumeFieldSlots; ++slot) {
            if (const VolumeField* f = TS::getVolumeField(slot))
                names.append(f->getName());
        }
        return names;
    }

    // Not const, as looking under the prefix changes the shared settings for a moment; the prefix
    // is reset before returning.
    bool componentsKeyLeft()
    {
        current.setPrefix(QStringLiteral("Tessaro:LoadVolumeField"));
        const bool left = current.contains(QStringLiteral("ComponentsToLoad"));
        current.resetPrefix();
        return left;
    }

    TS& core = TS::instance();
    SettingsMap& current = SettingsStore::instance().current;
    QMetaObject::Connection connection;
    QString componentsDuringRun;
    bool dialogShown = false;
    bool savedWaitMode = false;
    int savedWaitingTime = 0;
};

TEST_F(InteractiveLoad, LoadsTheChosenComponentsOrAllOfThem)
{
    const QString file = makeFile("velocity", "flow.vap");
    run(file, [](VolumeFieldComponentChoserDialog& dialog) {
        QListWidget* list = dialog.componentList();
        ASSERT_EQ(list->count(), 5);
        // Row 3 is Velocity, the one name missing from the expected setting.
        list->item(3)->setCheckState(Qt::Unchecked);
        dialog.okButton->click();
    });
    EXPECT_TRUE(dialogShown);
    EXPECT_EQ(componentsDuringRun, "VelocityX,VelocityY,VelocityZ,p");
    EXPECT_EQ(loadedNames(), (QStringList{"VelocityX", "VelocityY", "VelocityZ", "p"}));
    EXPECT_FALSE(componentsKeyLeft());

    // Every item but not the distance box: an explicit list without it.
    run(file, [](VolumeFieldComponentChoserDialog& dialog) { dialog.okButton->click(); });
    EXPECT_EQ(componentsDuringRun, "VelocityX,VelocityY,VelocityZ,Velocity,p");

    run(file, [](VolumeFieldComponentChoserDialog& dialog) {
        dialog.distanceBox()->setChecked(true);
        dialog.okButton->click();
    });
    // All five rows plus the distance box leave nothing out, so the setting is the word ALL
    // instead of a list, and six fields are loaded.
    EXPECT_EQ(componentsDuringRun, "ALL");
    EXPECT_EQ(loadedNames().size(), 6);
    EXPECT_FALSE(componentsKeyLeft());
}

TEST_F(InteractiveLoad, CancelLoadsNothingAndOtherFilesLoadEverything)
{
    // A marker in slot 9: as long as it is the only name found, the load has not touched the core.
    core.setVolumeField(field("kept", 0), 9);
    run(makeFile("velocity", "flow.vap"),
        [](VolumeFieldComponentChoserDialog& dialog) { dialog.cancelButton->click(); });
    EXPECT_TRUE(dialogShown);
    EXPECT_EQ(loadedNames(), QStringList{"kept"});
    EXPECT_FALSE(componentsKeyLeft());

    // A header that cannot be listed is reported and loads nothing.
    run(makeFile("velocity", "bad.vap", {"EntriesOfImages=three,1"}),
        [](VolumeFieldComponentChoserDialog& dialog) { dialog.okButton->click(); });
    EXPECT_FALSE(dialogShown);
    EXPECT_EQ(loadedNames(), QStringList{"kept"});
    EXPECT_FALSE(componentsKeyLeft());

    const QString raw = makeFile("raw", "r.raw", {"header=4"});
    current.setPrefix(QStringLiteral("Tessaro:LoadVolumeField"));
    current.put(QStringLiteral("NX"), 3);
    current.put(QStringLiteral("NY"), 2);
    current.put(QStringLiteral("NZ"), 2);
    current.put(QStringLiteral("HeaderSize"), 4);
    current.resetPrefix();
    // The chooser would cancel, so a loaded field proves that no dialog was asked for. The marker
    // from slot 9 is gone as well: a successful load replaces the earlier fields.
    run(raw, [](VolumeFieldComponentChoserDialog& dialog) { dialog.cancelButton->click(); });
    EXPECT_FALSE(dialogShown);
    EXPECT_EQ(componentsDuringRun, "ALL");
    EXPECT_EQ(loadedNames(), QStringList{"RAW"});
    EXPECT_FALSE(componentsKeyLeft());
}

// Records the boxes asked for, in interactive window mode while it lives.
class RecordedBoxes : public MessageBoxHost
{
public:
    // The previous host and wait mode are read in the initializer list, before the body replaces
    // them.
    RecordedBoxes() : m_saved(MessageBoxHost::instance()), m_savedWaitMode(messageBoxWaitMode)
    {
        MessageBoxHost::install(this);
        Config::instance().setMode(true, true);
        // The fixture's SetUp turns wait mode on to send boxes to the console; it has to be off
        // for them to reach showBox.
        messageBoxWaitMode = false;
    }
    ~RecordedBoxes() override
    {
        messageBoxWaitMode = m_savedWaitMode;
        Config::instance().setMode(false, false);
        MessageBoxHost::install(m_saved);
    }
    // The object's own address is registered as the host, and a copy's destructor would restore
    // the saved state a second time.
    RecordedBoxes(const RecordedBoxes&) = delete;
    RecordedBoxes& operator=(const RecordedBoxes&) = delete;

    bool canShowBox() const override { return true; }
    unsigned int showBox(int type, QWidget*, const QString& title, const QString& text, unsigned int,
                         unsigned int defaultButton, bool) override
    {
        // The two-argument arg() fills title and text in one pass, so a placeholder that happens
        // to stand in the title is not replaced by the text.
        shown << QStringLiteral("%1|%2|%3").arg(type).arg(title, text);
        return defaultButton;
    }
    QWidget* mainWindow() const override { return nullptr; }
    void setMainWindow(QWidget*) override {}

    QStringList shown;

private:
    MessageBoxHost* m_saved;
    bool m_savedWaitMode;
};

TEST_F(InteractiveLoad, ACommandThatFailsIsReportedByTheWindowsCommandRunner)
{
    // The window's runner titles its critical box with the command's module word.
    const QString missing = QStringLiteral("/nonexistent-folder/none.vap");
    // Lives only for the test body: it is destroyed before TearDown, which then puts back the wait
    // mode from before SetUp.
    RecordedBoxes boxes;
    run(missing, [](VolumeFieldComponentChoserDialog& dialog) { dialog.cancelButton->click(); });
    EXPECT_FALSE(dialogShown);
    // Joining all records makes the comparison fail on an extra box as well as on a missing one.
    // The leading 3 is the box type.
    EXPECT_EQ(boxes.shown.join(QLatin1Char('\n')).toStdString(),
              ("3|Tessaro|File '" + missing + "' does not exist.").toStdString());
    EXPECT_TRUE(loadedNames().isEmpty());
    EXPECT_FALSE(componentsKeyLeft());
}

}  // namespace
}  // namespace tessaro::testing
