#include "structure/files/DeckNames.h"

#include "core/TSUtilityLib/Logger.h"

#include <set>

namespace tessaro {

QString DeckNames::safeName(const QString& name, int id)
{
    QString safe;
    for (QChar c : name) {
        const char16_t u = c.unicode();
        const bool plain = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '_';
        safe += plain ? c.toUpper() : QChar(u'_');
    }
    if (safe.isEmpty() || !safe.front().isLetter())
        safe.prepend(QStringLiteral("M%1_").arg(id));
    return safe;
}

void DeckNames::makeUnique(std::array<QString, 16>& names, const std::array<bool, 16>& present)
{
    std::array<bool, 16> suffixed{};
    // Each change is two log lines of its own; the logger adds no line end.
    for (int i = 0; i < 16; ++i) {
        // A suffixed name is compared again: a later name may equal it.
        if (!present[i])
            continue;
        int count = 1;
        for (int j = i + 1; j < 16; ++j) {
            if (!present[j] || suffixed[j] || names[j] != names[i])
                continue;
            logMessage("j=%d before : %s\n", j + 7, names[j].toUtf8().constData());
            names[j] += QString::number(++count);
            suffixed[j] = true;
            logMessage("j=%d after : count = %d %s\n", j + 7, count, names[j].toUtf8().constData());
        }
        if (count > 1) {
            logMessage("i=%d before : %s\n", i + 7, names[i].toUtf8().constData());
            names[i] += QStringLiteral("1");
            suffixed[i] = true;
            logMessage("i=%d after : %s\n", i + 7, names[i].toUtf8().constData());
        }
    }
    // A suffix may meet another name ("A" twice and "A1"): such a name moves on
    // to the next free number.
    std::set<QString> taken;
    for (int i = 0; i < 16; ++i) {
        if (!present[i])
            continue;
        if (taken.count(names[i]) != 0) {
            const QString stem = names[i];
            int n = 2;
            while (taken.count(stem + QStringLiteral("_") + QString::number(n)) != 0)
                ++n;
            names[i] = stem + QStringLiteral("_") + QString::number(n);
        }
        taken.insert(names[i]);
    }
}

}  // namespace tessaro
