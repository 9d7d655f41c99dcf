/*
 * Draws the runs of a parameter variation as curves whose axes are picked in combo boxes. The
 * constructor builds the boxes and the graph, reads the runs from the result map and calls
 * UpdateFixed, which locks the boxes that have no say in the current plot and passes on to
 * ShowPlot. ShowPlot filters the stored runs again and redraws all curves. One index ties this
 * together: entry i of the x axis box, fixed box i and variable i of a run mean the same
 * parameter.
 */
#include "gui/results/plots/MasterTsrVisTab.h"

#include "core/TSUtilityLib/Logger.h"
#include "gui/plots/GraphWidget.h"
#include "gui/results/plots/CurvePoints.h"
#include "gui/results/tabs/TabDispatch.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>

namespace tessaro {

// Narrows the half-open range from first to last from both ends. For "  a b " it ends at 2 and 5
// and returns "a b"; a text of blanks alone makes the two meet and gives an empty string.
QString trimBlanks(const QString& text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text[first] == QLatin1Char(' '))
        ++first;
    while (last > first && text[last - 1] == QLatin1Char(' '))
        --last;
    return text.mid(first, last - first);
}

namespace {

double numberOf(const QString& text)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok ? value : 0.0;
}

// Keeps order and count, even for texts that become empty, because positions are used as indices
// later.
QStringList trimmed(const QStringList& texts)
{
    QStringList out;
    for (const QString& text : texts)
        out << trimBlanks(text);
    return out;
}

}  // namespace

// Each text yields exactly one number, so numbers and texts share their indices. The variable
// texts are kept because ShowPlot compares them as text, where "1" and "1.0" differ.
void MasterRun::set(const QStringList& variables, const QStringList& results)
{
    variableTexts = variables;
    variableValues.clear();
    resultValues.clear();
    for (const QString& text : variables)
        variableValues.push_back(numberOf(text));
    for (const QString& text : results)
        resultValues.push_back(numberOf(text));
}

// The order matters: readRuns takes its keys from the filled boxes, and UpdateFixed needs the runs
// to draw. An invalid page stops before this, leaving the graph and box pointers null.
MasterTsrVisTab::MasterTsrVisTab(ResultPage page)
    : VisualisationTab(std::move(page))
{
    logDebug("MasterTsrVisTab...\n");
    if (!resultPage.valid)
        return;
    buildPage();
    readRuns();
    logDebug("UpdateFixed...\n");
    UpdateFixed();
}

MasterTsrVisTab::~MasterTsrVisTab() = default;

void MasterTsrVisTab::buildPage()
{
    // Filling an empty combo box moves its index from -1 to 0 and fires UpdateFixed through the
    // connections below. While this flag is false that call returns, so nothing is drawn from
    // half-built boxes.
    m_ready = false;
    m_layout = new QGridLayout;
    m_xAxisBox = new QComboBox;
    m_yAxisBox = new QComboBox;
    m_varyBox = new QComboBox;
    for (QComboBox* box : {m_xAxisBox, m_yAxisBox, m_varyBox}) {
        box->setEditable(false);
        connect(box, &QComboBox::currentIndexChanged, this, &MasterTsrVisTab::UpdateFixed);
    }
    m_layout->addWidget(m_xAxisBox, 2, 1, 1, 2);
    m_layout->addWidget(m_yAxisBox, 2, 3);
    m_layout->addWidget(m_varyBox, 2, 4);
    m_layout->addWidget(new QLabel(QStringLiteral("X Axis:")), 1, 1, 1, 2);
    m_layout->addWidget(new QLabel(QStringLiteral("Y Axis:")), 1, 3);
    m_layout->addWidget(new QLabel(QStringLiteral("Vary at:")), 1, 4);
    logDebug("gr...\n");
    m_graph = new GraphWidget(QStringLiteral("X"), QStringLiteral("Y"), 10, 5, 10, QStringLiteral("adapted"),
                              QStringLiteral("adapted"));
    m_graph->addCurve({});
    m_graph->setWindowTitle(QStringLiteral("Mastertsr"));
    m_layout->addWidget(m_graph, 3, 3, 10, 4);
    setLayout(m_layout);
    m_graph->show();
    logDebug("gr...\n");

    const QStringList variables = trimmed(resultMap.getStringList(QStringLiteral("VariableNames")));
    const QStringList results = trimmed(resultMap.getStringList(QStringLiteral("ResultNames")));
    m_xAxisBox->addItems(variables);
    m_yAxisBox->addItems(results);
    // "NONE" takes index 0, so variable i sits at i + 1 here and the slots subtract one.
    m_varyBox->addItem(QStringLiteral("NONE"));
    m_varyBox->addItems(variables);
    logDebug("DefineFixed...\n");

    m_fixedBoxes.clear();
    for (int i = 0; i < variables.size(); ++i) {
        QStringList distinct;
        // Collects each value once in order of first appearance, compared as trimmed text: " 10",
        // "20", "10 " gives 10 and 20.
        for (const QString& value : resultMap.getStringList(variables[i])) {
            const QString text = trimBlanks(value);
            if (!distinct.contains(text))
                distinct << text;
        }
        auto* box = new QComboBox;
        box->addItems(distinct);
        m_layout->addWidget(box, i + 3, 2);
        m_layout->addWidget(new QLabel(variables[i]), i + 3, 1);
        m_fixedBoxes.push_back(box);
    }
    m_ready = true;
}

void MasterTsrVisTab::readRuns()
{
    std::vector<QStringList> variableLists;
    for (int i = 0; i < m_xAxisBox->count(); ++i)
        variableLists.push_back(resultMap.getStringList(m_xAxisBox->itemText(i)));
    std::vector<QStringList> resultLists;
    // Result lists are found by position, not by name: the first entry of the y axis box belongs
    // to "Question1".
    for (int k = 1; k <= m_yAxisBox->count(); ++k)
        resultLists.push_back(resultMap.getStringList(QStringLiteral("Question") + QString::number(k)));
    if (variableLists.empty())
        return;
    // A shorter list ends the runs there rather than being read past its end.
    qsizetype runs = variableLists[0].size();
    // Lists of 5, 5 and 4 entries give 4 runs, and a single empty list gives none.
    for (const QStringList& list : variableLists)
        runs = std::min(runs, list.size());
    for (const QStringList& list : resultLists)
        runs = std::min(runs, list.size());
    for (qsizetype r = 0; r < runs; ++r) {
        QStringList variables;
        QStringList results;
        for (const QStringList& list : variableLists)
            variables << trimBlanks(list[r]);
        for (const QStringList& list : resultLists)
            results << trimBlanks(list[r]);
        MasterRun run;
        run.set(variables, results);
        m_runs.push_back(std::move(run));
    }
}

void MasterTsrVisTab::UpdateFixed()
{
    if (!m_ready)
        return;
    // All boxes are released first, since a parameter locked by the previous choice may be free
    // now.
    for (QComboBox* box : m_fixedBoxes)
        box->setEnabled(true);
    const int x = m_xAxisBox->currentIndex();
    if (x >= 0 && std::size_t(x) < m_fixedBoxes.size())
        m_fixedBoxes[std::size_t(x)]->setEnabled(false);
    const int vary = m_varyBox->currentIndex() - 1;
    if (vary >= 0 && std::size_t(vary) < m_fixedBoxes.size())
        m_fixedBoxes[std::size_t(vary)]->setEnabled(false);
    ShowPlot();
}

void MasterTsrVisTab::ShowPlot()
{
    const int x = m_xAxisBox->currentIndex();
    const int y = m_yAxisBox->currentIndex();
    int vary = m_varyBox->currentText() != QLatin1String("NONE") ? m_varyBox->currentIndex() - 1 : -1;
    // A parameter can't be the x axis and the curve family at once; the x axis wins and a single
    // curve is drawn.
    if (vary == x)
        vary = -1;
    QComboBox* varyValues = vary >= 0 ? m_fixedBoxes[std::size_t(vary)] : nullptr;
    const std::size_t curves = varyValues ? std::size_t(varyValues->count()) : 1;
    // One pair of lists per value of the varied parameter. With values 10, 20 and 30, a run at 20
    // goes to curve 1.
    std::vector<std::vector<double>> xs(curves);
    std::vector<std::vector<double>> ys(curves);
    if (x >= 0 && y >= 0) {
        for (const MasterRun& run : m_runs) {
            bool taken = true;
            for (std::size_t v = 0; v < m_fixedBoxes.size() && taken; ++v) {
                // The x and varied parameters may take any value; every other one must equal the
                // text chosen in its box, or the run is dropped.
                if (int(v) == x || int(v) == vary)
                    continue;
                taken = run.variableTexts.value(qsizetype(v)) == trimBlanks(m_fixedBoxes[v]->currentText());
            }
            if (!taken || std::size_t(x) >= run.variableValues.size() || std::size_t(y) >= run.resultValues.size())
                continue;
            std::size_t curve = 0;
            if (varyValues) {
                const int index = varyValues->findText(run.variableTexts.value(vary), Qt::MatchExactly);
                if (index < 0)
                    continue;
                curve = std::size_t(index);
            }
            xs[curve].push_back(run.variableValues[std::size_t(x)]);
            ys[curve].push_back(run.resultValues[std::size_t(y)]);
        }
    }
    m_graph->clearCurves();
    // Curves without points are added too, so that curve k keeps the name of value k.
    for (std::size_t k = 0; k < curves; ++k) {
        m_graph->addCurve(makeCurvePoints(xs[k], ys[k]));
        if (varyValues)
            m_graph->setCurveName(int(k), varyValues->itemText(int(k)));
    }
    m_graph->setAxisCaptions(true, m_xAxisBox->currentText(), m_yAxisBox->currentText());
    m_graph->show();
    m_graph->update();
}

void registerMasterTsrVisTab()
{
    registerVisualisationTab(QStringLiteral("MasterTsrVisTab"), [](ResultPage page, int) -> VisualisationTab* {
        return new MasterTsrVisTab(std::move(page));
    });
}

}  // namespace tessaro
