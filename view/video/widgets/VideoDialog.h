#pragma once

#include "app/viewcommands/ResolutionSettings.h"
#include "core/settings/SettingsMap.h"

#include <QDialog>
#include <QStringList>

#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTableWidget;

namespace tessaro {

// The non-modal "Create Video" dialog of the main window: a predefined 2D
// video (the slice view runs through the structure), a predefined 3D video
// (the view turns, or particle batches or streamlets are animated through a
// generated frame macro) or a key-frame video over recorded snapshots of the 3D view. It
// renders nothing: "Create Video" writes the block of the video command
// into the current settings and runs the command as the window's dialogs
// do. The window creates one, shows it and calls updateModeLists whenever
// its views change. Key frames live as long as the dialog.
class VideoDialog : public QDialog
{
    Q_OBJECT

public:
    explicit VideoDialog(QWidget* parent);
    ~VideoDialog() override;

    // Rebuilds the rotation and video-mode choices from the current view;
    // returns the rotation choices.
    QStringList updateModeLists();
    // 0 "Predefined 2D", 1 "Predefined 3D", 2 "Key Frames", -1 otherwise.
    int currentVideoMode() const;

    Q_INVOKABLE bool fileInUse(const QString& fileName) const;
    // The chosen output file, asked again while it cannot be opened; empty
    // after a cancel.
    Q_INVOKABLE QString chooseFile(const QString& filter);
    // "FIXED" with the selected resolution's width and height.
    Q_INVOKABLE std::unique_ptr<ResolutionSettings> getResolutionData() const;

    // Movies made by a frame macro run once per frame: the particle display
    // through its batches and times, or the streamlet animation. Both ask
    // for the frame count; failures are shown, not returned.
    void createParticleVideo(const QString& movieFile, bool keepImages);
    void createStreamletVideo(const QString& movieFile, bool keepImages);

    // Resolution box index: width, height and the aspect mode of the view's
    // frame (1 "1:1", 2 "4:3", 3 "16:9"); 0, 0 for a separator.
    static void resolutionSize(int index, int& width, int& height);
    static int resolutionAspectMode(int index);

    std::vector<SettingsMap> keyFrames;
    int savedAspectMode = 0;
    // The view's frame shows the selected resolution's ratio, not the user's.
    bool aspectDriven = false;

    QComboBox* videoModeBox = nullptr;
    QComboBox* rotationModeBox = nullptr;
    QComboBox* mode2DBox = nullptr;
    QLabel* axisLabel = nullptr;
    QLineEdit* axisEdits[3] = {nullptr, nullptr, nullptr};
    QComboBox* resolutionBox = nullptr;
    QComboBox* formatBox = nullptr;
    QLabel* qualityLabel = nullptr;
    QComboBox* qualityBox = nullptr;
    QLabel* qualityStringLabel = nullptr;
    QLineEdit* qualityStringEdit = nullptr;
    QLabel* repeatLabel = nullptr;
    QSpinBox* repeatSpin = nullptr;
    QPushButton* recordButton = nullptr;
    QPushButton* editButton = nullptr;
    QPushButton* recordPredefinedButton = nullptr;
    QComboBox* predefinedBox = nullptr;
    QTableWidget* frameTable = nullptr;
    QPushButton* deleteButton = nullptr;
    QCheckBox* keepImagesCheck = nullptr;
    QPushButton* closeButton = nullptr;
    QPushButton* createButton = nullptr;

public slots:
    void vidModeChanged(int index);
    void rotModeChanged(int index);
    void vidFormatChanged(int index);
    void vidQualityChanged(int index);
    void updateAspectRatio(int index);
    void recordFrame();
    void recordPredefinedFrame();
    void showFrames();
    void deleteKFrames();
    void createVideo();
    void closeWindow();
    void resizeFrameTable();

private:
    QStringList rotationModes() const;
    void fillRotationModes(const QStringList& modes);
    bool threeDViewShown() const;
    bool twoDViewShown() const;
    bool checkFrameCounts();
    std::vector<int> frameCounts();
    int frameCount(int row);
    void exportVideo();
    void createKeyFrameVideo(const QString& fileName);
    // Writes the frame macro and runs the driver queue over it; every way
    // out reports through the box "Movie Creation Error".
    void runMovie(const QString& movieFile, bool keepImages, SettingsMap& setView, SettingsMap& save,
                  const QString& variables, const QStringList& varied);
    int askFrameCount();
    void setViewAspectMode(int mode);
    int viewAspectMode() const;
};

}  // namespace tessaro
