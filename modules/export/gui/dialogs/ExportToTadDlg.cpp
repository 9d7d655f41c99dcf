/*
 * Builds a one-column form of export options and keeps its enabled states in step with what can be
 * exported at the moment. The constructor creates the form first and then loads the stored
 * settings into it, since loading dereferences the input pointers. While the dialog is open,
 * signal connections grey out the inputs that depend on a check box or on the diameter mode.
 * Loading a map applies the same dependencies by hand and then switches off what memory cannot
 * supply. Checking and writing are passed on to the one input group that all inputs are created
 * with.
 */
#include "modules/export/gui/dialogs/ExportToTadDlg.h"

#include "app/core/TS.h"
#include "core/startup/MessageBox.h"
#include "gui/inputs/BoolInput.h"
#include "gui/inputs/ComboInput.h"
#include "gui/inputs/DoubleInput.h"
#include "gui/inputs/MaterialIDInput.h"
#include "gui/inputs/TextInput.h"
#include "gui/inputs/UintInput.h"
#include "modules/export/cad/CadExportHost.h"

#include <QGridLayout>

namespace tessaro {

namespace {

// A missing host counts as having no particles, so callers need no null check of their own.
bool particlesShown()
{
    const CadExportHost* host = CadExportHost::instance();
    return host && host->hasParticles();
}

}  // namespace

ExportToTadDlg::ExportToTadDlg()
    : TDialog(programMainWindow(), Qt::WindowFlags(), true, false)
{
    setWindowTitle(QStringLiteral("Export to TAD Options"));
    createButtons();
    // Must stay last: readFromMap uses the input pointers unchecked, and they are null until
    // buildWidgets has run.
    loadCurrentSettings();
}

ExportToTadDlg::~ExportToTadDlg() = default;

QLayout* ExportToTadDlg::buildWidgets()
{
    auto* grid = new QGridLayout;
    // The rows are handed out by post-increment from 1 to 13, so row 0 stays empty and an input
    // added in between moves the later ones down by itself.
    int row = 1;
    m_analytic = new BoolInput(&m_top, QStringLiteral("Export Analytic Object Data"), QStringLiteral("ExportAnalytic"),
                               QString());
    m_analytic->addToLayout(grid, row++, 0);
    m_onlyOneMaterial =
        new BoolInput(&m_top, QStringLiteral("Export only one Material ID"), QStringLiteral("OnlyOneMaterialID"),
                      QStringLiteral("Select this option to selectively export objects made of one material."));
    m_onlyOneMaterial->addToLayout(grid, row++, 0);
    m_material = new MaterialIDInput(
        &m_top, QStringLiteral("Export Material ID"), QStringLiteral("MaterialID"),
        QStringLiteral("Material ID to be exported if 'Export only one Material ID' is selected."));
    m_material->addToLayout(grid, row++, 0);
    m_objectRange = new BoolInput(&m_top, QStringLiteral("Export Objects in Range"),
                                  QStringLiteral("ExportObjectNumber"), QString());
    m_objectRange->addToLayout(grid, row++, 0);
    m_startNumber = new UintInput(&m_top, QStringLiteral("Start Number"), QStringLiteral("TadStartNumber"), QString(),
                                  QString(), QStringLiteral("positive"));
    m_startNumber->addToLayout(grid, row++, 0);
    m_endNumber = new UintInput(&m_top, QStringLiteral("End Number"), QStringLiteral("TadEndNumber"), QString(),
                                QString(), QStringLiteral("positive"));
    m_endNumber->addToLayout(grid, row++, 0);
    m_particles = new BoolInput(&m_top, QStringLiteral("Export Current Particles"), QStringLiteral("ExportParticles"),
                                QString());
    m_particles->addToLayout(grid, row++, 0);
    m_trajectories = new BoolInput(&m_top, QStringLiteral("Export Current Trajectories"),
                                   QStringLiteral("ExportTrajectories"), QString());
    m_trajectories->addToLayout(grid, row++, 0);
    // Labels and keys are listed in the same order, which makes index 0 the particle diameter and
    // index 1 the fixed diameter. particleDiameterChanged and readFromMap test for index 1, so a
    // new entry must not be put in front of it.
    m_diameterMode = new ComboInput(
        &m_top, QStringLiteral("Diameter"), QStringLiteral("TrajectoryDiameterMode"),
        QStringLiteral("Particle Diameter;Fixed Diameter"), QStringLiteral("ParticleDiameter;FixedDiameter"),
        QStringLiteral("Particle Diameter: exports the trajectories with the same diameter as their corresponding "
                       "particles.\nFixed Diameter: exports the trajectories with fixed diameter."));
    m_diameterMode->addToLayout(grid, row++, 0);
    m_trajectoryDiameter = new DoubleInput(&m_top, QStringLiteral("Trajectory Diameter"),
                                           QStringLiteral("TrajectoryDiameter"), QStringLiteral("m"), QString(),
                                           QStringLiteral("non-negative"));
    m_trajectoryDiameter->addToLayout(grid, row++, 0);
    m_streamlines = new BoolInput(&m_top, QStringLiteral("Export Current Streamlines"),
                                  QStringLiteral("ExportStreamlines"), QString());
    m_streamlines->addToLayout(grid, row++, 0);
    m_streamlineDiameter = new DoubleInput(&m_top, QStringLiteral("Streamline Diameter"),
                                           QStringLiteral("StreamlineDiameter"), QStringLiteral("m"), QString(),
                                           QStringLiteral("non-negative"));
    m_streamlineDiameter->addToLayout(grid, row++, 0);
    (new TextInput(&m_top, QStringLiteral("Result File Name (*.tsr)"), QStringLiteral("ResultFileName"), QString()))
        ->addToLayout(grid, row++, 0);

    // These are only the starting states. readFromMap later replaces them with the stored choices,
    // as far as the objects and particles in memory allow.
    const bool objects = !getTadObjects().empty();
    m_analytic->setChecked(objects);
    m_analytic->setEnabled(objects);
    if (!objects) {
        m_onlyOneMaterial->setEnabled(false);
        m_material->setEnabled(false);
        m_objectRange->setEnabled(false);
        m_startNumber->setEnabled(false);
        m_endNumber->setEnabled(false);
    }
    const bool particles = particlesShown();
    m_particles->setChecked(particles);
    m_particles->setEnabled(particles);
    m_trajectoryDiameter->setEnabled(particles);

    // These connections act only when a box really changes its state, because toggled is not
    // emitted for setting the same value again. readFromMap therefore sets the enabled states
    // itself.
    connect(m_onlyOneMaterial, &QCheckBox::toggled, m_material, &MaterialIDInput::setEnabled);
    connect(m_objectRange, &QCheckBox::toggled, m_startNumber, &UintInput::setEnabled);
    connect(m_objectRange, &QCheckBox::toggled, m_endNumber, &UintInput::setEnabled);
    connect(m_diameterMode, &QComboBox::currentIndexChanged, this, &ExportToTadDlg::particleDiameterChanged);
    return grid;
}

void ExportToTadDlg::particleDiameterChanged(int index)
{
    // Index 1 is the fixed diameter, the only mode that needs a number. Index 0, and -1 for no
    // selection, disable the input.
    m_trajectoryDiameter->setEnabled(index == 1);
}

bool ExportToTadDlg::readFromMap(SettingsMap& map)
{
    // Has to come first, since the enabled states below are derived from the values just read.
    m_top.read(map);
    if (getTadObjects().empty()) {
        // Disabling alone would not do: a greyed box can still be checked, and a caller asking
        // isChecked() would then export objects that do not exist.
        m_analytic->setChecked(false);
        m_analytic->setEnabled(false);
    }
    // Set directly rather than left to the toggled signal. If the box was unchecked and the map
    // also says unchecked, no signal comes and the material input would stay enabled.
    m_material->setEnabled(m_onlyOneMaterial->isChecked());
    m_startNumber->setEnabled(m_objectRange->isChecked());
    m_endNumber->setEnabled(m_objectRange->isChecked());
    m_diameterMode->setEnabled(m_particles->isChecked());
    m_trajectoryDiameter->setEnabled(m_diameterMode->currentIndex() == 1);
    // Runs after the lines that follow the stored values so that it has the last word. With a
    // stored fixed diameter, index 1 has just enabled the diameter input, and without particles it
    // is disabled again here.
    if (!particlesShown()) {
        m_particles->setChecked(false);
        m_trajectories->setChecked(false);
        m_particles->setEnabled(false);
        m_trajectories->setEnabled(false);
        m_diameterMode->setEnabled(false);
        m_trajectoryDiameter->setEnabled(false);
    }
    const CadExportHost* host = CadExportHost::instance();
    // Streamlines need a host that has them and also a loaded structure. The null test stands
    // first so that a missing host is never asked.
    if (!host || !host->hasStreamlines() || !TS::instance().getVG()) {
        m_streamlines->setChecked(false);
        m_streamlines->setEnabled(false);
        m_streamlineDiameter->setEnabled(false);
    }
    return true;
}

bool ExportToTadDlg::writeToMap(SettingsMap& map)
{
    m_top.write(map);
    return true;
}

bool ExportToTadDlg::checkInputs()
{
    // Cleared so that the text of an earlier failed check does not linger beside the result of
    // this one.
    message.clear();
    return m_top.check(message);
}

}  // namespace tessaro
