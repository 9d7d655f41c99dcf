/*
 * Edits the display preferences on five tabs and moves them between the widgets, one ViewOptions
 * record and a settings map. readFromMap loads the record and then fills the widgets; writeToMap
 * takes the widgets into the record before it writes the map. Settings of groups such as ColorBar
 * and DimBox3D live in the record's nested map under text keys, the others in plain fields.
 * Changes to how components are counted call one callback shared by all dialogs, and applySettings
 * runs the output command, resizes the main window and puts the structure view into the startup
 * settings.
 */
#include "app/viewcommands/dialogs/ViewDialog.h"

#include "app/viewcommands/OutputOptionsCmd.h"
#include "app/viewcommands/ViewHost.h"
#include "core/settings/SettingsMap.h"
#include "core/startup/MessageBox.h"
#include "core/startup/SettingsStore.h"
#include "core/text/TextFormat.h"
#include "gui/windowhost/WindowHost.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QDoubleValidator>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QRadioButton>
#include <QScreen>
#include <QSpinBox>
#include <QTabWidget>

#include <algorithm>
#include <utility>

namespace tessaro {

namespace {

// Holds the one callback shared by all ViewDialog objects. Being a local static it is created on
// first use, so it can be set before any dialog exists.
std::function<void()>& componentCountReset()
{
    static std::function<void()> reset;
    return reset;
}

// Does nothing until a callback is set; calling an empty std::function would throw.
void resetComponentCount()
{
    if (componentCountReset())
        componentCountReset()();
}

// The index in this list is the value stored as Align for the 2D scale bar, the 3D scale bar and
// the logo, so the order must not change.
const QStringList positions = {QStringLiteral("bottom left"), QStringLiteral("bottom right"),
                               QStringLiteral("top left"), QStringLiteral("top right")};

// The item order is part of the stored format wherever the combo's index goes into the record, so
// new items belong at the end.
QComboBox* combo(QWidget* parent, const QStringList& items)
{
    auto* box = new QComboBox(parent);
    box->addItems(items);
    return box;
}

// The range also clamps values set from code: a stored font size of 30 shows as 20 in a 6 to 20
// spin and is written back as 20.
QSpinBox* spin(QWidget* parent, int minimum, int maximum)
{
    auto* box = new QSpinBox(parent);
    box->setRange(minimum, maximum);
    return box;
}

// A combo shows an index outside its items as none.
void setIndex(QComboBox* box, int index)
{
    box->setCurrentIndex(index >= 0 && index < box->count() ? index : -1);
}

// Needs at least three entries, which listColor gets from colorOr and the legend colours get from
// a size check. Clamping turns 300 into 255, since QColor takes a component out of range as an
// invalid colour.
QColor toColor(const std::vector<int>& c)
{
    return QColor(std::clamp(c[0], 0, 255), std::clamp(c[1], 0, 255), std::clamp(c[2], 0, 255));
}

// Drops the alpha part, so the lists hold red, green and blue only.
std::vector<int> toList(const QColor& c)
{
    return {c.red(), c.green(), c.blue()};
}

// A colour list of the map as the picker takes it; shorter lists take the
// built-in colour.
QColor listColor(const std::vector<int>& list, std::vector<int> builtIn)
{
    return toColor(ViewOptions::colorOr(list, std::move(builtIn)));
}

// Reads a comma-separated list at the map's current prefix: "0, 128,255" gives 0, 128 and 255.
// NONE in any case gives an empty list, empty parts are skipped and a part that is no number
// counts as 0. Callers must check the length, since "10,,20" yields two entries.
std::vector<int> groupList(SettingsMap& groups, const QString& key)
{
    const QString text = groups.getString(key).trimmed();
    std::vector<int> list;
    if (text.compare(QStringLiteral("NONE"), Qt::CaseInsensitive) == 0)
        return list;
    for (const QString& part : text.split(QLatin1Char(','), Qt::SkipEmptyParts))
        list.push_back(part.trimmed().toInt());
    return list;
}

// Counterpart of groupList: 155, 155, 155 becomes "155,155,155". An empty list gives an empty
// text, not NONE.
QString listText(const std::vector<int>& list)
{
    QStringList parts;
    for (int v : list)
        parts << QString::number(v);
    return parts.join(QLatin1Char(','));
}

// The fixed size stands in when there is no primary screen, so the GUI area spins still get a
// usable upper limit.
QSize desktopSize()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().size() : QSize(1920, 1080);
}

}  // namespace

// The first setColor only paints the button; the colour equals m_color, so no signal is sent.
ColorPickerButton::ColorPickerButton(QWidget* parent) : QPushButton(parent)
{
    setColor(m_color);
    connect(this, &QPushButton::clicked, this, &ColorPickerButton::pick);
}

// Emits colorChanged only for a different colour, but repaints in any case. The signal comes after
// m_color is set, so a receiver asking for the colour gets the new one.
void ColorPickerButton::setColor(const QColor& color)
{
    const bool changed = color != m_color;
    m_color = color;
    setStyleSheet(QStringLiteral("background-color: %1;").arg(color.name()));
    if (changed)
        emit colorChanged(color);
}

void ColorPickerButton::pick()
{
    const QColor chosen = QColorDialog::getColor(m_color, this);
    // A cancelled colour dialog returns an invalid colour, and the old one stays.
    if (chosen.isValid())
        setColor(chosen);
}

// Replaces the earlier callback for every dialog, open ones included; an empty function switches
// the notice off.
void ViewDialog::setComponentCountReset(std::function<void()> reset)
{
    componentCountReset() = std::move(reset);
}

// Without a parent the dialog belongs to the main window, if there is one.
ViewDialog::ViewDialog(QWidget* parent)
    : TDialog(parent ? parent : WindowHost::instance(), Qt::WindowFlags(), true, false)
{
    setWindowTitle(QStringLiteral("View Options"));
    createButtons();
}

// Builds one tab per block; the braces let each tab reuse names such as page and grid. Signals are
// connected after all tabs exist, so no slot runs on a widget that is not there yet. The values
// come later, from recordToWidgets.
QLayout* ViewDialog::buildWidgets()
{
    auto* outer = new QGridLayout;
    auto* tabs = new QTabWidget(this);
    outer->addWidget(tabs, 0, 0);

    // "Tessaro Fonts "
    {
        auto* page = new QWidget(tabs);
        auto* grid = new QGridLayout(page);
        const QString tip = QStringLiteral(
            "This defines the size of the fonts of the Tessaro GUI.\nYou have to set this option as start-up "
            "settings (down arrow at bottom of dialog).\nAfterwards you have to close and reopen Tessaro to see "
            "the effect.");
        auto* guiLabel = new QLabel(QStringLiteral("GUI Start-Up Font Size"), page);
        guiLabel->setToolTip(tip);
        guiFontSpin = spin(page, 6, 20);
        guiFontSpin->setToolTip(tip);
        grid->addWidget(guiLabel, 0, 0);
        grid->addWidget(guiFontSpin, 0, 1);
        grid->addWidget(new QLabel(QStringLiteral("Legend Font Size"), page), 1, 0);
        legendFontSpin = spin(page, 1, 20);
        grid->addWidget(legendFontSpin, 1, 1);
        grid->addWidget(new QLabel(QStringLiteral("Results Font Size"), page), 2, 0);
        resultFontSpin = spin(page, 6, 20);
        grid->addWidget(resultFontSpin, 2, 1);
        grid->setRowStretch(3, 1);
        tabs->addTab(page, QStringLiteral("Tessaro Fonts "));
    }

    // "Data View"
    {
        auto* page = new QWidget(tabs);
        auto* grid = new QGridLayout(page);
        grid->addWidget(new QLabel(QStringLiteral("Connected Components 3D"), page), 0, 0);
        count3dCheck = new QCheckBox(page);
        grid->addWidget(count3dCheck, 0, 1);
        grid->addWidget(new QLabel(QStringLiteral("Connected Components 2D"), page), 1, 0);
        count2dCheck = new QCheckBox(page);
        grid->addWidget(count2dCheck, 1, 1);
        poreOnceLabel = new QLabel(QStringLiteral("Count Pores as one Component"), page);
        grid->addWidget(poreOnceLabel, 2, 0);
        poreOnceCheck = new QCheckBox(page);
        grid->addWidget(poreOnceCheck, 2, 1);

        auto* periodicity = new QGroupBox(QStringLiteral("Periodicity"), page);
        auto* pLayout = new QVBoxLayout(periodicity);
        // The order of axes follows ViewOptions::periodic, as the loop index is used for both
        // arrays in recordToWidgets and widgetsToRecord.
        const char* axes[] = {"Periodic X", "Periodic Y", "Periodic Z"};
        for (int i = 0; i < 3; ++i) {
            periodicChecks[i] = new QCheckBox(QLatin1String(axes[i]), periodicity);
            pLayout->addWidget(periodicChecks[i]);
        }
        auto* neighbourhood = new QGroupBox(QStringLiteral("Neighborhood Mode"), page);
        auto* nLayout = new QVBoxLayout(neighbourhood);
        // The radio's index is the index of the flag in ViewOptions::neighbourhood. Their shared
        // group box makes the three exclude each other, so at most one flag is written back.
        const char* modes[] = {"Face", "Face or Edge", "Face, Edge or Vertex"};
        const char* tips[] = {"Connected components consist of voxels sharing faces",
                              "Connected components consist of voxels sharing faces or edges",
                              "Connected components consist of voxels sharing faces, edges or verteces"};
        for (int i = 0; i < 3; ++i) {
            neighbourhoodRadios[i] = new QRadioButton(QLatin1String(modes[i]), neighbourhood);
            neighbourhoodRadios[i]->setToolTip(QLatin1String(tips[i]));
            nLayout->addWidget(neighbourhoodRadios[i]);
        }
        // Only a start value so that one radio is checked; recordToWidgets replaces it with the
        // record's mode.
        neighbourhoodRadios[2]->setChecked(true);
        grid->addWidget(periodicity, 3, 0);
        grid->addWidget(neighbourhood, 3, 1);
        grid->addWidget(new QLabel(QStringLiteral("Component Mode"), page), 4, 0);
        componentModeCombo = combo(page, {QStringLiteral("empty / solid"), QStringLiteral("color")});
        grid->addWidget(componentModeCombo, 4, 1);
        grid->setRowStretch(5, 1);
        tabs->addTab(page, QStringLiteral("Data View"));
    }

    // "Visualization"
    {
        auto* page = new QWidget(tabs);
        auto* grid = new QGridLayout(page);
        auto* material = new QGroupBox(QStringLiteral("Material"), page);
        auto* m = new QGridLayout(material);
        const QString tip = QStringLiteral(
            "Choose 'Voxel with OpenGL' to render using the graphics card.\n"
            " * allows for example wire frame view, to be set in the View Options->Visualization menu.\n"
            " * do not use if structure is too large for graphics card memory.\n"
            "Choose 'Voxel with Raycasting' to render the structure using the main processor.\n"
            " * use this option to see the exact 3d representation.\n"
            "Choose 'Smooth with Raycasting' to render the structure using the main processor.\n"
            " * use this option to see an artistically beautified 3d representation.");
        int row = 0;
        // Adds a label and its widget as the next line of the Material grid. The row counter is
        // captured by reference, so the order of the calls is the order on screen.
        const auto addRow = [&](const QString& text, QWidget* widget, const QString& toolTip = QString()) {
            auto* label = new QLabel(text, material);
            if (!toolTip.isEmpty()) {
                label->setToolTip(toolTip);
                widget->setToolTip(toolTip);
            }
            m->addWidget(label, row, 0);
            m->addWidget(widget, row, 1);
            ++row;
        };
        structureViewCombo = combo(material, {QStringLiteral("Voxel with OpenGL (graphics card)"),
                                              QStringLiteral("Voxel with Raycasting (main processor)"),
                                              QStringLiteral("Smooth with Raycasting (main processor)")});
        addRow(QStringLiteral("3D Structure View Startup"), structureViewCombo, tip);
        // Three items stand for two flags of the record, buildWireFrame and drawBackFaces; the
        // conversions are in recordToWidgets and widgetsToRecord.
        surfaceModeCombo = combo(material, {QStringLiteral("Flat-shaded faces"),
                                            QStringLiteral("Wireframe without back faces"),
                                            QStringLiteral("Wireframe with back faces")});
        addRow(QStringLiteral("Surface Rendering Mode"), surfaceModeCombo);
        // Shows the opposite of buildQuick, so it is inverted both when filled and when read.
        previewStlCheck = new QCheckBox(material);
        addRow(QStringLiteral("Preview STL export"), previewStlCheck);
        vertexArrayCheck = new QCheckBox(material);
        addRow(QStringLiteral("Use Vertex Array"), vertexArrayCheck);
        stereoCombo = combo(material, {QStringLiteral("No Stereo"), QStringLiteral("Dynamic Stereo"),
                                       QStringLiteral("Static Stereo")});
        addRow(QStringLiteral("Stereo"), stereoCombo);
        shadowsCheck = new QCheckBox(material);
        addRow(QStringLiteral("Shadows"), shadowsCheck);
        disableLodCheck = new QCheckBox(material);
        addRow(QStringLiteral("Disable LOD"), disableLodCheck);
        writeAllKeysCheck = new QCheckBox(material);
        addRow(QStringLiteral("WriteAllKeys"), writeAllKeysCheck);
        swapRedBlueCheck = new QCheckBox(material);
        addRow(QStringLiteral("Swap Red and Blue"), swapRedBlueCheck,
               QStringLiteral("swaps red and blue color components in 3D view.\n This might be necessary if "
                              "installed drivers report wrong framebuffer format."));
        grid->addWidget(material, 0, 0);

        auto* particle = new QGroupBox(QStringLiteral("Particle"), page);
        auto* p = new QGridLayout(particle);
        p->addWidget(new QLabel(QStringLiteral("Roundness"), particle), 0, 0);
        roundnessSpin = spin(particle, 1, 6);
        roundnessSpin->setValue(3);
        // Shader spheres have no subdivision depth.
        ViewHost* views = ViewHost::instance();
        // Decided once, when the widgets are built. Without a view host the spin stays enabled.
        roundnessSpin->setEnabled(!(views && views->particleShadersAvailable()));
        p->addWidget(roundnessSpin, 0, 1);
        auto* scheme = new QGroupBox(QStringLiteral("Color Scheme"), particle);
        auto* s = new QGridLayout(scheme);
        particleSchemeCombo = combo(scheme, {QStringLiteral("Particle state (Monochrome)"),
                                             QStringLiteral("Material colors"),
                                             QStringLiteral("Size-dependent colors")});
        s->addWidget(particleSchemeCombo, 0, 0, 1, 2);
        s->addWidget(new QLabel(QStringLiteral("Not-filtered particles:"), scheme), 1, 0);
        flightColorButton = new ColorPickerButton(scheme);
        s->addWidget(flightColorButton, 1, 1);
        s->addWidget(new QLabel(QStringLiteral("Filtered particles:"), scheme), 1, 2);
        depositedColorButton = new ColorPickerButton(scheme);
        s->addWidget(depositedColorButton, 1, 3);
        p->addWidget(scheme, 1, 0, 1, 2);
        grid->addWidget(particle, 1, 0);
        tabs->addTab(page, QStringLiteral("Visualization"));
    }

    // "Image"
    {
        auto* page = new QWidget(tabs);
        auto* grid = new QGridLayout(page);

        auto* image2d = new QGroupBox(QStringLiteral("2D Image"), page);
        auto* g2 = new QGridLayout(image2d);
        g2->addWidget(new QLabel(QStringLiteral("Scale Bar"), image2d), 0, 0);
        dimBox2dAlignCombo = combo(image2d, positions);
        g2->addWidget(dimBox2dAlignCombo, 0, 1);
        g2->addWidget(new QLabel(QString(), image2d), 0, 2);
        g2->addWidget(new QLabel(QStringLiteral("Image Orientation"), image2d), 1, 0);
        orientationCombo = combo(image2d, {QStringLiteral("bottom to top"), QStringLiteral("top to bottom")});
        g2->addWidget(orientationCombo, 1, 1);
        g2->addWidget(new QLabel(QStringLiteral("SEM Decay / Depth"), image2d), 2, 0);
        emDecayEdit = new QLineEdit(image2d);
        auto* decayValidator = new QDoubleValidator(0.0, 1.0, 7, emDecayEdit);
        decayValidator->setLocale(QLocale::c());
        emDecayEdit->setValidator(decayValidator);
        g2->addWidget(emDecayEdit, 2, 1);
        g2->addWidget(new QLabel(QStringLiteral(" / "), image2d), 2, 2);
        emDepthEdit = new QLineEdit(image2d);
        emDepthEdit->setValidator(new QIntValidator(1, 100000, emDepthEdit));
        g2->addWidget(emDepthEdit, 2, 3);
        g2->addWidget(new QLabel(QStringLiteral("Legend Background"), image2d), 3, 0);
        legendBackgroundButton = new ColorPickerButton(image2d);
        g2->addWidget(legendBackgroundButton, 3, 1);
        auto* strip = new QGroupBox(QStringLiteral("Status Bar"), image2d);
        auto* st = new QVBoxLayout(strip);
        // The same order as the two statuses arrays in recordToWidgets and widgetsToRecord; the
        // three must change together, or a switch would set another's flag.
        const char* switches[] = {"User", "Time", "Direction", "Depth", "Title"};
        for (int i = 0; i < 5; ++i) {
            statusChecks[i] = new QCheckBox(QLatin1String(switches[i]), strip);
            st->addWidget(statusChecks[i]);
        }
        g2->addWidget(strip, 0, 4, 4, 1);
        grid->addWidget(image2d, 0, 0);

        auto* image3d = new QGroupBox(QStringLiteral("3D Image"), page);
        auto* g3 = new QGridLayout(image3d);
        g3->addWidget(new QLabel(QStringLiteral("Scale Bar"), image3d), 0, 0);
        dimBox3dAxesCombo = combo(image3d, {QStringLiteral("x+"), QStringLiteral("x-"), QStringLiteral("y+"),
                                            QStringLiteral("y-"), QStringLiteral("z+"), QStringLiteral("z-")});
        g3->addWidget(dimBox3dAxesCombo, 0, 1);
        dimBox3dAlignCombo = combo(image3d, positions);
        g3->addWidget(dimBox3dAlignCombo, 0, 2);
        QStringList angles;
        // The markup becomes a degree sign. The map stores the item's index, not the angle: 180
        // degrees is kept as 2.
        for (const char* angle : {"0%deg", "90%deg", "180%deg", "270%deg"})
            angles << unitMarkupToText(QLatin1String(angle));
        dimBox3dAngleCombo = combo(image3d, angles);
        g3->addWidget(dimBox3dAngleCombo, 0, 3);
        dimBox3dResolutionEdit = new QLineEdit(image3d);
        auto* resolutionValidator = new QDoubleValidator(0.0, 1.0, 5, dimBox3dResolutionEdit);
        resolutionValidator->setLocale(QLocale::c());
        dimBox3dResolutionEdit->setValidator(resolutionValidator);
        g3->addWidget(dimBox3dResolutionEdit, 0, 4);
        g3->addWidget(new QLabel(QStringLiteral("Bounding Box "), image3d), 1, 0);
        boundingBoxColorButton = new ColorPickerButton(image3d);
        g3->addWidget(boundingBoxColorButton, 1, 1);
        boundingBoxThicknessSpin = spin(image3d, 1, 10);
        g3->addWidget(boundingBoxThicknessSpin, 1, 2);
        g3->addWidget(new QLabel(QStringLiteral("Display Quaternions"), image3d), 2, 0);
        quaternionCheck = new QCheckBox(image3d);
        g3->addWidget(quaternionCheck, 2, 1);
        grid->addWidget(image3d, 1, 0);

        auto* both = new QGroupBox(QStringLiteral("2D and 3D Image"), page);
        auto* gb = new QGridLayout(both);
        gb->addWidget(new QLabel(QStringLiteral("Simple Scale Bar"), both), 0, 0);
        simpleScaleBarCheck = new QCheckBox(both);
        gb->addWidget(simpleScaleBarCheck, 0, 1);
        gb->addWidget(new QLabel(QStringLiteral("GUI Area [pixels]"), both), 1, 0);
        const QSize desktop = desktopSize();
        // std::max keeps the range valid on a desktop smaller than the minimum: a width of 640
        // gives 788 to 788, a width of 1920 gives 788 to 1920.
        guiWidthSpin = spin(both, 788, std::max(788, desktop.width()));
        gb->addWidget(guiWidthSpin, 1, 1);
        gb->addWidget(new QLabel(QStringLiteral(" x "), both), 1, 2);
        guiHeightSpin = spin(both, 685, std::max(685, desktop.height()));
        gb->addWidget(guiHeightSpin, 1, 3);
        // Starts from the window's present size, so applying the dialog without touching these
        // spins asks for that size again, within the spins' limits.
        if (WindowHost* window = WindowHost::instance())
            setGuiArea(window->width(), window->height());
        gb->addWidget(new QLabel(QStringLiteral("Logo"), both), 2, 0);
        logoAlignCombo = combo(both, positions);
        gb->addWidget(logoAlignCombo, 2, 1);
        gb->addWidget(new QLabel(QStringLiteral("Legend"), both), 3, 0);
        legendColorButton = new ColorPickerButton(both);
        gb->addWidget(legendColorButton, 3, 1);
        legendSideCombo = combo(both, {QStringLiteral("left"), QStringLiteral("right"), QStringLiteral("top"),
                                       QStringLiteral("bottom")});
        gb->addWidget(legendSideCombo, 3, 2);
        legendStretchSpin = new QDoubleSpinBox(both);
        legendStretchSpin->setRange(0.0, 1.0);
        legendStretchSpin->setDecimals(2);
        legendStretchSpin->setSingleStep(0.1);
        legendStretchSpin->setToolTip(
            QStringLiteral("This value defines the width or height of the color bar in relation to the image.The "
                           "legend may disappear when the value is too high"));
        gb->addWidget(legendStretchSpin, 3, 3);
        grid->addWidget(both, 2, 0);
        tabs->addTab(page, QStringLiteral("Image"));
    }

    // "Metrology"
    {
        auto* page = new QWidget(tabs);
        auto* grid = new QGridLayout(page);
        auto* metrology = new QGroupBox(QStringLiteral("2D Metrology"), page);
        auto* g = new QGridLayout(metrology);
        g->addWidget(new QLabel(QStringLiteral("Line/Text Color"), metrology), 0, 0);
        metrologyColorButton = new ColorPickerButton(metrology);
        g->addWidget(metrologyColorButton, 0, 1);
        g->addWidget(new QLabel(QStringLiteral("Initial Angle"), metrology), 1, 0);
        metrologyAngleSpin = new QDoubleSpinBox(metrology);
        // Stops short of a full turn; a stored 360 is shown as 359.99.
        metrologyAngleSpin->setRange(0.0, 359.99);
        metrologyAngleSpin->setDecimals(2);
        metrologyAngleSpin->setSingleStep(0.01);
        metrologyAngleSpin->setValue(0.0);
        g->addWidget(metrologyAngleSpin, 1, 1);
        grid->addWidget(metrology, 0, 0);
        grid->setRowStretch(1, 1);
        tabs->addTab(page, QStringLiteral("Metrology"));
    }

    // clicked and activated are sent for the user's actions but not for values set from code, so
    // filling the widgets from a record does not reset the component count.
    connect(count3dCheck, &QCheckBox::clicked, this, &ViewDialog::countClicked);
    connect(count2dCheck, &QCheckBox::clicked, this, &ViewDialog::countClicked);
    connect(poreOnceCheck, &QCheckBox::clicked, this, &ViewDialog::changeCount3dValue);
    for (QCheckBox* box : periodicChecks)
        connect(box, &QCheckBox::clicked, this, &ViewDialog::changeCount3dValue);
    for (QRadioButton* radio : neighbourhoodRadios)
        connect(radio, &QRadioButton::clicked, this, &ViewDialog::changeCount3dValue);
    connect(componentModeCombo, &QComboBox::activated, this, &ViewDialog::changeComponentMode);
    // Unlike the combo above, this one reacts to changes from code as well, since it only switches
    // the colour buttons on and off.
    connect(particleSchemeCombo, &QComboBox::currentIndexChanged, this, &ViewDialog::particleColorModeChanged);
    // Brings the pore option in line with the unchecked count boxes before any record is shown.
    countClicked();
    return outer;
}

// Can be called before the widgets are built, in which case it does nothing. Sizes outside the
// spins' ranges are clamped.
void ViewDialog::setGuiArea(int width, int height)
{
    if (guiWidthSpin)
        guiWidthSpin->setValue(width);
    if (guiHeightSpin)
        guiHeightSpin->setValue(height);
}

// The pore option can be changed only while components are counted in 2D or 3D. Disabling it keeps
// its check mark, which is still written to the record.
void ViewDialog::countClicked()
{
    const bool on = count3dCheck->isChecked() || count2dCheck->isChecked();
    poreOnceLabel->setEnabled(on);
    poreOnceCheck->setEnabled(on);
}

// Puts the mode into the record at once instead of waiting for widgetsToRecord, so that it is
// already there when the callback runs.
void ViewDialog::changeComponentMode(int mode)
{
    m_options.componentMode = mode;
    resetComponentCount();
}

// Serves the pore option, the periodic boxes and the neighbourhood radios. It resets the count
// only; their values reach the record in widgetsToRecord.
void ViewDialog::changeCount3dValue()
{
    resetComponentCount();
}

// The two colours apply only to the monochrome scheme at index 0. Any other index, -1 for no
// selection included, disables them.
void ViewDialog::particleColorModeChanged()
{
    const bool monochrome = particleSchemeCombo->currentIndex() == 0;
    flightColorButton->setEnabled(monochrome);
    depositedColorButton->setEnabled(monochrome);
}

// Replaces the record and then the widgets, so edits not yet written are lost. Reads layout 5, the
// same that writeToMap writes.
bool ViewDialog::readFromMap(SettingsMap& map)
{
    m_options.read(map, 5);
    recordToWidgets();
    return true;
}

// The widgets must go into the record first, or the map would get the values of the last read.
bool ViewDialog::writeToMap(SettingsMap& map)
{
    widgetsToRecord();
    m_options.write(map, 5);
    return true;
}

// Fills the widgets from the record. Group values are looked up in the nested map by their full
// keys, so its prefix is reset first.
void ViewDialog::recordToWidgets()
{
    const ViewOptions& o = m_options;
    SettingsMap& groups = m_options.groups;
    groups.resetPrefix();
    guiFontSpin->setValue(o.guiFontSize);
    resultFontSpin->setValue(o.resultFontSize);
    legendFontSpin->setValue(groups.getInt(QStringLiteral("ColorBar:TextSize")));

    count3dCheck->setChecked(o.countComponents3d);
    count2dCheck->setChecked(o.countComponents2d);
    poreOnceCheck->setChecked(o.countPoreOnce);
    for (int i = 0; i < 3; ++i) {
        periodicChecks[i]->setChecked(o.periodic[i]);
        // Checking a radio unchecks the others, so with several flags set the last one wins, as in
        // neighbourhoodMode. With none set, the radio checked before stays.
        if (o.neighbourhood[i])
            neighbourhoodRadios[i]->setChecked(true);
    }
    setIndex(componentModeCombo, o.componentMode);
    // Needed here because setChecked does not emit clicked.
    countClicked();

    setIndex(structureViewCombo, o.structureView3D);
    // Back faces count only together with the wire frame: false with true gives item 0, true with
    // false gives 1, and true with true gives 2.
    surfaceModeCombo->setCurrentIndex(!o.buildWireFrame ? 0 : o.drawBackFaces ? 2 : 1);
    previewStlCheck->setChecked(!o.buildQuick);
    vertexArrayCheck->setChecked(o.useVertexArray);
    setIndex(stereoCombo, o.stereo);
    shadowsCheck->setChecked(o.shadows);
    disableLodCheck->setChecked(o.disableLod);
    writeAllKeysCheck->setChecked(o.writeAllKeys);
    swapRedBlueCheck->setChecked(o.bgrToRgb);
    // The depth is a double in the record but whole here: 3.7 shows as 3, and the default 0.0 is
    // raised to the spin's minimum of 1.
    roundnessSpin->setValue(int(o.particleDepth));
    setIndex(particleSchemeCombo, o.particleScheme);
    flightColorButton->setColor(listColor(o.particleFlightColor, {0, 255, 0}));
    depositedColorButton->setColor(listColor(o.particleDepositedColor, {128, 128, 128}));
    // Called directly because the combo stays silent when its index has not changed.
    particleColorModeChanged();

    setIndex(dimBox2dAlignCombo, groups.getInt(QStringLiteral("DimBox2D:Align")));
    setIndex(orientationCombo, o.orientation);
    // Six digits hide the rounding of the float: 0.1f, widened to double, is slightly more than
    // 0.1 but shows as "0.1".
    emDecayEdit->setText(QString::number(double(o.emDecay), 'g', 6));
    emDepthEdit->setText(QString::number(o.emDepth));
    const bool statuses[5] = {o.statusUser, o.statusTime, o.statusDirection, o.statusDepth, o.statusTitle};
    for (int i = 0; i < 5; ++i)
        statusChecks[i]->setChecked(statuses[i]);
    // A shown status strip carries the 2D scale bar, whatever its switches.
    ViewHost* views = ViewHost::instance();
    dimBox2dAlignCombo->setEnabled(!(views && views->statusStripShown2d()));

    setIndex(dimBox3dAxesCombo, groups.getInt(QStringLiteral("DimBox3D:Axes")));
    setIndex(dimBox3dAlignCombo, groups.getInt(QStringLiteral("DimBox3D:Align")));
    setIndex(dimBox3dAngleCombo, groups.getInt(QStringLiteral("DimBox3D:Orientation")));
    dimBox3dResolutionEdit->setText(QString::number(groups.getDouble(QStringLiteral("DimBox3D:Resolution")), 'g', 6));
    boundingBoxColorButton->setColor(
        listColor(groupList(groups, QStringLiteral("BoundingBox:Color")), {155, 155, 155}));
    boundingBoxThicknessSpin->setValue(groups.getInt(QStringLiteral("BoundingBox:Thickness")));
    quaternionCheck->setChecked(o.displayQuaternion);

    // One check box stands for the Simple flags of both scale bars. It shows the 2D flag;
    // widgetsToRecord writes it to both, so they agree afterwards.
    simpleScaleBarCheck->setChecked(groups.getBool(QStringLiteral("DimBox2D:Simple")));
    setIndex(logoAlignCombo, groups.getInt(QStringLiteral("Logo:Align")));
    // The bar's colours change only with a whole colour in the map.
    const std::vector<int> barColor = groupList(groups, QStringLiteral("ColorBar:Color"));
    if (barColor.size() >= 3)
        legendColorButton->setColor(toColor(barColor));
    const std::vector<int> background = groupList(groups, QStringLiteral("ColorBar:Background"));
    if (background.size() >= 3)
        legendBackgroundButton->setColor(toColor(background));
    setIndex(legendSideCombo, groups.getInt(QStringLiteral("ColorBar:Align")));
    legendStretchSpin->setValue(groups.getDouble(QStringLiteral("ColorBar:Stretch")));

    metrologyColorButton->setColor(listColor(o.metrologyColor, {0, 0, 0}));
    metrologyAngleSpin->setValue(o.metrologyInitialAngle);
    // A freshly shown record has no pending stereo change, whatever was chosen before.
    m_stereoChanged = false;
}

// Takes the widgets into the existing record instead of a new one. Fields without a widget, such
// as nearPlane and boxelLength, and group keys not named here therefore keep what was read.
void ViewDialog::widgetsToRecord()
{
    ViewOptions& o = m_options;
    SettingsMap& groups = m_options.groups;
    groups.resetPrefix();
    // The record's groups are in the present layout from here on.
    o.groupsRelease = 5;
    o.guiFontSize = guiFontSpin->value();
    o.resultFontSize = resultFontSpin->value();
    groups.put(QStringLiteral("ColorBar:TextSize"), legendFontSpin->value());

    o.countComponents3d = count3dCheck->isChecked();
    o.countComponents2d = count2dCheck->isChecked();
    o.countPoreOnce = poreOnceCheck->isChecked();
    for (int i = 0; i < 3; ++i) {
        o.periodic[i] = periodicChecks[i]->isChecked();
        o.neighbourhood[i] = neighbourhoodRadios[i]->isChecked();
    }
    o.componentMode = componentModeCombo->currentIndex();

    o.structureView3D = structureViewCombo->currentIndex();
    const int surface = surfaceModeCombo->currentIndex();
    // Reverses the mapping in recordToWidgets: item 0 clears both flags, item 1 sets only the wire
    // frame, item 2 sets both. Back faces set without a wire frame are thus cleared.
    o.buildWireFrame = surface > 0;
    o.drawBackFaces = surface == 2;
    o.buildQuick = !previewStlCheck->isChecked();
    o.useVertexArray = vertexArrayCheck->isChecked();
    // Must come before the record's stereo value is overwritten. The flag is only ever raised
    // here, so a second call with the same choice does not lose the change; recordToWidgets clears
    // it.
    if (stereoCombo->currentIndex() != o.stereo)
        m_stereoChanged = true;
    o.stereo = stereoCombo->currentIndex();
    o.shadows = shadowsCheck->isChecked();
    o.disableLod = disableLodCheck->isChecked();
    o.writeAllKeys = writeAllKeysCheck->isChecked();
    o.bgrToRgb = swapRedBlueCheck->isChecked();
    o.particleDepth = roundnessSpin->value();
    o.particleScheme = particleSchemeCombo->currentIndex();
    o.particleFlightColor = toList(flightColorButton->color());
    o.particleDepositedColor = toList(depositedColorButton->color());

    // Stored even while the combo is disabled by a shown status strip, so the position is kept for
    // later.
    groups.put(QStringLiteral("DimBox2D:Align"), dimBox2dAlignCombo->currentIndex());
    o.orientation = orientationCombo->currentIndex();
    // A text that is no number, an empty one included, gives 0, and so does the depth below.
    o.emDecay = float(QLocale::c().toDouble(emDecayEdit->text()));
    o.emDepth = emDepthEdit->text().toInt();
    // Pointers to the record's fields let the loop write them in the order of statusChecks.
    bool* statuses[5] = {&o.statusUser, &o.statusTime, &o.statusDirection, &o.statusDepth, &o.statusTitle};
    for (int i = 0; i < 5; ++i)
        *statuses[i] = statusChecks[i]->isChecked();

    groups.put(QStringLiteral("DimBox3D:Axes"), dimBox3dAxesCombo->currentIndex());
    groups.put(QStringLiteral("DimBox3D:Align"), dimBox3dAlignCombo->currentIndex());
    groups.put(QStringLiteral("DimBox3D:Orientation"), dimBox3dAngleCombo->currentIndex());
    groups.put(QStringLiteral("DimBox3D:Resolution"), QLocale::c().toDouble(dimBox3dResolutionEdit->text()));
    groups.put(QStringLiteral("BoundingBox:Color"), listText(toList(boundingBoxColorButton->color())));
    groups.put(QStringLiteral("BoundingBox:Thickness"), boundingBoxThicknessSpin->value());
    o.displayQuaternion = quaternionCheck->isChecked();

    // The single check box sets both scale bars, so a differing 3D flag takes the value shown.
    groups.put(QStringLiteral("DimBox2D:Simple"), simpleScaleBarCheck->isChecked());
    groups.put(QStringLiteral("DimBox3D:Simple"), simpleScaleBarCheck->isChecked());
    groups.put(QStringLiteral("Logo:Align"), logoAlignCombo->currentIndex());
    groups.put(QStringLiteral("ColorBar:Color"), listText(toList(legendColorButton->color())));
    groups.put(QStringLiteral("ColorBar:Background"), listText(toList(legendBackgroundButton->color())));
    groups.put(QStringLiteral("ColorBar:Align"), legendSideCombo->currentIndex());
    groups.put(QStringLiteral("ColorBar:Stretch"), legendStretchSpin->value());

    o.metrologyColor = toList(metrologyColorButton->color());
    o.metrologyInitialAngle = metrologyAngleSpin->value();
}

// Reads the window size and the structure view from the widgets themselves, so these two do not
// depend on an earlier writeToMap. The stereo notice does, as widgetsToRecord raises its flag.
bool ViewDialog::applySettings()
{
    outCmd command;
    command.execute();
    if (WindowHost* window = WindowHost::instance())
        window->resize(guiWidthSpin->value(), guiHeightSpin->value());
    // Raised by any change of the stereo index, so going from dynamic to static stereo brings the
    // notice too.
    if (m_stereoChanged)
        messageBoxInformation(
            this, QStringLiteral("Restart required"),
            QStringLiteral("Changing from Mono to Stereo or vice versa requires a restart of Tessaro and to save the "
                           "settings as startup settings. It is also possible to activate Stereo view by the command "
                           "line argument \"-stereo1\" or \"-stereo2\""));
    SettingsMap& startup = SettingsStore::instance().startupSettings;
    // The key below is a full path, so a prefix left on the shared startup map would put it in the
    // wrong place.
    startup.resetPrefix();
    startup.put(QStringLiteral("Tessaro:OutputOptions:StructureView3D"), structureViewCombo->currentIndex());
    return true;
}

}  // namespace tessaro
