#include "modules/materialdb/panels/MechanicsWidget.h"

#include "core/startup/Config.h"
#include "core/startup/MessageBox.h"
#include "core/TSUtilityLib/Logger.h"
#include "core/settings/vocabulary/KeyPath.h"
#include "core/settings/vocabulary/KeyVocabulary.h"
#include "generators/distributions/widgets/DistributionTableWidget.h"
#include "generators/distributions/widgets/QTableWithCopyPaste.h"
#include "gui/inputs/ComboInput.h"
#include "gui/inputs/DoubleInput.h"
#include "gui/windowhost/WindowHost.h"
#include "solverrun/process/ScriptManager.h"

#include <QCheckBox>
#include <QDir>
#include <QDoubleValidator>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

#include <algorithm>

namespace tessaro {

namespace {

const QString gpa = QStringLiteral("GPa");
const QString perKelvin = QStringLiteral("1/K");

QString number6(double value)
{
    return QString::number(value, 'g', 6);
}

}  // namespace

MechanicsWidget::MechanicsWidget(const QString& dataBaseFolder, QWidget* parent)
    : QWidget(parent)
    , m_folder(dataBaseFolder)
{
    auto* grid = new QGridLayout(this);
    m_type = new ComboInput(QStringLiteral("Type"), QStringLiteral("Type"),
                            QStringLiteral("Isotropic;Transverse Isotropic;Orthotropic;Anisotropic Tensor;"
                                           "Neo Hookean;Mooney Rivlin;UMAT"),
                            QStringLiteral("Isotropic;TransverseIsotropic;Orthotropic;AnisotropicTensor;"
                                           "NeoHookIsotropic;MooneyRivlinIsotropic;UMAT"),
                            QString());
    m_type->addToLayout(grid, 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("Allow Thermal Expansion")), 1, 0);
    m_thermalExpansion = new QCheckBox;
    grid->addWidget(m_thermalExpansion, 1, 1, 1, 2);

    buildPages();
    for (QWidget* p : m_pages)
        grid->addWidget(p, 2, 0, 1, 3);

    connect(m_type, &QComboBox::currentIndexChanged, this, &MechanicsWidget::elaModeChanged);
    connect(m_thermalExpansion, &QCheckBox::toggled, this, &MechanicsWidget::thExpansionChanged);
    connect(m_isoMode, &QComboBox::currentIndexChanged, this, &MechanicsWidget::isoElaInputChanged);
    for (DoubleInput* input : {m_isoE, m_isoNu, m_isoK, m_isoG})
        connect(input, &DoubleInput::valueChanged, this, &MechanicsWidget::isoElaChanged);

    // A new check box is unchecked and never emits toggled(false), so the
    // expansion inputs are hidden here once.
    thExpansionChanged();
    reset();
}

DoubleInput* MechanicsWidget::addInput(QWidget* p, int row, const QString& caption, const QString& key,
                                       const QString& unit)
{
    auto* input = new DoubleInput(caption, key, unit, QString(), QString());
    input->addToLayout(static_cast<QGridLayout*>(p->layout()), row, 0);
    return input;
}

DoubleInput* MechanicsWidget::addExpansion(QWidget* p, int row, const QString& caption, const QString& key)
{
    DoubleInput* input = addInput(p, row, caption, key, perKelvin);
    m_expansionInputs.push_back(input);
    return input;
}

void MechanicsWidget::buildPages()
{
    for (QWidget*& p : m_pages) {
        p = new QWidget;
        new QGridLayout(p);
    }
    const QString youngs = QStringLiteral("Young's Modulus E");
    const QString poisson = QStringLiteral("Poisson Ratio v");
    const QString expansion = QStringLiteral("Thermal Expansion Coefficient a");

    QWidget* p = m_pages[IsotropicPage];
    m_isoMode = new ComboInput(QStringLiteral("Input Mode"), QString(),
                               QStringLiteral("Young's Modulus & Poisson Ratio;Bulk Modulus & Shear Modulus"),
                               QString());
    m_isoMode->addToLayout(static_cast<QGridLayout*>(p->layout()), 1, 0);
    m_isoE = addInput(p, 2, youngs, QStringLiteral("YoungsModulus"), gpa);
    m_isoNu = addInput(p, 3, poisson, QStringLiteral("PoissonsRatio"), QString());
    m_isoK = addInput(p, 4, QStringLiteral("Bulk Modulus K"), QString(), gpa);
    m_isoG = addInput(p, 5, QStringLiteral("Shear Modulus G"), QString(), gpa);
    m_isoA = addExpansion(p, 6, expansion, QStringLiteral("ThermalExpansion"));
    m_isoK->setGUIMode(Fixed);
    m_isoG->setGUIMode(Fixed);

    p = m_pages[TransverseIsotropicPage];
    m_tiE[0] = addInput(p, 1, QStringLiteral("Longitudinal Young's Modulus E_L"),
                        QStringLiteral("YoungsModulus:InDirection"), gpa);
    m_tiE[1] = addInput(p, 2, QStringLiteral("Transversal Young's Modulus E_T"),
                        QStringLiteral("YoungsModulus:Orthogonal"), gpa);
    m_tiNu[0] = addInput(p, 3, QStringLiteral("Transversal Plane Poisson Ratio v_TT"),
                         QStringLiteral("PoissonsRatio:PlaneOrthogonal"), QString());
    m_tiNu[1] = addInput(p, 4, QStringLiteral("Parallel Plane Poisson Ratio v_LT"),
                         QStringLiteral("PoissonsRatio:PlaneParallel"), QString());
    m_tiG = addInput(p, 5, QStringLiteral("Parallel Plane Shear Modulus G_LT"), QStringLiteral("ShearModulus"),
                     gpa);
    m_tiA[0] = addExpansion(p, 6, QStringLiteral("Thermal Expansion Coefficient a_L"),
                            QStringLiteral("ThermalExpansion:InDirection"));
    m_tiA[1] = addExpansion(p, 7, QStringLiteral("Thermal Expansion Coefficient a_T"),
                            QStringLiteral("ThermalExpansion:Orthogonal"));

    p = m_pages[OrthotropicPage];
    const std::array<QString, 3> planes{QStringLiteral("12"), QStringLiteral("13"), QStringLiteral("23")};
    for (int i = 0; i < 3; ++i) {
        const QString d = QString::number(i + 1);
        m_orE[i] = addInput(p, 1 + i, QStringLiteral("Young's Modulus E_") + d,
                            QStringLiteral("YoungsModulus:Direction") + d, gpa);
        m_orNu[i] = addInput(p, 4 + i, QStringLiteral("Poisson Ratio v_") + planes[i],
                             QStringLiteral("PoissonsRatio:Plane") + planes[i], QString());
        m_orG[i] = addInput(p, 7 + i, QStringLiteral("Shear Modulus G_") + planes[i],
                            QStringLiteral("ShearModulus:Plane") + planes[i], gpa);
    }
    for (int i = 0; i < 3; ++i) {
        const QString d = QString::number(i + 1);
        m_orA[i] = addExpansion(p, 10 + i, QStringLiteral("Thermal Expansion Coefficient a_") + d,
                                keys::path(keys::ThermalExpansion, keys::Direction) + d);
    }

    p = m_pages[AnisotropicTensorPage];
    auto* tensorGrid = static_cast<QGridLayout*>(p->layout());
    tensorGrid->addWidget(new QLabel(QStringLiteral("Anisotropic Elasticity Tensor [GPa]")), 0, 0, 1, 3);
    for (int i = 0; i < 6; ++i) {
        auto* line = new QWidget;
        auto* cells = new QHBoxLayout(line);
        cells->setContentsMargins(0, 0, 0, 0);
        for (int j = 0; j < 6; ++j) {
            auto* cell = new QLineEdit;
            if (j < i) {
                cell->setText(QStringLiteral("-"));
                cell->setReadOnly(true);
            } else {
                cell->setValidator(new QDoubleValidator(cell));
                m_tensor.push_back(cell);
            }
            cells->addWidget(cell);
        }
        tensorGrid->addWidget(line, 1 + i, 0, 1, 3);
    }
    for (int i = 0; i < 3; ++i) {
        const QString d = QString::number(i + 1);
        m_anA[i] = addExpansion(p, 8 + i, QStringLiteral("Thermal Expansion Coefficient a_") + d,
                                keys::path(keys::ThermalExpansion, keys::Direction) + d);
    }

    for (auto [pageIndex, inputs] : {std::pair{NeoHookeanPage, &m_neo}, std::pair{MooneyRivlinPage, &m_mooney}}) {
        p = m_pages[pageIndex];
        (*inputs)[0] = addInput(p, 1, youngs, QStringLiteral("YoungsModulus"), gpa);
        (*inputs)[1] = addInput(p, 2, poisson, QStringLiteral("PoissonsRatio"), QString());
        (*inputs)[2] = addExpansion(p, 3, expansion, QStringLiteral("ThermalExpansion"));
    }

    p = m_pages[UmatPage];
    auto* umatTabs = new QTabWidget;
    static_cast<QGridLayout*>(p->layout())->addWidget(umatTabs, 0, 0, 1, 3);
    auto* umatParameters = new QWidget;
    auto* umatGrid = new QGridLayout(umatParameters);
    umatTabs->addTab(umatParameters, QStringLiteral("UMAT Parameters"));
    umatGrid->addWidget(new QLabel(QStringLiteral("UMAT File (*.f,*.so)")), 1, 0);
    m_umatFile = new QLineEdit;
    umatGrid->addWidget(m_umatFile, 1, 1);
    m_browse = new QPushButton(QStringLiteral("Browse..."));
    umatGrid->addWidget(m_browse, 1, 2);
    m_edit = new QPushButton(QStringLiteral("Edit"));
    m_edit->setToolTip(QStringLiteral("Edit the selected .tmc file.\n") + textEditorHelpText());
    umatGrid->addWidget(m_edit, 2, 2);
    connect(m_browse, &QPushButton::clicked, this, &MechanicsWidget::browse);
    connect(m_edit, &QPushButton::clicked, this, &MechanicsWidget::edit);
    umatGrid->addWidget(new QLabel(QStringLiteral("UMAT Material Law")), 3, 0);
    m_umatLawName = new QLineEdit;
    umatGrid->addWidget(m_umatLawName, 3, 1);
    m_umatType = new ComboInput(QStringLiteral("UMAT Type"), QString(),
                                QStringLiteral("Isotropic UMAT;Anisotropic UMAT"), QString());
    m_umatType->addToLayout(umatGrid, 4, 0);
    m_umatA = addExpansion(umatParameters, 5, expansion, QStringLiteral("ThermalExpansion"));
    m_precision = new ComboInput(QStringLiteral("Precision"), QStringLiteral("Precision"),
                                 QStringLiteral("float;double"), QStringLiteral("single;double"), QString());
    m_precision->addToLayout(umatGrid, 6, 0);
    m_umatParameters = addUmatTable(umatTabs, QStringLiteral("Material Parameters"),
                                    QStringLiteral("Material Parameter"));
    m_umatStateVariables = addUmatTable(umatTabs, QStringLiteral("State Variables"),
                                        QStringLiteral("State Variable"));

    p = m_pages[FluidPage];
    m_fluidK = addInput(p, 1, QStringLiteral("Bulk Modulus K"), QStringLiteral("BulkModulus"), gpa);
    m_fluidA = addExpansion(p, 2, expansion, QStringLiteral("ThermalExpansion"));
}

DistributionTableWidget* MechanicsWidget::addUmatTable(QTabWidget* tabs, const QString& title, const QString& nameHeader)
{
    auto* tab = new QWidget;
    auto* grid = new QGridLayout(tab);
    auto* table = new DistributionTableWidget(3, {nameHeader, QStringLiteral("Value"), QStringLiteral("Description")},
                                              false, true);
    // Names and descriptions are text.
    table->setNumberCheck(false);
    table->keepsColumnCount = true;
    grid->addWidget(table, 1, 0, 1, 5);
    tabs->addTab(tab, title);
    return table;
}

void MechanicsWidget::fillUmatTable(DistributionTableWidget* table, const QStringList& names,
                                    const std::vector<double>& values, const QStringList& descriptions)
{
    const int rows = std::max({static_cast<int>(names.size()), static_cast<int>(values.size()),
                               static_cast<int>(descriptions.size())});
    table->setRowCount(0);
    table->setRowCount(rows);
    for (int r = 0; r < rows; ++r) {
        if (r < names.size())
            table->setCellText(r, 0, names[r]);
        if (r < static_cast<int>(values.size()))
            table->setCellText(r, 1, number6(values[std::size_t(r)]));
        if (r < descriptions.size())
            table->setCellText(r, 2, descriptions[r]);
    }
    table->innerTable->resizeColumnsToContents();
}

namespace {

// A cell of blanks counts as empty.
QString nonBlankCellText(const DistributionTableWidget* table, int r, int c)
{
    const QString text = table->getCellText(r, c);
    return text.trimmed().isEmpty() ? QString() : text;
}

}  // namespace

void MechanicsWidget::readUmatTable(const DistributionTableWidget* table, QStringList& names, std::vector<double>& values,
                                    QStringList& descriptions)
{
    // Only whole rows are taken, so that the three lists stay aligned; a
    // value that is no number reads as 0.
    for (int r = 0; r < table->innerTable->rowCount(); ++r) {
        const QString name = nonBlankCellText(table, r, 0);
        const QString value = nonBlankCellText(table, r, 1);
        if (name.isEmpty() || value.isEmpty())
            continue;
        names << name;
        values.push_back(value.toDouble());
        descriptions << nonBlankCellText(table, r, 2);
    }
    // Trailing empty descriptions carry nothing and no later row needs their place.
    while (!descriptions.isEmpty() && descriptions.last().isEmpty())
        descriptions.removeLast();
}

QString MechanicsWidget::umatTableError(const DistributionTableWidget* table, const QString& title)
{
    for (int r = 0; r < table->innerTable->rowCount(); ++r) {
        const bool name = !nonBlankCellText(table, r, 0).isEmpty();
        const bool value = !nonBlankCellText(table, r, 1).isEmpty();
        const bool description = !nonBlankCellText(table, r, 2).isEmpty();
        if (name == value && (name || !description))
            continue;
        const QString missing = !name ? QStringLiteral("a name") : QStringLiteral("a value");
        return QStringLiteral("%1, row %2: the row needs %3, or leave the whole row empty.")
            .arg(title)
            .arg(r + 1)
            .arg(missing);
    }
    return QString();
}

QString MechanicsWidget::inputError() const
{
    if (m_fluidMode || MaterialLaw::typeFromName(m_type->getCurrentKey()) != MaterialLawType::UMAT)
        return QString();
    QString error = umatTableError(m_umatParameters, QStringLiteral("Material Parameters"));
    if (error.isEmpty())
        error = umatTableError(m_umatStateVariables, QStringLiteral("State Variables"));
    return error;
}

void MechanicsWidget::browse()
{
    const QString settings = Config::instance().settingsFolder();
    QFileDialog chooser(WindowHost::instance(), QStringLiteral("Select File"), settings,
                        QStringLiteral("UMAT Source & Precompiled (*.f *.so)"));
    chooser.setFileMode(QFileDialog::ExistingFile);
    chooser.setOption(QFileDialog::DontResolveSymlinks, true);
    if (chooser.exec() != QDialog::Accepted || chooser.selectedFiles().isEmpty())
        return;
    const QString path = chooser.selectedFiles().first();
    if (path.isEmpty())
        return;
    logDebug("File-Name: %s.\n", path.toUtf8().constData());
    logDebug("Directory: %s.\n", settings.toUtf8().constData());
    const QFileInfo info(path);
    QString text = path;
    if (info.isAbsolute() && !m_folder.isEmpty() && info.absolutePath().startsWith(m_folder)) {
        text = info.absoluteFilePath();
        if (text.startsWith(settings))
            text.remove(0, settings.size());
        while (text.startsWith(QLatin1Char('/')) || text.startsWith(QLatin1Char('\\')))
            text.remove(0, 1);
    }
    m_umatFile->setText(text);
}

void MechanicsWidget::edit()
{
    QString path = m_umatFile->text();
    if (path.isEmpty()) {
        messageBoxInformation(nullptr, QStringLiteral("Data-Base Dialog"),
                              QStringLiteral("No Fortran source files (*.f) is specified."), MsgOk, MsgOk);
        return;
    }
    if (QFileInfo(path).suffix() != QLatin1String("f")) {
        messageBoxInformation(nullptr, QStringLiteral("Data-Base Dialog"),
                              QStringLiteral("You can only edit Fortran source files (*.f) with a text editor."),
                              MsgOk, MsgOk);
        return;
    }
    if (QFileInfo(path).isRelative())
        path = Config::instance().settingsFolder() + QLatin1Char('/') + path;
    openTextEditor(path);
}

void MechanicsWidget::elaModeChanged(int index)
{
    for (QWidget* p : m_pages)
        p->hide();
    const int shown = (index >= IsotropicPage && index < UmatPage) ? index : UmatPage;
    m_pages[shown]->show();
}

void MechanicsWidget::thExpansionChanged()
{
    // All pages at once: a page shown later keeps its inputs' explicit state.
    const bool on = m_thermalExpansion->isChecked();
    for (DoubleInput* input : m_expansionInputs) {
        if (on)
            input->show();
        else
            input->hide();
    }
}

void MechanicsWidget::isoElaInputChanged()
{
    const bool moduliGiven = m_isoMode->currentIndex() == 1;
    m_isoE->setGUIMode(moduliGiven ? Fixed : Active);
    m_isoNu->setGUIMode(moduliGiven ? Fixed : Active);
    m_isoK->setGUIMode(moduliGiven ? Active : Fixed);
    m_isoG->setGUIMode(moduliGiven ? Active : Fixed);
    isoElaChanged();
}

void MechanicsWidget::isoElaChanged()
{
    // Setting the derived pair emits valueChanged again.
    if (m_converting)
        return;
    m_converting = true;
    if (m_isoMode->currentIndex() == 1) {
        const double k = m_isoK->getValue();
        const double g = m_isoG->getValue();
        m_isoE->setValue(9.0 * k * g / (3.0 * k + g));
        m_isoNu->setValue((3.0 * k - 2.0 * g) / (2.0 * (3.0 * k + g)));
    } else {
        deriveBulkAndShear();
    }
    m_converting = false;
}

void MechanicsWidget::deriveBulkAndShear()
{
    const double e = m_isoE->getValue();
    const double nu = m_isoNu->getValue();
    m_isoK->setValue(e / (3.0 * (1.0 - 2.0 * nu)));
    m_isoG->setValue(e / (2.0 * (1.0 + nu)));
}

void MechanicsWidget::setYoungsAndPoisson(double e, double nu)
{
    // In the moduli input mode the conversion would replace E and nu by
    // values derived from the K and G shown before; K and G follow them instead.
    m_converting = true;
    m_isoE->setValue(e);
    m_isoNu->setValue(nu);
    deriveBulkAndShear();
    m_converting = false;
}

void MechanicsWidget::setTriple(const Inputs3& inputs, const MaterialLaw::Triple& values)
{
    for (std::size_t i = 0; i < 3; ++i) {
        if (inputs[i])
            inputs[i]->setValue(values[i]);
    }
}

MaterialLaw::Triple MechanicsWidget::triple(const Inputs3& inputs)
{
    MaterialLaw::Triple values{};
    for (std::size_t i = 0; i < 3; ++i) {
        if (inputs[i])
            values[i] = inputs[i]->getValue();
    }
    return values;
}

void MechanicsWidget::setLaw(const MaterialLaw& law, const QString& materialType)
{
    m_lawName = law.name();
    m_thermalExpansion->setChecked(law.allowThermalExpansion());
    m_type->setCurrentItemText(MaterialLaw::typeName(law.type()));
    setFluidMode(materialType == QLatin1String("Fluid"));
    fillPage(law);
}

void MechanicsWidget::fillPage(const MaterialLaw& law)
{
    const bool expansion = law.allowThermalExpansion();
    const MaterialLaw::Triple& a = law.thermalExpansions();
    const MaterialLaw::Triple& e = law.youngsModuli();
    const MaterialLaw::Triple& nu = law.poissonRatios();
    switch (law.type()) {
    case MaterialLawType::Isotropic:
        setYoungsAndPoisson(e[0], nu[0]);
        if (expansion)
            m_isoA->setValue(a[0]);
        break;
    case MaterialLawType::TransverseIsotropic:
        setTriple(m_tiE, e);
        setTriple(m_tiNu, nu);
        m_tiG->setValue(law.shearModuli()[0]);
        if (expansion)
            setTriple(m_tiA, a);
        break;
    case MaterialLawType::Orthotropic:
        setTriple(m_orE, e);
        setTriple(m_orNu, nu);
        setTriple(m_orG, law.shearModuli());
        if (expansion)
            setTriple(m_orA, a);
        break;
    case MaterialLawType::AnisotropicTensor: {
        const std::vector<double>& c = law.anisotropicStiffness();
        for (std::size_t i = 0; i < m_tensor.size(); ++i)
            m_tensor[i]->setText(number6(i < c.size() ? c[i] : 0.0));
        if (expansion)
            setTriple(m_anA, a);
        break;
    }
    case MaterialLawType::NeoHookIsotropic:
    case MaterialLawType::MooneyRivlinIsotropic: {
        const Inputs3& inputs = law.type() == MaterialLawType::NeoHookIsotropic ? m_neo : m_mooney;
        inputs[0]->setValue(e[0]);
        inputs[1]->setValue(nu[0]);
        if (expansion)
            inputs[2]->setValue(a[0]);
        break;
    }
    case MaterialLawType::UMAT:
        m_umatFile->setText(law.umatFile());
        m_umatLawName->setText(law.materialLawName());
        m_umatType->setCurrentIndex(law.anisotropicUmat() ? 1 : 0);
        m_precision->setCurrentItemText(law.precision());
        fillUmatTable(m_umatParameters, law.parameterNames(), law.parameterValues(), law.parameterDescriptions());
        fillUmatTable(m_umatStateVariables, law.internalNames(), law.internalValues(),
                      law.internalDescriptions());
        if (expansion)
            m_umatA->setValue(a[0]);
        break;
    case MaterialLawType::CompressibleFluid:
        m_fluidK->setValue(law.bulkModulus());
        if (expansion)
            m_fluidA->setValue(a[0]);
        break;
    default:
        break;
    }
}

MaterialLaw MechanicsWidget::law() const
{
    MaterialLaw result;
    result.setName(m_lawName);
    const bool expansion = m_thermalExpansion->isChecked();
    result.setAllowThermalExpansion(expansion);
    const MaterialLawType type = m_fluidMode ? MaterialLawType::CompressibleFluid
                                             : MaterialLaw::typeFromName(m_type->getCurrentKey());
    result.setType(type);
    auto single = [](DoubleInput* input) { return MaterialLaw::Triple{input->getValue(), 0.0, 0.0}; };
    MaterialLaw::Triple a{};
    switch (type) {
    case MaterialLawType::Isotropic:
        result.setYoungsModuli(single(m_isoE));
        result.setPoissonRatios(single(m_isoNu));
        a = single(m_isoA);
        break;
    case MaterialLawType::TransverseIsotropic:
        result.setYoungsModuli(triple(m_tiE));
        result.setPoissonRatios(triple(m_tiNu));
        result.setShearModuli(single(m_tiG));
        a = triple(m_tiA);
        break;
    case MaterialLawType::Orthotropic:
        result.setYoungsModuli(triple(m_orE));
        result.setPoissonRatios(triple(m_orNu));
        result.setShearModuli(triple(m_orG));
        a = triple(m_orA);
        break;
    case MaterialLawType::AnisotropicTensor: {
        // An incomplete number ("", "-") counts as 0.
        std::vector<double> c;
        c.reserve(m_tensor.size());
        for (const QLineEdit* cell : m_tensor)
            c.push_back(cell->text().toDouble());
        result.setAnisotropicStiffness(std::move(c));
        a = triple(m_anA);
        break;
    }
    case MaterialLawType::NeoHookIsotropic:
    case MaterialLawType::MooneyRivlinIsotropic: {
        const Inputs3& inputs = type == MaterialLawType::NeoHookIsotropic ? m_neo : m_mooney;
        result.setYoungsModuli(single(inputs[0]));
        result.setPoissonRatios(single(inputs[1]));
        a = single(inputs[2]);
        break;
    }
    case MaterialLawType::UMAT:
        result.setUmatFile(m_umatFile->text());
        result.setMaterialLawName(m_umatLawName->text());
        result.setAnisotropicUmat(m_umatType->currentIndex() == 1);
        result.setPrecision(m_precision->getCurrentKey());
        {
            QStringList names, descriptions;
            std::vector<double> values;
            readUmatTable(m_umatParameters, names, values, descriptions);
            result.setParameterNames(names);
            result.setParameterValues(std::move(values));
            result.setParameterDescriptions(descriptions);
        }
        {
            QStringList names, descriptions;
            std::vector<double> values;
            readUmatTable(m_umatStateVariables, names, values, descriptions);
            result.setInternalNames(names);
            result.setInternalValues(std::move(values));
            result.setInternalDescriptions(descriptions);
        }
        a = single(m_umatA);
        break;
    case MaterialLawType::CompressibleFluid:
        result.setBulkModulus(m_fluidK->getValue());
        a = single(m_fluidA);
        break;
    default:
        break;
    }
    if (expansion)
        result.setThermalExpansions(a);
    return result;
}

void MechanicsWidget::reset()
{
    m_lawName.clear();
    m_type->setCurrentIndex(0);
    m_thermalExpansion->setChecked(false);
    m_umatType->setCurrentIndex(0);
    elaModeChanged(IsotropicPage);
    setYoungsAndPoisson(0.0, 0.0);
    const std::vector<DoubleInput*> values{m_tiE[0],    m_tiE[1],    m_tiNu[0],
                                           m_tiNu[1], m_tiG,     m_orE[0],    m_orE[1],    m_orE[2],
                                           m_orNu[0], m_orNu[1], m_orNu[2],   m_orG[0],    m_orG[1],
                                           m_orG[2],  m_neo[0],  m_neo[1],    m_mooney[0], m_mooney[1],
                                           m_fluidK};
    for (DoubleInput* input : values)
        input->setValue(0.0);
    for (DoubleInput* input : m_expansionInputs)
        input->setValue(0.0);
    for (QLineEdit* cell : m_tensor)
        cell->setText(QStringLiteral("0.0"));
    m_umatFile->clear();
    m_umatLawName->clear();
    m_precision->setCurrentIndex(1);
    for (DistributionTableWidget* table : {m_umatParameters, m_umatStateVariables}) {
        table->setRowCount(0);
        table->setRowCount(1);
    }
}

void MechanicsWidget::setFluidMode(bool on)
{
    m_fluidMode = on;
    if (on) {
        m_type->hide();
        for (QWidget* p : m_pages)
            p->hide();
        m_pages[FluidPage]->show();
    } else {
        m_type->show();
        elaModeChanged(m_type->currentIndex());
    }
}

}  // namespace tessaro
