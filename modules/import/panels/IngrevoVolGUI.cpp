#include "modules/import/panels/IngrevoVolGUI.h"

#include "core/TSUtilityLib/Logger.h"
#include "core/settings/SettingsMap.h"
#include "core/startup/FileDialogs.h"
#include "core/startup/MessageBox.h"
#include "core/startup/SettingsStore.h"
#include "core/text/TextFormat.h"
#include "gui/widgets/EditRangeSlider.h"
#include "gui/widgets/HelpButton.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleValidator>
#include <QGridLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

namespace tessaro {

namespace {

const QString volStateBlock = QStringLiteral("Ingrevo:Vol");
const QString volPanelTitle = QStringLiteral("Ingrevo-Vol");
const QString noFileText = QStringLiteral("<no file selected>");

QStringList readableImageFormats()
{
    QStringList formats;
    for (const QByteArray& f : QImageReader::supportedImageFormats())
        formats << QString::fromLatin1(f);
    return formats;
}

}  // namespace

IngrevoVolGUI::IngrevoVolGUI()
{
    setTitle(volPanelTitle);
    buildWidgets();
    resetPanel();
    {
        const QSignalBlocker blocker(m_fileType);
        m_fileType->clear();
        m_fileType->addItems(fileFilters());
    }
    fileTypeChanged();
}

IngrevoVolGUI::~IngrevoVolGUI() = default;

QStringList IngrevoVolGUI::fileFilters()
{
    QStringList filters{QStringLiteral("All Files (*.*)"),
                        QStringLiteral("Volume Graphics Info (*.vgi)"),
                        QStringLiteral("1, 2 or 4 Byte Integer (*.raw)"),
                        QStringLiteral("Tessaro raw file (*.trw)"),
                        QStringLiteral("4 Byte Float (*.vol)"),
                        QStringLiteral("Rek File (*.rek)"),
                        QStringLiteral("Vox File (*.vox)"),
                        QStringLiteral("IASS File (*.iass)"),
                        QStringLiteral("Avizo Binary File (*.am)"),
                        QStringLiteral("Tessaro Binary (*.tst)"),
                        QStringLiteral("Tessaro ASCII (*.leS)"),
                        QStringLiteral("Tessaro 32BIT (*.t32)"),
                        QStringLiteral("Zeiss 3D image (*.txm)")};
    for (const QString& format : readableImageFormats())
        filters << QStringLiteral("%1 Image File (*.%2)").arg(format.toUpper(), format);
    filters << QStringLiteral("TIF Image File (*.tiff)") << QStringLiteral("Dat File (*.dat)")
            << QStringLiteral("S-Field File (*.lbS)") << QStringLiteral("Compressed S-Field File (*.clbS)");
    return filters;
}

VolFileType IngrevoVolGUI::fileTypeOf(const QString& suffix)
{
    const QString s = suffix.toLower();
    static const std::pair<const char*, VolFileType> leading[] = {
        {"dat", VolFileType::Dat}, {"vol", VolFileType::Vol},   {"raw", VolFileType::Raw},
        {"rek", VolFileType::Rek}, {"iass", VolFileType::Iass}, {"am", VolFileType::Am},
        {"vox", VolFileType::Vox}, {"vgi", VolFileType::Vgi},   {"lbs", VolFileType::Lbs},
        {"clbs", VolFileType::Clbs}};
    for (const auto& [name, kind] : leading)
        if (s == QLatin1String(name))
            return kind;
    for (const QString& format : readableImageFormats())
        if (s == format.toLower())
            return VolFileType::Image;
    static const std::pair<const char*, VolFileType> trailing[] = {
        {"tiff", VolFileType::Image}, {"tst", VolFileType::Tst}, {"les", VolFileType::Les},
        {"t32", VolFileType::T32},    {"trw", VolFileType::Trw}, {"txm", VolFileType::Txm}};
    for (const auto& [name, kind] : trailing)
        if (s == QLatin1String(name))
            return kind;
    return VolFileType::Other;
}

VolFileType IngrevoVolGUI::fileTypeOfPath(const QString& path)
{
    const int dot = path.lastIndexOf(QLatin1Char('.'));
    const int slash = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return fileTypeOf(dot > slash ? path.mid(dot + 1) : QString());
}

void IngrevoVolGUI::buildWidgets()
{
    auto* grid = new QGridLayout(this);
    m_fileType = new QComboBox(this);
    grid->addWidget(m_fileType, 0, 0, 1, 3);
    m_browse = new QPushButton(QStringLiteral("Browse"), this);
    grid->addWidget(m_browse, 0, 3);
    m_fileLabel = new QLabel(noFileText, this);
    grid->addWidget(m_fileLabel, 1, 0, 1, 4);

    m_group = new QGroupBox(QStringLiteral("File Parameters"), this);
    grid->addWidget(m_group, 3, 0, 1, 4);
    auto* inner = new QGridLayout(m_group);
    auto* cropGrid = new QGridLayout;
    inner->addLayout(cropGrid, 0, 0, 2, 6);
    const QString cropTip = QStringLiteral(
        "First value: what to crop away at the beginning of the structure.\nSecond value: the last slice to keep "
        "(slices with larger voxel values are cropped).\nThe new length of the domain is the second value minus the "
        "first value.");
    for (int a = 0; a < 3; ++a) {
        const auto i = std::size_t(a);
        m_extentLabel[i] = new QLabel(QStringLiteral("N") + m_axisNames[a], m_group);
        cropGrid->addWidget(m_extentLabel[i], a, 0);
        m_extent[i] = new QSpinBox(m_group);
        m_extent[i]->setRange(0, 2147483647);
        m_extent[i]->setValue(100);
        m_extent[i]->setButtonSymbols(QAbstractSpinBox::NoButtons);
        cropGrid->addWidget(m_extent[i], a, 1);
        m_crop[i] = new EditRangeSlider(QString(), cropGrid, a, 2, 1, false, m_group);
        m_crop[i]->setRange(0, 100);
        m_crop[i]->setValue(0, 100);
        m_crop[i]->setToolTip(cropTip);
        connect(m_crop[i], &EditRangeSlider::signalValueChanged, this, &IngrevoVolGUI::sliderRangeChanged);
    }
    connect(m_extent[0], &QSpinBox::valueChanged, this, &IngrevoVolGUI::n0Changed);
    connect(m_extent[1], &QSpinBox::valueChanged, this, &IngrevoVolGUI::n1Changed);
    connect(m_extent[2], &QSpinBox::valueChanged, this, &IngrevoVolGUI::n2Changed);

    m_headerLabel = new QLabel(QStringLiteral("Header Size"), m_group);
    inner->addWidget(m_headerLabel, 4, 0, 1, 3);
    m_headerSize = new QSpinBox(m_group);
    m_headerSize->setRange(0, 4194304);
    inner->addWidget(m_headerSize, 4, 3, 1, 3);
    m_formatLabel = new QLabel(QStringLiteral("Format"), m_group);
    inner->addWidget(m_formatLabel, 5, 0, 1, 3);
    m_format = new QComboBox(m_group);
    m_format->addItems({QStringLiteral("Float"), QStringLiteral("Int")});
    inner->addWidget(m_format, 5, 3, 1, 3);
    m_allFiles = new QCheckBox(QStringLiteral("Import all Files in Folder"), m_group);
    m_allFiles->setToolTip(QStringLiteral(
        "Imports all files in the chosen folder with the chosen file suffix.\nAll files must have the same size."));
    inner->addWidget(m_allFiles, 7, 0, 1, 6);
    connect(m_allFiles, &QCheckBox::toggled, this, &IngrevoVolGUI::allFilesChanged);
    m_imageNameLabel = new QLabel(QStringLiteral("Image Name(s)"), m_group);
    inner->addWidget(m_imageNameLabel, 8, 0, 1, 3);
    m_imageName = new QLineEdit(m_group);
    m_imageName->setToolTip(QStringLiteral("Name of numbered images. Characters marked with # will be replaced by "
                                           "digits.\nExample: \"image####.tif\""));
    inner->addWidget(m_imageName, 8, 3, 1, 3);
    m_firstLastLabel = new QLabel(QStringLiteral("First & Last"), m_group);
    m_firstLastLabel->setToolTip(QStringLiteral("Number of the first and the last image to import."));
    inner->addWidget(m_firstLastLabel, 9, 0, 1, 2);
    m_first = new QSpinBox(m_group);
    m_first->setRange(0, 65535);
    m_first->setToolTip(QStringLiteral("Number of the first image to import."));
    inner->addWidget(m_first, 9, 2, 1, 2);
    m_last = new QSpinBox(m_group);
    m_last->setRange(0, 65535);
    m_last->setToolTip(QStringLiteral("Number of the last image to import."));
    inner->addWidget(m_last, 9, 4, 1, 2);

    grid->addWidget(new QLabel(QStringLiteral("Voxel Length"), this), 6, 0, 1, 2);
    m_voxelLengthEdit = new QLineEdit(this);
    m_voxelLengthEdit->setValidator(new QDoubleValidator(m_voxelLengthEdit));
    grid->addWidget(m_voxelLengthEdit, 6, 2);
    m_unit = new QComboBox(this);
    m_unit->addItems({QStringLiteral("m"), QStringLiteral("mm"), micrometreText()});
    grid->addWidget(m_unit, 6, 3);
    connect(m_unit, &QComboBox::currentIndexChanged, this, &IngrevoVolGUI::unitsChanged);

    grid->addWidget(new HelpButton(QStringLiteral("Ingrevo"), this), 101, 0);
    m_load = new QPushButton(QStringLiteral("Load"), this);
    m_load->setToolTip(
        QStringLiteral("Loads the specified subdomain from the file, thresholds can be applied in the pop-up dialog."));
    grid->addWidget(m_load, 101, 2);
    m_import = new QPushButton(QStringLiteral("Import"), this);
    m_import->setToolTip(QStringLiteral("Lets you perform more sophisticated 3d gray scale image processing."));
    grid->addWidget(m_import, 101, 3);

    connect(m_fileType, &QComboBox::currentIndexChanged, this, &IngrevoVolGUI::fileTypeChanged);
    connect(m_browse, &QPushButton::clicked, this, &IngrevoVolGUI::browse);
    connect(m_load, &QPushButton::clicked, this, [this] { load(); });
    connect(m_import, &QPushButton::clicked, this, [this] { import(); });
}

double IngrevoVolGUI::factorOf(int unitIndex) const
{
    switch (unitIndex) {
    case 1:
        return 1000.0;
    case 2:
        return 1000000.0;
    default:
        return 1.0;
    }
}

void IngrevoVolGUI::showVoxelLength()
{
    const QSignalBlocker blocker(m_voxelLengthEdit);
    m_voxelLengthEdit->setText(QString::number(m_voxelLength * m_unitFactor, 'g', 6));
}

void IngrevoVolGUI::resetPanel()
{
    restoreState();
    m_load->setEnabled(false);
    m_import->setEnabled(false);
    m_voxelLengthEdit->setEnabled(true);
    for (QWidget* w : std::initializer_list<QWidget*>{m_headerLabel, m_headerSize, m_formatLabel, m_format,
                                                     m_imageNameLabel, m_imageName, m_firstLastLabel, m_first,
                                                     m_last, m_allFiles, m_extent[2], m_extentLabel[2]})
        w->setVisible(true);
    m_crop[2]->setVisible(true);
}

void IngrevoVolGUI::restoreState()
{
    SettingsMap& map = SettingsStore::instance().startupSettings;
    map.push(volStateBlock);
    int n[3];
    for (int a = 0; a < 3; ++a)
        n[a] = map.getInt(QStringLiteral("N") + m_axisNames[a], 0);
    const double length = map.getDouble(QStringLiteral("VoxelLength"), 0.0);
    const int unit = map.getInt(QStringLiteral("Unit"), 0);
    map.pop(volStateBlock);

    setFileName(QString());
    {
        const QSignalBlocker blocker(m_unit);
        m_unit->setCurrentIndex(0);
    }
    m_unitFactor = 1.0;
    m_voxelLength = length;
    showVoxelLength();
    // The unit's change signal converts the text shown in metres.
    m_unit->setCurrentIndex(unit >= 0 && unit < m_unit->count() ? unit : 0);
    for (int a = 0; a < 3; ++a) {
        const auto i = std::size_t(a);
        m_extent[i]->setEnabled(true);
        m_extent[i]->setValue(n[a]);
        m_crop[i]->setRange(0, n[a]);
        m_crop[i]->setValue(0, n[a]);
    }
    m_headerSize->setValue(0);
    m_first->setValue(0);
    m_last->setValue(0);
    m_format->setCurrentIndex(0);
    m_allFiles->setChecked(false);
}

void IngrevoVolGUI::storeState()
{
    m_unitFactor = factorOf(m_unit->currentIndex());
    SettingsMap& map = SettingsStore::instance().startupSettings;
    map.push(volStateBlock);
    map.put(QStringLiteral("Unit"), m_unit->currentIndex());
    for (int a = 0; a < 3; ++a)
        map.put(QStringLiteral("N") + m_axisNames[a], m_extent[std::size_t(a)]->value());
    map.put(QStringLiteral("VoxelLength"), m_voxelLengthEdit->text().toDouble() / m_unitFactor);
    map.pop(volStateBlock);
}

void IngrevoVolGUI::setFileName(const QString& path)
{
    m_imageName->setText(path);
    const QString shown = path.isEmpty() ? noFileText : path;
    m_fileLabel->setText(shown);
    m_browse->setToolTip(shown);
}

void IngrevoVolGUI::showParametersFor(VolFileType kind)
{
    QString title;
    bool header = true, format = true, image = false, zAxis = true;
    int headerValue = -1;
    switch (kind) {
    case VolFileType::Other: title = QStringLiteral("*.*"); break;
    case VolFileType::Dat: title = QStringLiteral("DAT"); break;
    case VolFileType::Vol: title = QStringLiteral("VOL"); break;
    case VolFileType::Raw: title = QStringLiteral("RAW"); format = false; break;
    case VolFileType::Rek: title = QStringLiteral("REK"); format = false; headerValue = 2048; break;
    case VolFileType::Vox: title = QStringLiteral("VOX"); header = format = false; headerValue = 2048; break;
    case VolFileType::Vgi: title = QStringLiteral("VGI"); header = format = false; break;
    case VolFileType::Lbs: title = QStringLiteral("LBS"); header = format = false; break;
    case VolFileType::Clbs: title = QStringLiteral("CLBS"); header = format = false; break;
    case VolFileType::Image: title = QStringLiteral("Image"); header = format = zAxis = false; image = true; break;
    case VolFileType::Iass: title = QStringLiteral("IASS"); header = format = false; break;
    case VolFileType::Tst: title = QStringLiteral("TST"); header = format = false; break;
    case VolFileType::Les: title = QStringLiteral("LES"); header = format = false; break;
    case VolFileType::T32: title = QStringLiteral("T32"); header = format = false; break;
    case VolFileType::Am: title = QStringLiteral("AM"); header = format = false; headerValue = 0; break;
    case VolFileType::Trw: title = QStringLiteral("TRW"); format = false; break;
    case VolFileType::Txm: title = QStringLiteral("TXM"); format = false; break;
    }
    m_group->setTitle(title + QStringLiteral(" Parameters"));
    m_headerLabel->setVisible(header);
    m_headerSize->setVisible(header);
    if (headerValue >= 0)
        m_headerSize->setValue(headerValue);
    m_formatLabel->setVisible(format);
    m_format->setVisible(format);
    for (QWidget* w :
         std::initializer_list<QWidget*>{m_imageNameLabel, m_imageName, m_firstLastLabel, m_first, m_last, m_allFiles})
        w->setVisible(image);
    if (image && m_allFiles->isChecked())
        allFilesChanged(true);
    m_extentLabel[2]->setVisible(zAxis);
    m_extent[2]->setVisible(zAxis);
    m_crop[2]->setVisible(zAxis);
}

void IngrevoVolGUI::fileTypeChanged()
{
    storeState();
    resetPanel();
    m_kind = VolFileType::Other;
    m_dialogFilter = m_fileType->currentText();
    const int open = m_dialogFilter.indexOf(QStringLiteral("(*."));
    QString suffix;
    if (open >= 0) {
        const int close = m_dialogFilter.indexOf(QLatin1Char(')'), open + 3);
        suffix = m_dialogFilter.mid(open + 3, close < 0 ? -1 : close - open - 3);
    }
    logDebug("suffix = '%s'\n", qPrintable(suffix));
    showParametersFor(fileTypeOf(suffix));
}

void IngrevoVolGUI::browse()
{
    storeState();
    const QString path = selectFile(volPanelTitle, m_dialogFilter, nullptr, this);
    if (path.isEmpty())
        return;
    chooseFile(path);
}

bool IngrevoVolGUI::chooseFile(const QString& path)
{
    m_fileInfo = QFileInfo(path);
    if (!m_fileInfo.exists()) {
        messageBoxWarning(nullptr, volPanelTitle, QStringLiteral("File does not exist."));
        return false;
    }
    resetPanel();
    m_kind = fileTypeOf(m_fileInfo.suffix());
    m_convertedFileName.clear();
    m_load->setEnabled(true);
    m_import->setEnabled(true);

    std::array<std::uint32_t, 3> extents{0, 0, 0};
    double voxelLength = 1e-6;
    bool sizeKnown = false;
    VgiInfo vgi;
    bool vgiRead = false;
    if (m_kind == VolFileType::Vgi) {
        vgiRead = readVgiFile(vgi);
        if (vgiRead)
            applyVgi(vgi, extents, voxelLength, sizeKnown);
    } else {
        sizeKnown = readHeaderInfo(m_kind, extents, voxelLength);
    }

    setFileName(m_fileInfo.filePath());
    showParametersFor(m_kind);
    if (sizeKnown) {
        for (int a = 0; a < 3; ++a) {
            const auto i = std::size_t(a);
            const int n = int(extents[i]);
            const QSignalBlocker blocker(m_extent[i]);
            m_crop[i]->setRange(0, n);
            m_crop[i]->setValue(0, n);
            m_extent[i]->setEnabled(false);
            m_extent[i]->setValue(n);
        }
        sliderRangeChanged();
        m_voxelLength = voxelLength;
        showVoxelLength();
    } else {
        for (QSpinBox* box : m_extent)
            box->setEnabled(true);
    }
    if (vgiRead && vgi.hasRoi)
        for (int a = 0; a < 3; ++a)
            m_crop[std::size_t(a)]->setValue(int(vgi.roiStart[std::size_t(a)]), int(vgi.roiEnd[std::size_t(a)]));
    switch (m_kind) {
    case VolFileType::Rek: readRekHeader(); break;
    case VolFileType::Vox: readVoxHeader(); break;
    case VolFileType::Trw: readTrwHeader(m_fileInfo.filePath()); break;
    case VolFileType::Txm: readTxmFile(); break;
    default: break;
    }
    return true;
}

void IngrevoVolGUI::unitsChanged()
{
    const double old = m_unitFactor;
    m_unitFactor = factorOf(m_unit->currentIndex());
    m_voxelLength = m_voxelLengthEdit->text().toDouble() / old;
    showVoxelLength();
}

void IngrevoVolGUI::extentChanged(int axis)
{
    const auto i = std::size_t(axis);
    const int n = m_extent[i]->value();
    m_crop[i]->setRange(0, n);
    m_crop[i]->setValue(0, n);
    sliderRangeChanged();
}

void IngrevoVolGUI::n0Changed()
{
    extentChanged(0);
}

void IngrevoVolGUI::n1Changed()
{
    extentChanged(1);
}

void IngrevoVolGUI::n2Changed()
{
    extentChanged(2);
}

void IngrevoVolGUI::sliderRangeChanged()
{
    static const char* const direction[3] = {"x", "y", "z"};
    for (int a = 0; a < 3; ++a) {
        const auto i = std::size_t(a);
        m_extent[i]->setToolTip(QStringLiteral("The total number of voxels in %1-direction is   %2.\nThe cropped "
                                               "number of voxels in %1-direction is %3.")
                                    .arg(QLatin1String(direction[a]))
                                    .arg(m_extent[i]->value())
                                    .arg(m_crop[i]->highValue() - m_crop[i]->lowValue()));
    }
}

void IngrevoVolGUI::allFilesChanged(bool on)
{
    for (QWidget* w : std::initializer_list<QWidget*>{m_imageNameLabel, m_imageName, m_firstLastLabel, m_first, m_last})
        w->setVisible(!on);
}

}  // namespace tessaro
