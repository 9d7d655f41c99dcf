// The panel's actions: the parameter blocks of the import commands, the
// histogram before the threshold dialog, Load, Import and the histogram export.
#include "modules/import/panels/IngrevoVolGUI.h"

#include "app/commands/Cmd.h"
#include "core/TSUtilityLib/Logger.h"
#include "core/settings/SettingsMap.h"
#include "core/startup/FileDialogs.h"
#include "core/startup/MessageBox.h"
#include "core/startup/SettingsStore.h"
#include "gui/widgets/EditRangeSlider.h"
#include "modules/imageprocessing/GrayValueImage.h"
#include "modules/imageprocessing/dialogs/ImageLoadDlg.h"
#include "modules/imageprocessing/dialogs/ImageProcessingDlg.h"
#include "modules/import/ImageStackReader.h"
#include "modules/import/TadImport.h"
#include "modules/import/commands/GetGrayValueImageCmd.h"
#include "modules/import/commands/GrayValuesSeriesCmd.h"
#include "modules/import/commands/HistogramCmd.h"
#include "modules/import/commands/ImportParameters.h"
#include "modules/import/commands/ImportSeriesCmd.h"
#include "modules/import/commands/IngrevoCmd.h"
#include "modules/import/commands/VolumeReaderSetup.h"
#include "modules/import/widgets/MultiThresholdSubwidget.h"
#include "structure/files/Histogram.h"
#include "structure/files/VolumeFile.h"
#include "structure/files/VolumeFileVOL.h"
#include "structure/materials/ConstituentMaterial.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>

namespace tessaro {

namespace {

QString floatConversionText(double minimum, double maximum)
{
    return QStringLiteral("The loaded file contained float values which were converted to 16bit integer.\nThe "
                          "minimal float value was ") +
           QString::number(minimum, 'g', 6) +
           QStringLiteral(" and the coresponding gray value is 0.\nThe maximal float value was ") +
           QString::number(maximum, 'g', 6) + QStringLiteral(" and the coresponding gray value is 65535.\n");
}

}  // namespace

QString IngrevoVolGUI::chosenPath() const
{
    return m_kind == VolFileType::Txm ? m_convertedFileName : m_fileInfo.filePath();
}

bool IngrevoVolGUI::runCommand(Cmd& cmd)
{
    return Cmd::runInGui(cmd, true, QStringLiteral("Ingrevo"));
}

void IngrevoVolGUI::writeCommandParameters(VolFileType kind, std::vector<double>& thresholds,
                                           std::vector<ConstituentMaterial>& materials, bool grey)
{
    storeState();
    SettingsMap& map = SettingsStore::instance().current;
    const double voxelLength = m_voxelLengthEdit->text().toDouble() / m_unitFactor;
    const auto low = [this](int a) { return m_crop[std::size_t(a)]->lowValue(); };
    const auto length = [this](int a) { return m_crop[std::size_t(a)]->highValue() - m_crop[std::size_t(a)]->lowValue(); };
    // The commands read every material block, so the list is completed with
    // undefined materials when the stored block holds fewer.
    materials.resize(thresholds.size() + 1);
    map.resetPrefix();
    if (kind == VolFileType::Image) {
        map.push(grey ? QStringLiteral("Ingrevo:GetGrayValueImageSeries") : QStringLiteral("Ingrevo:ImportSeries"));
        map.put(QStringLiteral("FileName"), m_imageName->text());
        for (int a = 0; a < 2; ++a) {
            map.put(QStringLiteral("CutStart") + m_axisNames[a], low(a) + 1);
            map.put(QStringLiteral("CutLength") + m_axisNames[a], length(a));
        }
        map.put(QStringLiteral("ThresholdValue"), thresholds);
        map.put(QStringLiteral("FirstImage"), m_first->value());
        map.put(QStringLiteral("LastImage"), m_last->value());
        map.put(QStringLiteral("VoxelLength"), voxelLength);
        map.put(QStringLiteral("AllFilesInDirectory"), m_allFiles->isChecked());
    } else {
        map.push(grey ? QStringLiteral("Ingrevo:GetGrayValueImage") : QStringLiteral("Ingrevo:Import"));
        map.put(QStringLiteral("FileName"), chosenPath());
        for (int a = 0; a < 3; ++a) {
            map.put(QStringLiteral("Dimension") + m_axisNames[a], m_extent[std::size_t(a)]->value());
            map.put(QStringLiteral("CutStart") + m_axisNames[a], low(a) + 1);
            map.put(QStringLiteral("CutLength") + m_axisNames[a], length(a));
        }
        map.put(QStringLiteral("HeaderSize"), m_headerSize->value());
        bool raw = false;
        if (kind == VolFileType::Other || kind == VolFileType::Vol)
            raw = m_format->currentText() == QLatin1String("Int");
        else if (kind == VolFileType::Rek || kind == VolFileType::Trw || kind == VolFileType::Txm)
            raw = true;
        map.put(QStringLiteral("IsRawFile"), raw);
        map.put(QStringLiteral("ThresholdValue"), thresholds);
    }
    importparams::writeMaterials(map, thresholds.size(), materials);
    if (kind != VolFileType::Image) {
        map.put(QStringLiteral("VoxelLength"), QString::number(voxelLength, 'g', map.precision));
        map.put(QStringLiteral("FloatConversionMode"), QStringLiteral("Auto"));
    }
    map.resetPrefix();
    thresholds.clear();
    materials.clear();
}

std::shared_ptr<const Histogram> IngrevoVolGUI::computeHistogram()
{
    const auto low = [this](int a) { return m_crop[std::size_t(a)]->lowValue(); };
    const auto length = [this](int a) { return m_crop[std::size_t(a)]->highValue() - m_crop[std::size_t(a)]->lowValue(); };
    if (m_kind == VolFileType::Image) {
        auto reader = std::make_shared<ImageStackReader>(m_allFiles->isChecked(), m_first->value(), m_last->value(),
                                                         low(0) + 1, low(1) + 1, length(0), length(1),
                                                         m_fileLabel->text());
        QString error;
        if (!reader->read(error)) {
            logMessage("%s\n", qPrintable(error));
            return nullptr;
        }
        // The histogram lives in the reader, which the pointer keeps alive.
        return std::shared_ptr<const Histogram>(reader, &reader->histogram());
    }
    const QString fileName = m_kind == VolFileType::Txm ? m_convertedFileName : m_fileLabel->text();
    SettingsMap& map = SettingsStore::instance().current;
    map.resetPrefix();
    map.push(QStringLiteral("Ingrevo:Import"));
    const bool raw = map.getBool(QStringLiteral("IsRawFile"), false);
    const std::uint32_t headerSize = std::uint32_t(map.getInt(QStringLiteral("HeaderSize"), 0));
    map.pop(QStringLiteral("Ingrevo:Import"));

    const std::unique_ptr<VolumeFile> reader = importparams::makeReader(fileName, raw);
    if (!reader)
        return nullptr;
    int nx = 0, ny = 0, nz = 0;
    if (!reader->readFileExtents(nx, ny, nz))
        reader->setExtents(m_extent[0]->value(), m_extent[1]->value(), m_extent[2]->value());
    reader->setSubBox(low(0), low(1), low(2), length(0), length(1), length(2));
    if (!reader->hasMaterialIDs())
        importparams::setHeaderSize(*reader, headerSize);
    std::unique_ptr<Histogram> histogram = reader->readHistogram();
    const bool ok = histogram && reader->lastReadSucceeded();
    // The conversion note follows every read of a float volume, also one
    // that failed, before the caller reports the missing histogram.
    if (auto* vol = dynamic_cast<VolumeFileVOL*>(reader.get()))
        messageBoxInformation(nullptr, QStringLiteral("Ingrevo"), floatConversionText(vol->minValue(), vol->maxValue()));
    if (!ok)
        return nullptr;
    return std::shared_ptr<const Histogram>(std::move(histogram));
}

bool IngrevoVolGUI::load()
{
    std::vector<double> thresholds;
    std::vector<ConstituentMaterial> materials;
    readThresholdSettings(thresholds, materials);
    if (m_kind == VolFileType::Tst) {
        thresholds = {0.5};
    } else {
        std::vector<double> thresholdCopy = thresholds;
        std::vector<ConstituentMaterial> materialCopy = materials;
        writeCommandParameters(m_kind, thresholdCopy, materialCopy, false);
        const std::shared_ptr<const Histogram> histogram = computeHistogram();
        if (!histogram) {
            messageBoxInformation(nullptr, QStringLiteral("Ingrevo"),
                                  QStringLiteral("Unable to get the histogram of the image!"));
            return false;
        }
        ImageLoadDlg dialog(m_fileLabel->text(), *histogram, this, Qt::Dialog | Qt::WindowMaximizeButtonHint);
        if (dialog.exec() != QDialog::Accepted)
            return true;
        readThresholdSettings(thresholds, materials);
    }
    writeCommandParameters(m_kind, thresholds, materials, false);
    if (m_kind == VolFileType::Image) {
        ImportSeriesCmd cmd;
        return runCommand(cmd);
    }
    IngrevoCmd cmd;
    return runCommand(cmd);
}

bool IngrevoVolGUI::import()
{
    const std::uint64_t free = freeMemoryKB();
    const std::uint64_t d[3] = {std::uint64_t(m_crop[0]->highValue() - m_crop[0]->lowValue()),
                                std::uint64_t(m_crop[1]->highValue() - m_crop[1]->lowValue()),
                                std::uint64_t(m_crop[2]->highValue() - m_crop[2]->lowValue())};
    const std::uint64_t need = d[0] * d[1] * d[2] / 1024 * (m_kind == VolFileType::Image ? 2 : 4);
    logDebug("Free memory = %ld KB, needed memory = %ld KB\n", long(free), long(need));
    const int unitAxes = int(d[0] == 1) + int(d[1] == 1) + int(d[2] == 1);
    if (m_kind != VolFileType::Image && unitAxes >= 2) {
        messageBoxWarning(nullptr, QStringLiteral("Ingrevo"),
                          QStringLiteral("The image must have two or three spatial dimensions for image processing."));
        return false;
    }
    if (need >= free) {
        messageBoxWarning(nullptr, QStringLiteral("Ingrevo"),
                          QStringLiteral("Not enough memory to process the image, use a smaller cut-out."));
        return false;
    }
    std::vector<double> thresholds;
    std::vector<ConstituentMaterial> materials;
    readThresholdSettings(thresholds, materials);
    writeCommandParameters(m_kind, thresholds, materials, true);
    bool ok = false;
    if (m_kind == VolFileType::Image) {
        GrayValuesSeriesCmd cmd;
        ok = runCommand(cmd);
    } else {
        GetGrayValueImageCmd cmd;
        ok = runCommand(cmd);
    }
    if (ok && GrayValueImage::hasCurrent()) {
        if (GrayValueImage::floatSource())
            messageBoxInformation(nullptr, QStringLiteral("Ingrevo"),
                                  floatConversionText(GrayValueImage::floatSourceMin(), GrayValueImage::floatSourceMax()));
        ImageProcessingDlg dialog(m_fileLabel->text(), this, Qt::Dialog | Qt::WindowMaximizeButtonHint);
        dialog.exec();
    }
    return true;
}

void IngrevoVolGUI::exportHistogram()
{
    const QString result = selectSaveFileName(QStringLiteral("Histogramm"), QStringLiteral("Result File (*.tsr)"), this);
    if (result.isEmpty())
        return;
    const auto low = [this](int a) { return m_crop[std::size_t(a)]->lowValue(); };
    const auto length = [this](int a) { return m_crop[std::size_t(a)]->highValue() - m_crop[std::size_t(a)]->lowValue(); };
    SettingsMap& map = SettingsStore::instance().current;
    map.resetPrefix();
    map.push(QStringLiteral("Ingrevo:Histogram"));
    for (int a = 0; a < 3; ++a) {
        map.put(QStringLiteral("Dimension") + m_axisNames[a], m_extent[std::size_t(a)]->value());
        map.put(QStringLiteral("CutStart") + m_axisNames[a], low(a) + 1);
        map.put(QStringLiteral("CutLength") + m_axisNames[a], length(a));
    }
    map.put(QStringLiteral("HeaderSize"), m_headerSize->value());
    map.put(QStringLiteral("FileName"), m_fileInfo.filePath());
    map.put(QStringLiteral("ResultFileName"), result);
    if (m_fileInfo.suffix().toLower() == QLatin1String("vol"))
        map.put(QStringLiteral("IsRawFile"), m_format->currentText() == QLatin1String("Int") ? 1 : 0);
    else if (m_kind == VolFileType::Rek)
        map.put(QStringLiteral("IsRawFile"), 1);
    map.pop(QStringLiteral("Ingrevo:Histogram"));
    HistogramCmd cmd;
    runCommand(cmd);
}

}  // namespace tessaro
