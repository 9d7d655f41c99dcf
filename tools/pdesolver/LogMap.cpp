/*
 * Formats fixed-column text lines and appends them to the run's logMap; a line function that
 * returns an empty string therefore leaves the log unchanged.
 */
#include "tools/pdesolver/LogMap.h"

#include "tools/pdesolver/SolverRun.h"

namespace tessaro::pdesolver {

namespace {

QString number(double x)
{
    return QString::number(x, 'g', 6).leftJustified(26, QLatin1Char(' '));
}

} // namespace

QString runtimeLine(const QString& name, double seconds)
{
    return QStringLiteral("  ") + name.leftJustified(26, QLatin1Char(' ')) + number(seconds)
           + QStringLiteral("[s]\n");
}

QString memoryLine(double bytes)
{
    // The negated comparison turns NaN away as well, which bytes <= 0 would let through.
    if (!(bytes > 0))
        return QString();
    return QStringLiteral("  Memory").leftJustified(28, QLatin1Char(' ')) + number(bytes / 1024.0)
           + QStringLiteral("[KB]\n");
}

QString iterationsLine(std::int64_t count)
{
    if (count <= 0)
        return QString();
    // The label field is 32 wide, against 2 + 26 = 28 in a runtime line, so the count starts four
    // columns further right.
    return QStringLiteral("  Iterations").leftJustified(32, QLatin1Char(' ')) + number(static_cast<double>(count))
           + QStringLiteral("\n");
}

void logRuntime(SolverRun& run, const QString& name, double seconds)
{
    run.logMap += runtimeLine(name, seconds);
}

void logMemory(SolverRun& run, double bytes)
{
    run.logMap += memoryLine(bytes);
}

void logIterations(SolverRun& run, std::int64_t count)
{
    run.logMap += iterationsLine(count);
}

} // namespace tessaro::pdesolver
