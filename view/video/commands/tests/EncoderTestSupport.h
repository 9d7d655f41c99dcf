#pragma once

#include "app/commands/tests/CmdTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>

#include <map>

namespace tessaro::testing {

// What ffprobe -count_frames reads from a video's first video stream.
struct Probe
{
    QString codec;
    int width = 0;
    int height = 0;
    int frames = -1;
    double duration = -1.0;
};

// Runs a tool by its argument list; its standard output, or empty on failure.
// Whether the encoder wrote this file as the partial of the video: a hidden
// name beside it that keeps its extension, renamed over the video when whole.
inline bool isPartialOf(const QString& written, const QString& video)
{
    const QFileInfo w(written);
    const QFileInfo v(video);
    return w.absolutePath() == v.absolutePath() && w.suffix() == v.suffix()
        && w.fileName().startsWith(QLatin1Char('.') + v.completeBaseName() + QStringLiteral(".partial"))
        && !w.exists();
}

inline QString runTool(const QString& program, const QStringList& arguments, const QString& folder)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    process.start(program, arguments);
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return QString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

inline Probe probe(const QString& video)
{
    const QString text = runTool(QStringLiteral("ffprobe"),
                                 {"-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                                  "stream=codec_name,width,height,nb_read_frames:format=duration", "-of",
                                  "default=noprint_wrappers=1", video},
                                 QFileInfo(video).absolutePath());
    std::map<QString, QString> values;
    for (const QString& line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const qsizetype at = line.indexOf(QLatin1Char('='));
        if (at > 0)
            values[line.left(at)] = line.mid(at + 1).trimmed();
    }
    Probe p;
    p.codec = values["codec_name"];
    p.width = values["width"].toInt();
    p.height = values["height"].toInt();
    bool ok = false;
    p.frames = values["nb_read_frames"].toInt(&ok);
    if (!ok)
        p.frames = -1;
    p.duration = values["duration"].toDouble(&ok);
    if (!ok)
        p.duration = -1.0;
    return p;
}


// A project folder and a folder of stand-in programs in front of PATH; the
// stand-in "ffmpeg" records its arguments, one a line, in ffmpeg_args.txt of
// the working folder and writes "video" into its last argument.
class EncoderTest : public ProjectTest
{
protected:
    void SetUp() override
    {
        ProjectTest::SetUp();
        savedPath = qgetenv("PATH");
        bin = project + QStringLiteral("/bin");
        QDir().mkpath(bin);
        qputenv("PATH", bin.toLocal8Bit() + ':' + savedPath);
    }
    void TearDown() override { qputenv("PATH", savedPath); }

    void fakeProgram(const QString& name, const QByteArray& body)
    {
        const QString path = bin + QLatin1Char('/') + name;
        put(path, "#!/usr/bin/env bash\n" + body);
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    void fakeEncoder(const QByteArray& extra = QByteArray())
    {
        fakeProgram(QStringLiteral("ffmpeg"), "printf '%s\\n' \"$@\" > ffmpeg_args.txt\n" + extra
                                                  + "printf video > \"${@: -1}\"\n");
    }
    // PATH holds only what the dispatcher itself needs, so no encoder is found.
    void withoutEncoder()
    {
        const QString tools = project + QStringLiteral("/tools");
        QDir().mkpath(tools);
        for (const char* tool : {"bash", "basename", "dirname"})
            QFile::link(QStringLiteral("/usr/bin/") + QLatin1String(tool), tools + QLatin1Char('/') + QLatin1String(tool));
        qputenv("PATH", tools.toLocal8Bit());
    }
    QStringList encoderArguments() const
    {
        QStringList lines = QString::fromLocal8Bit(bytes(project + QStringLiteral("/ffmpeg_args.txt")))
                                .split(QLatin1Char('\n'));
        if (!lines.isEmpty() && lines.back().isEmpty())
            lines.removeLast();
        return lines;
    }
    static QImage image(int w, int h, QRgb colour = qRgb(200, 40, 40))
    {
        QImage picture(w, h, QImage::Format_RGB32);
        picture.fill(colour);
        return picture;
    }

    QByteArray savedPath;
    QString bin;
};

}  // namespace tessaro::testing
