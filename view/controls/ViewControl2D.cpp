#include "view/controls/ViewControl2D.h"

#include "app/core/TS.h"
#include "gui/widgets/EditSliderBox.h"
#include "gui/widgets/VGEditSliderBox.h"
#include "gui/widgets/VoxelStatsComboBox.h"
#include "modules/statistics/components/ComponentGraph.h"
#include "structure/grid/VG.h"
#include "structure/voxelizer/VoxelStacks.h"
#include "view/controls/MaterialStatsList.h"
#include "view/view2d/ImageScrollArea.h"
#include "view/view2d/Renderer2D.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QTabWidget>

#include <algorithm>
#include <stdexcept>
#include <utility>
#include <vector>

namespace tessaro {

namespace {

ViewControl2D*& currentPage2D()
{
    static ViewControl2D* page = nullptr;
    return page;
}

ViewControl2D::ComponentGraphSource& componentGraphSource()
{
    static ViewControl2D::ComponentGraphSource source;
    return source;
}

// The components of one slice of the direction, or -1 when they cannot be
// labelled.
int sliceComponentCount(ComponentGraph& graph, const VG& vg, int direction, int slice, bool poreOnce)
{
    int origin[3] = {0, 0, 0};
    int extent[3] = {vg.nx(), vg.ny(), vg.nz()};
    origin[direction] = std::min(slice, extent[direction]) - 1;
    extent[direction] = 1;
    if (origin[direction] < 0)
        return -1;
    graph.setWindow(origin[0], origin[1], origin[2], extent[0], extent[1], extent[2]);
    try {
        graph.build(false);
    } catch (const std::invalid_argument&) {
        return -1;
    }
    return graph.countComponents(poreOnce, structurePoreIDs());
}

}  // namespace

void ViewControl2D::setComponentGraphSource(ComponentGraphSource source)
{
    componentGraphSource() = std::move(source);
}

ViewControl2D* ViewControl2D::current()
{
    return currentPage2D();
}

ViewControl2D::~ViewControl2D()
{
    if (currentPage2D() == this)
        currentPage2D() = nullptr;
}

ViewControl2D::ViewControl2D(ImageScrollArea* area, QTabWidget* tabs) : RendererControl(QString(), tabs)
{
    setFocusPolicy(Qt::NoFocus);
    auto* grid = new QGridLayout(this);
    m_type = new VoxelStatsComboBox(QStringLiteral("Tessaro:SVFCountType2D"));
    m_stats3D = new QComboBox(this);
    m_stats2D = new QComboBox(this);
    const auto dash = [this] { return new QLabel(QStringLiteral("--"), this); };
    m_objects3D = dash();
    m_objects2D = dash();
    m_components3D = dash();
    m_components2D = dash();
    grid->addWidget(m_type, 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("3D:"), this), 0, 1);
    grid->addWidget(m_stats3D, 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("2D:"), this), 0, 3);
    grid->addWidget(m_stats2D, 0, 4);
    grid->addWidget(new QLabel(QStringLiteral("Objects"), this), 1, 0);
    grid->addWidget(new QLabel(QStringLiteral("3D:"), this), 1, 1);
    grid->addWidget(m_objects3D, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("2D:"), this), 1, 3);
    grid->addWidget(m_objects2D, 1, 4);
    grid->addWidget(new QLabel(QStringLiteral("Components"), this), 2, 0);
    grid->addWidget(new QLabel(QStringLiteral("3D:"), this), 2, 1);
    grid->addWidget(m_components3D, 2, 2);
    grid->addWidget(new QLabel(QStringLiteral("2D:"), this), 2, 3);
    grid->addWidget(m_components2D, 2, 4);
    grid->addWidget(new QLabel(QStringLiteral("Direction"), this), 0, 6);
    m_direction = new QComboBox(this);
    m_direction->addItems({QStringLiteral("X"), QStringLiteral("Y"), QStringLiteral("Z")});
    grid->addWidget(m_direction, 0, 7, 1, 2);
    m_depth = new EditSliderBox(QStringLiteral("Depth"), grid, 1, 6, true, this);
    m_slice = new VGEditSliderBox(QStringLiteral("Slice"), grid, 2, 6, true, this);
    // The boxes only parent their widgets: they go with the page.
    m_depth->setParent(this);
    m_slice->setParent(this);
    grid->setColumnStretch(5, 1);
    grid->setColumnStretch(8, 1);

    Renderer2D& r = Renderer2D::instance();
    {
        const QSignalBlocker blocker(m_direction);
        m_direction->setCurrentIndex(std::clamp(r.state().direction.value(), 0, 2));
    }
    connect(m_direction, qOverload<int>(&QComboBox::currentIndexChanged), &r.state().direction,
            qOverload<int>(&VarBase::set));
    connect(m_direction, qOverload<int>(&QComboBox::currentIndexChanged), m_slice, &VGEditSliderBox::dimChanged);
    connect(m_direction, qOverload<int>(&QComboBox::currentIndexChanged), this, &ViewControl2D::dirChanged);
    connect(m_direction, qOverload<int>(&QComboBox::currentIndexChanged), this,
            [this] { update2DStats(m_count2D, m_poreOnce); });
    connect(&r.state().direction, qOverload<int>(&VarBase::changed), m_direction, &QComboBox::setCurrentIndex);
    connect(m_slice, &EditSliderBox::signalValueChanged, &r.state().slice, qOverload<int>(&VarBase::set));
    connect(&r.state().slice, qOverload<int>(&VarBase::changed), m_slice, &EditSliderBox::setValue);
    connect(m_depth, &EditSliderBox::signalValueChanged, &r.structureRenderer().depth, qOverload<int>(&VarBase::set));
    connect(&r.structureRenderer().depth, qOverload<int>(&VarBase::changed), m_depth, &EditSliderBox::setValue);
    if (area) {
        // The sliders keep the value inside their range.
        connect(area, &ImageScrollArea::signal_scrollSlice, m_slice,
                [this](int delta) { m_slice->setValue(m_slice->getValue() + delta); });
        connect(area, &ImageScrollArea::signal_scrollDepth, m_depth,
                [this](int delta) { m_depth->setValue(m_depth->getValue() + delta); });
    }
    m_slice->dimChanged(m_direction->currentIndex());
    m_slice->setValue(r.state().slice.value());
    m_depth->setValue(r.structureRenderer().depth.value());
    dirChanged(m_direction->currentIndex());
    if (tabs) {
        tabs->setTabEnabled(tabIndex(), true);
        show();
    }
    currentPage2D() = this;
}

QComboBox* ViewControl2D::typeCombo() const
{
    return m_type;
}

int ViewControl2D::direction() const
{
    return m_direction->currentIndex();
}

char ViewControl2D::directionLetter() const
{
    return "XYZ"[std::clamp(direction(), 0, 2)];
}

QString ViewControl2D::tabTitle(int direction)
{
    static const char* const axes[3][2] = {{"Y", "Z"}, {"X", "Z"}, {"X", "Y"}};
    const int d = std::clamp(direction, 0, 2);
    return QStringLiteral("Structure (") + QLatin1String(axes[d][0]) + QStringLiteral(" horizontal, ")
           + QLatin1String(axes[d][1]) + QStringLiteral(" vertical)");
}

void ViewControl2D::dirChanged(int direction)
{
    if (tabs())
        tabs()->setTabText(tabIndex(), tabTitle(direction));
}

void ViewControl2D::fillStatsComboBox(QComboBox* box, bool svf3D, int mode)
{
    fillMaterialStats(box, svf3D, direction(), Renderer2D::instance().state().slice.value() - 1, mode);
}

void ViewControl2D::update2DStats(bool count2D, bool poreOnce)
{
    m_count2D = count2D;
    m_poreOnce = poreOnce;
    const int index = m_stats2D->currentIndex();
    m_stats2D->clear();
    m_stats2D->setEnabled(true);
    fillStatsComboBox(m_stats2D, false, m_type->currentIndex());
    m_stats2D->setCurrentIndex(index >= 0 && index < m_stats2D->count() ? index : 0);
    // The slice's component graph belongs to the main window.
    int components = -1;
    const VG* vg = TS::instance().getVG();
    if (count2D && vg && componentGraphSource())
        if (const std::shared_ptr<ComponentGraph> graph = componentGraphSource()())
            components = sliceComponentCount(*graph, *vg, std::clamp(direction(), 0, 2),
                                             Renderer2D::instance().state().slice.value(), poreOnce);
    m_components2D->setText(components >= 0 ? QString::number(components, 'g', 6) : QStringLiteral("--"));
    // Objects cutting the current slice, from the object statistics.
    const VoxelStacks* stats = TS::instance().getTADStats();
    if (stats && TS::instance().getVG())
        m_objects2D->setText(QString::number(
            stats->sliceCount(std::clamp(direction(), 0, 2), Renderer2D::instance().state().slice.value() - 1)));
    else
        m_objects2D->setText(QStringLiteral("--"));
}

void ViewControl2D::update3DStats(bool count3D, int count)
{
    m_components3D->setText(count3D && count >= 0 ? QString::number(count) : QStringLiteral("--"));
    const int index = m_stats3D->currentIndex();
    m_stats3D->clear();
    fillStatsComboBox(m_stats3D, true, m_type->currentIndex());
    m_stats3D->setCurrentIndex(index >= 0 && index < m_stats3D->count() ? index : 0);
    // The statistics count the objects with voxels in the grid.
    const VoxelStacks* stats = TS::instance().getTADStats();
    m_objects3D->setText(stats ? QString::number(stats->objectCount()) : QStringLiteral("--"));
}

}  // namespace tessaro
