// The save pages of the image-processing dialog: a PNG stack along one axis
// and the whole image as a raw file or a TRW container.
#include "modules/imageprocessing/dialogs/ImageProcessingDlg.h"

#include "app/commands/Cmd.h"
#include "core/TSUtilityLib/Logger.h"
#include "core/settings/SettingsMap.h"
#include "core/startup/FileDialogs.h"
#include "core/startup/MessageBox.h"
#include "core/startup/SettingsStore.h"
#include "gui/inputs/BoolInput.h"
#include "gui/inputs/TextInput.h"
#include "gui/widgets/EditRangeSlider.h"
#include "gui/widgets/EditSliderBox.h"
#include "modules/imageprocessing/commands/Save2DImagesCmd.h"
#include "modules/imageprocessing/commands/SaveImageCmd.h"
#include "modules/imageprocessing/commands/SavetoTrwCmd.h"

#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTabWidget>

#include <algorithm>

namespace tessaro {

namespace {

const QString rawFormat = QStringLiteral("1 or 2 Byte Integer (*.raw)");
const QString saveBoxTitle = QStringLiteral("Save Image 3D");

}  // namespace

QGroupBox* ImageProcessingDlg::buildSaveStackPage()
{
    auto* page = new QGroupBox;
    auto* grid = new QGridLayout(page);
    m_exportMode = new QComboBox;
    m_exportMode->addItems({QStringLiteral("All"), QStringLiteral("Interval"), QStringLiteral("Single image")});
    grid->addWidget(m_exportMode, 0, 0, 1, 2);
    m_exportAxisBox = new QComboBox;
    if (m_ny != 1 && m_nz != 1)
        m_exportAxisBox->addItem(QStringLiteral("X"));
    if (m_nx != 1 && m_nz != 1)
        m_exportAxisBox->addItem(QStringLiteral("Y"));
    if (m_nx != 1 && m_ny != 1)
        m_exportAxisBox->addItem(QStringLiteral("Z"));
    grid->addWidget(m_exportAxisBox, 0, 2);
    m_exportInterval = new EditRangeSlider(QStringLiteral("Interval"), grid, 1, 0, 0, true, page);
    m_exportSingle = new EditSliderBox(QStringLiteral("Single"), grid, 1, 0, true, page);
    // The box's widgets belong to the page; the controller itself too.
    m_exportSingle->setParent(page);
    m_exportInterval->setRange(1, 1);
    m_exportSingle->setRange(1, 1);
    export2Dchanged();
    m_save2DButton = new QPushButton(QStringLiteral("Save 2D Images"));
    m_save2DButton->setDefault(false);
    m_save2DButton->setAutoDefault(false);
    m_save2DButton->setToolTip(QStringLiteral("Axis changes with selected Preview-Tab"));
    grid->addWidget(m_save2DButton, 2, 0, 1, 3);
    connect(m_exportMode, &QComboBox::currentIndexChanged, this, &ImageProcessingDlg::export2Dchanged);
    connect(m_exportAxisBox, &QComboBox::currentIndexChanged, this, &ImageProcessingDlg::dirChanged);
    connect(m_exportSingle, &EditSliderBox::signalValueChanged, this, &ImageProcessingDlg::singleSlice);
    connect(m_save2DButton, &QPushButton::clicked, this, &ImageProcessingDlg::save2DImage);
    // The tile view fills no tabs: the first offered axis is the start.
    dirChanged(0);
    return page;
}

QGroupBox* ImageProcessingDlg::buildSaveRawPage()
{
    auto* page = new QGroupBox;
    auto* grid = new QGridLayout(page);
    grid->addWidget(new QLabel(QStringLiteral("Format")), 0, 0);
    m_rawFormat = new QComboBox;
    m_rawFormat->addItems({rawFormat, QStringLiteral("tuf file with raw data (*.trw)")});
    m_rawFormat->setCurrentIndex(1);
    grid->addWidget(m_rawFormat, 0, 1, 1, 2);
    m_giveImageName = new BoolInput(
        QStringLiteral("Give Image Name"), QStringLiteral("GiveImageName"),
        QStringLiteral("The image name defines the title of the legend if the file is opened with Tessaro.\nAs default "
                       "the name of the image is set to the file-name without path and suffix."));
    m_giveImageName->setChecked(false);
    m_giveImageName->addToLayout(grid, 1, 0);
    m_imageName = new TextInput(QStringLiteral("Image Name"), QStringLiteral("ImageName"), QString());
    m_imageName->setText(QStringLiteral("GrayValues"));
    m_imageName->addToLayout(grid, 2, 0);
    auto* save = new QPushButton(QStringLiteral("Save 3D Image"));
    save->setDefault(false);
    save->setAutoDefault(false);
    save->setToolTip(QStringLiteral("Save the gray-value image as *.raw."));
    grid->addWidget(save, 3, 0, 1, 3);
    connect(m_rawFormat, &QComboBox::currentIndexChanged, this, &ImageProcessingDlg::imageNameUpdate);
    connect(m_giveImageName, &QCheckBox::toggled, this, &ImageProcessingDlg::imageNameUpdate);
    connect(save, &QPushButton::clicked, this, &ImageProcessingDlg::saveRawImage);
    return page;
}

void ImageProcessingDlg::export2Dchanged()
{
    const int mode = m_exportMode->currentIndex();
    m_exportInterval->setVisible(mode == 1);
    // The slider keeps its label's visibility; both share one cell of the
    // page with the single-slice label.
    if (QLabel* label = m_exportInterval->label())
        label->setVisible(mode == 1);
    m_exportSingle->setVisible(mode == 2);
}

void ImageProcessingDlg::dirChanged(int index)
{
    const QSignalBlocker axisBlocker(m_exportAxisBox);
    if (m_tabs) {
        const QSignalBlocker tabBlocker(m_tabs);
        m_tabs->setCurrentIndex(index);
    }
    const bool offerX = m_ny != 1 && m_nz != 1;
    const bool offerZ = m_nx != 1 && m_ny != 1;
    QString axis;
    int extent = 0;
    int k = index;
    if (k == 0) {
        if (offerX) {
            axis = QStringLiteral("X");
            extent = m_nx;
        } else {
            k = 1;
        }
    }
    if (axis.isEmpty() && k == 1 && m_nx != 1) {
        if (m_nz != 1) {
            axis = QStringLiteral("Y");
            extent = m_ny;
        } else {
            k = 2;
        }
    }
    if (axis.isEmpty() && k == 2 && offerZ) {
        axis = QStringLiteral("Z");
        extent = m_nz;
    }
    if (!axis.isEmpty()) {
        m_exportAxis = axis;
        const int low = std::clamp(m_exportInterval->lowValue(), 1, extent);
        const int high = std::clamp(m_exportInterval->highValue(), 1, extent);
        m_exportInterval->setRange(1, extent);
        m_exportInterval->setValue(low, high);
        m_exportSingle->setRange(1, extent);
        m_exportAxisBox->setCurrentIndex(index);
    }
    m_save2DButton->setText(QStringLiteral("Save 2D Images"));
}

void ImageProcessingDlg::singleSlice(int value)
{
    if (m_exportMode->currentIndex() != 2)
        return;
    const int axis = m_exportAxis == QLatin1String("X") ? 0 : m_exportAxis == QLatin1String("Y") ? 1 : 2;
    if (m_exportAxis.isEmpty())
        return;
    m_sliceBox[axis]->setValue(value);
}

void ImageProcessingDlg::save2DImage()
{
    const QString folder = selectFolder(this);
    if (folder.isEmpty())
        return;
    const int extent = m_exportAxis == QLatin1String("X") ? m_nx : m_exportAxis == QLatin1String("Y") ? m_ny : m_nz;
    int minimum = 0, maximum = extent - 1;
    if (m_exportMode->currentIndex() == 1) {
        minimum = m_exportInterval->lowValue() - 1;
        maximum = m_exportInterval->highValue() - 1;
    } else if (m_exportMode->currentIndex() == 2) {
        minimum = maximum = m_exportSingle->getValue() - 1;
    }
    Save2DImagesCmd cmd;
    SettingsMap& map = SettingsStore::instance().current;
    map.push(cmd.name());
    map.put(QStringLiteral("FileNames"), folder + QStringLiteral("/") + QFileInfo(folder).fileName());
    map.put(QStringLiteral("Direction"), m_exportAxis);
    map.put(QStringLiteral("Minimum"), minimum);
    map.put(QStringLiteral("Maximum"), maximum);
    map.resetPrefix();
    logDebug("Save 2D images ...");
    Cmd::runInGui(cmd, true);
    logDebug("... done.\n");
}

void ImageProcessingDlg::imageNameUpdate()
{
    if (m_rawFormat->currentIndex() == 0) {
        m_giveImageName->setGUIMode(Hidden);
        m_imageName->setGUIMode(Hidden);
        return;
    }
    m_giveImageName->setGUIMode(Active);
    m_imageName->setGUIMode(m_giveImageName->isChecked() ? Active : Inactive);
}

void ImageProcessingDlg::saveRawImage()
{
    SettingsMap& map = SettingsStore::instance().current;
    if (m_rawFormat->currentIndex() == 1) {
        const QString file =
            selectSaveFileName(QStringLiteral("File Name"), QStringLiteral("tuf file containing raw data (*.trw)"), this);
        if (file.isEmpty()) {
            messageBoxCritical(this, saveBoxTitle, QStringLiteral("No file-name given!"));
            return;
        }
        QString name;
        if (m_giveImageName->isChecked()) {
            name = m_imageName->text();
            if (name.isEmpty()) {
                messageBoxWarning(this, saveBoxTitle,
                                  QStringLiteral("No image name was specified, using default name 'GrayValues'."));
                name = QStringLiteral("GrayValues");
            }
        } else {
            // Without folder and without everything from the first dot on.
            name = QFileInfo(file).baseName();
        }
        SavetoTrwCmd cmd;
        map.push(cmd.name());
        map.put(QStringLiteral("FileName"), file);
        map.put(QStringLiteral("Name"), name);
        map.resetPrefix();
        logDebug("Save  image ...");
        Cmd::runInGui(cmd, true);
        logDebug("... done.\n");
        return;
    }
    const QString file = selectSaveFileName(QStringLiteral("File Name"), rawFormat, this);
    if (file.isEmpty()) {
        messageBoxCritical(this, saveBoxTitle, QStringLiteral("No file-name given!"));
        return;
    }
    SaveImageCmd cmd;
    map.push(cmd.name());
    map.put(QStringLiteral("FileName"), file);
    map.resetPrefix();
    logDebug("Save image ...");
    Cmd::runInGui(cmd, true);
    logDebug("... done.\n");
}

}  // namespace tessaro
