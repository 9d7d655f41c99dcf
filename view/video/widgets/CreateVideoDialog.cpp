/*
 * Collects the encoding choices for a video and passes them on, together with the key frames
 * received at construction, as the parameters of one queued command. The Create button leads
 * through CreateVideo() to buildParameters(), which first asks for an output file and then packs
 * widgets, intervals and key frame maps into a single settings map. Several steps use a combo box
 * index directly as a table index or parameter value, so the order of the box entries has to match
 * the tables.
 */
#include "view/video/widgets/CreateVideoDialog.h"

#include "view/video/widgets/VideoResolutions.h"

#include "app/commands/CmdError.h"
#include "app/commands/CmdQueue.h"
#include "core/settings/SettingsMap.h"
#include "core/startup/FileDialogs.h"
#include "core/startup/MessageBox.h"
#include "core/TSUtilityLib/Logger.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardItemModel>

namespace tessaro {

namespace {

// Shared by the edit field's first content and by QualityChanged(), so the text fits quality index
// 0 from the start.
const QString lowPattern = QString::fromLatin1(lowQualityPattern);


}  // namespace

CreateVideoDialog::CreateVideoDialog(const Input& input, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Create Video"));
    setupWidgets();
    // Only the list of map pointers is taken over, and the destructor deletes none of them, so the
    // caller must keep the maps alive while the dialog is in use. Key frames at 0, 20 and 40
    // arrive as three maps and the two intervals 20, 20.
    frames = input.frames;
    keyFrames = input.keyFrames;
}

CreateVideoDialog::~CreateVideoDialog() = default;

void CreateVideoDialog::setupWidgets()
{
    auto* layout = new QGridLayout(this);
    auto* formatLabel = new QLabel(QStringLiteral("Video Format"), this);
    formatBox = new QComboBox(this);
    formatBox->addItems({QStringLiteral("MPEG"), QStringLiteral("MP4"), QStringLiteral("MKV")});
    formatBox->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Maximum);
    formatBox->setCurrentIndex(0);
    auto* qualityLabel = new QLabel(QStringLiteral("Video Quality"), this);
    qualityBox = new QComboBox(this);
    qualityBox->addItems(
        {QStringLiteral("low"), QStringLiteral("medium"), QStringLiteral("high"), QStringLiteral("user def.")});
    qualityBox->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Maximum);
    qualityBox->setCurrentIndex(0);
    patternLabel = new QLabel(QStringLiteral("Quality String"), this);
    patternLabel->hide();
    patternEdit = new QLineEdit(lowPattern, this);
    patternEdit->hide();
    // Connected only now because filling the box already changes its index from -1 to 0, and the
    // slot uses the label and the edit field, which did not exist at that point.
    connect(qualityBox, &QComboBox::currentIndexChanged, this, &CreateVideoDialog::QualityChanged);
    keepImagesBox = new QCheckBox(QStringLiteral("Keep Images"), this);
    auto* resolutionLabel = new QLabel(QStringLiteral("Image Resolution:"), this);
    resolutionBox = new QComboBox(this);
    // A table row without text becomes a separator, which also takes up an index in the box. That
    // keeps box index and table index equal, as selectedResolution() requires.
    for (const VideoResolution& item : videoResolutions) {
        if (item.text)
            resolutionBox->addItem(QString::fromLatin1(item.text));
        else
            resolutionBox->insertSeparator(resolutionBox->count());
    }
    resolutionBox->setCurrentIndex(0);
    auto* repeatLabel = new QLabel(QStringLiteral("Repeat Frames"), this);
    repeatBox = new QSpinBox(this);
    repeatBox->setRange(1, 10);
    repeatBox->setValue(1);
    auto* closeButton = new QPushButton(QStringLiteral("Close"), this);
    auto* createButton = new QPushButton(QStringLiteral("Create Video"), this);
    connect(closeButton, &QPushButton::clicked, this, &CreateVideoDialog::Close);
    connect(createButton, &QPushButton::clicked, this, &CreateVideoDialog::CreateVideo);

    layout->addWidget(formatLabel, 0, 0);
    layout->addWidget(formatBox, 0, 1, 1, 2);
    layout->addWidget(qualityLabel, 1, 0);
    layout->addWidget(qualityBox, 1, 1, 1, 2);
    layout->addWidget(patternLabel, 2, 0);
    layout->addWidget(patternEdit, 2, 1, 1, 2);
    layout->addWidget(resolutionLabel, 3, 0);
    layout->addWidget(resolutionBox, 3, 1, 1, 2);
    layout->addWidget(repeatLabel, 4, 0);
    layout->addWidget(repeatBox, 4, 1, 1, 2);
    layout->addWidget(keepImagesBox, 5, 0, 1, 3);
    layout->addWidget(closeButton, 6, 0);
    layout->addWidget(createButton, 6, 2);
}

void CreateVideoDialog::Close()
{
    close();
}

void CreateVideoDialog::QualityChanged(int quality)
{
    patternLabel->setVisible(quality == 3);
    patternEdit->setVisible(quality == 3);
    switch (quality) {
    case 0:
        patternEdit->setText(lowPattern);
        break;
    case 1:
        patternEdit->setText(QStringLiteral("IBP"));
        break;
    case 2:
        patternEdit->setText(QStringLiteral("I"));
        break;
    case 3:
        break;
    default:
        patternEdit->setText(lowPattern);
    }
}

QString CreateVideoDialog::ChooseSavePath()
{
    // Same order as the entries of formatBox: index 1, MP4, gives the *.mp4 filter. Without a
    // valid selection the filter is a null string.
    static const char* const filters[] = {"MPEG Video (*.mpg)", "H264 Video (*.mp4)", "H264 Video (*.mkv)"};
    const int index = formatBox->currentIndex();
    const QString filter = index >= 0 && index < 3 ? QString::fromLatin1(filters[index]) : QString();
    return chooseOutputFile(filter);
}

QString CreateVideoDialog::chooseOutputFile(const QString& filter)
{
    QString name;
    for (;;) {
        // Asks again until the chosen file can be opened or the user cancels, which yields a null
        // name and is the only way out without a file.
        name = selectSaveFileName(QStringLiteral("Set Output Filename ..."), filter, nullptr);
        if (!name.isNull()) {
            QFile file(name);
            // Opening for reading and writing tests the permission without truncating an existing
            // file. A file that does not exist yet is created empty by this.
            if (file.open(QIODevice::ReadWrite)) {
                file.close();
                break;
            }
        } else {
            break;
        }
        messageBoxCritical(nullptr, QStringLiteral("ERROR in Videodialog"),
                           QStringLiteral("The chosen file could not be opened. Either it is opened with another "
                                          "program, or you do not have the permission to open it."));
    }
    // Reached after a choice and after a cancel alike, to bring this dialog back to the front once
    // the file dialog has closed.
    show();
    raise();
    activateWindow();
    return name;
}

QSize CreateVideoDialog::selectedResolution() const
{
    const int index = resolutionBox->currentIndex();
    if (index < 0 || index >= int(std::size(videoResolutions)))
        return QSize(0, 0);
    return QSize(videoResolutions[index].width, videoResolutions[index].height);
}

// Gives null when no file was chosen, after telling the user; the caller then has nothing to run.
std::unique_ptr<SettingsMap> CreateVideoDialog::buildParameters()
{
    const QString fileName = ChooseSavePath();
    if (fileName.isEmpty()) {
        messageBoxCritical(nullptr, QStringLiteral("ERROR in Videodialog"), QStringLiteral("User canceled!"));
        return nullptr;
    }
    auto map = std::make_unique<SettingsMap>();
    map->put(QStringLiteral("VideoQuality"), qualityBox->currentIndex(), QString());
    map->put(QStringLiteral("QualityPattern"), patternEdit->text(), QString());
    map->put(QStringLiteral("RepeatFrames"), repeatBox->value(), QString());
    map->put(QStringLiteral("FileName"), fileName, QString());
    map->put(QStringLiteral("KeepImages"), keepImagesBox->isChecked() ? 1 : 0, QString());
    map->put(QStringLiteral("Frames"), QVector<int>(frames.begin(), frames.end()), QString());
    const QSize size = selectedResolution();
    map->put(QStringLiteral("Resolution:Mode"), QStringLiteral("FIXED"), QString());
    map->put(QStringLiteral("Resolution:Width"), size.width(), QString());
    map->put(QStringLiteral("Resolution:Height"), size.height(), QString());
    map->put(QStringLiteral("NumKeyFrames"), int(keyFrames.size()), QString());
    for (int i = 0; i < keyFrames.size(); ++i) {
        map->push(QStringLiteral("KeyFrame") + QString::number(i));
        // The merge should start from the root of the key frame's map, so any prefix still set on
        // it is dropped first. This changes the caller's map object.
        keyFrames[i]->resetPrefix();
        map->merge(keyFrames[i]);
        // Undoes the push above. Without it the second key frame would end up under
        // KeyFrame0:KeyFrame1 instead of KeyFrame1.
        map->pop(1);
    }
    return map;
}

void CreateVideoDialog::CreateVideo()
{
    logDebug("Create the Video.\n");
    // Declared outside the try block, so the parameters outlive the queue that is given them. A
    // null result returns before close(), which leaves the dialog open for another attempt.
    std::unique_ptr<SettingsMap> params = buildParameters();
    if (!params)
        return;
    try {
        CmdQueue queue;
        queue.addCommand(QStringLiteral("Emitrex:KeyFrameVideoCMD"), *params, 0);
        queue.executeAll(QStringLiteral("Executing Macro ..."));
    } catch (const CmdError&) {
        // The executor has shown what went wrong; the dialog closes all the same.
    }
    close();
}

}  // namespace tessaro
