#include "app/macros/MacroNesting.h"

#include "core/errors/CmdError.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace tessaro {

namespace {

// The macros being checked or run, outermost first, as their canonical paths
// so that two spellings of one file are one macro.
QStringList& activeMacros()
{
    thread_local QStringList paths;
    return paths;
}

QString identityOf(const QString& path)
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(QFileInfo(path).absoluteFilePath()) : canonical;
}

}  // namespace

MacroNesting::MacroNesting(const QString& macroPath)
{
    const QString path = identityOf(macroPath);
    QStringList& active = activeMacros();
    const qsizetype first = active.indexOf(path);
    if (first >= 0) {
        const QStringList chain = active.mid(first) << path;
        throw CmdError(QStringLiteral("The macro '") + path + QStringLiteral("' runs itself: ")
                       + chain.join(QStringLiteral(" -> ")) + QLatin1Char('.'));
    }
    active << path;
}

MacroNesting::~MacroNesting()
{
    activeMacros().removeLast();
}

}  // namespace tessaro
