#pragma once

#include <QDialog>
#include <QList>
#include <QSize>

#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;

namespace tessaro {

class SettingsMap;

// "Create Video": the last step of the timeline editor. It takes the key
// frames as maps with the frame counts between them, lets the user choose
// format, quality pattern, resolution, repeat count and whether the images
// stay, asks for the video file and runs "Emitrex:KeyFrameVideoCMD".
class CreateVideoDialog : public QDialog
{
    Q_OBJECT

public:
    struct Input
    {
        QList<SettingsMap*> keyFrames;
        QList<int> frames;
    };

    // The maps are not owned: the caller frees them after the dialog returns.
    CreateVideoDialog(const Input& input, QWidget* parent);
    ~CreateVideoDialog() override;

    // The command's parameters, or none when no file was chosen.
    std::unique_ptr<SettingsMap> buildParameters();
    // The file chooser until a file opens for reading and writing or the
    // user cancels (null text).
    QString chooseOutputFile(const QString& filter);
    // 0 x 0 for the separators.
    QSize selectedResolution() const;

    QComboBox* formatBox;
    QComboBox* qualityBox;
    QCheckBox* keepImagesBox;
    QComboBox* resolutionBox;
    QLabel* patternLabel;
    QLineEdit* patternEdit;
    QSpinBox* repeatBox;
    QList<int> frames;
    QList<SettingsMap*> keyFrames;

public slots:
    void Close();
    void CreateVideo();
    void QualityChanged(int quality);
    QString ChooseSavePath();

private:
    void setupWidgets();
};

}  // namespace tessaro
