/*
 * Writes the two text results of an object analysis, the overlap table and the object volumes.
 * Both functions build the whole text in memory with formatted and pass it to saveText, so a
 * failed write does not leave a half-written file under the final name.
 */
#include "generators/objectediting/AnalysisFiles.h"

#include "generators/objectediting/ContactFile.h"
#include "structure/grid/VG32.h"
#include "structure/voxelizer/Voxelizer.h"

#include <QSaveFile>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <unordered_map>

namespace tessaro {

namespace {

// Lets the compiler check the arguments against the format string. GCC does not accept the
// attribute on the definition itself, hence the separate declaration.
QByteArray formatted(const char* format, ...) __attribute__((format(printf, 1, 2)));

QByteArray formatted(const char* format, ...)
{
    char buffer[256];
    va_list args;
    va_start(args, format);
    // Returns the length the full text would have had, or a negative value on error. The line
    // below therefore caps it at 255, the characters that fit beside the terminating zero.
    const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return QByteArray(buffer, n < 0 ? 0 : std::min<int>(n, int(sizeof buffer) - 1));
}

bool saveText(const QString& fileName, const QByteArray& text)
{
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(text) != text.size()) {
        // Discards the temporary file, so an existing file of that name stays as it was.
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

}  // namespace

bool writeOverlapFile(const std::vector<LabelPair>& table, double voxelLength, std::uint32_t numberOfTadObjects,
                      std::uint32_t numberOfLabels, const QString& fileName)
{
    QByteArray text = analysisFileHeader(QStringLiteral(".ooi")).toUtf8();
    text += formatted("VoxelLength        %lf\n", voxelLength);
    text += formatted("NumberOfTadObjects %u\n", numberOfTadObjects);
    text += formatted("NumberOfObjects    %u\n", numberOfLabels);
    text += formatted("NumberOfOverlaps   %u\n", static_cast<unsigned>(table.size()));
    text += "   Object1    Object2    Overlap\n";
    for (const LabelPair& p : table)
        text += formatted("%10u %10u %10u\n", static_cast<std::uint32_t>(p.first), static_cast<std::uint32_t>(p.second),
                          static_cast<std::uint32_t>(p.pairLabel));
    return saveText(fileName, text);
}

bool writeObjectVolumeFile(const VG32& labels, double voxelLength, const QString& fileName)
{
    // The hash map has no defined order, so the labels are also listed here as they are first met.
    std::vector<std::uint32_t> order;
    std::unordered_map<std::uint32_t, std::uint64_t> counts;
    for (int z = 0; z < labels.nz(); ++z)
        for (int y = 0; y < labels.ny(); ++y)
            for (int x = 0; x < labels.nx(); ++x) {
                const std::uint32_t l = labels.get(x, y, z);
                // Label 0 is background and gets no line.
                if (l == 0)
                    continue;
                // Inserts a zero count only for a new label, so isNew is true once per label.
                auto [it, isNew] = counts.try_emplace(l, 0);
                if (isNew)
                    order.push_back(l);
                ++it->second;
            }
    const double cell = voxelLength * voxelLength * voxelLength;
    QByteArray text;
    for (std::uint32_t l : order)
        text += formatted("%le\n", double(counts[l]) * cell);
    return saveText(fileName, text);
}

}  // namespace tessaro
