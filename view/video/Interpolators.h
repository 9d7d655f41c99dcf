#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

namespace tessaro {

// The files of one folder shown one after another over a run of frames;
// built and released by the segment preparation of a key-frame video.
struct FileStack
{
    int Start = 0;
    int End = 0;
    QStringList files;
};

// One macro variable of a video segment: its value text at the normalised
// time t of a frame inside the segment (0 <= t < 1).
class Interpolator
{
public:
    virtual ~Interpolator();
    virtual QString interpolate(double t) const = 0;
    virtual QString name() const = 0;
};

// Linear in double precision, each value written with 6 significant digits.
class DOUBLEInterpolater : public Interpolator
{
public:
    DOUBLEInterpolater(const QString& name, double start, double end);
    QString interpolate(double t) const override;
    QString name() const override { return m_name; }

private:
    QVector<double> m_start;
    QVector<double> m_end;
    QString m_name;
};

// Linear over integers, truncated toward zero.
class INTInterpolater : public Interpolator
{
public:
    INTInterpolater(const QString& name, int start, int end);
    QString interpolate(double t) const override;
    QString name() const override { return m_name; }

private:
    QVector<qint32> m_start;
    QVector<qint32> m_end;
    QString m_name;
};

// Texts, enumerations, flags and everything not interpolated keep one value.
class NOInterpolator : public Interpolator
{
public:
    NOInterpolator(const QString& name, const QString& value);
    QString interpolate(double t) const override;
    QString name() const override { return m_name; }

private:
    QString m_name;
    QString m_value;
};

// Picks one file of a stack for the frame; the stack is not owned.
class StackInterpolator : public Interpolator
{
public:
    StackInterpolator(const QString& name, const FileStack* stack, int fromFrame, int toFrame);
    QString interpolate(double t) const override;
    QString name() const override { return m_name; }

private:
    QString m_name;
    const FileStack* m_stack;
    qint32 fromFrame;
    qint32 toFrame;
};

}  // namespace tessaro
