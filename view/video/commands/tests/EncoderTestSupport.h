#pragma once

#include "app/commands/tests/CmdTestSupport.h"

#include <QDir>
#include <QFile>
#include <QImage>

namespace tessaro::testing {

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
