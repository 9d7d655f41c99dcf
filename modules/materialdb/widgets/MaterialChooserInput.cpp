/*
 * Presents a constituent material as a button and keeps the button text, the swatch and the fixed
 * label in step with one record. refresh() derives name, colour and icon from that record, and the
 * setters that change the record or the shown ID call it. A choice in the dialog and a read from
 * the settings both pass through setMaterial(), which announces the material after the display is
 * up to date. findColor() picks the swatch colour from the ID, the data base or plain white,
 * depending on the colour scheme and on whether an ID is shown.
 */
#include "modules/materialdb/widgets/MaterialChooserInput.h"

#include "core/settings/SettingsMap.h"
#include "gui/inputs/InputGroup.h"
#include "gui/inputs/Palettes.h"
#include "gui/util/TextMetrics.h"
#include "modules/materialdb/DataBaseQueries.h"
#include "modules/materialdb/MaterialDataBase.h"
#include "modules/materialdb/widgets/MaterialDialog.h"
#include "view/state/ColorOptions.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <memory>
#include <vector>

namespace tessaro {

namespace {

// findColor() does not look this name up in the data base; such a material gets the fallback
// colour.
const QString manualName = QStringLiteral("Manual");

// Loaded on first use and shared by every row.
const QPixmap& fluidOverlay()
{
    // Local to the function because a QPixmap must not be built before the application object
    // exists, which a namespace-scope static would do.
    static const QPixmap pixmap(QStringLiteral(":/FluidOverlayIcon"));
    return pixmap;
}

const QPixmap& porousOverlay()
{
    static const QPixmap pixmap(QStringLiteral(":/PorousOverlayIcon"));
    return pixmap;
}

QColor idColor(int materialId)
{
    const TSColors& colors = ColorOptions::instance().colors;
    return QColor(colors.getMaterialColor(materialId, 0), colors.getMaterialColor(materialId, 1),
                  colors.getMaterialColor(materialId, 2), 255);
}

// The "Color:RGB" of the data-base material of that name; invalid when the
// name is missing or has no colour.
QColor dataBaseColor(const QString& name)
{
    const std::unique_ptr<SettingsMap> entry = getDataBaseMaterial(name, readMaterialDataBase(false));
    // Indexed up to 2 below, so a true result from readMaterialColor() has to come with three
    // entries.
    std::vector<std::int32_t> rgb;
    if (!readMaterialColor(entry.get(), rgb))
        return QColor();
    // A QColor built from a component outside 0..255 is invalid, and findColor() would take that
    // for a missing colour. Clamping keeps the entry usable: 300 becomes 255.
    return QColor(std::clamp(rgb[0], 0, 255), std::clamp(rgb[1], 0, 255), std::clamp(rgb[2], 0, 255), 255);
}

// 40 x 20 pixels: the colour, with the overlay square centred on it.
QPixmap makeSwatch(const QColor& color, const QPixmap* overlay)
{
    QPixmap swatch(40, 20);
    swatch.fill(color);
    if (overlay && !overlay->isNull()) {
        QPainter painter(&swatch);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawPixmap(QRect(10, 0, 20, 20), *overlay);
    }
    return swatch;
}

}  // namespace

MaterialChooserInput::MaterialChooserInput(InputGroup* group, const QString& labelText, const QString& keyText,
                                           bool undefinedAllowed, bool poreFluidAllowed, bool solidAllowed,
                                           bool porousAllowed, const QString& toolTip)
    : key(keyText),
      allowUndefined(undefinedAllowed),
      allowPoreFluid(poreFluidAllowed),
      allowSolid(solidAllowed),
      allowPorous(porousAllowed)
{
    // Runs before the group gets the row, so the group never holds one whose labels are still
    // null.
    init(labelText, toolTip);
    if (group)
        group->add(this);
}

MaterialChooserInput::MaterialChooserInput(const QString& labelText, const QString& keyText, int red, int green,
                                           int blue, bool undefinedAllowed, bool poreFluidAllowed,
                                           bool solidAllowed, bool porousAllowed, const QString& toolTip)
    : key(keyText),
      allowUndefined(undefinedAllowed),
      allowPoreFluid(poreFluidAllowed),
      allowSolid(solidAllowed),
      allowPorous(porousAllowed)
{
    const QColor color(std::clamp(red, 0, 255), std::clamp(green, 0, 255), std::clamp(blue, 0, 255), 255);
    setIcon(QIcon(makeSwatch(color, nullptr)));
    // Must be set before init(), whose refresh() would otherwise replace this icon with the swatch
    // of the material.
    m_fixedIcon = true;
    init(labelText, toolTip);
}

MaterialChooserInput::MaterialChooserInput(const QString& labelText, const QString& keyText,
                                           bool undefinedAllowed, bool poreFluidAllowed, bool solidAllowed,
                                           bool porousAllowed, const QString& toolTip)
    : key(keyText),
      allowUndefined(undefinedAllowed),
      allowPoreFluid(poreFluidAllowed),
      allowSolid(solidAllowed),
      allowPorous(porousAllowed)
{
    init(labelText, toolTip);
}

MaterialChooserInput::~MaterialChooserInput()
{
    // The guards are used instead of the public raw pointers: once a label has been deleted by its
    // parent widget, its guard is null while the raw pointer dangles.
    deleteUnplacedPart(m_labelGuard);
    deleteUnplacedPart(m_fixedLabelGuard);
}

void MaterialChooserInput::init(const QString& labelText, const QString& toolTip)
{
    label = new QLabel(labelText);
    fixedLabel = new QLabel;
    m_labelGuard = label;
    m_fixedLabelGuard = fixedLabel;
    setStyleSheet(QStringLiteral("text-align:left"));
    setToolTip(QStringLiteral("Click to choose another constituent material."));
    if (!toolTip.isEmpty()) {
        label->setToolTip(toolTip);
        fixedLabel->setToolTip(toolTip);
    }
    // Comes before refresh(), which scales the swatch to iconSize().
    setIconSize(getIdLabelSize());
    refresh();
    connect(this, &QPushButton::clicked, this, &MaterialChooserInput::startDialog);
}

// With a scheme other than DataBase, a shown ID decides the colour alone. In the remaining cases
// the record decides, with the ID colour, or white if no ID is shown, as fallback. For example,
// with the DataBase scheme and ID 3 shown, a solid that has no colour in the data base gets the
// colour of ID 3.
QColor MaterialChooserInput::findColor() const
{
    const QColor white(255, 255, 255, 255);
    const bool byDataBase = ColorOptions::instance().colors.schemeIndex() == TSColors::DataBase;
    if (!byDataBase && m_showId)
        return idColor(m_materialId);

    const ConstituentMaterial& m = m_material;
    const QColor fallback = m_showId ? idColor(m_materialId) : white;
    if (m.materialType == 1 && m.solidName == manualName)
        return fallback;

    QColor found;
    // A solid or porous material is coloured by its solid; without one, found stays invalid and
    // the fallback applies.
    if ((m.materialType == 1 || m.materialType == 2) && m.hasSolid == 1 && m.solidName != manualName) {
        found = dataBaseColor(m.solidName);
    } else if (m.materialType == 0) {
        // An empty pore is white even when an ID is shown.
        if (m.hasFluid != 1)
            return white;
        if (m.fluidName != manualName)
            found = dataBaseColor(m.fluidName);
    }
    // An invalid colour means that no lookup took place or that it found nothing.
    return found.isValid() ? found : fallback;
}

void MaterialChooserInput::refresh()
{
    const QString name = m_material.displayName(allowPoreFluid);
    // Updated even when the icon is fixed, so swatchColor() and colorChanged follow the material
    // while the icon keeps its own colour.
    m_color = findColor();
    if (!m_fixedIcon) {
        const QPixmap* overlay = nullptr;
        if (m_material.materialType == 0 && m_material.hasFluid == 1)
            overlay = &fluidOverlay();
        else if (m_material.materialType == 2)
            overlay = &porousOverlay();
        const QPixmap swatch = makeSwatch(m_color, overlay);
        // The 40 x 20 swatch is stretched to the icon size without keeping its proportions, so it
        // fills the icon area.
        setIcon(QIcon(swatch.scaled(iconSize(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
    }
    setText(name + QStringLiteral(" ..."));
    fixedLabel->setText(name);
    // Emitted on every refresh, even when the colour is the same as before.
    emit colorChanged(m_color);
}

void MaterialChooserInput::setMaterial(const ConstituentMaterial& material)
{
    m_material = material;
    // Refreshing first means that receivers of materialChanged already find the new name and
    // swatchColor(). The order is colorChanged, then the record signal, then the two ID signals.
    refresh();
    emit materialChanged(m_material);
    if (m_showId) {
        emit materialChanged(m_materialId);
        emit porousChanged(m_materialId, m_material.materialType == 2);
    }
}

void MaterialChooserInput::slotSetMaterial(const ConstituentMaterial& material)
{
    m_material = material;
    // colorChanged still goes out from here; the material and porous signals are the ones left
    // out, so two rows can be kept equal without answering each other's materialChanged.
    refresh();
}

ConstituentMaterial MaterialChooserInput::getMaterial() const
{
    return m_material;
}

void MaterialChooserInput::setMaterialID(bool showId, int materialId)
{
    m_showId = showId;
    m_materialId = materialId;
    // The ID affects the fallback colour, and outside the DataBase scheme the whole choice, so the
    // swatch has to be rebuilt.
    refresh();
}

void MaterialChooserInput::setLabelText(const QString& text)
{
    label->setText(text);
}

void MaterialChooserInput::setInputEnabled(bool enabled)
{
    label->setEnabled(enabled);
    setEnabled(enabled);
}

void MaterialChooserInput::hideInput()
{
    label->setVisible(false);
    setVisible(false);
}

void MaterialChooserInput::showInput()
{
    setPartVisible(label, true);
    setPartVisible(this, true);
}

void MaterialChooserInput::startDialog()
{
    MaterialDialog dialog(m_material, QStringLiteral("Material Selector"), allowUndefined, allowPoreFluid,
                          allowSolid, allowPorous);
    dialog.exec();
    // Read however the dialog was closed; the result of exec() plays no part, and the comparison
    // below decides whether there is a change.
    const ConstituentMaterial chosen = dialog.getMaterial();
    // An equal record is dropped, so closing the dialog without a change sends no signals.
    if (chosen != m_material)
        setMaterial(chosen);
}

void MaterialChooserInput::write(SettingsMap& map)
{
    // write normalises the names to the flags; the shown record stays as it is.
    ConstituentMaterial record = m_material;
    record.write(map, key);
}

void MaterialChooserInput::read(SettingsMap& map)
{
    // A default record is filled, so nothing of the material shown before is carried over. The 5
    // is the format version handed to the record.
    ConstituentMaterial record;
    record.read(map, 5, key);
    setMaterial(record);
}

bool MaterialChooserInput::check(QString& /*message*/)
{
    return true;
}

void MaterialChooserInput::addToLayout(QGridLayout* grid, int row, int column)
{
    grid->addLayout(makeLayout(label), row, column);
    grid->addWidget(this, row, column + 1, 1, columnSpan);
    // Shares the cells of the button; just one of the two should be visible, and the label stays
    // hidden until setGUIMode() is called with Fixed.
    grid->addWidget(fixedLabel, row, column + 1, 1, columnSpan);
    fixedLabel->setVisible(false);
}

int MaterialChooserInput::rowCount()
{
    return 1;
}

void MaterialChooserInput::setGUIMode(Mode mode)
{
    label->setPalette(makeInactivePalette(mode));
    setPalette(makeFixedPalette(mode));
    // Label and button are first brought back and the fixed label hidden, and then the mode takes
    // away what it does not want. This lets a row leave Fixed or Hidden without knowing its
    // previous mode.
    setPartVisible(label, true);
    setPartVisible(this, true);
    fixedLabel->setVisible(false);
    // Fixed swaps the button for the plain name, which refresh() keeps current in both modes.
    if (mode == Fixed) {
        setPartVisible(fixedLabel, true);
        QPushButton::setVisible(false);
    } else if (mode == Hidden) {
        label->setVisible(false);
        QPushButton::setVisible(false);
    }
}

}  // namespace tessaro
