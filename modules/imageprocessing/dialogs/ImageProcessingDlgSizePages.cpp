// The image size pages of the image-processing dialog: crop (with a
// suggestion that cuts free border planes), embed, scale and downsample.
#include "modules/imageprocessing/dialogs/ImageProcessingDlg.h"

#include "core/TSUtilityLib/Logger.h"
#include "core/TSUtilityLib/ParallelProgress.h"
#include "core/settings/SettingsMap.h"
#include "core/startup/SettingsStore.h"
#include "gui/widgets/EditRangeSlider.h"
#include "modules/imageprocessing/GrayValueImage.h"
#include "modules/imageprocessing/commands/ChangeImageSizeCmd.h"
#include "modules/imageprocessing/commands/ImageDownSamplingCmd.h"
#include "modules/imageprocessing/commands/ImageScalingCmd.h"
#include "modules/import/widgets/PreviewWidget.h"

#include <QComboBox>
#include <QDoubleValidator>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include <algorithm>
#include <vector>

namespace tessaro {

namespace {

const char kSizeAxisLetters[3] = {'X', 'Y', 'Z'};

QLineEdit* lengthEdit()
{
    auto* edit = new QLineEdit;
    edit->setValidator(new QDoubleValidator(edit));
    return edit;
}

}  // namespace

QGroupBox* ImageProcessingDlg::buildCropPage(bool titled)
{
    auto* page = new QGroupBox(titled ? QStringLiteral("Crop") : QString());
    auto* grid = new QGridLayout(page);
    const QString tip = QStringLiteral(
        "First value: what to crop away at the beginning of the structure.\nSecond value: the last slice to keep "
        "(slices with larger voxel values are cropped).\nThe new length of the domain is the second value minus the "
        "first value.");
    for (int axis = 0; axis < 3; ++axis) {
        const QString letter(QChar::fromLatin1(kSizeAxisLetters[axis]));
        auto* name = new QLabel(QStringLiteral("N") + letter + QStringLiteral(" : "));
        name->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(name, axis, 0);
        m_cropLength[axis] = new QLabel(QStringLiteral("0"));
        grid->addWidget(m_cropLength[axis], axis, 1);
        m_cropRange[axis] = new EditRangeSlider(letter, grid, axis, 2, 0, true, page);
        m_cropRange[axis]->setToolTip(tip);
        // The range input tips its boxes and slider; its label is in the grid.
        if (QLayoutItem* item = grid->itemAtPosition(axis, 2); item && item->widget())
            item->widget()->setToolTip(tip);
        connect(m_cropRange[axis], &EditRangeSlider::signalValueChanged, this, &ImageProcessingDlg::cropChanged);
    }
    auto* buttons = new QHBoxLayout;
    auto* crop = new QPushButton(QStringLiteral("Crop 3D Image"));
    auto* suggest = new QPushButton(QStringLiteral("Suggest"));
    suggest->setToolTip(QStringLiteral("Automatically crop free space.\nCurrent threshold value is used."));
    buttons->addWidget(crop);
    buttons->addWidget(suggest);
    grid->addLayout(buttons, 3, 0, 1, 5);
    connect(crop, &QPushButton::clicked, this, &ImageProcessingDlg::cropImage);
    connect(suggest, &QPushButton::clicked, this, &ImageProcessingDlg::calculateCrop);
    return page;
}

QGroupBox* ImageProcessingDlg::buildEmbedPage(bool titled)
{
    auto* page = new QGroupBox(titled ? QStringLiteral("Embed") : QString());
    auto* grid = new QGridLayout(page);
    for (int side = 0; side < 2; ++side)
        for (int axis = 0; axis < 3; ++axis) {
            auto* label = new QLabel(QString(QChar::fromLatin1(kSizeAxisLetters[axis])) +
                                     (side == 0 ? QStringLiteral("-") : QStringLiteral("+")));
            label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            auto* box = new QSpinBox;
            box->setRange(0, 10000);
            box->setValue(0);
            grid->addWidget(label, side, 2 * axis);
            grid->addWidget(box, side, 2 * axis + 1);
            m_embedLayers[std::size_t(side * 3 + axis)] = box;
        }
    auto* embed = new QPushButton(QStringLiteral("Embed 3D Image"));
    grid->addWidget(embed, 3, 0, 1, 6);
    connect(embed, &QPushButton::clicked, this, &ImageProcessingDlg::embedImage);
    return page;
}

QGroupBox* ImageProcessingDlg::buildScalePage(bool titled)
{
    auto* page = new QGroupBox(titled ? QStringLiteral("Scale") : QString());
    auto* grid = new QGridLayout(page);
    grid->addWidget(new QLabel(QStringLiteral("Scale function:")), 0, 0);
    m_scaleFunction = new QComboBox;
    m_scaleFunction->addItems({QStringLiteral("Tri-Linear"), QStringLiteral("Nearest Neighbor")});
    grid->addWidget(m_scaleFunction, 0, 1, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("Direction:")), 1, 0);
    grid->addWidget(new QLabel(QStringLiteral("Boxels Lengths [m]")), 2, 0);
    grid->addWidget(new QLabel(QStringLiteral("Re-sampled Length [m]")), 3, 0);
    for (int axis = 0; axis < 3; ++axis) {
        grid->addWidget(new QLabel(QString(QChar::fromLatin1(kSizeAxisLetters[axis]))), 1, axis + 1);
        m_voxelLengthEdit[axis] = lengthEdit();
        m_resampledEdit[axis] = lengthEdit();
        grid->addWidget(m_voxelLengthEdit[axis], 2, axis + 1);
        grid->addWidget(m_resampledEdit[axis], 3, axis + 1);
    }
    m_resampledEdit[1]->setEnabled(false);
    m_resampledEdit[2]->setEnabled(false);
    connect(m_resampledEdit[0], &QLineEdit::textChanged, this, &ImageProcessingDlg::vlChnanged);
    // The key is in the map from the start, before any choice.
    saveScaleTypeToMap(0);
    m_scaleButton = new QPushButton(QStringLiteral("Scale 3D Image"));
    m_scaleButton->setToolTip(QStringLiteral("Rescale the image using Tri-Linear interpolation."));
    grid->addWidget(m_scaleButton, 4, 0, 1, 4);
    connect(m_scaleFunction, &QComboBox::currentIndexChanged, this, &ImageProcessingDlg::saveScaleTypeToMap);
    connect(m_scaleButton, &QPushButton::clicked, this, &ImageProcessingDlg::scale);
    return page;
}

QGroupBox* ImageProcessingDlg::buildDownsamplePage(bool titled)
{
    auto* page = new QGroupBox(titled ? QStringLiteral("Downsample") : QString());
    auto* grid = new QGridLayout(page);
    grid->addWidget(new QLabel(QStringLiteral("Sampling Factor")), 0, 0);
    m_samplingFactor = new QSpinBox;
    m_samplingFactor->setRange(2, 1000);
    m_samplingFactor->setValue(2);
    grid->addWidget(m_samplingFactor, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Sampling Mode")), 1, 0);
    m_samplingMode = new QComboBox;
    m_samplingMode->addItems({QStringLiteral("Voxel Mean Value"), QStringLiteral("Voxel Median")});
    grid->addWidget(m_samplingMode, 1, 1);
    auto* sample = new QPushButton(QStringLiteral("Downsample 3D Image"));
    sample->setToolTip(QStringLiteral("Downsample 3D Image by the given factor."));
    grid->addWidget(sample, 2, 0, 1, 2);
    connect(sample, &QPushButton::clicked, this, &ImageProcessingDlg::sample);
    return page;
}

void ImageProcessingDlg::vlChnanged(const QString& text)
{
    m_resampledEdit[1]->setText(text);
    m_resampledEdit[2]->setText(text);
}

void ImageProcessingDlg::showVoxelLength(double length)
{
    const QString text = QString::number(length, 'g', 6);
    for (QLineEdit* edit : m_voxelLengthEdit)
        edit->setText(text);
    m_resampledEdit[0]->setText(text);
}

void ImageProcessingDlg::cropChanged()
{
    int low[3], high[3];
    for (int axis = 0; axis < 3; ++axis) {
        low[axis] = m_cropRange[axis]->lowValue();
        high[axis] = m_cropRange[axis]->highValue();
        m_cropLength[axis]->setText(QString::number(high[axis] - low[axis]));
    }
    // Each view gets the two in-plane axes, 1-based.
    const int inPlane[3][2] = {{1, 2}, {0, 2}, {0, 1}};
    for (int set = 0; set < 2; ++set)
        for (int axis = 0; axis < 3; ++axis) {
            PreviewWidget* view = sliceView(set, axis);
            if (!view)
                continue;
            const int a = inPlane[axis][0], b = inPlane[axis][1];
            view->setCropRectangle(low[a] + 1, high[a] + 1, low[b] + 1, high[b] + 1);
        }
}

void ImageProcessingDlg::afterSizeChange()
{
    readExtents();
    updateImageSize();
    setSlices(m_nx / 2, m_ny / 2, m_nz / 2);
    refreshAfterProcessing(false);
    cropHistogram();
    viewChanged(m_viewBox->currentIndex());
}

void ImageProcessingDlg::afterResampling(const std::array<double, 3>& oldLengths, double newLength)
{
    const int before[3] = {m_sliceBox[0]->value(), m_sliceBox[1]->value(), m_sliceBox[2]->value()};
    readExtents();
    updateImageSize();
    const int extent[3] = {m_nx, m_ny, m_nz};
    int index[3];
    for (int axis = 0; axis < 3; ++axis) {
        index[axis] = static_cast<int>((before[axis] - 1) * oldLengths[std::size_t(axis)] / newLength);
        index[axis] = std::clamp(index[axis], 0, std::max(0, extent[axis] - 1));
    }
    showVoxelLength(newLength);
    setSliceControls(index[0] + 1, index[1] + 1, index[2] + 1);
    refreshAfterProcessing(true);
    cropHistogram();
    setSlices(index[0], index[1], index[2]);
    viewChanged(m_viewBox->currentIndex());
}

void ImageProcessingDlg::cropImage()
{
    ChangeImageSizeCmd cmd;
    if (!runPageCommand(cmd, [this](SettingsMap& map) {
            for (int axis = 0; axis < 3; ++axis) {
                const QString letter(QChar::fromLatin1(kSizeAxisLetters[axis]));
                map.put(QStringLiteral("CutStart") + letter, m_cropRange[axis]->lowValue() + 1);
                map.put(QStringLiteral("CutLength") + letter,
                        m_cropRange[axis]->highValue() - m_cropRange[axis]->lowValue());
            }
        }))
        return;
    afterSizeChange();
}

void ImageProcessingDlg::embedImage()
{
    ChangeImageSizeCmd cmd;
    const int extent[3] = {m_nx, m_ny, m_nz};
    if (!runPageCommand(cmd, [this, &extent](SettingsMap& map) {
            for (int axis = 0; axis < 3; ++axis) {
                const QString letter(QChar::fromLatin1(kSizeAxisLetters[axis]));
                const int before = m_embedLayers[std::size_t(axis)]->value();
                const int after = m_embedLayers[std::size_t(axis + 3)]->value();
                map.put(QStringLiteral("CutStart") + letter, 1 - before);
                map.put(QStringLiteral("CutLength") + letter, before + extent[axis] + after);
            }
        }))
        return;
    afterSizeChange();
}

void ImageProcessingDlg::calculateCrop()
{
    if (!GrayValueImage::hasCurrent())
        return;
    const int nx = m_nx, ny = m_ny, nz = m_nz;
    const auto t = static_cast<std::uint16_t>(std::min(m_threshold, 65535u));
    std::vector<bool> freeX(std::size_t(nx), true), freeY(std::size_t(ny), true), freeZ(std::size_t(nz), true);
    bool cancelled = false;
    {
        ParallelProgress progress(QStringLiteral("Finding Crop"), nz);
#pragma omp parallel for schedule(static)
        for (int z = 0; z < nz; ++z) {
            progress.tick();
            if (progress.cancelled)
                continue;
            std::vector<bool> localX(std::size_t(nx), true), localY(std::size_t(ny), true);
            bool localZ = true;
            for (int y = 0; y < ny; ++y)
                for (int x = 0; x < nx; ++x) {
                    // A voxel is read only while it could still clear an entry.
                    if (!(localX[std::size_t(x)] || localY[std::size_t(y)] || localZ))
                        continue;
                    if (GrayValueImage::value(x, y, z) > t) {
                        localX[std::size_t(x)] = false;
                        localY[std::size_t(y)] = false;
                        localZ = false;
                    }
                }
#pragma omp critical(tessaroFindCrop)
            {
                for (int x = 0; x < nx; ++x)
                    if (!localX[std::size_t(x)])
                        freeX[std::size_t(x)] = false;
                for (int y = 0; y < ny; ++y)
                    if (!localY[std::size_t(y)])
                        freeY[std::size_t(y)] = false;
                if (!localZ)
                    freeZ[std::size_t(z)] = false;
            }
        }
        cancelled = progress.cancelled;
    }
    if (cancelled)
        return;
    const std::vector<bool>* free[3] = {&freeX, &freeY, &freeZ};
    for (int axis = 0; axis < 3; ++axis) {
        const std::vector<bool>& f = *free[axis];
        const int n = static_cast<int>(f.size());
        int first = n, end = 0;
        for (int i = 0; i < n; ++i)
            if (!f[std::size_t(i)]) {
                first = std::min(first, i);
                end = i + 1;
            }
        m_cropRange[axis]->setValue(first, end);
    }
    cropChanged();
}

void ImageProcessingDlg::scale()
{
    const std::array<double, 3> oldLengths = {m_voxelLengthEdit[0]->text().toDouble(),
                                              m_voxelLengthEdit[1]->text().toDouble(),
                                              m_voxelLengthEdit[2]->text().toDouble()};
    const double newLength = m_resampledEdit[0]->text().toDouble();
    logDebug("The old voxel lengths are (%le, %le, %le), the new voxel length is %le.\n", oldLengths[0],
             oldLengths[1], oldLengths[2], newLength);
    if (newLength == oldLengths[0] && newLength == oldLengths[1] && newLength == oldLengths[2])
        return;
    ImageScalingCmd cmd;
    if (!runPageCommand(cmd, [&](SettingsMap& map) {
            map.put(QStringLiteral("NewVoxelLength"), newLength);
            map.put(QStringLiteral("OldVoxelLengthX"), oldLengths[0]);
            map.put(QStringLiteral("OldVoxelLengthY"), oldLengths[1]);
            map.put(QStringLiteral("OldVoxelLengthZ"), oldLengths[2]);
        }))
        return;
    afterResampling(oldLengths, newLength);
}

void ImageProcessingDlg::saveScaleTypeToMap(int index)
{
    if (index != 0 && index != 1)
        return;
    SettingsMap& map = SettingsStore::instance().current;
    map.setPrefix(QStringLiteral("ImageProcessing:Scaling"));
    map.put(QStringLiteral("ScaleFunction"), index == 0 ? QStringLiteral("TriLinear") : QStringLiteral("Nearest"));
    map.resetPrefix();
    if (m_scaleButton)
        m_scaleButton->setToolTip(index == 0 ? QStringLiteral("Rescale the image using Tri-Linear interpolation.")
                                             : QStringLiteral("Rescale the image using Nearest Neighbor interpolation."));
}

void ImageProcessingDlg::sample()
{
    const int factor = m_samplingFactor->value();
    const int mode = m_samplingMode->currentIndex();
    const double oldLength = GrayValueImage::hasCurrent() ? GrayValueImage::voxelLength() : 0.0;
    ImageDownSamplingCmd cmd;
    if (!runPageCommand(cmd, [factor, mode](SettingsMap& map) {
            map.put(QStringLiteral("Factor"), factor);
            map.put(QStringLiteral("Mode"), mode);
        }))
        return;
    afterResampling({oldLength, oldLength, oldLength}, factor * oldLength);
}

}  // namespace tessaro
