/*
 * Ranks checked materials at many thicknesses by how closely their predicted absorption follows a
 * wanted curve. The wanted curve is the one object behind desired: the table edits it,
 * optimizeClicked compares against it, and it stays the first curve shown after matching, clearing
 * or loading the example. Changing a constraint only recolours the list, while optimizeClicked
 * reads the fields again and applies the limits itself. Results are built anew for each match and
 * are held only by the table and the graph.
 */
#include "modules/acoustics/dialogs/SonivarOptimizeDlg.h"

#include "core/startup/MessageBox.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QShortcut>

#include <algorithm>
#include <cmath>


namespace tessaro::Sonivar {

namespace {

// Relies on buildWidgets having stored a material under Qt::UserRole in every list item; the
// callers use the result without a null check.
MaterialPtr itemMaterial(const QListWidgetItem* item)
{
    return item->data(Qt::UserRole).value<MaterialPtr>();
}

// A text that is no number counts as 0. An emptied minimum therefore sets no lower limit, while an
// emptied maximum below a positive minimum makes optimizeClicked refuse the interval.
double editValue(const QLineEdit* edit)
{
    return edit->text().toDouble();
}

}  // namespace

SonivarOptimizeDlg::SonivarOptimizeDlg()
{
    // Must exist before createButtons, because buildWidgets passes it to the table and the graph.
    desired = std::make_shared<VliessData>();
    desired->name = QStringLiteral("Desired Absorption [%]");
    desired->kind = VliessData::Measured;
    // Starts flat at 0 % for every default frequency, giving the user a full set of points to
    // edit.
    for (int f : defaultFrequencies())
        desired->curve.push_back({double(f), 0.0});
    createButtons();
    setLoadButtonVisible(false);
    setSaveButtonVisible(false);
    setSetStartupButtonVisible(false);
    setRestoreButtonVisible(false);
    setRestoreStartupButtonVisible(false);
    setWindowTitle(QStringLiteral("Find optimal material for given absorption curve"));
}

SonivarOptimizeDlg::~SonivarOptimizeDlg() = default;

QLayout* SonivarOptimizeDlg::buildWidgets()
{
    auto* media = new QGroupBox(QStringLiteral("Media Selection"));
    auto* mg = new QGridLayout(media);
    auto* check = new QPushButton(QStringLiteral("Check Selected"));
    check->setToolTip(QStringLiteral("Check selected materials. Use Shift+LeftClick to select a range of materials."));
    connect(check, &QPushButton::clicked, this, &SonivarOptimizeDlg::checkSelectedMedia);
    auto* uncheck = new QPushButton(QStringLiteral("Uncheck Selected"));
    uncheck->setToolTip(
        QStringLiteral("Uncheck selected materials. Use Shift+LeftClick to select a range of materials."));
    connect(uncheck, &QPushButton::clicked, this, &SonivarOptimizeDlg::uncheckSelectedMedia);
    materialList = new QListWidget;
    // Selection and check marks are separate: a range is selected first, and the two buttons then
    // set the marks of that range. Matching looks only at the marks.
    materialList->setSelectionMode(QAbstractItemView::ContiguousSelection);
    materialList->setToolTip(QStringLiteral(
        "List of materials. Only checked materials are considered in optimization.\nMaterials which do not fullfill "
        "grammage/thickness constraints are marked red and are not considered either."));
    for (const MaterialPtr& material : materials()) {
        auto* item = new QListWidgetItem(material->name, materialList);
        item->setData(Qt::UserRole, QVariant::fromValue(material));
        item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
        item->setCheckState(Qt::Checked);
    }
    mg->addWidget(check, 1, 1);
    mg->addWidget(uncheck, 1, 2);
    mg->addWidget(materialList, 2, 1, 1, 2);

    auto* constraints = new QGroupBox(QStringLiteral("Constraints"));
    auto* cg = new QGridLayout(constraints);
    cg->addWidget(new QLabel(QStringLiteral("min")), 1, 2);
    cg->addWidget(new QLabel(QStringLiteral("max")), 1, 3);
    // The text is set in the constructor, before the signal is connected. Otherwise the first edit
    // would already call constraintsChanged, which reads all four edits while the others are still
    // null.
    const auto edit = [&](const char* text, const char* tip) {
        auto* e = new QLineEdit(QString::fromLatin1(text));
        e->setToolTip(QString::fromLatin1(tip));
        connect(e, &QLineEdit::textChanged, this, &SonivarOptimizeDlg::constraintsChanged);
        return e;
    };
    thicknessMin = edit("1", "Minimum material thickness to be considered in compression. Note that this is also "
                             "limited by the maximum compression for each material (the point at which porosity "
                             "approaches zero).");
    thicknessMax = edit("50", "Maximum material thickness to be considered in compression. Note that this is also "
                              "limited by the thickest sample stored for each material.");
    grammageMin = edit("100", "Materials with smaller grammage will be ignored in matching.");
    grammageMax = edit("5000", "Materials with larger grammage will be ignored in matching.");
    cg->addWidget(new QLabel(QStringLiteral("Thickness")), 2, 1);
    cg->addWidget(thicknessMin, 2, 2);
    cg->addWidget(thicknessMax, 2, 3);
    cg->addWidget(new QLabel(QStringLiteral("mm")), 2, 4);
    cg->addWidget(new QLabel(QStringLiteral("Grammage")), 3, 1);
    cg->addWidget(grammageMin, 3, 2);
    cg->addWidget(grammageMax, 3, 3);
    cg->addWidget(new QLabel(QStringLiteral("g/m") + QChar(0x00B2)), 3, 4);
    auto* match = new QPushButton(QStringLiteral("Match"));
    match->setToolTip(QStringLiteral(
        "Perform matching: Consider all checked materials in the material list which\nare within the specified "
        "grammage interval. Each material's absorption is simulated\nfor all thicknesses in the given interval and "
        "the 5 materials which best match the\ngiven desired absoprtion curve are displayed."));
    connect(match, &QPushButton::clicked, this, &SonivarOptimizeDlg::optimizeClicked);
    auto* clear = new QPushButton(QStringLiteral("Clear"));
    clear->setToolTip(QStringLiteral("Clear matching results"));
    connect(clear, &QPushButton::clicked, this, &SonivarOptimizeDlg::clearClicked);
    cg->addWidget(match, 4, 2);
    cg->addWidget(clear, 4, 3);

    auto* grid = new QGridLayout;
    grid->addWidget(media, 0, 0);
    grid->addWidget(constraints, 1, 0);
    grid->addLayout(createTable(false), 0, 1, 2, 1);
    grid->addLayout(createGraph(), 0, 2, 2, 1);
    grid->setColumnStretch(1, 2);
    grid->setColumnStretch(2, 3);
    setTableCurves({desired});
    setGraphCurves({desired});
    setTableEnabled(true);
    // The example has no button; this shortcut is its way in from the dialog.
    auto* example = new QShortcut(QKeySequence(QStringLiteral("Ctrl+Alt+X")), this);
    connect(example, &QShortcut::activated, this, &SonivarOptimizeDlg::loadExampleData);
    return grid;
}

void SonivarOptimizeDlg::checkSelectedMedia()
{
    for (QListWidgetItem* item : materialList->selectedItems())
        item->setCheckState(Qt::Checked);
}

void SonivarOptimizeDlg::uncheckSelectedMedia()
{
    for (QListWidgetItem* item : materialList->selectedItems())
        item->setCheckState(Qt::Unchecked);
}

// Colours each item by grammage and thickness range and leaves its check mark alone, so a red
// material becomes available again once the limits admit it.
void SonivarOptimizeDlg::constraintsChanged()
{
    const double tmin = editValue(thicknessMin);
    const double tmax = editValue(thicknessMax);
    const double gmin = editValue(grammageMin);
    const double gmax = editValue(grammageMax);
    for (int i = 0; i < materialList->count(); ++i) {
        QListWidgetItem* item = materialList->item(i);
        const MaterialPtr m = itemMaterial(item);
        const double g = m->grammage;
        const double lo = m->minThickness;
        const double hi = m->maxThickness;
        // The ranges meet if either end of the material's range lies in the interval, or if the
        // material's range encloses it. For an interval of 10 to 15 mm, a material of 12 to 30 mm
        // passes by its lower end, 5 to 10 mm by its upper end, and 5 to 20 mm by enclosing it.
        // Ends that just touch count.
        const bool overlaps = (tmin <= lo && lo <= tmax) || (tmin <= hi && hi <= tmax) || (lo < tmin && tmax < hi);
        const bool fits = gmin <= g && g <= gmax && overlaps;
        item->setBackground(fits ? Qt::white : Qt::red);
    }
}

void SonivarOptimizeDlg::optimizeClicked()
{
    const double tmin = editValue(thicknessMin);
    const double tmax = editValue(thicknessMax);
    const double gmin = editValue(grammageMin);
    const double gmax = editValue(grammageMax);
    // A minimum of 0 and equal bounds are accepted. Both intervals are checked before any
    // candidate is computed, so a refusal leaves the curves on display as they were.
    if (gmin < 0.0 || gmin > gmax) {
        messageBoxCritical(this, QStringLiteral("Error"),
                           QStringLiteral("Please enter a positive grammage interval with max >= min!"));
        return;
    }
    if (tmin < 0.0 || tmin > tmax) {
        messageBoxCritical(this, QStringLiteral("Error"),
                           QStringLiteral("Please enter a positive thickness interval with max >= min!"));
        return;
    }
    std::vector<std::pair<double, VliessDataPtr>> candidates;
    for (int i = 0; i < materialList->count(); ++i) {
        const QListWidgetItem* item = materialList->item(i);
        const MaterialPtr m = itemMaterial(item);
        // A material without a power law has no compressed prediction.
        if (item->checkState() != Qt::Checked || !m->hasFit || m->grammage < gmin || m->grammage > gmax)
            continue;
        // Steps by 1 mm from the larger lower bound, which need not be a whole number: a material
        // of 3.4 to 8 mm with limits 1 to 50 is tried at 3.4, 4.4, 5.4, 6.4 and 7.4. If the ranges
        // do not meet, the loop body never runs, so no overlap test is needed.
        for (double t = std::max(m->minThickness, tmin); t <= m->maxThickness && t <= tmax; t += 1.0) {
            auto entry = std::make_shared<VliessData>();
            entry->thickness = t;
            // Takes over the frequencies of the desired curve, so that index j means the same
            // frequency in both curves when the error is summed.
            for (const AbsorptionPoint& p : desired->curve)
                entry->curve.push_back({p[0], 0.0});
            const double phi = porosityAtThickness(m->grammage, m->density, t);
            compressedLayerAbsorption(t, phi, m->permeabilityFactor, m->permeabilityExponent, entry->curve);
            // Sum of squared differences, with equal weight for each frequency. Desired values 50
            // and 80 against predicted 40 and 85 give 100 + 25 = 125. The sum needs no scaling,
            // since all candidates have the same number of points.
            double error = 0.0;
            for (std::size_t j = 0; j < desired->curve.size(); ++j) {
                const double d = desired->curve[j][1] - entry->curve[j][1];
                error += d * d;
            }
            // The permeability is fitted to the curve just predicted, so this has to follow
            // compressedLayerAbsorption.
            entry->storedFlowResistivity = 1.84e-5 / fitPermeability(t, entry->curve);
            entry->name = m->name + QStringLiteral(" @ ") + QString::number(t, 'g', 6) + QStringLiteral("mm");
            entry->kind = VliessData::Compressed;
            candidates.emplace_back(error, entry);
        }
    }
    // The smallest error comes first. The stable sort keeps candidates with equal errors in list
    // order, and the thinner one first within a material.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    // Each thickness is a candidate of its own, so one material can take several of the five
    // places. With fewer candidates all are shown, and with none just the desired curve remains.
    VliessDataList shown{desired};
    for (std::size_t c = 0; c < std::min<std::size_t>(5, candidates.size()); ++c)
        shown.push_back(candidates[c].second);
    setTableCurves(shown);
    setGraphCurves(shown);
}

// Drops the matches from view but keeps the values entered for the desired curve.
void SonivarOptimizeDlg::clearClicked()
{
    setTableCurves({desired});
    setGraphCurves({desired});
}

void SonivarOptimizeDlg::loadExampleData()
{
    static const int frequencies[18] = {100, 125, 160, 200, 250, 315, 400, 500, 630,
                                        800, 1000, 1250, 1600, 2000, 2500, 3150, 4000, 5000};
    static const int absorption[18] = {0, 0, 1, 1, 2, 3, 5, 8, 11, 16, 21, 27, 35, 44, 54, 64, 75, 84};
    // Refills the existing object instead of replacing it, so whoever holds the pointer sees the
    // new points. The two arrays are read in parallel and must keep equal lengths; 1000 pairs with
    // 21, for instance. Later matches use these 18 frequencies, and showing the desired curve
    // alone removes earlier results.
    desired->curve.clear();
    for (int i = 0; i < 18; ++i)
        desired->curve.push_back({double(frequencies[i]), double(absorption[i])});
    setTableCurves({desired});
    setGraphCurves({desired});
}

}  // namespace tessaro::Sonivar
