#pragma once

#include "app/commands/Cmd.h"
#include "app/viewcommands/ResolutionSettings.h"
#include "view/video/commands/VideoGenerator.h"

#include <QStringList>
#include <QVector>

#include <memory>
#include <vector>

namespace tessaro {

class InterpolationDescription;

// "Emitrex:KeyFrameVideoCMD": a video from recorded key frames of the 3D
// view. Between two key frames (a segment) every view property of the
// interpolation map moves from the first key frame's value to the second's.
// The command writes a frame macro (the include file) that sets the view
// from macro variables and saves one image, runs it once per frame through
// "Tessaro:VaryMacro" (one run per segment) in an image folder of its own,
// and lets "Emitrex:ExportMPGCmd" encode the folder's images into the video.
class KeyFrameVideoCMD : public Cmd
{
public:
    KeyFrameVideoCMD();
    ~KeyFrameVideoCMD() override;

    int modifiesStructure() override { return 0; }
    bool usesView() override { return true; }
    QString name() override { return QStringLiteral("Emitrex:KeyFrameVideoCMD"); }
    bool run() override;
    bool checkPreconditions() override;
    // The frame counts and the repeat count against the frames a video holds.
    bool checkParameters() override;
    bool readParameters(SettingsMap& map) override;
    bool writeParameters(SettingsMap& map) override;

    // The include file: its variables, then loading the frame's files,
    // setting the view and saving "Frame<number>.png" at the resolution.
    // Throws CmdError.
    void writeFrameMacro(const QString& includeFile, const ResolutionSettings& res, int total);
    // The "Tessaro:VaryMacro" block of segment k; the key frames are entered
    // at "RendererData". The counter advances by the segment's frames.
    std::unique_ptr<SettingsMap> buildSegmentVaryMap(int k, const QStringList& frameModes,
                                                     const QString& includeFile, int& frameCounter);
    // A full turn about the axis of key frame k + 1's mode replaces the
    // camera angles; the map is entered at the identifier block.
    void addPredefinedRotation(SettingsMap& map, int k, const QStringList& frameModes);
    // "bool", "double", "uint" or "qstring".
    static QString variableTypeName(const InterpolationDescription& description);
    // A property of the interpolation map that neither the complete view
    // state nor any key frame (at its "RendererData" block) holds cannot be
    // shown, so it takes no part in the video; it would otherwise vary over
    // empty values, which the variation macro refuses.
    bool heldByViewOrKeyFrame(const QString& key, SettingsMap& view) const;
    // The digits of the frame numbers in the image names.
    static int frameDigits(int total);
    // The most frames a video holds (its frame files carry six-digit numbers).
    static constexpr qint64 maxVideoFrames = VideoGenerator::maxFrames;
    // What one value of one variable of a segment costs while its value
    // lists are built: the list entry, its text and the joined copy.
    static constexpr quint64 bytesPerValue = 64;
    // False, with a text naming NumKeyFrames and the limit, for a count below
    // 0 or above what the frame counts can make into segments.
    static bool keyFrameCountFits(int keyFrameCount, const QVector<int>& frameCounts, QString& error);
    // False, naming Frames or RepeatFrames and the limit, for a negative
    // segment, or for more video frames than a video holds.
    static bool frameCountsFit(int keyFrameCount, const QVector<int>& frameCounts, int repeat, QString& error);
    // False, naming the Frames entry and the frames that fit, when the value
    // lists of a segment (one per variable and the frame number) would not
    // fit into the given memory.
    static bool segmentsFitInMemory(const QVector<int>& frameCounts, int segments, qint64 variables,
                                    quint64 availableBytes, QString& error);
    // Step 5 of a run: every key of a key frame's view state that the next
    // one lacks is carried forward.
    void completeKeyFrames();

    QString fileName;
    std::vector<std::unique_ptr<SettingsMap>> keyFrames;
    int numKeyFrames = 0;
    std::unique_ptr<ResolutionSettings> resolution;
    QVector<int> frames;
    int videoQuality = 0;
    QString qualityPattern;
    int repeatFrames = 1;
    bool keepImages = false;
};

}  // namespace tessaro
