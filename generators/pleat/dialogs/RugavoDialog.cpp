/*
 * Builds the widgets of a pleat settings dialog and wires their change signals to slots, with the
 * page set chosen by two support modes fixed at construction. buildWidgets drives the work: it has
 * the tab builders create their fields, adds support and expert pages if at least one side has a
 * support, and connects signals last. Number fields come from addField, which also collects the
 * length unit labels so that a unit switch can renew them together. The order matters, since the
 * connections and the expert page use pointers that the earlier builders fill in.
 */
#include "generators/pleat/dialogs/RugavoDialog.h"

#include "core/startup/MessageBox.h"
#include "core/text/TextFormat.h"
#include "generators/pleat/widgets/PleatShapePreview.h"
#include "gui/inputs/ComboInput.h"
#include "gui/inputs/TextInput.h"
#include "modules/materialdb/widgets/MaterialChooserInput.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleValidator>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace tessaro {

namespace {

// One side's share of the command name. The inner variants end in a hyphen because the outer part
// is appended straight after them. A mode other than 0 or 1 falls through to the None form, in
// line with hasSupport.
QString supportPart(int mode, bool inner)
{
    if (mode == 0)
        return inner ? QStringLiteral("InnerNetting-") : QStringLiteral("OuterNetting");
    if (mode == 1)
        return inner ? QStringLiteral("InnerWeave-") : QStringLiteral("OuterWeave");
    return inner ? QStringLiteral("None-") : QStringLiteral("None");
}

// Netting and weave name the same rows differently.
QString supportLabel(bool weave, const char* netting, const char* woven)
{
    // Both texts are read as Latin-1, so a label with characters outside that set can't be passed
    // through here.
    return QString::fromLatin1(weave ? woven : netting);
}

}  // namespace

// The modes are const members set before the body runs, because the command name, the tabs and the
// labels all depend on them. Virtual calls made from this body reach the overrides of this class,
// which they would not do from the base constructor.
RugavoDialog::RugavoDialog(int inner, int outer)
    : TDialog(programMainWindow(), Qt::WindowFlags(), true, false), innerMode(inner), outerMode(outer)
{
    setWindowTitle(QStringLiteral("Pleat Options"));
    createButtons();
    loadCurrentSettings();
}

RugavoDialog::~RugavoDialog() = default;

// Joins the two parts without a separator of its own. Modes 0 and 1 give
// "Rugavo:InnerNetting-OuterWeave", modes 2 and 2 give "Rugavo:None-None", so each pair of modes
// has its own name.
QString RugavoDialog::commandName()
{
    return QStringLiteral("Rugavo:") + supportPart(innerMode, true) + supportPart(outerMode, false);
}

// Only modes 0 and 1 count as a support; 2 or any other value means none. An s other than 0 is
// taken as the outer side.
bool RugavoDialog::hasSupport(int s) const
{
    const int mode = s == 0 ? innerMode : outerMode;
    return mode == 0 || mode == 1;
}

// False for netting and for an absent support alike, so ask hasSupport first where the two must be
// told apart. An absent side therefore gets the netting labels when its page is built.
bool RugavoDialog::isWeave(int s) const
{
    return (s == 0 ? innerMode : outerMode) == 1;
}

// Fills up to three neighbouring cells: label at column, field at column + 1, unit at column + 2.
// With length true the unit argument is ignored and the unit label is registered for unit
// switches. The grid must already sit on a widget for the new widgets to get a parent at once.
QLineEdit* RugavoDialog::addField(QGridLayout* grid, int row, const QString& label, bool length,
                                  const QString& unit, QLabel** unitLabel, int column)
{
    auto* field = new QLineEdit;
    // The field is the validator's parent and deletes it. The C locale fixes the point as decimal
    // separator, so "1.5" is valid even where the system writes a comma. No range is set, so a
    // negative number passes here.
    auto* validator = new QDoubleValidator(field);
    validator->setLocale(QLocale::c());
    field->setValidator(validator);
    if (!label.isEmpty())
        grid->addWidget(new QLabel(label), row, column);
    grid->addWidget(field, row, column + 1);
    QLabel* shown = nullptr;
    // A field that is no length and has an empty unit, such as the bend position, gets no unit
    // label at all.
    if (length || !unit.isEmpty()) {
        // "m" agrees with the starting state: factor 1.0 and the first entry of the unit box.
        shown = new QLabel(length ? QStringLiteral("m") : unit);
        grid->addWidget(shown, row, column + 2);
        if (length)
            m_lengthUnitLabels.push_back(shown);
    }
    // The caller's pointer is written even when no label was made; it then becomes null.
    if (unitLabel)
        *unitLabel = shown;
    return field;
}

// Creates every widget first and connects afterwards. Initial changes, such as a spin box moving
// to its minimum, thus run no slot while other fields are still null.
QLayout* RugavoDialog::buildWidgets()
{
    auto* main = new QGridLayout;
    resultFileName = new TextInput(QStringLiteral("Result File Name (*.tsr)"), QStringLiteral("ResultFileName"),
                                   QString());
    resultFileName->addToLayout(main, 0, 0);
    unitBox = new QComboBox;
    // Filling the box selects index 0, metres, which matches the initial m_unitIndex. The signal
    // is connected further down, so unitsChanged doesn't run for it.
    unitBox->addItems({QStringLiteral("m"), QStringLiteral("mm"), micrometreText()});
    main->addWidget(unitBox, 0, 3, Qt::AlignRight);

    tabs = new QTabWidget;
    tabs->addTab(buildDomainTab(), QStringLiteral("Domain"));
    tabs->addTab(buildGeneralTab(), QStringLiteral("General"));
    tabs->addTab(buildShapeTab(), QStringLiteral("Pleat Shape"));
    const bool anySupport = hasSupport(0) || hasSupport(1);
    // One present support is enough to build both pages. With modes 0 and 2 the outer widgets
    // exist too but get no tab; with 2 and 2 neither is built and the pointers in supports stay
    // null, so code that uses them needs the same test.
    if (anySupport) {
        for (int s = 0; s < 2; ++s)
            buildSupportPage(s);
        for (int s = 0; s < 2; ++s) {
            if (hasSupport(s)) {
                // Modes 2 and 1, for example, give the tabs Domain, General, Pleat Shape, "Outer
                // Support Weave" and Expert.
                tabs->addTab(supports[s].page, QString::fromLatin1(s == 0 ? "Inner Support " : "Outer Support ")
                                                   + (isWeave(s) ? QStringLiteral("Weave") : QStringLiteral("Netting")));
            } else {
                // Its fields still carry what was read, for writing back.
                supports[s].page->setParent(this);
                // The page is now a child of the dialog but in no layout; without the explicit
                // hide it would show up in the dialog's top left corner when the dialog opens.
                supports[s].page->hide();
            }
        }
        // Has to follow the support pages, since buildSupportPage creates the groups that the
        // expert tab takes over.
        tabs->addTab(buildExpertTab(), QStringLiteral("Expert"));
    }
    main->addWidget(tabs, 1, 0, 1, 4);

    connect(voxelLengthField, &QLineEdit::textChanged, this, &RugavoDialog::voxelLengthChanged);
    connect(heightField, &QLineEdit::textChanged, this, &RugavoDialog::pleatHeightChanged);
    connect(inflowField, &QLineEdit::textChanged, this, &RugavoDialog::inflowRegionChanged);
    connect(outflowField, &QLineEdit::textChanged, this, &RugavoDialog::outflowRegionChanged);
    // The layer slots take no index, so each of the five fields needs a slot of its own.
    connect(layerThicknessFields[0], &QLineEdit::textChanged, this, &RugavoDialog::mediaThickness0Changed);
    connect(layerThicknessFields[1], &QLineEdit::textChanged, this, &RugavoDialog::mediaThickness1Changed);
    connect(layerThicknessFields[2], &QLineEdit::textChanged, this, &RugavoDialog::mediaThickness2Changed);
    connect(layerThicknessFields[3], &QLineEdit::textChanged, this, &RugavoDialog::mediaThickness3Changed);
    connect(layerThicknessFields[4], &QLineEdit::textChanged, this, &RugavoDialog::mediaThickness4Changed);
    connect(bottomRadiusField, &QLineEdit::textChanged, this, &RugavoDialog::pleatR1Changed);
    connect(topRadiusField, &QLineEdit::textChanged, this, &RugavoDialog::pleatR2Changed);
    connect(topLengthField, &QLineEdit::textChanged, this, &RugavoDialog::pleatTopLengthChanged);
    connect(openingAngleField, &QLineEdit::textChanged, this, &RugavoDialog::pleatOpeningAngleChanged);
    // Qt runs slots in the order they were connected, so numberLayersChanged has finished before
    // materialChanged starts for the same new value.
    connect(layersBox, qOverload<int>(&QSpinBox::valueChanged), this, &RugavoDialog::numberLayersChanged);
    connect(layersBox, qOverload<int>(&QSpinBox::valueChanged), this, &RugavoDialog::materialChanged);
    // Without any support the pitch and diameter fields are null and must not be connected.
    if (anySupport)
        connectSupportSlots();
    connect(depthField, &QLineEdit::textChanged, this, &RugavoDialog::pleatDepthChanged);
    connect(suggestButton, &QPushButton::clicked, this, &RugavoDialog::suggestDepth);
    connect(unitBox, qOverload<int>(&QComboBox::currentIndexChanged), this, &RugavoDialog::unitsChanged);
    // Gathers the choosers so that one loop can tie them all to materialChanged. The overlap
    // chooser is included even when it is hidden.
    std::vector<MaterialChooserInput*> choosers = {poreMaterial, overlapMaterial};
    choosers.insert(choosers.end(), layerMaterials.begin(), layerMaterials.end());
    // Takes in the choosers of an absent side as well, as long as the other side exists; both sets
    // were built then.
    if (anySupport)
        for (const SupportWidgets& w : supports)
            choosers.insert(choosers.end(), {w.inwardMaterial, w.outwardMaterial});
    for (MaterialChooserInput* chooser : choosers)
        connect(chooser, qOverload<const ConstituentMaterial&>(&MaterialChooserInput::materialChanged), this,
                &RugavoDialog::materialChanged);
    connect(materialIdMode, qOverload<int>(&QComboBox::currentIndexChanged), this, &RugavoDialog::materialChanged);

    // Raised last, when all widgets exist and are connected, so that a redraw can't start on a
    // half-built dialog.
    m_previewReady = true;
    return main;
}

QWidget* RugavoDialog::buildDomainTab()
{
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    // The two semicolon lists run parallel, display text in one and key in the other, so an entry
    // added or moved in one needs the same change in the other.
    materialIdMode = new ComboInput(
        QStringLiteral("Material ID Mode"), QStringLiteral("MaterialIDMode"),
        QStringLiteral("Material ID per Object-Type;Material ID per Material"),
        QStringLiteral("MaterialIDPerObjectType;MaterialIDPerMaterial"),
        QStringLiteral("Per Material: One 'Constituent Material' e.g. 'Glass' gets one distinct 'MaterialID'.\n"
                       "Per Type: Each 'Type' gets one distinct 'MaterialID' even if they have the same "
                       "'Material'."));
    materialIdMode->addToLayout(grid, 0, 0);
    poreMaterial = new MaterialChooserInput(QStringLiteral("Pore Fluid (ID 00)"), QStringLiteral("PoreMaterial"),
                                            false, true, false, false, QString());
    // Pins the pore fluid to ID 0, which its label also states as "ID 00".
    poreMaterial->setMaterialID(true, 0);
    poreMaterial->addToLayout(grid, 1, 0);
    overlapMaterial = new MaterialChooserInput(
        QStringLiteral("Overlap Material"), QStringLiteral("OverlapMaterial"), false, false, true, false,
        QStringLiteral("Where wires or pleat and wires overlap this material is aplied."));
    overlapMaterial->addToLayout(grid, 2, 0);
    // Hidden rather than left out, because buildWidgets connects this chooser whatever the modes
    // are.
    if (!hasSupport(0) && !hasSupport(1))
        overlapMaterial->setGUIMode(Hidden);
    voxelLengthField = addField(grid, 3, QStringLiteral("Voxel Length"), true, QString());
    const char* names[] = {"NX", "NY", "NZ"};
    for (int i = 0; i < 3; ++i) {
        grid->addWidget(new QLabel(QString::fromLatin1(names[i])), 4 + i, 0);
        countBoxes[i] = new QSpinBox;
        // A spin box clamps what it is given: a count of 12000 would appear as 10000 and 0 as 1.
        // The unclamped counts are kept in m_nx, m_ny and m_nz, so don't read them back from these
        // boxes.
        countBoxes[i]->setRange(1, 10000);
        // The counts are derived, so the user can't edit them.
        countBoxes[i]->setEnabled(false);
        grid->addWidget(countBoxes[i], 4 + i, 1);
        countSizeLabels[i] = new QLabel;
        grid->addWidget(countSizeLabels[i], 4 + i, 2);
    }
    grid->setRowStretch(7, 1);
    return page;
}

QWidget* RugavoDialog::buildGeneralTab()
{
    auto* page = new QWidget;
    auto* row = new QHBoxLayout(page);
    auto* general = new QGroupBox(QStringLiteral("General"));
    auto* g = new QGridLayout(general);
    inflowField = addField(g, 1, QStringLiteral("Inflow Region"), true, QString());
    mediumThicknessField = addField(g, 2, QStringLiteral("Medium Thickness"), true, QString());
    // Closed to typing, though code can still set its text.
    mediumThicknessField->setEnabled(false);
    outflowField = addField(g, 3, QStringLiteral("Outflow Region"), true, QString());
    g->addWidget(new QLabel(QStringLiteral("Medium Layers")), 4, 0);
    layersBox = new QSpinBox;
    // The upper limit equals the size of the layer arrays and the number of thickness slots;
    // raising it means extending those too. Setting the range also moves the box from its default
    // 0 to 1, the initial value of m_layers.
    layersBox->setRange(1, 5);
    g->addWidget(layersBox, 4, 1);
    saveTad = new QCheckBox(QStringLiteral("Save Structure as *.tad"));
    g->addWidget(saveTad, 5, 0, 1, 2);
    saveOrientation = new QCheckBox(QStringLiteral("Save Pleat Orientation as *.tof"));
    g->addWidget(saveOrientation, 6, 0, 1, 2);
    g->setRowStretch(7, 1);

    auto* layers = new QGroupBox(QStringLiteral("Layer"));
    auto* l = new QGridLayout(layers);
    for (int k = 0; k < 5; ++k) {
        // Label and key count from 1 while the arrays count from 0: k = 0 gives "1 Layer Material"
        // and "PleatMaterial1".
        layerMaterials[k] = new MaterialChooserInput(QString::number(k + 1) + QStringLiteral(" Layer Material"),
                                                     QStringLiteral("PleatMaterial") + QString::number(k + 1),
                                                     false, false, false, true, QString());
        // Set before addToLayout so that the chooser is placed with the narrower span. The
        // thickness field and its unit then go to columns 2 and 3, because addField is called with
        // column 1 and an empty label.
        layerMaterials[k]->columnSpan = 1;
        layerMaterials[k]->addToLayout(l, k, 0);
        layerThicknessFields[k] = addField(l, k, QString(), true, QString(), &layerUnitLabels[k], 1);
    }
    l->setRowStretch(5, 1);
    row->addWidget(general);
    row->addWidget(layers);
    return page;
}

QWidget* RugavoDialog::buildShapeTab()
{
    auto* page = new QWidget;
    auto* row = new QHBoxLayout(page);
    auto* shape = new QGroupBox(QStringLiteral("Pleat Shape"));
    auto* g = new QGridLayout(shape);
    heightField = addField(g, 0, QStringLiteral("Height"), true, QString());
    depthField = addField(g, 1, QStringLiteral("Depth"), true, QString());
    suggestButton = new QPushButton(QStringLiteral("Suggest"));
    // The suggested depth comes from the pitch and angle fields of the supports, which don't exist
    // when both sides are without one.
    suggestButton->setEnabled(hasSupport(0) || hasSupport(1));
    g->addWidget(suggestButton, 1, 3);
    // The unit label's pointer is kept so that the erase below can find it again among the
    // registered labels.
    topRadiusField = addField(g, 2, QStringLiteral("Top Radius"), true, QString(), &topRadiusUnit);
    bottomRadiusField = addField(g, 3, QStringLiteral("Bottom Radius "), true, QString(), &bottomRadiusUnit);
    // Their labels carry a suffix; unitsChanged renews them apart.
    m_lengthUnitLabels.erase(std::remove_if(m_lengthUnitLabels.begin(), m_lengthUnitLabels.end(),
                                            [this](QLabel* label) {
                                                return label == topRadiusUnit || label == bottomRadiusUnit;
                                            }),
                             m_lengthUnitLabels.end());
    topLengthField = addField(g, 4, QStringLiteral("Top Length"), true, QString());
    // Passed as no length, so its degree sign stays out of the labels renewed on a unit switch.
    openingAngleField = addField(g, 5, QStringLiteral("Opening Angle"), false, degreeSign());
    g->setRowStretch(6, 1);
    preview = new PleatShapePreview;
    row->addWidget(shape);
    // Stretch 1 against 0 for the field group lets the preview take the extra width.
    row->addWidget(preview, 1);
    return page;
}

// Netting and weave share one set of fields and rows; the mode changes the labels, the weave type
// box and whether the wire angle can be edited. Neither the page nor the expert group has a parent
// on return: the caller must put the page in a tab or reparent it, and buildExpertTab takes the
// group.
void RugavoDialog::buildSupportPage(int s)
{
    SupportWidgets& w = supports[s];
    const bool weave = isWeave(s);
    // The side is carried by this number, 1 for inner and 2 for outer. "Inner" and "Outer" in the
    // material keys mean the inward and outward wires instead, so "OuterWireMaterial1" belongs to
    // the outward wires of the inner support.
    const QString suffix = QString::number(s + 1);
    const QString title = QString::fromLatin1(s == 0 ? "Inner " : "Outer ")
                          + (weave ? QStringLiteral("Weave") : QStringLiteral("Netting"));
    w.page = new QWidget;
    auto* row = new QHBoxLayout(w.page);
    w.group = new QGroupBox(title);
    auto* g = new QGridLayout(w.group);
    w.inwardMaterial = new MaterialChooserInput(supportLabel(weave, "Inward Wire Material", "Warp Material"),
                                                QStringLiteral("InnerWireMaterial") + suffix, false, false, true,
                                                false, QString());
    w.inwardMaterial->addToLayout(g, 0, 0);
    w.inPitch = addField(g, 1, supportLabel(weave, "Inward Wire Pitch", "Warp Pitch"), true, QString());
    w.parInner = addField(g, 2, supportLabel(weave, "Inward Wire Diameter in-Plane", "Warp Diameter in-Plane"),
                          true, QString());
    w.perInner = addField(
        g, 3, supportLabel(weave, "Inward Wire Diameter out-of-Plane", "Warp Diameter out-of-Plane"), true,
        QString());
    QLabel* unit = nullptr;
    w.inAperture = addField(g, 4, supportLabel(weave, "Inward Wire Aperture", "Warp Aperture"), true, QString(),
                            &unit);
    w.inAperture->setEnabled(false);
    unit->setEnabled(false);
    // Fetches the label that addField placed in row 4, column 0, to grey it out with its field.
    // The row number must follow if the aperture field moves, and the label must not become empty,
    // or there is no item to dereference.
    g->itemAtPosition(4, 0)->widget()->setEnabled(false);
    w.outwardMaterial = new MaterialChooserInput(supportLabel(weave, "Outward Wire Material", "Weft Material"),
                                                 QStringLiteral("OuterWireMaterial") + suffix, false, false, true,
                                                 false, QString());
    w.outwardMaterial->addToLayout(g, 5, 0);
    w.outPitch = addField(g, 6, supportLabel(weave, "Outward Wire Pitch", "Weft Pitch"), true, QString());
    w.parOuter = addField(g, 7, supportLabel(weave, "Outward Wire Diameter in-Plane", "Weft Diameter in-Plane"),
                          true, QString());
    w.perOuter = addField(
        g, 8, supportLabel(weave, "Outward Wire Diameter out-of-Plane", "Weft Diameter out-of-Plane"), true,
        QString());
    // Only the field: the outward row keeps its label and unit active.
    w.outAperture = addField(g, 9, supportLabel(weave, "Outward Wire Aperture", "Weft Aperture"), true, QString());
    w.outAperture->setEnabled(false);
    g->setRowStretch(10, 1);

    auto* geometry = new QGroupBox(QStringLiteral("Geometry"));
    auto* h = new QGridLayout(geometry);
    // Created for netting as well, so the pointer is valid whenever the page exists.
    w.weaveType = new QComboBox;
    w.weaveType->addItems({QStringLiteral("Plain Weave"), QStringLiteral("Twill 2/1 Weave"),
                           QStringLiteral("Twill 2/2 Weave")});
    if (weave) {
        h->addWidget(new QLabel(QStringLiteral("Weave Type")), 0, 0);
        h->addWidget(w.weaveType, 0, 1);
    } else {
        // Outside any layout the box would have no owner; the geometry group becomes its parent
        // and deletes it.
        w.weaveType->setParent(geometry);
        w.weaveType->hide();
    }
    w.angle = addField(h, 1, QStringLiteral("Wires Angle"), false, degreeSign());
    // A weave's wire angle can't be edited; the tilt angle stays open for both kinds.
    w.angle->setEnabled(!weave);
    w.tilt = addField(h, 2, QStringLiteral("Tilt Angle"), false, degreeSign());
    w.wireOverlap = addField(h, 3, QStringLiteral("Wire Overlap"), true, QString());
    w.mediaOverlap = addField(h, 4, QStringLiteral("Media - Supporting Structure Overlap"), true, QString());
    w.xShift = addField(h, 5, supportLabel(weave, "Perpendicular Outward Wire Shift", "Perpendicular Weft Shift"),
                        true, QString());
    w.yShift = addField(h, 6, supportLabel(weave, "Outward Wire Shift", "Weft Shift"), true, QString());
    h->setRowStretch(7, 1);
    row->addWidget(w.group);
    row->addWidget(geometry);

    // Kept apart from the page, since both sides' groups end up together on the Expert tab. The
    // title tells them apart there.
    w.expertGroup = new QGroupBox(title);
    auto* e = new QGridLayout(w.expertGroup);
    w.bend = addField(e, 0, supportLabel(weave, "Netting Bend Relative Position", "Weave Bend Relative Position"),
                      false, QString());
    w.deformation = addField(
        e, 1, supportLabel(weave, "Pleat Top Inward Wire Deformation", "Pleat Top Warp Deformation"), true,
        QString());
}

// Must run after buildSupportPage has been called for both sides, as it uses both expert groups
// without a null test. The group of an absent side is added too, which gives it an owner and keeps
// its fields available.
QWidget* RugavoDialog::buildExpertTab()
{
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    for (int s = 0; s < 2; ++s) {
        column->addWidget(supports[s].expertGroup);
        // Comes after addWidget on purpose: the group has a parent by then, while showing a
        // parentless widget would open it as a window of its own.
        supports[s].expertGroup->setVisible(hasSupport(s));
    }
    column->addStretch(1);
    return page;
}

// Connects both sides, including one that is absent and hidden, so the caller must have built both
// pages. Only pitches and in-plane diameters get a slot here; each side has its own because the
// slots carry no index.
void RugavoDialog::connectSupportSlots()
{
    connect(supports[0].inPitch, &QLineEdit::textChanged, this, &RugavoDialog::inPitch0Changed);
    connect(supports[1].inPitch, &QLineEdit::textChanged, this, &RugavoDialog::inPitch1Changed);
    connect(supports[0].outPitch, &QLineEdit::textChanged, this, &RugavoDialog::outPitch0Changed);
    connect(supports[1].outPitch, &QLineEdit::textChanged, this, &RugavoDialog::outPitch1Changed);
    connect(supports[0].parInner, &QLineEdit::textChanged, this, &RugavoDialog::parInnerDiameter0Changed);
    connect(supports[1].parInner, &QLineEdit::textChanged, this, &RugavoDialog::parInnerDiameter1Changed);
    connect(supports[0].parOuter, &QLineEdit::textChanged, this, &RugavoDialog::parOuterDiameter0Changed);
    connect(supports[1].parOuter, &QLineEdit::textChanged, this, &RugavoDialog::parOuterDiameter1Changed);
}

}  // namespace tessaro
