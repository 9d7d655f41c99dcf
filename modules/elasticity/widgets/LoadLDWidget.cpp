/*
 * Builds the editor of one load and turns its fields into strain and stress lists and back. The
 * inputs of both quantities and of all three scenarios exist at once: the scenario picks the page
 * of the stack, the load type picks the quantity shown on it. setList spreads a list over the
 * matrix and both direction pages, and listOf collects it again from the current scenario alone.
 * The deformation mode must be set before lists are read or set, because it decides whether they
 * carry six or nine entries. End time and step count have a remembered copy, which outlives the
 * mode that hides them.
 */
#include "modules/elasticity/widgets/LoadLDWidget.h"

#include "core/TSUtilityLib/Logger.h"
#include "core/settings/SettingsMap.h"
#include "gui/inputs/ComboInput.h"
#include "gui/inputs/DoubleInput.h"
#include "gui/inputs/InputGroup.h"
#include "gui/inputs/UintInput.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>

namespace tessaro {

namespace {

// (row, column) of the list entries: the diagonal, the upper entries, then
// the lower ones.
constexpr int kListPosition[9][2] = {{0, 0}, {1, 1}, {2, 2}, {1, 2}, {0, 2}, {0, 1}, {2, 1}, {2, 0}, {1, 0}};

double valueOf(const QLineEdit* edit)
{
    return edit->text().toDouble();
}

// Ten significant digits at most, so one third becomes 0.3333333333 and a value that passes
// through a matrix entry comes back rounded to that.
QString textOf(double value)
{
    return QString::number(value, 'g', 10);
}

}  // namespace

LoadLDWidget::LoadLDWidget(QWidget* parent)
    : QWidget(parent)
    , m_group(new InputGroup(this))
{
    m_endTime = new DoubleInput(m_group, QStringLiteral("Load End Time"), QStringLiteral("Time"), QStringLiteral("s"),
                                QString(), QStringLiteral("positive"));
    m_timeSteps = new UintInput(m_group, QStringLiteral("Time Steps per Load"), QStringLiteral("NumberOfTimeSteps"),
                                QString(),
                                QStringLiteral("Number of equidistant time steps for this load (from end time of "
                                               "previous load to end time of this load)."),
                                QStringLiteral("min1"));
    m_scenario = new ComboInput(m_group, QStringLiteral("Load Scenario"), QStringLiteral("LoadScenario"),
                                QStringLiteral("Tensile;Compression;User Defined"), QString());
    m_temperature = new DoubleInput(m_group, QStringLiteral("Temperature Change"),
                                    QStringLiteral("TemperatureIncrement"), QStringLiteral("K"), QString(),
                                    QString());

    m_pages = new QStackedWidget;
    const QString axes[3] = {QStringLiteral("X-Direction"), QStringLiteral("Y-Direction"),
                             QStringLiteral("Z-Direction")};
    // Both pages get the same non-negative fields; the sign of a compression is added in listOf
    // and removed in setList.
    for (int page = 0; page < 2; ++page) {
        auto* widget = new QWidget;
        auto* grid = new QGridLayout(widget);
        for (int set = 0; set < 2; ++set)
            for (int axis = 0; axis < 3; ++axis) {
                auto* input = new DoubleInput(axes[axis], QString(), set == 0 ? QStringLiteral("%")
                                                                              : QStringLiteral("GPa"),
                                              QString(), QStringLiteral("min0"));
                // Strain takes rows 0 to 2 and stress rows 3 to 5 (set 1, axis 2 goes to row 5);
                // updateInputModes hides one of the two blocks.
                input->addToLayout(grid, 3 * set + axis, 0);
                m_direction[page][set][axis] = input;
            }
        m_pages->addWidget(widget);
    }
    auto* user = new QGroupBox;
    user->setToolTip(QStringLiteral("The letter in the first column specifies the direction of the load.\n"
                                    "The letter in the first row specifies the plane where the load is applied.\n"
                                    "A negative sign specifies compression a positive one extension."));
    auto* userGrid = new QGridLayout(user);
    for (int i = 0; i < 3; ++i) {
        m_columnHeaders[i] = new QLabel;
        m_rowHeaders[i] = new QLabel;
        userGrid->addWidget(m_columnHeaders[i], 0, i + 1);
        userGrid->addWidget(m_rowHeaders[i], i + 1, 0);
    }
    for (int set = 0; set < 2; ++set)
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) {
                auto* edit = new QLineEdit;
                // The strain and the stress entry of one position share a grid cell, which works
                // because updateInputModes shows just one of them.
                userGrid->addWidget(edit, r + 1, c + 1);
                m_matrix[set][r][c] = edit;
                // Only entries above the diagonal trigger the mirroring. loadChanged writes the
                // entries below it, so its own changes do not call it again.
                if (c > r)
                    connect(edit, &QLineEdit::textChanged, this, &LoadLDWidget::loadChanged);
            }
    m_pages->addWidget(user);

    auto* grid = new QGridLayout(this);
    m_endTime->addToLayout(grid, 0, 0);
    m_timeSteps->addToLayout(grid, 1, 0);
    m_scenario->addToLayout(grid, 2, 0);
    // Adding the stack to the layout also gives it its parent, and with that its owner.
    grid->addWidget(m_pages, 3, 0, 1, 3);
    m_temperature->addToLayout(grid, 4, 0);
    grid->setRowStretch(5, 1);

    connect(m_scenario, qOverload<int>(&QComboBox::currentIndexChanged), this, &LoadLDWidget::setLoadScenario);
    // This needs the headers, the matrix and the direction inputs, so it has to follow their
    // creation.
    setLoadType(0);
    reset();
}

LoadLDWidget::~LoadLDWidget() = default;

int LoadLDWidget::currentPage() const
{
    return m_pages->currentIndex();
}

void LoadLDWidget::reset()
{
    m_endTime->setValue(1.0);
    // Without this, a reset while the times are hidden would bring the old end time back in
    // restoreTimes.
    m_rememberedEndTime = 1.0;
    for (auto& page : m_direction)
        for (auto& set : page)
            for (DoubleInput* input : set)
                input->setValue(0.0);
    for (auto& set : m_matrix)
        for (auto& row : set)
            for (QLineEdit* edit : row)
                edit->setText(textOf(0.0));
    m_temperature->setValue(0.0);
    m_scenario->setCurrentIndex(0);
    // The combo box signals only a change of index, so the page is set directly in case the index
    // was 0 already.
    setLoadScenario(0);
}

// Type 0 shows strains in %, any other value stresses in GPa. The entries of the hidden quantity
// keep their values and are still written.
void LoadLDWidget::setLoadType(int type)
{
    m_loadType = type;
    const QString suffix = type == 0 ? QStringLiteral(" [%]") : QStringLiteral(" [GPa]");
    for (int i = 0; i < 3; ++i) {
        const QString letter(QChar('X' + i));
        m_rowHeaders[i]->setText(letter + suffix);
        m_columnHeaders[i]->setText(letter + suffix);
    }
    updateInputModes();
}

// Switching to small deformation overwrites the lower entries with the upper ones. Switching to
// large leaves them as they are and only makes them editable.
void LoadLDWidget::setLargeDeformation(bool large)
{
    m_largeDeformation = large;
    updateInputModes();
    loadChanged();
}

void LoadLDWidget::updateInputModes()
{
    const int shown = m_loadType == 0 ? 0 : 1;
    for (int set = 0; set < 2; ++set)
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) {
                QLineEdit* edit = m_matrix[set][r][c];
                edit->setVisible(set == shown);
                // Read-only stops typing but not setText, so loadChanged can still fill the lower
                // entries.
                edit->setReadOnly(r > c && !m_largeDeformation);
            }
    for (auto& page : m_direction)
        for (int set = 0; set < 2; ++set)
            for (DoubleInput* input : page[set])
                input->setGUIMode(set == shown ? Active : Hidden);
}

// Goes through both matrices, as the signal does not say which entry changed. For small
// deformation M(c, r) follows M(r, c): a 4 typed at row 0, column 1 appears at row 1, column 0.
void LoadLDWidget::loadChanged()
{
    if (m_largeDeformation)
        return;
    for (auto& set : m_matrix)
        for (int r = 0; r < 3; ++r)
            for (int c = r + 1; c < 3; ++c)
                if (set[c][r]->text() != set[r][c]->text())
                    set[c][r]->setText(set[r][c]->text());
}

void LoadLDWidget::setLoadScenario(int index)
{
    logDebug("Load-Type: %d.\n", index);
    // An index outside 0 to 2, such as the -1 of a combo box without a selection, falls back to
    // the tensile page.
    m_pages->setCurrentIndex(index >= 0 && index < 3 ? index : 0);
}

std::vector<double> LoadLDWidget::listOf(int set) const
{
    const std::size_t n = m_largeDeformation ? 9 : 6;
    std::vector<double> values;
    switch (m_scenario->currentIndex()) {
    case 0:
    case 1: {
        const double sign = m_scenario->currentIndex() == 0 ? 1.0 : -1.0;
        for (int axis = 0; axis < 3; ++axis)
            values.push_back(sign * m_direction[m_scenario->currentIndex()][set][axis]->getValue());
        // The direction pages know only the diagonal, so the rest is filled with zeros:
        // compression 10 along z gives 0, 0, -10, 0, 0, 0.
        values.resize(n, 0.0);
        break;
    }
    default:
        // The upper entries come before the lower ones in kListPosition, so stopping at six leaves
        // out just the mirrored values.
        for (std::size_t i = 0; i < n; ++i)
            values.push_back(valueOf(m_matrix[set][kListPosition[i][0]][kListPosition[i][1]]));
    }
    return values;
}

std::vector<double> LoadLDWidget::strainList() const
{
    return listOf(0);
}

std::vector<double> LoadLDWidget::stressList() const
{
    return listOf(1);
}

void LoadLDWidget::setList(int set, const std::vector<double>& list)
{
    std::vector<double> v = list;
    // A short or empty list is padded with zeros, which keeps the index accesses below in range.
    v.resize(9, 0.0);
    for (int i = 0; i < (m_largeDeformation ? 9 : 6); ++i)
        m_matrix[set][kListPosition[i][0]][kListPosition[i][1]]->setText(textOf(v[i]));
    for (int axis = 0; axis < 3; ++axis) {
        // Each value goes to the page of its sign and the other page gets 0: -10 becomes tensile 0
        // and compression 10. A list of mixed signs is complete only in the matrix.
        m_direction[0][set][axis]->setValue(v[axis] >= 0.0 ? v[axis] : 0.0);
        m_direction[1][set][axis]->setValue(v[axis] < 0.0 ? -v[axis] : 0.0);
    }
}

void LoadLDWidget::setStrainList(const std::vector<double>& values)
{
    setList(0, values);
}

void LoadLDWidget::setStressList(const std::vector<double>& values)
{
    setList(1, values);
}

void LoadLDWidget::readLoad(SettingsMap& map)
{
    m_endTime->read(map);
    m_timeSteps->read(map);
    m_temperature->read(map);
    m_scenario->read(map);
    setStrainList(map.getDoubleVector(QStringLiteral("MacroscopicStrain")));
    setStressList(map.getDoubleVector(QStringLiteral("MacroscopicStress")));
    // Brings the page in line even if reading left the index unchanged and no signal came.
    setLoadScenario(m_scenario->currentIndex());
    // If the times are hidden, a following hideTimes does not remember again, so the values just
    // read must be stored here.
    rememberTimes();
}

void LoadLDWidget::writeLoad(SettingsMap& map)
{
    m_endTime->write(map);
    m_timeSteps->write(map);
    m_temperature->write(map);
    m_scenario->write(map);
    map.put(QStringLiteral("MacroscopicStrain"), strainList());
    map.put(QStringLiteral("MacroscopicStress"), stressList());
}

bool LoadLDWidget::checkLoad(QString& message)
{
    if (!m_endTime->check(message))
        return false;
    // The fields of the other direction page are left out, so a bad value there does not block the
    // current scenario.
    const int page = m_scenario->currentIndex();
    if (page == 0 || page == 1)
        for (auto& set : m_direction[page])
            for (DoubleInput* input : set)
                if (!input->check(message))
                    return false;
    return true;
}

void LoadLDWidget::rememberTimes()
{
    m_rememberedEndTime = m_endTime->getValue();
    m_rememberedSteps = m_timeSteps->value();
}

// Only a widget coming back from the one-step mode gets its times back; one
// that shows them keeps what the user typed.
void LoadLDWidget::restoreTimes()
{
    if (m_timesHidden) {
        m_endTime->setValue(m_rememberedEndTime);
        m_timeSteps->setValue(m_rememberedSteps);
    }
    m_timesHidden = false;
    m_endTime->setGUIMode(Active);
    m_timeSteps->setGUIMode(Active);
}

// A second pass while hidden would remember the one-step values 1 instead of
// the times (the ones read or typed) the series mode gives back.
void LoadLDWidget::hideTimes()
{
    if (!m_timesHidden)
        rememberTimes();
    m_timesHidden = true;
    // The hidden inputs are still written by writeLoad, so they have to hold the one-step values
    // themselves.
    m_endTime->setValue(1.0);
    m_timeSteps->setValue(1);
    m_endTime->setGUIMode(Hidden);
    m_timeSteps->setGUIMode(Hidden);
}

}  // namespace tessaro
