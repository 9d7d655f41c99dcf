/*
 * Builds the control page for shown surfaces and ties its widgets to the STL state in both
 * directions: a user's choice is written to the state, and a change of the state from elsewhere is
 * written back to the widgets. Each pair needs something that stops this exchange, be it a signal
 * blocker, a comparison or a widget that stays silent when nothing changes. The mesh filters stand
 * apart from this: they run on Apply, move the points of the drawable's meshes in place and then
 * announce the change through the state.
 */
#include "view/viewers/mesh/pages/STLViewControl.h"

#include "app/core/TS.h"
#include "core/TSUtilityLib/Logger.h"
#include "core/TSUtilityLib/ProgressData.h"
#include "core/TSUtilityLib/ProgressScope.h"
#include "gui/widgets/ClipVarsRangeBox3.h"
#include "gui/widgets/EditRangeSlider.h"
#include "structure/mesh/MeshVector.h"
#include "view/state/ColorOptions.h"
#include "view/view3d/Renderer3D.h"
#include "view/viewers/mesh/STLState.h"
#include "view/viewers/mesh/drawable/STLDrawable.h"

#include <QColorDialog>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QStandardItemModel>

#include <algorithm>
#include <cmath>

namespace tessaro {

namespace {

// The order must match featureVars(), since entry i here names flag i there. The texts also serve
// as keys when an item is ticked, so they have to differ from one another.
const char* const featureTexts[] = {"Show Vertices", "Show Midpoints", "Show Boundary", "Show Face Normals",
                                    "Show Vertex Normals"};

std::array<VarBool*, 5> featureVars(STLState& state)
{
    return {&state.showVertices, &state.showMidpoints, &state.showBoundary, &state.showFaceNormals,
            &state.showVertexNormals};
}

QColor colorOf(const std::vector<int>& rgb)
{
    // Fewer than three components give opaque black instead of a read past the end.
    return rgb.size() >= 3 ? QColor(rgb[0], rgb[1], rgb[2], 255) : QColor(0, 0, 0, 255);
}

}  // namespace

MeshColorPicker::MeshColorPicker(QWidget* parent)
    : QPushButton(parent)
{
    connect(this, &QPushButton::clicked, this, [this] {
        const QColor chosen = QColorDialog::getColor(m_color, this);
        // A cancelled dialog returns an invalid colour, and the present one then stays.
        if (chosen.isValid())
            setCurrentColor(chosen);
    });
}

// Emits on every call, even for the colour already set, so a slot that answers colorChanged by
// setting the picker must compare first, as fixedColorChanged() does.
void MeshColorPicker::setCurrentColor(const QColor& color)
{
    m_color = color;
    setStyleSheet(QStringLiteral("background-color: %1").arg(color.name()));
    emit colorChanged(color);
}

STLViewControl::STLViewControl(STLState& state_, const QString& title, QTabWidget* tabs)
    : RendererControl(state_, title, tabs),
      state(state_)
{
    auto* grid = new QGridLayout(this);
    m_clip = new ClipVarsRangeBox3(&state, grid, 0, 4);
    m_clip->setParent(this);

    grid->addWidget(new QLabel(QStringLiteral("View Mode"), this), 0, 0);
    m_viewMode = new QComboBox(this);
    // The index is stored as the render mode itself, so the order of the entries is part of the
    // state's meaning; the transparency combo below works the same way.
    m_viewMode->addItems({QStringLiteral("None"), QStringLiteral("Points"), QStringLiteral("Wireframe"),
                          QStringLiteral("Hidden Lines"), QStringLiteral("Faces"),
                          QStringLiteral("Faces and Wireframe"), QStringLiteral("Smooth")});
    m_viewMode->setCurrentIndex(state.renderMode.value());
    grid->addWidget(m_viewMode, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Transp. Mode"), this), 0, 2);
    m_transparency = new QComboBox(this);
    m_transparency->addItems({QStringLiteral("Opaque"), QStringLiteral("Simple"), QStringLiteral("See-Through")});
    m_transparency->setCurrentIndex(state.transparency.value());
    grid->addWidget(m_transparency, 0, 3);

    grid->addWidget(new QLabel(QStringLiteral("Coloring"), this), 1, 0);
    coloringCombo = new QComboBox(this);
    grid->addWidget(coloringCombo, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Features"), this), 1, 2);
    auto* features = new QComboBox(this);
    m_features = new QStandardItemModel(this);
    for (std::size_t i = 0; i < featureItems.size(); ++i) {
        auto* item = new QStandardItem(QString::fromLatin1(featureTexts[i]));
        // Without the selectable flag an entry acts as a tick box and not as a choice of the
        // combo.
        item->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
        // An item shows a box only once it has a check state, so one is set even though it is
        // unchecked.
        item->setData(Qt::Unchecked, Qt::CheckStateRole);
        m_features->appendRow(item);
        // The model owns the item; this pointer is kept to set its tick later and is valid as long
        // as the model.
        featureItems[i] = item;
    }
    features->setModel(m_features);
    grid->addWidget(features, 1, 3);

    grid->addWidget(new QLabel(QStringLiteral("Color"), this), 2, 0);
    colorPicker = new MeshColorPicker(this);
    colorPicker->setCurrentColor(colorOf(state.fixedColorRGB.value()));
    colorPicker->setEnabled(true);
    grid->addWidget(colorPicker, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("Mesh Filter:"), this), 2, 2);
    filterCombo = new QComboBox(this);
    filterCombo->addItems({QStringLiteral("Smoothing (Taubin)"), QStringLiteral("Smoothing (Laplacian)"),
                           QStringLiteral("Smoothing (Constraint)")});
    grid->addWidget(filterCombo, 2, 3);
    auto* apply = new QPushButton(QStringLiteral("Apply"), this);
    grid->addWidget(apply, 2, 4);

    // The seven entries, the first current, whatever "Colors" is now; the
    // combo follows "Colors" only from its next change.
    {
        const QSignalBlocker blocker(coloringCombo);
        // The value travels as item data because it is not the index: Normal Mapping stands at
        // index 5 and has the value 6. The value 5 is left out here, as coloringChanged() offers
        // it alone. The same list is repeated there and must stay equal.
        for (const auto& [text, value] : {std::pair{"Fixed Color", 0}, {"Object ID", 1}, {"Connected Components", 2},
                                          {"Triangle Quality", 3}, {"Mean Curvature", 4}, {"Normal Mapping", 6},
                                          {"Material ID", 7}})
            coloringCombo->addItem(QString::fromLatin1(text), value);
        coloringCombo->setCurrentIndex(0);
    }

    connect(m_viewMode, qOverload<int>(&QComboBox::currentIndexChanged), &state.renderMode,
            qOverload<int>(&VarBase::set));
    // A combo set to the index it already has emits nothing, which ends the exchange between the
    // two directions.
    connect(&state.renderMode, qOverload<int>(&VarBase::changed), m_viewMode, &QComboBox::setCurrentIndex);
    connect(m_transparency, qOverload<int>(&QComboBox::currentIndexChanged), &state.transparency,
            qOverload<int>(&VarBase::set));
    connect(&state.transparency, qOverload<int>(&VarBase::changed), m_transparency, &QComboBox::setCurrentIndex);
    connect(coloringCombo, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &STLViewControl::colorSelectionChanged);
    connect(&state.colors, qOverload<int>(&VarBase::changed), this, &STLViewControl::coloringChanged);
    // Connected after the picker got its first colour, so building the page does not write that
    // colour back to the state.
    connect(colorPicker, &MeshColorPicker::colorChanged, this, &STLViewControl::selectedFixedColorChanged);
    connect(&state.fixedColorRGB, qOverload<>(&VarBase::changed), this, &STLViewControl::fixedColorChanged);
    // Choosing a filter has no effect by itself; the combo is read when Apply is clicked.
    connect(apply, &QPushButton::clicked, this, &STLViewControl::applyFilter);
    connect(m_features, &QStandardItemModel::itemChanged, this, &STLViewControl::showItemChanged);
    for (VarBool* flag : featureVars(state))
        connect(flag, qOverload<bool>(&VarBase::changed), this, &STLViewControl::showStateChanged);

    // Material colours feed the Material ID colouring.
    if (STLDrawable* drawable = Renderer3D::instance().stlDrawable())
        connect(&ColorOptions::instance().colors, &TSColors::changed, drawable, &STLDrawable::varChanged,
                Qt::UniqueConnection);
}

// Finds the flag by the text of the item. The write to the flag comes back through
// showStateChanged(), which then sets the ticks from the flags.
void STLViewControl::showItemChanged(QStandardItem* item)
{
    const std::array<VarBool*, 5> flags = featureVars(state);
    for (std::size_t i = 0; i < flags.size(); ++i)
        if (item->text() == QLatin1String(featureTexts[i]))
            flags[i]->set(item->checkState() == Qt::Checked);
}

// Sets all five ticks whichever flag has changed, so the one slot serves every flag.
void STLViewControl::showStateChanged()
{
    const std::array<VarBool*, 5> flags = featureVars(state);
    for (std::size_t i = 0; i < flags.size(); ++i)
        featureItems[i]->setCheckState(flags[i]->value() ? Qt::Checked : Qt::Unchecked);
}

void STLViewControl::colorSelectionChanged()
{
    // The data is read before the state is set, because the change signal leads to
    // coloringChanged(), which empties and refills this combo.
    state.colors.set(coloringCombo->currentData(Qt::UserRole).toInt());
    // The picked colour is used by Fixed Color, value 0, so the picker is open for that one alone.
    colorPicker->setEnabled(state.colors.value() == 0);
}

void STLViewControl::coloringChanged(int coloringType)
{
    // Clearing the combo would otherwise report index -1, whose missing data reads as 0, and
    // colorSelectionChanged() would switch the state to Fixed Color in the middle of this update.
    const QSignalBlocker blocker(coloringCombo);
    coloringCombo->clear();
    // While 5 is active the combo holds this single entry. The next change to another value brings
    // the seven regular ones back.
    if (coloringType == 5) {
        coloringCombo->addItem(QStringLiteral("Local Solid Volume Fraction"), 5);
    } else {
        for (const auto& [text, value] : {std::pair{"Fixed Color", 0}, {"Object ID", 1}, {"Connected Components", 2},
                                          {"Triangle Quality", 3}, {"Mean Curvature", 4}, {"Normal Mapping", 6},
                                          {"Material ID", 7}})
            coloringCombo->addItem(QString::fromLatin1(text), value);
    }
    // Looks the entry up by value, for instance 7 gives index 6. A value that is not in the list
    // gives -1 and leaves the first entry current.
    const int index = coloringCombo->findData(coloringType, Qt::UserRole);
    if (index >= 0)
        coloringCombo->setCurrentIndex(index);
    colorPicker->setEnabled(state.colors.value() == 0);
}

void STLViewControl::selectedFixedColorChanged()
{
    const QColor c = colorPicker->currentColor();
    state.fixedColorRGB.set(std::vector<int>{c.red(), c.green(), c.blue()});
    colorPicker->setEnabled(state.colors.value() == 0);
}

void STLViewControl::fixedColorChanged()
{
    // A pick runs from the picker to the state and from there to this slot, where both colours are
    // equal and the round ends. A change made elsewhere differs and is handed to the picker.
    const QColor wanted = colorOf(state.fixedColorRGB.value());
    // Setting the picker reports back; the same colour again ends it.
    if (colorPicker->currentColor() != wanted)
        colorPicker->setCurrentColor(wanted);
}

void STLViewControl::applyFilter()
{
    switch (filterCombo->currentIndex()) {
    case 0:
        logDebug("apply Taubin smoothing\n");
        // The factors alternate between -0.33 and 0.331. A point at 1 whose neighbours are held at
        // 0 goes to 1.33 in the first pass and to 1.33 * 0.669 = 0.89 in the second, so a pair of
        // passes takes away much less than plain averaging.
        smoothMeshes(100, 1.0, -0.33, 0.331, false);
        break;
    case 1:
        logDebug("apply Laplacian smoothing\n");
        // With weight and factor 1 each pass puts a point at the average of its neighbours. This
        // shrinks the surface as well as smoothing it, and five passes are made.
        smoothMeshes(5, 1.0, 1.0, 1.0, false);
        break;
    case 2:
        logDebug("apply constraint smoothing\n");
        // The same averaging step, but held near the starting positions, which is what limits the
        // shift over 250 passes.
        smoothMeshes(250, 1.0, 1.0, 1.0, true);
        break;
    default:
        break;
    }
}

// Moves every point by a factor times the mean offset to its neighbours, pass after pass, for each
// shown mesh. The factor is lambda0 in even passes and lambda1 in odd ones. Edges and faces keep
// their indices; positions and face normals change.
void STLViewControl::smoothMeshes(int iterations, double weight, double lambda0, double lambda1, bool constrained)
{
    using namespace meshvec;
    STLDrawable* drawable = Renderer3D::instance().stlDrawable();
    if (!drawable)
        return;
    MeshList<double>& meshes = drawable->meshList();
    {
        // One step is counted per pass and mesh, so 250 passes over two meshes make 500 steps, and
        // the counter runs on from one mesh to the next.
        const ProgressScope progress(QStringLiteral("smooth relaxations"),
                                     static_cast<std::int64_t>(iterations) * static_cast<std::int64_t>(meshes.size()));
        std::int64_t step = 0;
        for (auto& mesh : meshes.meshes) {
            const std::size_t n = mesh->pointCount();
            // Two buffers let each pass read the old positions from p while it writes the new ones
            // to q, so the result does not depend on the order of the points.
            std::vector<Vec3<double>> p(n), q(n);
            for (std::size_t k = 0; k < n; ++k)
                p[k] = mesh->points[k].pos;
            // A copy of its own, since p is overwritten by the passes and the bounds must stay
            // around the first positions.
            const std::vector<Vec3<double>> start = constrained ? p : std::vector<Vec3<double>>();
            const Vec3<double> lo = mesh->getMin(), hi = mesh->getMax();
            logDebug("coords: %f %f %f\n", lo.x, lo.y, lo.z);
            logDebug("coords: %f %f %f\n", hi.x, hi.y, hi.z);
            // The box diagonal of the mesh over the diagonal of the grid in voxels is taken as the
            // voxel length. With a mesh diagonal of 86.6 and a grid of 100 voxels per axis,
            // diagonal 173.2, the half voxel is 0.25.
            const auto dm = static_cast<float>(length(hi - lo));
            const double nx = TS::getVGDim(0), ny = TS::getVGDim(1), nz = TS::getVGDim(2);
            const auto dv = static_cast<float>(std::sqrt(nx * nx + ny * ny + nz * nz));
            // Without a structure dv is 0 and the half voxel not finite: the
            // bounds then hold nothing back.
            const float half = dm / dv * 0.5f;
            logDebug("dm %f, dv %f, voxLen %f\n", dm, dv, half);

            // Neighbours of each point: the ends of the edges leaving it. One
            // pass over the edges also finds those of rim points, which the
            // walk around a point can miss at an open border.
            std::vector<std::vector<std::int64_t>> neighbours(n);
            // The filter moves points but leaves the edges alone, so one list serves all passes.
            // Edges with an end outside the point array are skipped. Repeated edges are not merged
            // and would give their neighbour more weight.
            for (const ST_Edge<double>& edge : mesh->edges) {
                const std::int64_t other = edge.endPoint();
                if (edge.start >= 0 && static_cast<std::size_t>(edge.start) < n && other >= 0 &&
                    static_cast<std::size_t>(other) < n)
                    neighbours[static_cast<std::size_t>(edge.start)].push_back(other);
            }
            for (int i = 0; i < iterations; ++i) {
                const double lambda = i % 2 == 0 ? lambda0 : lambda1;
                for (std::size_t k = 0; k < n; ++k) {
                    const Vec3<double> c = p[k];
                    // A point without neighbours stays where it is, which also avoids dividing by
                    // zero. It must still be written to q, because the buffers are swapped after
                    // the pass.
                    if (neighbours[k].empty()) {
                        q[k] = c;
                        continue;
                    }
                    Vec3<double> sum{0.0, 0.0, 0.0};
                    for (std::int64_t other : neighbours[k])
                        sum += p[static_cast<std::size_t>(other)] - c;
                    const Vec3<double> mean = sum * static_cast<double>(1.0f / static_cast<float>(neighbours[k].size()));
                    // For a point at 2 with neighbours at 3 and 7 the mean offset is (1 + 5) / 2 =
                    // 3, so weight 1 and factor 1 give 5, the average of the neighbours.
                    q[k] = c * weight + mean * lambda;
                    if (constrained) {
                        const Vec3<double>& o = start[k];
                        // Each axis is limited by itself, so a point may move within a cube of one
                        // voxel length around its start. The limited position goes into the next
                        // pass.
                        const auto bound = [half](double v, double origin) {
                            return std::clamp(v, origin - half, origin + half);
                        };
                        if (std::isfinite(half))
                            q[k] = {bound(q[k].x, o.x), bound(q[k].y, o.y), bound(q[k].z, o.z)};
                    }
                }
                // After the swap p holds the newest positions, which is why p is written back
                // below and not q.
                std::swap(p, q);
                ProgressData::instance().setValue(++step);
            }
            // The positions go back to the mesh before the face normals are computed, as those
            // depend on them.
            for (std::size_t k = 0; k < n; ++k)
                mesh->points[k].pos = p[k];
            for (ST_Face<double>& f : mesh->faces)
                f.computeNormal();
        }
    }
    // Sent once, after all meshes are done and the progress display has ended, so nobody is told
    // of a half-smoothed state.
    emit state.changed();
}

}  // namespace tessaro
