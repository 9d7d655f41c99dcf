#include "gui/dialogs/RunGuarded.h"

#include "core/startup/Config.h"
#include "core/startup/MessageBox.h"
#include "core/startup/SettingsStore.h"

namespace tessaro {

QString supportAddress()
{
    // A step may fail while the current settings stand at a dialog's block.
    SettingsMap& current = SettingsStore::instance().current;
    const QString prefix = current.currentPrefix();
    current.resetPrefix();
    const QString key = QStringLiteral("Tessaro:Preferences:SupportEMail");
    const QString address = current.contains(key) ? current.getString(key) : QStringLiteral("your support contact");
    if (!prefix.isEmpty())
        current.setPrefix(prefix);
    return address;
}

namespace {

QString assistanceText()
{
    return logFilePath() + QStringLiteral("\nto ") + supportAddress() + QStringLiteral(".");
}

}  // namespace

QString unexpectedExceptionText(const std::exception& error)
{
    return QStringLiteral("An unexpected exception occured during execution:\n") + QString::fromUtf8(error.what())
           + QStringLiteral("\n\n") + QStringLiteral(" If you need assistance, send a bug description and the file\n")
           + assistanceText();
}

QString unknownExceptionText()
{
    return QStringLiteral("An unknown exception occured during execution.\n\nPossibly an error message can be found "
                          "in the console window. If you need assistance, send a bug description and the file\n")
           + assistanceText();
}

void reportUnexpectedException(const std::exception& error)
{
    messageBoxCritical(nullptr, QStringLiteral("Error"), unexpectedExceptionText(error), MsgOk, MsgOk);
}

void reportUnknownException()
{
    messageBoxCritical(nullptr, QStringLiteral("Error"), unknownExceptionText(), MsgOk, MsgOk);
}

void runGuarded(QWidget* context, const std::function<void()>& step)
{
    runGuarded(
        context,
        [&step] {
            step();
            return true;
        },
        false);
}

}  // namespace tessaro
