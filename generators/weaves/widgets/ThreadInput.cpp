/*
 * Turns one ThreadType record into a block of input rows and back again. A record comes in through
 * setThreadType, from read as well as loadThread, and goes out through getThreadType, which reads
 * the widgets afresh, so write, check and saveThread act on what the rows hold at that moment.
 * profileTypeChanged decides which rows are hidden, editable or fixed, while ropeTypeChanged,
 * setRopeParameters and setRegMultiParameters fill the rows whose values follow from others. Those
 * three change no row unless the rope or bundle profile they belong to is selected, so they can
 * share signals.
 */
#include "generators/weaves/widgets/ThreadInput.h"

#include "core/TSUtilityLib/Logger.h"
#include "core/settings/SettingsMap.h"
#include "core/startup/FileDialogs.h"
#include "gui/inputs/ComboInput.h"
#include "gui/inputs/DoubleInput.h"
#include "gui/inputs/InputGroup.h"
#include "gui/inputs/TextInput.h"
#include "gui/inputs/UintInput.h"
#include "modules/materialdb/widgets/MaterialChooserInput.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSignalBlocker>
#include <QWidget>

namespace tessaro::Textavo {

namespace {

// The position in this list matters: profileTypeChanged and the other slots test the index, with
// Random Multifil at 3, Rope at 4 and Regular Bundle at 5. kProfileWords must keep the same order,
// since it supplies the key stored in the record, such as "Bundle" for position 5.
const QString kProfileItems = QStringLiteral(
    "Monofil Circular;Monofil Elliptical;Monofil Rectangular;Random Multifil;Rope;Regular Bundle");
const QString kProfileWords = QStringLiteral("Circular;Elliptical;Rectangular;Multifil;Rope;Bundle");
// These words serve as both shown text and key, which is why ropeTypeChanged can pass currentText
// straight to the rope functions.
const QString kRopeWords = QStringLiteral("1x2;1x3;1x4;1x5;1x6;1x7;1x19;3x3;3x7;7x7;7x19");
// Position 0 is stored as false and position 1 as true, so swapping the entries would turn round
// the meaning of existing records.
const QString kDirections = QStringLiteral("left (S);right (Z)");
const QString kThreadFilter = QStringLiteral("Thread Type Settings (*.tps)");

}  // namespace

ThreadInput::ThreadInput(InputGroup* group, QObject* parent, const QString& key, int materialNumber,
                         bool showStiffness)
    : QObject(parent), m_key(key), m_showStiffness(showStiffness)
{
    const QString none;
    m_heading = new DoubleInput(QStringLiteral("Filament"), none, none, none, none);
    m_profile = new ComboInput(QStringLiteral("Profile Type"), none, kProfileItems, kProfileWords, none);
    m_material =
        new MaterialChooserInput(QStringLiteral("Material (%1)").arg(materialNumber), none, false, true, true, true, none);
    m_material->setMaterialID(true, materialNumber);
    m_rope = new ComboInput(QStringLiteral("Rope Type"), none, kRopeWords, kRopeWords, none);
    m_width = new DoubleInput(QStringLiteral("Width"), none, QStringLiteral("m"), none, none);
    m_height = new DoubleInput(QStringLiteral("Height"), none, QStringLiteral("m"), none, none);
    m_stiffness = new DoubleInput(
        QStringLiteral("Stiffness"), none, none,
        QStringLiteral("Defines the bending behaviour of a thread. The value must be in the range from 0 to 1."), none);
    m_name = new TextInput(QStringLiteral("Thread Type Name"), none,
                           QStringLiteral("You can give the thread type a meaningful name."));
    m_filamentNumber = new UintInput(QStringLiteral("Number"), none, none, none, QStringLiteral("min1;max10000"));
    m_filamentDiameter = new DoubleInput(QStringLiteral("Diameter"), none, QStringLiteral("m"), none, none);
    m_lay1 = new DoubleInput(QStringLiteral("Length of Lay 1"), none, QStringLiteral("m"), none, none);
    m_lay2 = new DoubleInput(QStringLiteral("Length of Lay 2"), none, QStringLiteral("m"), none, none);
    m_direction1 = new ComboInput(QStringLiteral("Direction of Rotation 1"), none, kDirections, none);
    m_direction2 = new ComboInput(QStringLiteral("Direction of Rotation 2"), none, kDirections, none);
    m_oscillation = new DoubleInput(QStringLiteral("Lateral Oscillation"), none, QStringLiteral("m"), none, none);
    m_save = new QPushButton(QStringLiteral("Save Thread"));
    m_load = new QPushButton(QStringLiteral("Load Thread"));
    // The group is optional. Without one the editor is not registered, and its write, read and
    // check have to be called directly.
    if (group)
        group->add(this);

    connect(m_save, &QPushButton::clicked, this, &ThreadInput::saveThread);
    connect(m_load, &QPushButton::clicked, this, &ThreadInput::loadThread);
    connect(m_profile, &QComboBox::currentIndexChanged, this, &ThreadInput::profileTypeChanged);
    connect(m_rope, &QComboBox::currentIndexChanged, this, &ThreadInput::ropeTypeChanged);
    // The filament diameter determines both a rope's diameter and a bundle's limits, so it drives
    // both slots; the profile test at the top of each lets only the matching one act.
    connect(m_filamentDiameter, &DoubleInput::valueChanged, this, &ThreadInput::setRopeParameters);
    connect(m_filamentDiameter, &DoubleInput::valueChanged, this, &ThreadInput::setRegMultiParameters);
    // The width waits for the end of editing, because a half-typed, too small width would already
    // cut the filament number down.
    connect(m_width, &QLineEdit::editingFinished, this, &ThreadInput::setRegMultiParameters);
    connect(m_filamentNumber, &QSpinBox::valueChanged, this, &ThreadInput::setRegMultiParameters);
    connect(m_material, qOverload<const ConstituentMaterial&>(&MaterialChooserInput::materialChanged), this,
            &ThreadInput::materialChangedSlot);
    connect(m_material, &MaterialChooserInput::colorChanged, this, &ThreadInput::materialColorChanged);
}

// The members are QPointers, so when a page is destroyed before the editor, the parts it owned
// read as null here instead of dangling.
ThreadInput::~ThreadInput()
{
    // Parts never laid out on a page have no owner but this editor.
    deleteUnplacedPart(m_heading);
    deleteUnplacedPart(m_profile);
    deleteUnplacedPart(m_material);
    deleteUnplacedPart(m_rope);
    deleteUnplacedPart(m_width);
    deleteUnplacedPart(m_height);
    deleteUnplacedPart(m_stiffness);
    deleteUnplacedPart(m_name);
    deleteUnplacedPart(m_filamentNumber);
    deleteUnplacedPart(m_filamentDiameter);
    deleteUnplacedPart(m_lay1);
    deleteUnplacedPart(m_lay2);
    deleteUnplacedPart(m_direction1);
    deleteUnplacedPart(m_direction2);
    deleteUnplacedPart(m_oscillation);
    deleteUnplacedPart(m_save);
    deleteUnplacedPart(m_load);
}

// Reads hidden rows too, so values that the current profile does not use still end up in the
// record.
ThreadType ThreadInput::getThreadType() const
{
    ThreadType t;
    t.name = m_name->text();
    t.type = m_profile->getCurrentKey();
    t.ropeType = m_rope->getCurrentKey();
    t.setMaterial(m_material->getMaterial());
    t.width = m_width->getValue();
    t.stiffness = m_stiffness->getValue();
    // The height row is hidden for a circular profile and may hold a leftover value, so the
    // diameter supplies both: a width of 1e-4 gives a height of 1e-4.
    t.height = t.type == QLatin1String("Circular") ? t.width : m_height->getValue();
    t.filamentNumber = m_filamentNumber->value();
    t.filamentDiameter = m_filamentDiameter->getValue();
    t.filamentOscillation = m_oscillation->getValue();
    t.layLength1 = m_lay1->getValue();
    t.layLength2 = m_lay2->getValue();
    t.layDirection1 = m_direction1->currentIndex() != 0;
    t.layDirection2 = m_direction2->currentIndex() != 0;
    return t;
}

void ThreadInput::setThreadType(const ThreadType& t)
{
    {
        // The rows are filled one by one; blocking keeps the slots from computing with a mix of
        // old and new values. The material row is not blocked.
        const QSignalBlocker b1(m_filamentNumber.data());
        const QSignalBlocker b2(m_width.data());
        const QSignalBlocker b3(m_filamentDiameter.data());
        const QSignalBlocker b4(m_profile.data());
        const QSignalBlocker b5(m_rope.data());
        m_name->setText(t.name);
        // The record holds the key, such as "Bundle", not the listed text "Regular Bundle".
        m_profile->setCurrentItemText(t.type);
        m_rope->setCurrentItemText(t.ropeType);
        m_material->setMaterial(t.material);
        m_width->setValue(t.width);
        m_height->setValue(t.height);
        m_stiffness->setValue(t.stiffness);
        m_filamentDiameter->setValue(t.filamentDiameter);
        m_filamentNumber->setValue(t.filamentNumber);
        m_oscillation->setValue(t.filamentOscillation);
        m_lay1->setValue(t.layLength1);
        m_lay2->setValue(t.layLength2);
        m_direction1->setCurrentIndex(t.layDirection1 ? 1 : 0);
        m_direction2->setCurrentIndex(t.layDirection2 ? 1 : 0);
        // The blocked combos cannot start these slots, so they are called by hand. They also
        // replace stored values with derived ones: a rope gets its width, height and filament
        // number from its construction, and a bundle gets its height.
        profileTypeChanged();
        ropeTypeChanged();
    }
}

void ThreadInput::setMaterialLabel(const QString& label, int materialId)
{
    m_material->setLabelText(label);
    m_material->setMaterialID(true, materialId);
}

void ThreadInput::write(SettingsMap& map)
{
    // The push puts the record under this editor's key, and the matching pop returns the map to
    // the caller's level; without it, whatever is written next would land under this key.
    map.push(m_key);
    getThreadType().writeToMap(map, QStringLiteral("Material"));
    map.pop(1);
}

void ThreadInput::read(SettingsMap& map)
{
    ThreadType t;
    map.push(m_key);
    t.readFromMap(map, 5, QStringLiteral("Material"));
    map.pop(1);
    setThreadType(t);
}

bool ThreadInput::check(QString& message)
{
    // Judges a record built from the rows, not the one last read, so a stiffness just set to 1.5
    // is rejected.
    return getThreadType().check(message);
}

void ThreadInput::addToLayout(QGridLayout* grid, int row, int column)
{
    // Each part has a fixed grid row, so hiding one moves no other to a different row. An editor
    // placed at row 2 takes rows 2 to 17, and the owner's next part belongs at row 18.
    m_name->addToLayout(grid, row + 0, column);
    m_profile->addToLayout(grid, row + 1, column);
    m_rope->addToLayout(grid, row + 2, column);
    m_material->addToLayout(grid, row + 3, column);
    m_width->addToLayout(grid, row + 4, column);
    m_height->addToLayout(grid, row + 5, column);
    m_stiffness->addToLayout(grid, row + 6, column);
    m_heading->addToLayout(grid, row + 7, column);
    DialogInput* indented[] = {m_filamentNumber, m_filamentDiameter, m_lay1, m_lay2,
                               m_direction1,     m_direction2,       m_oscillation};
    // The bound must match the length of the array. Its entries take rows 8 to 14, directly above
    // the buttons at 15.
    for (int k = 0; k < 7; ++k) {
        indented[k]->indent = 1;
        indented[k]->addToLayout(grid, row + 8 + k, column);
    }
    // The box layout makes both buttons children of this widget, and the grid hands the widget to
    // its page, so the page owns them from here on.
    auto* buttons = new QWidget;
    auto* box = new QHBoxLayout(buttons);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(m_load);
    box->addWidget(m_save);
    grid->addWidget(buttons, row + 15, column, 1, 1, Qt::AlignLeft | Qt::AlignBottom);
    // No profile change touches this row's mode, so it stays hidden. Its value is still read and
    // checked.
    if (!m_showStiffness)
        m_stiffness->setGUIMode(Hidden);
}

void ThreadInput::setUnit(const QString& unit, double factor)
{
    // Only lengths are listed, as stiffness and filament number have no unit. Records stay in
    // metres: with "mm" and 1000, a width of 2e-4 is shown as 0.2.
    for (DoubleInput* input : {m_width.data(), m_height.data(), m_filamentDiameter.data(), m_lay1.data(),
                               m_lay2.data(), m_oscillation.data()})
        input->setUnit(unit, factor);
}

void ThreadInput::profileTypeChanged()
{
    // Every profile starts from the same state, width and height editable and the filament rows
    // hidden, so no case has to undo what the previous profile left behind.
    m_width->setGUIMode(Active);
    m_height->setGUIMode(Active);
    m_width->setCaption(QStringLiteral("Thread Width"));
    for (DialogInput* input : std::initializer_list<DialogInput*>{m_rope, m_heading, m_filamentNumber,
                                                                  m_filamentDiameter, m_lay1, m_lay2, m_direction1,
                                                                  m_direction2, m_oscillation})
        input->setGUIMode(Hidden);
    switch (m_profile->currentIndex()) {
    case 0:
        m_width->setCaption(QStringLiteral("Thread Diameter"));
        m_height->setGUIMode(Hidden);
        break;
    case 3:
        // ropeTypeChanged may have left the numbered captions "Length of Lay 1" and "Direction of
        // Rotation 1", but this profile has a single lay.
        m_lay1->setCaption(QStringLiteral("Length of Lay"));
        m_direction1->setCaption(QStringLiteral("Direction of Rotation"));
        m_heading->setGUIMode(Fixed);
        for (DialogInput* input : std::initializer_list<DialogInput*>{m_filamentNumber, m_filamentDiameter,
                                                                      m_oscillation, m_lay1, m_direction1})
            input->setGUIMode(Active);
        break;
    case 4:
        m_heading->setGUIMode(Fixed);
        for (DialogInput* input : std::initializer_list<DialogInput*>{m_rope, m_filamentDiameter, m_lay1, m_lay2,
                                                                      m_direction1, m_direction2})
            input->setGUIMode(Active);
        // These three are results of the rope construction and the filament diameter, so they are
        // shown but cannot be typed.
        m_filamentNumber->setGUIMode(Fixed);
        m_width->setGUIMode(Fixed);
        m_height->setGUIMode(Fixed);
        // Must follow the loop above, which activates both lays; for a single-strand rope this
        // call hides the second one again.
        ropeTypeChanged();
        break;
    case 5:
        m_heading->setGUIMode(Fixed);
        // The height is computed from the other rows, while the width stays editable because it
        // limits how many filaments fit.
        m_height->setGUIMode(Fixed);
        m_filamentNumber->setGUIMode(Active);
        m_filamentDiameter->setGUIMode(Active);
        setRegMultiParameters();
        break;
    default:
        break;
    }
}

void ThreadInput::ropeTypeChanged()
{
    const QString rope = m_rope->currentText();
    logDebug("The rope-type is %s.\n", rope.toLocal8Bit().constData());
    // setThreadType calls this for every profile. Without the test, a multifil record with 40
    // filaments would have its number overwritten by that of the hidden rope row.
    if (m_profile->currentIndex() != 4)
        return;
    if (ropeFilamentCount(rope) > 0) {
        m_filamentNumber->setValue(ropeFilamentCount(rope));
        // If one strand holds all filaments, there is only one lay: 1x7 has 7 of 7 in its strand.
        // 3x7 has 21 in three strands, so the strands have a lay of their own and the second pair
        // of rows appears.
        if (ropeFilamentsPerStrand(rope) == ropeFilamentCount(rope)) {
            m_lay1->setCaption(QStringLiteral("Length of Lay"));
            m_direction1->setCaption(QStringLiteral("Direction of Rotation"));
            m_lay2->setGUIMode(Hidden);
            m_direction2->setGUIMode(Hidden);
        } else {
            m_lay1->setCaption(QStringLiteral("Length of Lay 1"));
            m_direction1->setCaption(QStringLiteral("Direction of Rotation 1"));
            m_lay2->setGUIMode(Active);
            m_direction2->setGUIMode(Active);
        }
    }
    setRopeParameters();
}

void ThreadInput::setRopeParameters()
{
    if (m_profile->currentIndex() != 4)
        return;
    // The rope is treated as round, so one diameter fills both rows: 1x7 with filaments of 1e-5
    // gives 3e-5.
    const double D = ropeDiameter(m_rope->currentText(), m_filamentDiameter->getValue());
    m_width->setValue(D);
    m_height->setValue(D);
}

void ThreadInput::setRegMultiParameters()
{
    if (m_profile->currentIndex() != 5)
        return;
    ThreadType t = getThreadType();
    if (t.maxBundleFilaments() < m_filamentNumber->value()) {
        // The number's valueChanged leads back to this slot, so without the blocker the correction
        // would call it again from within itself.
        const QSignalBlocker blocker(m_filamentNumber.data());
        m_filamentNumber->setValue(t.maxBundleFilaments());
        // Keeps the record in step with the corrected row, so that bundleHeight does not work with
        // the rejected number.
        t.filamentNumber = m_filamentNumber->value();
    }
    m_height->setValue(t.bundleHeight());
}

void ThreadInput::materialChangedSlot()
{
    // Drops the material that the chooser's signal carries; a listener can get it from
    // getThreadType.
    emit materialChanged();
}

void ThreadInput::saveThread()
{
    const QString file = selectSaveFileName(QStringLiteral("Thread Type"), kThreadFilter);
    if (file.isEmpty())
        return;
    SettingsMap map;
    // Written without pushing m_key, so a file saved by one editor can be loaded by another with a
    // different key.
    getThreadType().writeToMap(map, QStringLiteral("Material"));
    map.writeFile(file, true, true);
}

void ThreadInput::loadThread()
{
    const QString file = selectFile(QStringLiteral("Thread Type"), kThreadFilter);
    // An empty name means that no file was chosen, and the rows stay as they are.
    if (file.isEmpty())
        return;
    SettingsMap map;
    map.readFile(file, true);
    ThreadType t;
    t.readFromMap(map, 5, QStringLiteral("Material"));
    setThreadType(t);
}

}  // namespace tessaro::Textavo
