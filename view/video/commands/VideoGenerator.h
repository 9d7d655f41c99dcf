#pragma once

#include "view/video/commands/PngFrameWriter.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdio>

class QImage;

namespace tessaro {

enum class VideoFileType
{
    Mpg = 0,
    Mkv = 1,
    Mp4 = 2,
    Other = 3
};

// Turns a sequence of frame images into one video file. The frames go as
// numbered images (000001.png, ...) into "<name>_MovieIndividualFrames" in
// the project folder; generate() then hands them to the encoder script of
// the dispatcher: "animate" for ".mpg" (through the parameter file
// "<name>.mvp" written while the frames arrive), "h264" for ".mkv" and
// ".mp4". Failures are a false result with getErrorMessage(), never an
// exception. Made for one video: construct, addFrame per image, generate
// once. Main thread only.
class VideoGenerator : public QObject
{
    Q_OBJECT

public:
    VideoGenerator(const QString& videoFileName, int expectedFrameCount, const QString& framePattern,
                   bool keepFrames);
    ~VideoGenerator() override;

    VideoGenerator(const VideoGenerator&) = delete;
    VideoGenerator& operator=(const VideoGenerator&) = delete;

    // One source image that is to appear repeatCount times in the video.
    bool addFrame(const QImage& image, int repeatCount);
    bool generate();
    QString getErrorMessage() const { return m_errorMessage; }

    VideoFileType fileType() const { return m_fileType; }
    QString parameterFilePath() const { return m_parameterFilePath; }
    QString frameFolder() const { return m_frameFolder; }
    QString videoPath() const { return m_videoPath; }
    int frameCount() const { return m_frameCounter; }
    // The dispatcher arguments of the encoder run, without the working folder.
    QStringList encoderArguments() const;

    // Frame n as "000001.png" (at least six digits) with the given suffix.
    static QString frameFileName(int frame, const char* suffix);
    // The most frames a video holds: the numbers of its frame files have six
    // digits.
    static constexpr long long maxFrames = 999999;

signals:
    void progressValue(int percent);

public slots:
    // One output line of the MPEG encoder: "FRAME <n> (<type>)".
    void parseMPEGOutput(const QString& line);

private:
    bool runEncoder();
    void removeFrameFolder();

    std::FILE* m_parameterFile = nullptr;
    QString m_parameterFilePath;
    QString m_videoPath;
    VideoFileType m_fileType = VideoFileType::Other;
    QString m_frameFolder;
    bool m_keepFrames = false;
    int m_frameCounter = 0;
    int m_highestEncoderFrame = 0;
    int m_expectedFrameCount = 0;
    QString m_errorMessage;
    // The frames are read once by the encoder: writing them fast matters
    // more than their size.
    PngFrameWriter m_pngWriter;
};

}  // namespace tessaro
