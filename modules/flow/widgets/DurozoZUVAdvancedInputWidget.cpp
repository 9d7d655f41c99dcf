/*
 * Holds the inner iteration record behind a one-line summary and moves it between the settings map
 * and the edit dialog. The record is the state that counts: the text is derived from it, so each
 * change has to be followed by refresh(). The dialog works on a copy that replaces the record only
 * on OK, and that path alone emits Edited(); reading settings does not.
 */
#include "modules/flow/widgets/DurozoZUVAdvancedInputWidget.h"

#include "core/settings/SettingsMap.h"
#include "core/settings/vocabulary/KeyVocabulary.h"
#include "gui/inputs/InputGroup.h"
#include "modules/flow/widgets/DurozoZUVAdvancedDialog.h"

#include <QGridLayout>
#include <QLabel>
#include <QToolButton>

namespace tessaro {

namespace {

const QString block = QStringLiteral("AdvancedSettings");

}  // namespace

// Type 0 gives the counts 1, 1, 1, type 1 gives 5, 1, 1 and type 2 gives 1, 1, 5; the tangential
// count is 1 in each case.
DurozoZUVInnerIterations DurozoZUVInnerIterations::preset(int type)
{
    DurozoZUVInnerIterations values;
    values.isPreset = 1;
    values.presetType = type;
    values.flowDirection = type == 1 ? 5 : 1;
    values.tangential = 1;
    values.pressureCorrection = type == 2 ? 5 : 1;
    return values;
}

DurozoZUVAdvancedInputWidget::DurozoZUVAdvancedInputWidget(InputGroup* group)
    : m_label(new QLabel(QStringLiteral("Advanced Settings")))
    , m_button(new QToolButton)
{
    setReadOnly(true);
    m_button->setText(QStringLiteral("Edit ..."));
    connect(m_button, &QToolButton::clicked, this, &DurozoZUVAdvancedInputWidget::startDialog);
    if (group)
        group->add(this);
    // Shows the default record before any settings are read: "<Preset - highPorosity - (5, 1,
    // 1)>".
    refresh();
}

DurozoZUVAdvancedInputWidget::~DurozoZUVAdvancedInputWidget()
{
    // Label and button are created without a parent, so no Qt parent deletes them before
    // addToLayout() has placed them. The QPointer members turn null if another owner deletes them
    // first.
    deleteUnplacedPart(m_label);
    deleteUnplacedPart(m_button);
}

QString DurozoZUVAdvancedInputWidget::summary(const DurozoZUVInnerIterations& r)
{
    QString prefix = QStringLiteral("<Manual - ");
    if (r.isPreset != 0) {
        if (r.presetType == 0)
            prefix = QStringLiteral("<Preset - default - ");
        else if (r.presetType == 1)
            prefix = QStringLiteral("<Preset - highPorosity - ");
        else
            prefix = QStringLiteral("<Preset - lowPorosity -");
    }
    // The numbers come from the record even for a preset; they are not recomputed from the type.
    return prefix + QStringLiteral("(%1, %2, %3)>").arg(r.flowDirection).arg(r.tangential).arg(r.pressureCorrection);
}

void DurozoZUVAdvancedInputWidget::refresh()
{
    setText(summary(m_record));
}

void DurozoZUVAdvancedInputWidget::write(SettingsMap& map)
{
    // The push must be matched by the pop below, or keys written later by other inputs would land
    // inside this block.
    map.push(block);
    map.put(keys::InnerIterIsPreset, m_record.isPreset);
    map.put(keys::InnerIterPresetType, m_record.presetType);
    map.put(keys::MaxNumberOfIterationsVelNormal, m_record.flowDirection);
    map.put(keys::MaxNumberOfIterationsVelTangential, m_record.tangential);
    map.put(keys::MaxNumberOfIterationsPc, m_record.pressureCorrection);
    map.pop(1);
}

void DurozoZUVAdvancedInputWidget::read(SettingsMap& map)
{
    // Settings without the block (built-in defaults, older start-up files)
    // keep the record: read as 0, 0, 0 they would make the page refuse OK.
    if (!map.contains(block))
        return;
    map.push(block);
    // A missing key inside an existing block reads as 0, which for this one means manual values.
    m_record.isPreset = map.getInt(keys::InnerIterIsPreset, 0);
    m_record.presetType = map.getInt(keys::InnerIterPresetType, 0);
    m_record.flowDirection = map.getInt(keys::MaxNumberOfIterationsVelNormal, 0);
    m_record.tangential = map.getInt(keys::MaxNumberOfIterationsVelTangential, 0);
    m_record.pressureCorrection = map.getInt(keys::MaxNumberOfIterationsPc, 0);
    map.pop(1);
    refresh();
}

// Tests the stored record rather than the shown text; message is changed only when the result is
// false.
bool DurozoZUVAdvancedInputWidget::check(QString& message)
{
    for (std::int32_t count : {m_record.flowDirection, m_record.tangential, m_record.pressureCorrection})
        if (count < 1 || count > 10) {
            message = QStringLiteral("The maximal iteration for inner loop is between 0 and 10!");
            return false;
        }
    return true;
}

void DurozoZUVAdvancedInputWidget::addToLayout(QGridLayout* grid, int row, int column)
{
    grid->addWidget(m_label, row, column);
    grid->addWidget(this, row, column + 1);
    grid->addWidget(m_button, row, column + 2);
}

void DurozoZUVAdvancedInputWidget::startDialog()
{
    // Declared before the dialog because the dialog keeps a reference to it. Any result but 1, the
    // accepted code of QDialog, drops the copy.
    DurozoZUVInnerIterations copy = m_record;
    DurozoZUVAdvancedDialog dialog(this, copy);
    if (dialog.exec() != 1)
        return;
    m_record = copy;
    refresh();
    emit Edited();
}

}  // namespace tessaro
