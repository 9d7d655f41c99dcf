#pragma once

#include "app/commands/Cmd.h"
#include "core/settings/SettingsMap.h"

#include <QStringList>

#include <array>
#include <memory>
#include <vector>

class QImage;

namespace tessaro {

class VideoGenerator;
class ViewHost;

// "Emitrex:ExportMPGCmd": a video file from one of four frame sources
// (VideoMode): 0 a list of images, where a run of "#" in a name stands for
// the numbers of its replace mask; 1 every PNG of a folder; 2 the slices of
// the 2D view; any other value a full turn of the 3D view in 360 frames.
// The frames go one at a time into a VideoGenerator, whose file suffix
// chooses the encoder. Reading the parameters already applies a stored 2D
// or 3D view state. The views are reached through the view host; without
// one, 2D and 3D videos fail with its message.
class ExportMPGCmd : public Cmd
{
public:
    ExportMPGCmd();

    int modifiesStructure() override { return 0; }
    bool usesView() override { return true; }
    QString name() override { return QStringLiteral("Emitrex:ExportMPGCmd"); }
    bool run() override;
    bool checkPreconditions() override;
    bool checkParameters() override { return true; }
    bool readParameters(SettingsMap& map) override;
    bool writeParameters(SettingsMap& map) override;

    // Lengths of the runs of "#" in the name, in order.
    static std::vector<int> findReplaceMasks(const QString& imageName);
    // Zeros after a leading "-" or in front, up to the mask length.
    static QString padNumber(const QString& number, int maskLength);
    // The frame-type pattern of a quality choice.
    static QString framePattern(int videoQuality, const QString& qualityPattern);
    // The camera orientation (w, x, y, z) of frame i of 1..360 for a 3D mode,
    // start the orientation before the turn, axis of length 1 or zero.
    static std::array<double, 4> frameOrientation(int frame, int mode3D, const std::array<double, 4>& start,
                                                  const std::array<double, 3>& axis);

    // False, naming RepeatFrames and its limit, when images shown
    // repeatFrames times each would be more frames than a video holds.
    bool videoFramesFit(long long images);

    QString fileName;
    int videoMode = 0;
    int repeatFrames = 1;
    int videoQuality = 0;
    QString qualityPattern;
    SettingsMap viewState;
    int mode2D = 0;
    int mode3D = 0;
    std::array<double, 3> rotationAxis{0.0, 0.0, 0.0};
    int width = 0;
    int height = 0;
    // The 3D view as found before it was fitted to the video; -1 when nothing
    // was recorded.
    int recordedViewWidth = -1;
    int recordedViewHeight = -1;
    int recordedAspectMode = 0;
    bool keepImages = true;
    QString dirName;
    QStringList imageNames;
    QStringList maskTypes;
    std::vector<QStringList> maskValues;
    QStringList imagePaths;

private:
    bool is3D() const { return videoMode != 0 && videoMode != 1 && videoMode != 2; }
    bool imageListFrames(std::unique_ptr<VideoGenerator>& generator);
    bool imageFolderFrames(std::unique_ptr<VideoGenerator>& generator);
    bool sliceFrames(ViewHost& host, std::unique_ptr<VideoGenerator>& generator, bool& cancelled);
    bool turnFrames(ViewHost& host, std::unique_ptr<VideoGenerator>& generator, bool& cancelled);
    bool addFrame(VideoGenerator& generator, const QImage& image);
};

// A slice picture cut or padded to multiples of m: a drawn colour bar pads
// the width by repeating the last column, a drawn status strip pads the
// height with black rows; otherwise the size is rounded down.
QImage fitToMultiple(const QImage& image, int m, bool colorBarDrawn, bool statusBarDrawn);

}  // namespace tessaro
