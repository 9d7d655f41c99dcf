/*
 * Turns a label grid into a list of touching object pairs and a text report of it.
 * writeContactFile lets VGOperations count the shared faces, copies the pairs into the caller's
 * statistics and derives the summary values from them. The report is then built completely in
 * memory, header first, so the file is opened only once its content is ready.
 */
#include "generators/objectediting/ContactFile.h"

#include "core/results/BuildInfo.h"
#include "core/startup/Config.h"
#include "structure/grid/VG32.h"
#include "structure/grid/ops/VGOperations.h"
#include "structure/voxelizer/StructureHost.h"

#include <QDateTime>
#include <QLocale>
#include <QSaveFile>

#include <cmath>
#include <algorithm>
#include <cstdarg>
#include <cstdio>

namespace tessaro {

namespace {

QByteArray formatted(const char* format, ...) __attribute__((format(printf, 1, 2)));

QByteArray formatted(const char* format, ...)
{
    char buffer[256];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    // vsnprintf returns the length the untruncated text would have, so the min keeps the read
    // inside the buffer: a 300 character line yields its first 255. A negative result, an error,
    // yields an empty array.
    return QByteArray(buffer, n < 0 ? 0 : std::min<int>(n, int(sizeof buffer) - 1));
}

}  // namespace

QString analysisFileHeader(const QString& kind)
{
    // The C locale keeps day and month names English whatever the system language.
    const QString date = QLocale::c().toString(QDateTime::currentDateTime(), QStringLiteral("ddd MMM d hh:mm:ss yyyy"));
    return QStringLiteral("// ") + kind + QStringLiteral(" file recorded on ") + date + QStringLiteral("\n// by Tessaro ") +
           QString::fromLatin1(BuildInfo::releaseText()) + QStringLiteral(", Revision: ") +
           QString::number(Config::getRevisionNumber()) + QStringLiteral(".\n");
}

bool writeContactFile(ContactStatistics& statistics, const VG32& labels, std::uint32_t numberOfObjects,
                      const QString& fileName)
{
    // Cleared before counting, so a failed count leaves no results of an earlier call.
    statistics = ContactStatistics();
    std::vector<ContactPair> pairs;
    std::int64_t faces = 0;
    VGOperations ops(false);
    if (!ops.calculateContacts(labels, true, pairs, faces))
        return false;
    for (const ContactPair& p : pairs)
        statistics.contacts.push_back({static_cast<std::uint32_t>(p.first), static_cast<std::uint32_t>(p.second), p.count});
    statistics.numberOfContacts = static_cast<std::uint32_t>(statistics.contacts.size());
    statistics.totalContactFaces = static_cast<std::uint64_t>(faces);
    // Each contact counts for both its objects: 6 contacts among 4 objects give 3.0.
    statistics.meanCoordinationNumber =
        numberOfObjects > 0 ? double(2u * statistics.numberOfContacts) / double(numberOfObjects) : 0.0;

    QByteArray text = analysisFileHeader(QStringLiteral(".oci")).toUtf8();
    text += formatted("voxelLength            = %.3e\n", StructureHost::current().getVoxelLength());
    text += formatted("numberOfObjects        = %u\n", numberOfObjects);
    text += formatted("voxelNumberOfContacts  = %u\n", statistics.numberOfContacts);
    text += formatted("totalContactFaces      = %llu\n", static_cast<unsigned long long>(statistics.totalContactFaces));
    text += formatted("MeanCoordinationNumber = %1.2f\n", statistics.meanCoordinationNumber);
    // Decimal digits of the total, used as column width: 999 gives 3, 1000 gives 4. Zero is
    // handled apart because log10(0) is minus infinity.
    const int w = statistics.totalContactFaces == 0
                      ? 1
                      : static_cast<int>(std::log10(double(statistics.totalContactFaces))) + 1;
    text += formatted("%10s %10s %*s\n", "O1", "O2", w, "C");
    for (const ContactEntry& c : statistics.contacts)
        text += formatted("%10lu %10lu %*lu\n", static_cast<unsigned long>(c.lowerLabel),
                          static_cast<unsigned long>(c.higherLabel), w, static_cast<unsigned long>(c.faces));

    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(text) != text.size()) {
        file.cancelWriting();
        return false;
    }
    // Late write errors surface only here; the statistics stay filled even then.
    return file.commit();
}

}  // namespace tessaro
