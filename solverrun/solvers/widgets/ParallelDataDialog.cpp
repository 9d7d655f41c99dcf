/*
 * Lets the user pick one of seven parallelization modes and edit that mode's own settings.
 * buildWidgets creates a radio button and a group box per mode, the boxes stacked in a single
 * cell, and toggled signals decide which box shows. setValues loads the referenced ParallelData
 * into the widgets; clickedOk validates them and writes them back to the same object. The widgets
 * hold the pending choice in between, so rejecting the dialog leaves the caller's object as it
 * was. buildWidgets has to run before the other two, because both dereference the widgets it
 * creates.
 */
#include "solverrun/solvers/widgets/ParallelDataDialog.h"

#include "core/startup/Config.h"
#include "core/startup/MessageBox.h"
#include "core/TSUtilityLib/SystemInfo.h"
#include "solverrun/process/ScriptManager.h"
#include "solverrun/solvers/HostsData.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

namespace tessaro {

namespace {

// A new spin box holds 0, and setting a range that starts at 1 moves it to 1, so an untouched
// count reads 1.
QSpinBox* spinBox(int minimum, int maximum)
{
    auto* box = new QSpinBox;
    box->setRange(minimum, maximum);
    return box;
}

QLabel* rightLabel(const QString& text)
{
    auto* label = new QLabel(text);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

QString bracketed(int value)
{
    return QStringLiteral("[ ") + QString::number(value) + QStringLiteral(" ]");
}

}  // namespace

// data is kept by reference and must outlive the dialog. allowed is indexed by mode number.
ParallelDataDialog::ParallelDataDialog(ParallelData& data, std::vector<bool> allowed, bool localParallel)
    : TSDialog(nullptr, Qt::WindowFlags(), false, false), m_data(data)
{
    setWindowTitle(QStringLiteral("Parallelization Options"));
    // The mode buttons must exist once this returns: the loop below and setValues both dereference
    // them.
    createButtons();
    setSaveButtonVisible(false);
    setLoadButtonVisible(false);
    setRestoreButtonVisible(false);
    setRestoreStartupButtonVisible(false);
    setSetStartupButtonVisible(false);
    // Missing entries count as allowed, so an empty vector offers all seven modes and {true, true,
    // false} hides mode 2 alone.
    allowed.resize(7, true);
    for (std::size_t mode = 0; mode < 7; ++mode)
        if (!allowed[mode])
            m_modeButtons[mode]->hide();
    // Both buttons get the same caption, so this flag suits callers that allow just one of the two
    // modes; the other is then hidden.
    if (localParallel) {
        m_modeButtons[LOCAL_THREADS]->setText(QStringLiteral("Local, Parallel"));
        m_modeButtons[LOCAL_MPI]->setText(QStringLiteral("Local, Parallel"));
    }
    setValues();
}

ParallelDataDialog::~ParallelDataDialog() = default;

QLayout* ParallelDataDialog::buildWidgets()
{
    // The host and cluster rows are built from this local snapshot and are not refreshed later,
    // which is why editTHosts closes the dialog.
    const HostsData hosts;
    auto* grid = new QGridLayout;
    const QStringList captions = ParallelData::modeCaptions();
    const QString hostsTip = QStringLiteral("To use this option one has to define at least one computer / cluster in "
                                            "the file 'tessaro_hosts.ini' (edit button below).\nThis workd only for "
                                            "Linux");
    auto* groupStack = new QGridLayout;
    for (int mode = 0; mode < 7; ++mode) {
        auto* button = new QRadioButton(captions[mode]);
        m_modeButtons[static_cast<std::size_t>(mode)] = button;
        grid->addWidget(button, mode, 0);
        auto* group = new QGroupBox;
        // An explicitly hidden child stays hidden when the dialog is shown, so a box appears only
        // once its button is toggled on. The mode buttons share a parent and are therefore
        // exclusive: checking one shows its box and hides the previous one.
        group->hide();
        m_groups[static_cast<std::size_t>(mode)] = group;
        groupStack->addWidget(group, 0, 0);
        // The box of mode 0 stays unconnected and hidden; it exists so that m_groups can be
        // indexed by mode without gaps.
        if (mode >= 1)
            connect(button, &QRadioButton::toggled, group, &QGroupBox::setVisible);
    }
    m_modeButtons[DISTRIBUTED]->setToolTip(hostsTip);
    m_modeButtons[CLUSTER]->setToolTip(hostsTip);
    grid->addLayout(groupStack, 0, 1, 7, 1);

    const QString available = QString::number(processorCount());
    // box refers to the member pointer, so each call also stores the new spin box in
    // m_localThreads or m_localProcesses. The processor count is a hint; the range reaches 256
    // whatever the machine has.
    const auto localGroup = [&](int mode, const QString& label, QSpinBox*& box) {
        QGroupBox* group = m_groups[static_cast<std::size_t>(mode)];
        group->setTitle(QStringLiteral("Local Computation"));
        auto* layout = new QGridLayout(group);
        box = spinBox(1, 256);
        layout->addWidget(new QLabel(label), 0, 0);
        layout->addWidget(box, 0, 1);
        layout->addWidget(new QLabel(QStringLiteral("Max. Available")), 1, 0);
        layout->addWidget(rightLabel(available), 1, 1);
    };
    localGroup(LOCAL_THREADS, QStringLiteral("Threads"), m_localThreads);
    localGroup(LOCAL_MPI, QStringLiteral("Number of Processes"), m_localProcesses);

    {
        QGroupBox* group = m_groups[DISTRIBUTED];
        group->setTitle(QStringLiteral("Distributed Computation"));
        auto* layout = new QGridLayout(group);
        for (int i = 0; i < hosts.numberOfHosts(); ++i) {
            auto* check = new QCheckBox(hosts.hostName(i));
            auto* processes = spinBox(1, 99);
            processes->setEnabled(false);
            connect(check, &QCheckBox::toggled, processes, &QSpinBox::setEnabled);
            layout->addWidget(check, i, 0);
            layout->addWidget(processes, i, 1);
            layout->addWidget(new QLabel(bracketed(hosts.hostProcessors(i))), i, 2);
            m_hostChecks << check;
            m_hostProcesses << processes;
        }
        // Disabling stops clicks but not setChecked: with no hosts defined, setValues can still
        // select this mode from stored data, and clickedOk then refuses the empty list.
        m_modeButtons[DISTRIBUTED]->setEnabled(hosts.numberOfHosts() > 0);
    }
    {
        QGroupBox* group = m_groups[CLUSTER];
        group->setTitle(QStringLiteral("Cluster Computation"));
        auto* layout = new QGridLayout(group);
        layout->addWidget(new QLabel(QStringLiteral("Nodes")), 0, 1, 1, 2);
        layout->addWidget(new QLabel(QStringLiteral("Processes per Node")), 0, 3, 1, 2);
        auto* clusters = new QButtonGroup(group);
        for (int i = 0; i < hosts.numberOfClusters(); ++i) {
            auto* button = new QRadioButton(hosts.clusterName(i));
            // A node count of 0 still gives the valid range 1 to 1, while the label beside it
            // shows "[ 0 ]".
            auto* nodes = spinBox(1, std::max(1, hosts.clusterNodes(i)));
            auto* perNode = spinBox(1, 99);
            nodes->setEnabled(false);
            perNode->setEnabled(false);
            connect(button, &QRadioButton::toggled, nodes, &QSpinBox::setEnabled);
            connect(button, &QRadioButton::toggled, perNode, &QSpinBox::setEnabled);
            clusters->addButton(button);
            layout->addWidget(button, i + 1, 0);
            layout->addWidget(nodes, i + 1, 1);
            layout->addWidget(new QLabel(bracketed(hosts.clusterNodes(i))), i + 1, 2);
            layout->addWidget(perNode, i + 1, 3);
            layout->addWidget(new QLabel(bracketed(hosts.clusterProcessorsPerNode(i))), i + 1, 4);
            m_clusterButtons << button;
            m_clusterNodes << nodes;
            m_clusterProcessesPerNode << perNode;
        }
        // Follows the connections so that checking the last cluster also enables its two spin
        // boxes. A click cannot clear an exclusive group, so one cluster stays chosen from here
        // on.
        if (!m_clusterButtons.isEmpty())
            m_clusterButtons.last()->setChecked(true);
        m_modeButtons[CLUSTER]->setEnabled(hosts.numberOfClusters() > 0);
    }
    const auto remoteGroup = [&](int mode, const QString& label, QSpinBox*& box) {
        QGroupBox* group = m_groups[static_cast<std::size_t>(mode)];
        group->setTitle(QStringLiteral("Remote Computation"));
        auto* layout = new QGridLayout(group);
        box = spinBox(1, 99);
        layout->addWidget(new QLabel(label), 0, 0);
        layout->addWidget(box, 0, 1);
        m_modeButtons[static_cast<std::size_t>(mode)]->setEnabled(hosts.enableRemoteSolvers());
    };
    remoteGroup(REMOTE_THREADS, QStringLiteral("Number of Threads"), m_remoteThreads);
    remoteGroup(REMOTE_MPI, QStringLiteral("Number of Processes"), m_remoteProcesses);

    auto* edit = new QPushButton(QStringLiteral("Edit"));
    edit->setToolTip(QStringLiteral("Edit the file 'tessaro_hosts.ini' to define the available machines for "
                                    "parallel MPI computations, e.g. your cluster.\nThis workd only for Linux"));
    connect(edit, &QPushButton::clicked, this, &ParallelDataDialog::editTHosts);
    grid->addWidget(edit, 7, 0);
    return grid;
}

// Checks the stored mode's button, which also reveals its box, and fills in that mode's fields; a
// mode outside 0 to 6 checks nothing. Spin boxes clamp their input, so 300 local threads show as
// 256.
void ParallelDataDialog::setValues()
{
    const int mode = m_data.getMode();
    if (mode >= 0 && mode < 7)
        m_modeButtons[static_cast<std::size_t>(mode)]->setChecked(true);
    switch (mode) {
    case LOCAL_THREADS:
        m_localThreads->setValue(m_data.getNumberOfThreads());
        break;
    case REMOTE_THREADS:
        m_remoteThreads->setValue(m_data.getNumberOfThreads());
        break;
    case LOCAL_MPI:
        m_localProcesses->setValue(m_data.getNumberOfProcesses());
        break;
    case REMOTE_MPI:
        m_remoteProcesses->setValue(m_data.getNumberOfProcesses());
        break;
    case DISTRIBUTED: {
        // The list repeats a host name once per process: {"a", "a", "b"} checks a with 2 and b
        // with 1, and unchecks the other hosts.
        const QStringList list = m_data.getHostList();
        for (qsizetype i = 0; i < m_hostChecks.size(); ++i) {
            const qsizetype count = list.count(m_hostChecks[i]->text());
            m_hostChecks[i]->setChecked(count > 0);
            if (count > 0)
                m_hostProcesses[i]->setValue(static_cast<int>(count));
        }
        break;
    }
    case CLUSTER:
        // Clusters are matched by name; if the stored name is not among them, the cluster already
        // checked stays checked.
        for (qsizetype i = 0; i < m_clusterButtons.size(); ++i)
            if (m_clusterButtons[i]->text() == m_data.getClusterName()) {
                m_clusterButtons[i]->setChecked(true);
                m_clusterProcessesPerNode[i]->setValue(m_data.getProcessesPerNode());
                m_clusterNodes[i]->setValue(m_data.getNumberOfMachines());
            }
        break;
    default:
        break;
    }
}

// In the distributed and cluster branches validation precedes the first set call, so a refusal
// leaves m_data untouched and the dialog open for correction.
void ParallelDataDialog::clickedOk()
{
    int mode = -1;
    for (int i = 0; i < 7; ++i)
        if (m_modeButtons[static_cast<std::size_t>(i)]->isChecked())
            mode = i;
    if (mode == DISTRIBUTED) {
        QStringList list;
        // Reverses the counting in setValues: a with 2 processes and b with 1 become {"a", "a",
        // "b"}.
        for (qsizetype i = 0; i < m_hostChecks.size(); ++i)
            if (m_hostChecks[i]->isChecked())
                for (int n = 0; n < m_hostProcesses[i]->value(); ++n)
                    list << m_hostChecks[i]->text();
        if (list.isEmpty()) {
            messageBoxWarning(this, QStringLiteral("Wrong Parameters"),
                              QStringLiteral("You have to choose at least one computer."));
            return;
        }
        m_data.setMode(mode);
        m_data.setHostList(list);
    } else if (mode == CLUSTER) {
        qsizetype chosen = -1;
        for (qsizetype i = 0; i < m_clusterButtons.size() && chosen < 0; ++i)
            if (m_clusterButtons[i]->isChecked())
                chosen = i;
        // Happens when no cluster is defined but the stored mode was CLUSTER, since buildWidgets
        // otherwise keeps one checked.
        if (chosen < 0) {
            messageBoxWarning(this, QStringLiteral("Wrong Parameters"), QStringLiteral("You have to choose a cluster."));
            return;
        }
        m_data.setMode(mode);
        m_data.setClusterName(m_clusterButtons[chosen]->text());
        m_data.setProcessesPerNode(m_clusterProcessesPerNode[chosen]->value());
        m_data.setNumberOfNodes(m_clusterNodes[chosen]->value());
    } else {
        m_data.setMode(mode);
        if (mode == LOCAL_THREADS)
            m_data.setNumberOfThreads(m_localThreads->value());
        else if (mode == REMOTE_THREADS)
            m_data.setNumberOfThreads(m_remoteThreads->value());
        else if (mode == LOCAL_MPI)
            m_data.setNumberOfProcesses(m_localProcesses->value());
        else if (mode == REMOTE_MPI)
            m_data.setNumberOfProcesses(m_remoteProcesses->value());
    }
    accept();
}

void ParallelDataDialog::editTHosts()
{
    openTextEditor(Config::instance().getHostsFile());
    // Closing drops the choices made so far; a newly opened dialog builds its rows from the edited
    // file.
    reject();
}

}  // namespace tessaro
