/*
 * Builds the tabbed weave dialog around one BindingModel that its widgets share. The layer,
 * binding and solver widgets work on that model directly, while thread types stay in eight
 * ThreadInput objects and are copied across in readFromMap and writeToMap. Colour changes travel
 * from those inputs through two MaterialColors objects, one per direction, to the binding widget.
 * The inputs and colours must therefore exist before settings are loaded or the binding page is
 * built.
 */
#include "generators/weaves/layered/dialogs/NewWeaveDlg.h"

#include "core/settings/SettingsMap.h"
#include "core/startup/MessageBox.h"
#include "generators/weaves/layered/BindingModel.h"
#include "generators/weaves/layered/ModelBase.h"
#include "generators/weaves/layered/widgets/BindingMatrix.h"
#include "generators/weaves/layered/widgets/BindingWidget.h"
#include "generators/weaves/layered/widgets/GlobalSettingsWidget.h"
#include "generators/weaves/layered/widgets/LayerWidget.h"
#include "generators/weaves/layered/widgets/MaterialColors.h"
#include "generators/weaves/layered/widgets/SolverWidget.h"
#include "generators/weaves/widgets/ThreadInput.h"
#include "gui/inputs/InputGroup.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QShortcut>
#include <QTabWidget>
#include <QTableWidget>

namespace tessaro::Textavo::NewWeave {

namespace {

// The page starts without a parent; addTab hands it to the tab widget, and the returned grid
// belongs to the page, so callers delete neither.
QGridLayout* addTab(QTabWidget* tabs, const QString& title)
{
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    tabs->addTab(page, title);
    return grid;
}

// The example layers on top of a table: densities of layers 1.., yarn count
// and pick count (per cm) of layer 1.
void exampleLayers(LayerWidget* w, const std::vector<int>& densities, int yarns, double pick)
{
    // Starts at 1 because the table already has its first layer.
    for (std::size_t k = 1; k < densities.size(); ++k)
        w->addLayer();
    // With signals blocked, the cell writes do not reach the model one by one, where a half-filled
    // table could be refused for a yarn count that its density does not divide. updateTable() then
    // takes over the finished table once.
    w->table()->blockSignals(true);
    w->setValue(0, 2, yarns);
    w->setValue(0, 3, pick);
    for (std::size_t k = 0; k < densities.size(); ++k)
        w->setValue(int(k), 1, densities[k]);
    w->table()->blockSignals(false);
    w->updateTable();
}

}  // namespace

// The model is created in the initialiser list because buildWidgets passes it on. Settings are
// loaded last, since readFromMap fills thread inputs that must exist by then.
NewWeaveDlg::NewWeaveDlg(QWidget* parent)
    : TDialog(parent ? parent : programMainWindow(), Qt::WindowFlags(), true, false), m_model(new BindingModel(this))
{
    setWindowTitle(QStringLiteral("New Weave"));
    createButtons();
    loadCurrentSettings();
}

NewWeaveDlg::~NewWeaveDlg()
{
    // The colours have no Qt parent; the widgets that use them go first.
    delete m_binding;
    // A deleted QObject leaves its parent's child list, so the base destructor does not delete the
    // binding widget again.
    m_binding = nullptr;
    // The thread inputs are still connected to the colours here; Qt drops those connections when
    // the receiver is destroyed.
    delete m_weftColors;
    delete m_warpColors;
}

QLayout* NewWeaveDlg::buildWidgets()
{
    auto* tabs = new QTabWidget;

    QGridLayout* global = addTab(tabs, QStringLiteral("Global"));
    global->addWidget(new GlobalSettingsWidget(m_model), 0, 0);
    auto* domain = new QGroupBox(QStringLiteral("Domain Size"));
    auto* domainGrid = new QGridLayout(domain);
    m_domainX = new QLabel(QStringLiteral("nx (placeholder)"));
    m_domainY = new QLabel(QStringLiteral("ny (placeholder)"));
    m_domainZ = new QLabel(QStringLiteral("nz (placeholder)"));
    const char* names[] = {"Domain NX", "Domain NY", "Domain NZ"};
    QLabel* values[] = {m_domainX, m_domainY, m_domainZ};
    for (int i = 0; i < 3; ++i) {
        domainGrid->addWidget(new QLabel(QString::fromLatin1(names[i])), i, 0);
        domainGrid->addWidget(values[i], i, 1);
        domainGrid->addWidget(new QLabel(QStringLiteral("[Voxels]")), i, 2);
    }
    global->addWidget(domain, 0, 1);
    m_weftLayers = new LayerWidget(QStringLiteral("X/Weft - Layer system"), m_model->getWeftModel());
    m_warpLayers = new LayerWidget(QStringLiteral("Y/Warp - Layer system"), m_model->getWarpModel());
    global->addWidget(m_weftLayers, 1, 0);
    global->addWidget(m_warpLayers, 1, 1);
    // Spare height goes to the layer tables, not to the settings above them.
    global->setRowStretch(1, 1);

    // Created ahead of the pages because the inputs connect to them and the binding widget
    // receives both pointers.
    m_weftColors = new MaterialColors;
    m_warpColors = new MaterialColors;
    QGridLayout* materials = addTab(tabs, QStringLiteral("Materials and thread types"));
    const char letters[] = {'A', 'B', 'C', 'D'};
    for (int direction = 0; direction < 2; ++direction) {
        const bool weft = direction == 0;
        // The second group's title names the warp with the weft's letter, as it always has.
        auto* group = new QGroupBox(weft ? QStringLiteral("X/Weft - system") : QStringLiteral("X/Warp - system"));
        auto* groupGrid = new QGridLayout(group);
        auto* slotTabs = new QTabWidget;
        groupGrid->addWidget(slotTabs, 0, 0);
        MaterialColors* colors = weft ? m_weftColors : m_warpColors;
        for (int slot = 0; slot < 4; ++slot) {
            const QString name = QString(QLatin1Char(letters[slot])) + (weft ? QLatin1Char('X') : QLatin1Char('Y'));
            QGridLayout* page = addTab(slotTabs, name);
            auto* inputs = new InputGroup(this);
            // Slots A to D become material IDs 1 to 4 for wefts and 5 to 8 for warps, so warp slot
            // B has ID 6. The name, MaterialBY in that case, keeps the two directions apart.
            auto* input = new ThreadInput(inputs, this, QStringLiteral("Material") + name, weft ? slot + 1 : slot + 5,
                                          false);
            input->addToLayout(page, 0, 0);
            (weft ? m_weftThreads : m_warpThreads).push_back(input);
            // One setter per slot, indexed by slot number: a new colour in slot C (2) goes to
            // setColor2.
            void (MaterialColors::*setters[])(QColor) = {&MaterialColors::setColor0, &MaterialColors::setColor1,
                                                         &MaterialColors::setColor2, &MaterialColors::setColor3};
            connect(input, &ThreadInput::materialColorChanged, colors, setters[slot]);
        }
        materials->addWidget(group, 0, direction);
    }

    QGridLayout* binding = addTab(tabs, QStringLiteral("Binding"));
    m_binding = new BindingWidget(m_model, m_weftColors, m_warpColors);
    binding->addWidget(m_binding, 0, 0);

    QGridLayout* solver = addTab(tabs, QStringLiteral("Solver settings"));
    solver->addWidget(new SolverWidget(m_model), 0, 0);

    auto* shortcut = new QShortcut(QKeySequence(QStringLiteral("Ctrl+Alt+X")), this);
    connect(shortcut, &QShortcut::activated, this, &NewWeaveDlg::loadExampleData);

    auto* layout = new QGridLayout;
    layout->addWidget(tabs, 0, 0);
    return layout;
}

void NewWeaveDlg::loadExampleData()
{
    // The wefts have three layers. Six yarns at 6.5 per cm in layer 1 scale with density, so the
    // third layer, of density 2, gets 12 yarns at 13 per cm.
    exampleLayers(m_weftLayers, {1, 1, 2}, 6, 6.5);
    exampleLayers(m_warpLayers, {1, 1}, 6, 16.0);
    // The matrix comes last because the layers decide how many rows, columns and levels it has.
    m_binding->matrix()->loadExampleData();
}

bool NewWeaveDlg::readFromMap(SettingsMap& map)
{
    m_model->readKeys(map);
    // The inputs must follow the model here, or the next writeToMap would put their old types over
    // the ones just read.
    for (std::size_t k = 0; k < 4; ++k) {
        m_weftThreads[k]->setThreadType(m_model->getWeftModel()->getThreadType(k));
        m_warpThreads[k]->setThreadType(m_model->getWarpModel()->getThreadType(k));
    }
    // An invalid block shows up as an exception from readKeys, not as false.
    return true;
}

bool NewWeaveDlg::writeToMap(SettingsMap& map)
{
    // Thread types are collected first; otherwise the block would store those from the last load
    // instead of the edited ones.
    for (std::size_t k = 0; k < 4; ++k) {
        m_model->getWeftModel()->setThreadType(k, m_weftThreads[k]->getThreadType());
        m_model->getWarpModel()->setThreadType(k, m_warpThreads[k]->getThreadType());
    }
    m_model->writeKeys(map);
    return true;
}

}  // namespace tessaro::Textavo::NewWeave
