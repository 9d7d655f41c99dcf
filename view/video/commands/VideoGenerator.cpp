#include "view/video/commands/VideoGenerator.h"

#include "app/core/TS.h"
#include "core/TSUtilityLib/Logger.h"
#include "solverrun/process/ScriptManager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

namespace tessaro {

namespace {

// The head of the encoder's parameter file, after OUTPUT, YUV_SIZE and
// PATTERN; GOP_SIZE is the expected frame count.
const char* const parameterHeadTail[] = {
    "SLICES_PER_FRAME 1", "PIXEL HALF",           "RANGE 10",     "PSEARCH_ALG LOGARITHMIC",
    "BSEARCH_ALG CROSS2", "IQSCALE 8",            "PQSCALE 10",   "BQSCALE 25",
    "REFERENCE_FRAME DECODED", "FORCE_ENCODE_LAST_FRAME", "INPUT_CONVERT *",
};

void writeLine(std::FILE* file, const QString& line)
{
    const QByteArray bytes = line.toLocal8Bit();
    std::fputs(bytes.constData(), file);
    std::fputc('\n', file);
}

}  // namespace

QString VideoGenerator::frameFileName(int frame, const char* suffix)
{
    return QStringLiteral("%1").arg(frame, 6, 10, QLatin1Char('0')) + QLatin1Char('.') + QLatin1String(suffix);
}

VideoGenerator::VideoGenerator(const QString& videoFileName, int expectedFrameCount, const QString& framePattern,
                               bool keepFrames)
    : m_expectedFrameCount(expectedFrameCount)
{
    const QFileInfo video(videoFileName);
    const QString base = getProjectFolder() + QLatin1Char('/') + video.completeBaseName();
    m_parameterFilePath = base + QStringLiteral(".mvp");
    m_frameFolder = base + QStringLiteral("_MovieIndividualFrames");
    m_videoPath = video.absoluteFilePath();
    const QString suffix = video.suffix().toLower();
    if (suffix == QLatin1String("mpg"))
        m_fileType = VideoFileType::Mpg;
    else if (suffix == QLatin1String("mkv"))
        m_fileType = VideoFileType::Mkv;
    else if (suffix == QLatin1String("mp4"))
        m_fileType = VideoFileType::Mp4;
    else {
        m_fileType = VideoFileType::Other;
        m_errorMessage = QStringLiteral("Error : unknown video file type.");
        return;
    }
    m_keepFrames = keepFrames;
    QDir().mkpath(m_frameFolder);
    if (m_fileType != VideoFileType::Mpg)
        return;
    m_parameterFile = std::fopen(QFile::encodeName(m_parameterFilePath).constData(), "w");
    if (!m_parameterFile) {
        m_errorMessage = QStringLiteral("Error opening video generation file for writing.");
        return;
    }
    writeLine(m_parameterFile, QStringLiteral("OUTPUT ") + m_videoPath);
    writeLine(m_parameterFile, QStringLiteral("YUV_SIZE 528x528"));
    writeLine(m_parameterFile, QStringLiteral("PATTERN ") + framePattern);
    writeLine(m_parameterFile, QStringLiteral("BASE_FILE_FORMAT PNM"));
    writeLine(m_parameterFile, QStringLiteral("GOP_SIZE ") + QString::number(expectedFrameCount));
    for (const char* line : parameterHeadTail)
        writeLine(m_parameterFile, QString::fromLatin1(line));
    writeLine(m_parameterFile, QStringLiteral("INPUT_DIR ") + m_frameFolder);
    writeLine(m_parameterFile, QStringLiteral("INPUT"));
}

VideoGenerator::~VideoGenerator()
{
    if (m_parameterFile)
        std::fclose(m_parameterFile);
}

bool VideoGenerator::addFrame(const QImage& image, int repeatCount)
{
    const QDir folder(m_frameFolder);
    if (m_fileType == VideoFileType::Other)
        return false;
    if (m_fileType != VideoFileType::Mpg) {
        for (int i = 0; i < repeatCount; ++i) {
            ++m_frameCounter;
            if (!m_pngWriter.write(image, folder.filePath(frameFileName(m_frameCounter, "png")))) {
                m_errorMessage = QStringLiteral("Error saving PNG file during video export.");
                return false;
            }
        }
        return true;
    }
    // An MPEG video repeats a frame by listing its one PPM file again.
    ++m_frameCounter;
    const QString name = frameFileName(m_frameCounter, "ppm");
    if (!m_parameterFile) {
        m_errorMessage = QStringLiteral("Error opening video generation file for writing.");
        return false;
    }
    for (int i = 0; i < repeatCount; ++i)
        writeLine(m_parameterFile, name);
    if (!image.save(folder.filePath(name), "PPM")) {
        m_errorMessage = QStringLiteral("Error saving PPM file during video export.");
        return false;
    }
    if (m_keepFrames && !m_pngWriter.write(image, folder.filePath(frameFileName(m_frameCounter, "png")))) {
        m_errorMessage = QStringLiteral("Error saving PNG file during video export.");
        return false;
    }
    return true;
}

QStringList VideoGenerator::encoderArguments() const
{
    if (m_fileType == VideoFileType::Mpg)
        return {QStringLiteral("local"), QStringLiteral("animate"), m_parameterFilePath, QStringLiteral("1")};
    return {QStringLiteral("local"), QStringLiteral("h264"), QString::number(m_frameCounter), m_videoPath,
            m_frameFolder + QStringLiteral("/%06d.png")};
}

bool VideoGenerator::runEncoder()
{
    m_highestEncoderFrame = 0;
    ScriptManager script(encoderArguments());
    if (m_fileType == VideoFileType::Mpg) {
        connect(&script, &ScriptManager::readLine, this, &VideoGenerator::parseMPEGOutput);
        connect(this, &VideoGenerator::progressValue, &script, &ScriptManager::updateProgress);
    }
    if (script.run())
        return true;
    m_errorMessage = script.getErrorMessage();
    return false;
}

void VideoGenerator::removeFrameFolder()
{
    if (!QDir().rmdir(m_frameFolder))
        logDebug("could not remove frame folder %s, not empty or no privileges.\n",
                 m_frameFolder.toLocal8Bit().constData());
}

bool VideoGenerator::generate()
{
    const QDir folder(m_frameFolder);
    if (m_fileType == VideoFileType::Other)
        return false;
    if (m_fileType != VideoFileType::Mpg) {
        if (!runEncoder())
            return false;
        if (m_keepFrames)
            return true;
        for (int frame = 1; frame <= m_frameCounter; ++frame) {
            const QString path = folder.filePath(frameFileName(frame, "png"));
            if (!QFile::remove(path)) {
                m_errorMessage = QStringLiteral("Error deleting PNG file ") + path + QStringLiteral(" after video export.");
                return false;
            }
        }
        removeFrameFolder();
        return true;
    }
    if (!m_parameterFile) {
        m_errorMessage = QStringLiteral("Error opening video generation file for writing.");
        return false;
    }
    writeLine(m_parameterFile, QStringLiteral("END_INPUT"));
    std::fclose(m_parameterFile);
    m_parameterFile = nullptr;
    if (!runEncoder())
        return false;
    for (int frame = 1; frame <= m_frameCounter; ++frame) {
        const QString path = folder.filePath(frameFileName(frame, "ppm"));
        if (!QFile::remove(path)) {
            m_errorMessage = QStringLiteral("Error deleting PPM file ") + path + QStringLiteral(" after video export.");
            return false;
        }
    }
    if (!m_keepFrames)
        removeFrameFolder();
    return true;
}

void VideoGenerator::parseMPEGOutput(const QString& line)
{
    static const QString head = QStringLiteral("FRAME ");
    if (!line.startsWith(head))
        return;
    const int bracket = line.indexOf(QLatin1Char('('));
    // The number ends one character before the "(" (the blank there).
    const QString number = bracket < 0 ? line.mid(head.size()) : line.mid(head.size(), bracket - 1 - head.size());
    bool ok = false;
    const int frame = number.toInt(&ok, 10);
    if (!ok || frame <= m_highestEncoderFrame)
        return;
    m_highestEncoderFrame = frame;
    // With one expected frame or none the run is done at its first frame.
    const int span = m_expectedFrameCount - 1;
    emit progressValue(span > 0 ? frame * 100 / span : 100);
}

}  // namespace tessaro
