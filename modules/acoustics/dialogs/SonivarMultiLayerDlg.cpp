/*
 * Recomputes one predicted curve from four rows of material and thickness whenever a row changes.
 * fillMaterials loads the rows with signals held back and then calls materialsChanged once; after
 * that the boxes' own signals lead there. materialsChanged first fits the spin boxes to their
 * materials, then reads the rows from last to first, so the drawing and the layer vectors both
 * start at the wall. The selections live only in the widgets, and each pass makes a new VliessData
 * for the table and the graph.
 */
#include "modules/acoustics/dialogs/SonivarMultiLayerDlg.h"

#include "modules/acoustics/dialogs/KundtTubeWidget.h"
#include "modules/acoustics/dialogs/LabelSquare.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QSignalBlocker>
#include <QSpinBox>

#include <cmath>


namespace tessaro::Sonivar {

namespace {

// Indexed by row, so the last row, next to the wall, is drawn in cyan; air rows get a grey pattern
// instead.
const char* const layerColours[4] = {"Red", "Blue", "Green", "Cyan"};

}  // namespace

SonivarMultiLayerDlg::SonivarMultiLayerDlg()
{
    createButtons();
    setLoadButtonVisible(false);
    setSaveButtonVisible(false);
    setSetStartupButtonVisible(false);
    setRestoreButtonVisible(false);
    setRestoreStartupButtonVisible(false);
    // The row widgets from buildWidgets must exist by now, because fillMaterials dereferences all
    // of them.
    fillMaterials(materials());
    setWindowTitle(QStringLiteral("Predict absorption for stacked material"));
}

SonivarMultiLayerDlg::~SonivarMultiLayerDlg() = default;

QLayout* SonivarMultiLayerDlg::buildWidgets()
{
    auto* selection = new QGroupBox(QStringLiteral("Material selection"));
    auto* sg = new QGridLayout(selection);
    for (int r = 0; r < 4; ++r) {
        squares[std::size_t(r)] = new LabelSquare;
        sg->addWidget(squares[std::size_t(r)], r + 1, 1);
        auto* box = new QComboBox;
        box->setToolTip(QStringLiteral("Material for this layer. For empty layers, chose Air with a thickness of 0 mm."));
        box->setSizeAdjustPolicy(QComboBox::AdjustToContentsOnFirstShow);
        materialBoxes[std::size_t(r)] = box;
        sg->addWidget(box, r + 1, 2);
        auto* spin = new QSpinBox;
        spin->setRange(0, 100);
        spin->setToolTip(QStringLiteral("Thickness of material. Minimum thickness depends on maximal theoretical "
                                        "compression (where porosity\n approaches zero). Maximum thickness equals the "
                                        "maximum thickness stored for the selected material."));
        thicknessBoxes[std::size_t(r)] = spin;
        sg->addWidget(spin, r + 1, 3);
        sg->addWidget(new QLabel(QStringLiteral("mm")), r + 1, 4);
        connect(box, &QComboBox::currentIndexChanged, this, &SonivarMultiLayerDlg::materialsChanged);
        connect(spin, &QSpinBox::valueChanged, this, &SonivarMultiLayerDlg::materialsChanged);
    }
    auto* tubeBox = new QGroupBox(QStringLiteral("Kundt tube"));
    auto* tg = new QGridLayout(tubeBox);
    tube = new KundtTubeWidget;
    tube->setToolTip(QStringLiteral("Visual representation of material layers in a Kundt tube."));
    tg->addWidget(tube, 1, 1);
    auto* left = new QGridLayout;
    left->addWidget(tubeBox, 1, 1);
    left->addWidget(selection, 2, 1);
    auto* grid = new QGridLayout;
    grid->addLayout(left, 0, 0);
    grid->addLayout(createTable(true), 0, 1);
    grid->addLayout(createGraph(), 0, 2);
    grid->setColumnStretch(2, 1);
    return grid;
}

void SonivarMultiLayerDlg::fillMaterials(std::vector<MaterialPtr> list)
{
    // Adding the first item to an empty combo box moves its index from -1 to 0 and would run
    // materialsChanged while later rows are still unfilled. QSignalBlocker has no default
    // constructor, hence the pointers.
    std::array<std::unique_ptr<QSignalBlocker>, 4> blocks;
    for (std::size_t r = 0; r < 4; ++r) {
        blocks[r] = std::make_unique<QSignalBlocker>(materialBoxes[r]);
        materialBoxes[r]->clear();
        materialBoxes[r]->addItem(QStringLiteral("Air"));
        const QSignalBlocker spinBlock(thicknessBoxes[r]);
        thicknessBoxes[r]->setRange(0, 100);
        thicknessBoxes[r]->setValue(0);
    }
    for (const MaterialPtr& material : list) {
        // Shows the part after the last slash: foam/A12 appears as A12. The item data carries the
        // material itself, so equal texts can still stand for different materials.
        const QString text = material->name.section(QLatin1Char('/'), -1);
        for (QComboBox* box : materialBoxes)
            box->addItem(text, QVariant::fromValue(material));
    }
    materialsChanged();
}

void SonivarMultiLayerDlg::materialsChanged()
{
    // Empty boxes mean that fillMaterials has not loaded the rows yet.
    if (materialBoxes[0]->count() == 0)
        return;
    tube->clear();
    const auto materialOf = [&](std::size_t r) -> MaterialPtr {
        // Index 0 is Air and -1 is no selection; both give null, which the loops below treat as
        // air.
        return materialBoxes[r]->currentIndex() <= 0 ? nullptr
                                                     : materialBoxes[r]->currentData().value<MaterialPtr>();
    };
    for (int r = 3; r >= 0; --r) {
        QSpinBox* spin = thicknessBoxes[std::size_t(r)];
        // setRange clamps the value and would emit valueChanged, re-entering this method. Every
        // row is clamped before the second loop reads it: going from air at 0 mm to a material of
        // 5.5 to 20 mm gives the range 5 to 20 and the value 5.
        const QSignalBlocker block(spin);
        const MaterialPtr material = materialOf(std::size_t(r));
        if (!material) {
            spin->setRange(0, 100);
            spin->setEnabled(true);
        } else {
            spin->setRange(int(material->minThickness), int(material->maxThickness));
            spin->setEnabled(material->minThickness != material->maxThickness);
        }
    }
    std::vector<double> thicknesses;
    std::vector<double> resistivities;
    for (int r = 3; r >= 0; --r) {
        const double t = thicknessBoxes[std::size_t(r)]->value();
        const MaterialPtr material = materialOf(std::size_t(r));
        QBrush brush;
        double sigma = 0.0;
        if (!material) {
            brush = QBrush(QColor(QStringLiteral("Gray")), Qt::Dense7Pattern);
        } else {
            if (material->minThickness != material->maxThickness) {
                // Permeability is factor * phi^exponent, and sigma is 1.84e-5 divided by it. With
                // phi 0.9, exponent 2 and factor 1e-10 the permeability is 8.1e-11 and sigma about
                // 227000.
                const double phi = porosityAtThickness(material->grammage, material->density, t);
                sigma = 1.84e-5 / (std::pow(phi, material->permeabilityExponent) * material->permeabilityFactor);
            } else {
                sigma = material->meanFlowResistivity;
            }
            brush = QBrush(QColor(QString::fromLatin1(layerColours[r])), Qt::Dense4Pattern);
        }
        tube->addLayer(t, brush);
        squares[std::size_t(r)]->setBrush(brush);
        // A row at 0 mm is still passed to the drawing but adds no layer to the calculation. An
        // air gap above 0 mm does, with resistivity 0. The thickness is scaled by ten, so 25 mm
        // goes in as 250.
        if (t != 0.0) {
            thicknesses.push_back(t * 10.0);
            resistivities.push_back(sigma);
        }
    }
    auto stack = std::make_shared<VliessData>();
    stack->name = QStringLiteral("Absorption [%]");
    stack->storedFlowResistivity = 0.0;
    stack->kind = VliessData::LayerStack;
    for (int f : defaultFrequencies())
        stack->curve.push_back({double(f), 0.0});
    // With every row at 0 mm the curve keeps the zeros set above.
    if (!thicknesses.empty())
        stackAbsorption(thicknesses, resistivities, stack->curve);
    setTableCurves({stack});
    setGraphCurves({stack});
    tube->update();
}

}  // namespace tessaro::Sonivar
