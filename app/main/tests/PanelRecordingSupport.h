#pragma once

// What the window tests that drive panels while a macro is recorded share:
// answering the macro start dialog, finding a command's block in the
// recording and comparing it with the block the command's dialog left.
#include "app/macros/dialogs/MacroStartDialog.h"
#include "core/settings/SettingsMap.h"
#include "gui/inputs/BoolInput.h"
#include "gui/inputs/TextInput.h"

#include <QApplication>
#include <QRegularExpression>
#include <QStringList>
#include <QTimer>

#include <algorithm>
#include <optional>

namespace tessaro::testing {

// Answers the next macro start dialog with the file name, in the macro
// language or the scripting form. The polling timer removes itself once it
// has answered.
inline void answerMacroStartDialog(const QString& fileName, bool scriptingForm = false)
{
    auto* poll = new QTimer(QCoreApplication::instance());
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, poll, [=] {
        auto* dialog = qobject_cast<MacroStartDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        poll->stop();
        poll->deleteLater();
        dialog->usePython->setChecked(scriptingForm);
        dialog->fileName->setText(fileName);
        dialog->clickedOk();
    });
    poll->start();
}

// The flat, sorted lines of a block.
inline QStringList flatLines(const SettingsMap& map)
{
    return map.toText(false, true).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// A line's value as the reader takes it: the unit set aside (the commands
// write some units the dialogs leave out), list items without the spaces
// between them and a flag as 0 or 1.
inline QString valueOf(const QString& line)
{
    QString value = line.section(QLatin1Char(' '), 1).trimmed();
    value.remove(QRegularExpression(QStringLiteral("\\s*\\[[^\\]]*\\]$")));
    value.replace(QRegularExpression(QStringLiteral(",\\s+")), QStringLiteral(","));
    if (value == QLatin1String("true"))
        return QStringLiteral("1");
    if (value == QLatin1String("false"))
        return QStringLiteral("0");
    return value;
}

// The body of the command's first block in a recorded macro.
inline std::optional<QString> recordedBlock(const QString& macroText, const QString& command)
{
    const QRegularExpressionMatch found =
        QRegularExpression(QStringLiteral("^") + QRegularExpression::escape(command) + QStringLiteral(" \\{\\n(.*?)^\\}\\n"),
                           QRegularExpression::MultilineOption | QRegularExpression::DotMatchesEverythingOption)
            .match(macroText);
    if (!found.hasMatch())
        return std::nullopt;
    return found.captured(1);
}

// The recorded keys that the dialog's block has too, and those of them whose
// values differ. Keys matching ownKeys (a pattern) are set by the command
// itself whatever the block says and are left out.
struct BlockComparison
{
    int shared = 0;
    QStringList differing;  // "recorded line  (dialog: dialog line)"
};

inline BlockComparison compareWithDialog(const SettingsMap& recorded, const QStringList& dialogLines,
                                         const char* ownKeys = nullptr)
{
    BlockComparison result;
    for (const QString& line : flatLines(recorded)) {
        const QString key = line.section(QLatin1Char(' '), 0, 0) + QLatin1Char(' ');
        const auto same = std::find_if(dialogLines.begin(), dialogLines.end(),
                                       [&key](const QString& l) { return l.startsWith(key); });
        if (same == dialogLines.end())
            continue;
        if (ownKeys && QRegularExpression(QString::fromLatin1(ownKeys)).match(key).hasMatch())
            continue;
        ++result.shared;
        if (valueOf(*same) != valueOf(line))
            result.differing << line + QStringLiteral("  (dialog: ") + *same + QLatin1Char(')');
    }
    return result;
}

}  // namespace tessaro::testing
