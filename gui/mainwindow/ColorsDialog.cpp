/*
 * Moves colours and visibility between the widgets, a SettingsMap and the live ColorOptions.
 * readFromMap() and writeToMap() translate between widgets and map text, and applySettings()
 * copies the widgets into the live options. changed() goes the other way: it writes the live
 * options into a temporary map and hands that to readFromMap(). The signals sent by
 * applySettings() also arrive at changed(), so the options must be complete before they are sent.
 * The index of the scheme box ties the parts together: it selects the scheme word and decides
 * which pickers can be used.
 */
#include "gui/mainwindow/ColorsDialog.h"

#include "app/core/TS.h"
#include "core/settings/SettingsMap.h"
#include "core/startup/SettingsStore.h"
#include "structure/materials/ConstituentMaterial.h"
#include "view/state/ColorOptions.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QSignalBlocker>

namespace tessaro {

namespace {

// The order must match TSColors::schemeWords(), because the index in the combo box is used
// directly as the index of the stored word.
const char* const schemeEntries[] = {"User defined colors", "Colors from Material Database",
                                     "Colors with black BG", "Black & White", "Gray values",
                                     "Reversed gray values"};

QString colorKey(int id)
{
    return QStringLiteral("Material") + twoDigitMaterialID(id) + QStringLiteral("RGB");
}

QString visibilityKey(int id)
{
    return QStringLiteral("Material") + twoDigitMaterialID(id) + QStringLiteral("Visible");
}

QFrame* line()
{
    auto* frame = new QFrame;
    frame->setFrameShape(QFrame::HLine);
    frame->setFrameShadow(QFrame::Sunken);
    return frame;
}

RGB toRGB(const QColor& color)
{
    return {color.red(), color.green(), color.blue()};
}

}  // namespace

ColorButton::ColorButton(QWidget* parent)
    : QPushButton(parent)
{
    // The icon size has to be set first: setColor() takes the size of its swatch from it.
    setIconSize(QSize(32, 14));
    setColor(m_color);
    connect(this, &QPushButton::clicked, this, &ColorButton::choose);
}

void ColorButton::setColor(const QColor& color)
{
    m_color = color;
    // A swatch icon shows the colour as it is; a background style would be
    // shaded by the button's bevel (pure red showed as pink).
    QPixmap swatch(iconSize());
    swatch.fill(color);
    QPainter painter(&swatch);
    painter.setPen(palette().color(QPalette::Dark));
    // An outline drawn with a one pixel pen reaches one pixel beyond the rectangle's width and
    // height. Shrunk to 31 by 13, it covers exactly the 32 by 14 pixels of the swatch; otherwise
    // its right and bottom edges would be cut off.
    painter.drawRect(swatch.rect().adjusted(0, 0, -1, -1));
    painter.end();
    setIcon(QIcon(swatch));
}

void ColorButton::choose()
{
    const QColor chosen = QColorDialog::getColor(m_color, this);
    // Cancelling the colour dialog gives an invalid colour. colorChanged is sent only for a new
    // choice made here, so setting a colour from code stays silent.
    if (chosen.isValid() && chosen != m_color) {
        setColor(chosen);
        emit colorChanged(chosen);
    }
}

ColorsDialog::ColorsDialog(QWidget* parent)
    : TDialog(parent, Qt::WindowFlags(), true, false)
{
    setWindowTitle(QStringLiteral("Color & Visibility Options"));
    // The pickers are null until buildWidgets() has run, so the buttons and widgets come before
    // the loop that fills them.
    createButtons();
    SettingsMap& startup = SettingsStore::instance().startupSettings;
    startup.setPrefix(QStringLiteral("Tessaro:ColorOptions:MaterialColorsUser"));
    // readFromMap() leaves the material pickers alone for schemes other than the first, so the
    // user colours put in here stay visible under those schemes.
    for (int i = 0; i < 16; ++i) {
        QColor color;
        if (parseColor(startup, colorKey(i), color))
            pickers[static_cast<std::size_t>(i)]->setColor(color);
    }
    startup.resetPrefix();
    loadCurrentSettings();
    ColorOptions& options = ColorOptions::instance();
    connect(&options.colors, &TSColors::changed, this, &ColorsDialog::changed);
    connect(&options.visibility, &TSVisibility::changed, this, &ColorsDialog::changed);
    connect(&TS::instance(), &TS::MaterialsChanged, this, &ColorsDialog::changed);
}

QLayout* ColorsDialog::buildWidgets()
{
    auto* grid = new QGridLayout;
    auto* top = new QGridLayout;
    top->addWidget(new QLabel(QStringLiteral("Color Scheme")), 0, 0);
    schemeBox = new QComboBox;
    for (const char* entry : schemeEntries)
        schemeBox->addItem(QString::fromLatin1(entry));
    top->addWidget(schemeBox, 0, 1);
    grid->addLayout(top, 0, 0);
    grid->addWidget(line(), 1, 0, 1, 3);
    // Material i sits in row i + 2, below the scheme row and the line: rows 2 to 17, which leaves
    // 18 for the second line and 19 for the background.
    for (int i = 0; i < 16; ++i) {
        const auto k = static_cast<std::size_t>(i);
        idLabels[k] = new QLabel;
        pickers[k] = new ColorButton;
        visibleBoxes[k] = new QCheckBox(QStringLiteral("visible"));
        grid->addWidget(idLabels[k], i + 2, 0);
        grid->addWidget(pickers[k], i + 2, 1);
        grid->addWidget(visibleBoxes[k], i + 2, 2);
    }
    grid->addWidget(line(), 18, 0, 1, 3);
    backgroundLabel = new QLabel(QStringLiteral("Background Color"));
    backgroundPicker = new ColorButton;
    grid->addWidget(backgroundLabel, 19, 0);
    grid->addWidget(backgroundPicker, 19, 1);
    updateLabels();
    // Connected only after the entries and pickers exist. Adding the first entry moves the index
    // from -1 to 0, and colorModeChanged() would then use null pickers.
    connect(schemeBox, &QComboBox::currentIndexChanged, this, &ColorsDialog::colorModeChanged);
    connect(&TS::instance(), &TS::MaterialsChanged, this, &ColorsDialog::updateLabels);
    return grid;
}

QString ColorsDialog::colorText(const QColor& color)
{
    return QStringLiteral("%1,%2,%3").arg(color.red()).arg(color.green()).arg(color.blue());
}

// Writes to color only when it returns true. Callers can therefore reuse one QColor in a loop and
// skip a missing or malformed key without passing on the colour of the material before.
bool ColorsDialog::parseColor(SettingsMap& map, const QString& key, QColor& color)
{
    if (!map.contains(key))
        return false;
    const std::vector<std::int32_t> values = map.getIntVector(key);
    if (values.size() != 3)
        return false;
    color = QColor(values[0], values[1], values[2]);
    return true;
}

void ColorsDialog::updateLabels()
{
    const std::vector<ConstituentMaterial> materials = structureMaterials();
    for (int i = 0; i < 16; ++i) {
        const auto k = static_cast<std::size_t>(i);
        // The structure may have fewer than 16 materials; the remaining rows keep their ID and get
        // an empty name.
        const QString name = k < materials.size() ? materials[k].displayName(false) : QString();
        idLabels[k]->setText(QStringLiteral("ID ") + twoDigitMaterialID(i) + QStringLiteral(": ") + name);
    }
}

void ColorsDialog::colorModeChanged(int mode)
{
    const std::vector<ConstituentMaterial> materials = structureMaterials();
    for (int i = 0; i < 16; ++i) {
        const auto k = static_cast<std::size_t>(i);
        const bool manual = k < materials.size() && materials[k].isManual();
        // User colours (0) can be edited for all IDs, database colours (1) only for manual
        // materials. With three materials of which only ID 1 is manual, mode 1 enables just that
        // picker. Other modes, and -1 for no scheme, disable them all.
        pickers[k]->setEnabled(mode == 0 || (mode == 1 && manual));
    }
    backgroundPicker->setEnabled(mode == 0 || mode == 1);
    updateLabels();
}

bool ColorsDialog::readFromMap(SettingsMap& map)
{
    map.push(QStringLiteral("MaterialVisibility"));
    // A missing key leaves its check box as it is, so a partial map changes only what it names.
    for (int i = 0; i < 16; ++i)
        if (map.contains(visibilityKey(i)))
            visibleBoxes[static_cast<std::size_t>(i)]->setChecked(map.getBool(visibilityKey(i)));
    map.pop(1);
    map.push(QStringLiteral("MaterialColors"));
    const QString word = map.contains(QStringLiteral("Scheme")) ? map.getString(QStringLiteral("Scheme")) : QString();
    const int index = static_cast<int>(std::find_if(TSColors::schemeWords().begin(), TSColors::schemeWords().end(),
                                                    [&word](const char* w) { return word == QLatin1String(w); })
                                       - TSColors::schemeWords().begin());
    // A word that matches none of the six entries clears the choice. Index -1 then takes the
    // branch for the fixed schemes below.
    schemeBox->setCurrentIndex(index < 6 ? index : -1);
    QColor color;
    if (schemeBox->currentIndex() == 0) {
        for (int i = 0; i < 16; ++i)
            if (parseColor(map, colorKey(i), color))
                pickers[static_cast<std::size_t>(i)]->setColor(color);
        if (parseColor(map, QStringLiteral("BackgroundRGB"), color))
            backgroundPicker->setColor(color);
        map.pop(1);
    } else {
        // Outside the user scheme the background comes from the user colours in the store's
        // current settings, not from map. That map is shared, so its prefix is saved and put back.
        map.pop(1);
        SettingsMap& current = SettingsStore::instance().current;
        const QString saved = current.currentPrefix();
        current.setPrefix(QStringLiteral("Tessaro:ColorOptions:MaterialColorsUser"));
        if (parseColor(current, QStringLiteral("BackgroundRGB"), color))
            backgroundPicker->setColor(color);
        current.setPrefix(saved);
    }
    return true;
}

bool ColorsDialog::writeToMap(SettingsMap& map)
{
    SettingsStore& store = SettingsStore::instance();
    SettingsMap& startup = store.startupSettings;
    const QString saved = startup.currentPrefix();
    startup.setPrefix(QStringLiteral("Tessaro:ColorOptions:MaterialColorsUser"));
    // The user colours are stored at start-up level whatever the scheme is, so choosing another
    // scheme does not lose them. The old prefix goes back before saving because other code uses
    // the same map.
    for (int i = 0; i < 16; ++i)
        startup.put(colorKey(i), colorText(pickers[static_cast<std::size_t>(i)]->color()));
    startup.put(QStringLiteral("BackgroundRGB"), colorText(backgroundPicker->color()));
    startup.setPrefix(saved);
    store.saveStartupSettings();

    map.push(QStringLiteral("MaterialVisibility"));
    for (int i = 0; i < 16; ++i)
        map.put(visibilityKey(i), visibleBoxes[static_cast<std::size_t>(i)]->isChecked());
    map.pop(1);
    map.push(QStringLiteral("MaterialColors"));
    const int index = schemeBox->currentIndex();
    map.put(QStringLiteral("Scheme"),
            index >= 0 && index < 6 ? QString::fromLatin1(TSColors::schemeWords()[static_cast<std::size_t>(index)])
                                    : QString());
    // The other schemes are described by their word alone; readFromMap() would not look at
    // material colours for them.
    if (index == 0) {
        for (int i = 0; i < 16; ++i)
            map.put(colorKey(i), colorText(pickers[static_cast<std::size_t>(i)]->color()));
        map.put(QStringLiteral("BackgroundRGB"), colorText(backgroundPicker->color()));
    }
    map.pop(1);
    return true;
}

bool ColorsDialog::applySettings()
{
    ColorOptions& options = ColorOptions::instance();
    TSColors& colors = options.colors;
    TSVisibility& visibility = options.visibility;
    bool colorChanged = false;
    bool flagChanged = false;
    {
        // The blockers hold back change signals until everything is copied. A signal in between
        // would run changed(), which could put old option values back into widgets not yet copied.
        const QSignalBlocker blockColors(&colors);
        const QSignalBlocker blockVisibility(&visibility);
        const int index = schemeBox->currentIndex();
        if (index != colors.schemeIndex()) {
            colors.setScheme(index >= 0 && index < 6
                                 ? QString::fromLatin1(TSColors::schemeWords()[static_cast<std::size_t>(index)])
                                 : QString());
            colorChanged = true;
        }
        for (int i = 0; i < 16; ++i) {
            const auto k = static_cast<std::size_t>(i);
            const RGB rgb = toRGB(pickers[k]->color());
            if (colors.userColors[k] != rgb) {
                colors.userColors[k] = rgb;
                colorChanged = true;
            }
            const bool on = visibleBoxes[k]->isChecked();
            if (visibility.isVisible(i) != on) {
                visibility.setVisible(i, on);
                flagChanged = true;
            }
        }
        const RGB background = toRGB(backgroundPicker->color());
        if (colors.backgroundColor != background) {
            colors.backgroundColor = background;
            colorChanged = true;
        }
    }
    // Sent after the blockers have ended, or the signals would be lost. However many values
    // differ, listeners get at most one signal for colours and one for visibility, and none if
    // nothing changed.
    if (colorChanged)
        emit colors.changed();
    if (flagChanged)
        emit visibility.changed();
    return true;
}

void ColorsDialog::changed()
{
    // The map is local, so passing the live options through it as text reuses readFromMap()
    // without writing to the stored settings.
    SettingsMap map;
    map.setPrefix(QStringLiteral("Tessaro:ColorOptions"));
    ColorOptions& options = ColorOptions::instance();
    options.colors.write(map);
    options.visibility.write(map);
    readFromMap(map);
}

void ColorsDialog::show()
{
    // Refreshes the widgets first, so the dialog opens with the live options and not with edits
    // left from an earlier, unapplied use.
    changed();
    TSDialog::show();
}

}  // namespace tessaro
