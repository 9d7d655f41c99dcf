/*
 * Builds one page of inputs per deposit model from a fixed table and moves their values between
 * the screen and a settings map. Models, input groups and combo box entries are filled side by
 * side, so a page's combo key is also its index in both vectors, and the other methods depend on
 * that. The model objects only supply the type name and whether Brinkman is needed. A change of
 * the combo box and a load from a map both end in brinkmanNeeded.
 */
#include "modules/filtration/widgets/ClogAndResWidget.h"

#include "core/settings/SettingsMap.h"
#include "core/text/TextFormat.h"
#include "gui/inputs/DoubleInput.h"
#include "gui/inputs/InputGroup.h"
#include "gui/inputs/UintInput.h"
#include "gui/mainwindow/widgets/GuiComboBox.h"
#include "modules/filtration/ResistivityModel.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QSignalBlocker>

namespace tessaro {

namespace {

const char* const kThresholdTip = "A voxel is considered as solid if more than this volume fraction becomes filled by "
                                  "deposited particles.\nOtherwise, it is consired as empty.";
const char* const kMinTip = "A voxel is considered as empty if less than this volume fraction is filled by deposited "
                            "particles.";
// %sigma_max is markup, so this text and kSigmaTip must pass through unitMarkupToText before
// display.
const char* const kMaxTip = "A voxel can be filled by deposited particles until this volume fraction is reached.\nIf "
                            "f_max is reached, the voxel will have the flow resistivity %sigma_max given below.";
const char* const kSigmaTip = "The flow resistivity of a voxel when a volume fraction of f_max is filled.\nFor "
                              "fractions between f_min and f_max the flow resistivity is interpolated linearly "
                              "between 0 and %sigma_max.";
const char* const kOffsetTip = "For z-positions smaller than or equal to this value, the cake model is used.\nFor "
                               "z-posizions larger than this value, the depth model is used.";

// One combo box entry; its position in the table becomes its key. buildLayout tests threshold
// first, then cakeAndDepth, and looks at offset only for a page with both ramps.
struct ClogPage
{
    const char* title;
    const char* model;
    bool cakeAndDepth;  // else a single model: threshold or linear ramp
    bool offset;
    bool threshold;
};

// The order is relied on elsewhere: setElementMode hides and shows pages by fixed keys and falls
// back to 0 or 4, and buildLayout picks a parameter name by key 0. A row inserted in the middle
// would shift these.
const ClogPage kClogPages[] = {
    {"Resolved Particles - Empty/Solid [Media]", "EmptySolid", false, false, true},
    {"Unresolved Particles - Linear [Media]", "Linear", false, false, false},
    {"Unresolved Particles - Cake|Depth Linear [Media]", "CakeAndDepthLinear", true, true, false},
    {"Resolved Particles - Empty/Solid [Element]", "CakeAndDepthEmptySolidFS", false, false, true},
    {"Unresolved Particles - Cake|Depth Linear [Element]", "CakeAndDepthLinearFS", true, false, false},
    {"Unresolved Particles - Cake|Depth Linear Extended [Element]", "CakeAndDepthLinearExtendedFS", true, false,
     false},
};

// The f_min, f_max and sigma_max inputs of one ramp; suffix names the key
// and the label part (" (Cake)", " (Depth)" or none).
void addClogRamp(InputGroup* group, const QString& keySuffix, const QString& labelSuffix)
{
    // With suffix Cake the three keys are RhoMinCake, RhoMaxCake and SigmaMaxCake; with none they
    // are RhoMin, RhoMax and SigmaMax. f_min may be 0, while the other two must be positive.
    new DoubleInput(group, QStringLiteral("Volume Fraction Threshold f_min") + labelSuffix,
                    QStringLiteral("RhoMin") + keySuffix, QString(), QString::fromLatin1(kMinTip),
                    QStringLiteral("min0;max1"));
    new DoubleInput(group, QStringLiteral("Max. Volume Fraction f_max") + labelSuffix,
                    QStringLiteral("RhoMax") + keySuffix, QString(), unitMarkupToText(QString::fromLatin1(kMaxTip)),
                    QStringLiteral("positive;max1"));
    new DoubleInput(group, unitMarkupToText(QStringLiteral("Max. Flow Resistivity %sigma_max") + labelSuffix),
                    QStringLiteral("SigmaMax") + keySuffix, unitMarkupToText(QStringLiteral("kg/(m%pow3s)")),
                    unitMarkupToText(QString::fromLatin1(kSigmaTip)), QStringLiteral("positive"));
}

}  // namespace

ClogAndResWidget::ClogAndResWidget(QWidget* parent)
    : QWidget(parent)
{
    buildLayout();
}

// Defined here because the header only declares ResistivityModel, and destroying the unique_ptr
// members needs the full type.
ClogAndResWidget::~ClogAndResWidget() = default;

void ClogAndResWidget::buildLayout()
{
    auto* grid = new QGridLayout;
    modelCombo = new GuiComboBox;
    grid->addWidget(modelCombo, 1, 1);
    int key = 0;
    for (const ClogPage& page : kClogPages) {
        // create returns null for a name it does not know, and the pointers are used unchecked
        // later, so each table name must match a model exactly.
        models.push_back(ResistivityModel::create(QString::fromLatin1(page.model)));
        auto* group = new InputGroup(this);
        groups.push_back(group);
        auto* box = new QGroupBox;
        auto* boxGrid = new QGridLayout(box);
        if (page.threshold) {
            // EmptySolid at key 0 stores its limit as RhoMax, the element threshold model as
            // RhoMaxCake.
            new DoubleInput(group, QStringLiteral("Volume Fraction Threshold"),
                            key == 0 ? QStringLiteral("RhoMax") : QStringLiteral("RhoMaxCake"), QString(),
                            QString::fromLatin1(kThresholdTip), QStringLiteral("positive;max1"));
        } else if (!page.cakeAndDepth) {
            addClogRamp(group, QString(), QString());
        } else {
            addClogRamp(group, QStringLiteral("Cake"), QStringLiteral(" (Cake)"));
            if (page.offset)
                new UintInput(group, QStringLiteral("Cake|Depth Border"), QStringLiteral("OffsetZ"),
                              QStringLiteral("Voxels"), QString::fromLatin1(kOffsetTip), QString());
            addClogRamp(group, QStringLiteral("Depth"), QStringLiteral(" (Depth)"));
        }
        group->addToLayout(boxGrid, 1, 1);
        modelCombo->addGroupBox(key, QString::fromLatin1(page.title), box);
        ++key;
    }
    setLayout(grid);
    // Connected last, so that filling the combo box does not send brinkmanNeeded.
    connect(modelCombo, &GuiComboBox::currentChanged, this, &ClogAndResWidget::modelChoiceChanged);
}

// Gives an index that is valid for both vectors: a key outside 0 to 5, such as -1, becomes 0.
int ClogAndResWidget::currentKey() const
{
    const int key = modelCombo->getCurrentKey();
    return key >= 0 && key < int(models.size()) ? key : 0;
}

QString ClogAndResWidget::currentModelName() const
{
    return models[std::size_t(currentKey())]->name();
}

bool ClogAndResWidget::needsBrinkman() const
{
    return models[std::size_t(currentKey())]->requiresBrinkman();
}

// The chosen page is written twice, beside Type and again under GUI with the others, so the values
// of pages not chosen survive a save and load. Each push has its pop, which leaves the caller's
// level as it was.
void ClogAndResWidget::writeToMap(SettingsMap& map)
{
    const int key = currentKey();
    map.put("Type", models[std::size_t(key)]->name());
    groups[std::size_t(key)]->write(map);
    map.push("GUI");
    for (std::size_t i = 0; i < models.size(); ++i) {
        map.push(models[i]->name());
        groups[i]->write(map);
        map.pop(1);
    }
    map.pop(1);
}

// First fills every page from the GUI level, then reads the chosen page again from the current
// one. An unknown or missing Type selects page 0, EmptySolid.
void ClogAndResWidget::readFromMap(SettingsMap& map)
{
    map.push("GUI");
    for (std::size_t i = 0; i < models.size(); ++i) {
        map.push(models[i]->name());
        groups[i]->read(map);
        map.pop(1);
    }
    map.pop(1);
    const QString type = map.getString("Type", QString());
    std::size_t chosen = 0;
    for (std::size_t i = 0; i < models.size(); ++i) {
        if (models[i]->name() == type) {
            chosen = i;
            break;
        }
    }
    // The values beside "Type" win over the dialog's copy.
    groups[chosen]->read(map);
    {
        // The signal below tells the dialog once; the combo's own would repeat it.
        const QSignalBlocker quiet(modelCombo);
        modelCombo->selectKey(int(chosen));
    }
    emit brinkmanNeeded(models[chosen]->requiresBrinkman());
}

bool ClogAndResWidget::check(QString& message)
{
    return groups[std::size_t(currentKey())]->check(message);
}

void ClogAndResWidget::setElementMode(bool element)
{
    const int remembered = modelCombo->getCurrentKey();
    for (int key = 0; key < 3; ++key)
        modelCombo->setKeyVisible(key, !element);
    for (int key = 3; key < 6; ++key)
        modelCombo->setKeyVisible(key, element);
    // With key 1 chosen, switching to element mode selects 4; a choice that is still visible is
    // kept. Signals are not blocked here, so the new selection can reach modelChoiceChanged.
    if (!modelCombo->isKeyVisible(remembered))
        modelCombo->selectKey(element ? 4 : 0);
}

// Unlike currentKey, this ignores a key out of range instead of taking page 0.
void ClogAndResWidget::modelChoiceChanged(int key)
{
    if (key >= 0 && key < int(models.size()))
        emit brinkmanNeeded(models[std::size_t(key)]->requiresBrinkman());
}

}  // namespace tessaro
