/*
 * Gives dialog inputs their default behaviour and supplies helpers they share: a keyword check for
 * one number and a visibility switch for one widget. Unless overridden, an input passes its check,
 * takes one grid row and ignores mode changes. checkValue tries the exact words first, then the
 * words that carry a bound, and treats whatever is left as a syntax error.
 */
#include "gui/inputs/DialogInput.h"

#include <QHBoxLayout>
#include <QSpacerItem>
#include <QWidget>

namespace tessaro {

DialogInput::~DialogInput() = default;

bool DialogInput::check(QString&)
{
    return true;
}

int DialogInput::rowCount()
{
    return 1;
}

void DialogInput::setGUIMode(Mode)
{
}

QHBoxLayout* DialogInput::makeLayout(QWidget* widget) const
{
    auto* layout = new QHBoxLayout;
    // With indent 2 the spacer is 30 pixels wide; at 0 or below none is added and the widget
    // starts at the left edge.
    if (indent > 0)
        layout->addItem(new QSpacerItem(15 * indent, 0, QSizePolicy::Minimum, QSizePolicy::Minimum));
    layout->addWidget(widget, 0);
    return layout;
}

namespace {

bool startsWithWord(const QString& keyword, const char* word)
{
    return keyword.startsWith(QLatin1String(word), Qt::CaseInsensitive);
}

// The bound text after every occurrence of the word is removed, and its value
// (0 when it is not a number).
QString boundText(const QString& keyword, const char* word, double& bound)
{
    QString rest = keyword;
    // "min0.5" leaves "0.5", which serves both as the bound and as the text shown in the message.
    rest.remove(QLatin1String(word), Qt::CaseInsensitive);
    bound = rest.toDouble();
    return rest;
}

}  // namespace

bool checkValue(double value, const QString& name, const QString& keywordText, QString& message)
{
    const QString keyword = keywordText.trimmed();
    const QString quoted = QStringLiteral("'") + name + QStringLiteral("' must be ");
    auto is = [&](const char* word) { return keyword.compare(QLatin1String(word), Qt::CaseInsensitive) == 0; };

    if (is("NONE"))
        return true;
    if (is("positive")) {
        if (value > 0)
            return true;
        message = quoted + QStringLiteral("positive.");
        return false;
    }
    if (is("non-negative")) {
        // The negated comparison lets NaN through, whereas "positive" above turns it down.
        if (!(value < 0))
            return true;
        message = quoted + QStringLiteral("non-negative.");
        return false;
    }
    if (is("negative")) {
        if (!(value >= 0))
            return true;
        message = quoted + QStringLiteral("negative.");
        return false;
    }
    double bound = 0.0;
    if (startsWithWord(keyword, "min")) {
        const QString rest = boundText(keyword, "min", bound);
        if (!(value < bound))
            return true;
        message = quoted + QStringLiteral(">= ") + rest;
        return false;
    }
    if (startsWithWord(keyword, "max")) {
        const QString rest = boundText(keyword, "max", bound);
        if (!(value > bound))
            return true;
        message = quoted + QStringLiteral("<= ") + rest;
        return false;
    }
    if (startsWithWord(keyword, "larger")) {
        const QString rest = boundText(keyword, "larger", bound);
        // For "larger0" and value 0, 0 <= 0 holds, so the bound itself fails and the message ends
        // in "> 0".
        if (!(value <= bound))
            return true;
        message = quoted + QStringLiteral("> ") + rest;
        return false;
    }
    if (startsWithWord(keyword, "smaller")) {
        const QString rest = boundText(keyword, "smaller", bound);
        if (!(value >= bound))
            return true;
        message = quoted + QStringLiteral("< ") + rest;
        return false;
    }
    // An empty or unknown keyword ends up here and fails whatever the value is.
    message = QStringLiteral("invalid check syntax for ") + name + QStringLiteral(": ") + keyword;
    return false;
}

void setPartVisible(QWidget* widget, bool visible)
{
    if (visible && widget->parentWidget() == nullptr) {
        // An earlier setVisible(false) leaves this attribute set, and Qt does not show such a
        // child along with its parent; clearing it lets the part appear with its page.
        widget->setAttribute(Qt::WA_WState_ExplicitShowHide, false);
        return;
    }
    widget->setVisible(visible);
}

}  // namespace tessaro
