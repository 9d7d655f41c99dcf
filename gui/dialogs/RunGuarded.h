#pragma once

#include <QString>

#include <exception>
#include <functional>
#include <utility>

class QWidget;

namespace tessaro {

// The address named in the boxes of unexpected exceptions: the preference
// "Tessaro:Preferences:SupportEMail" of the current settings.
QString supportAddress();

// The texts of the box shown for an exception that escaped a dialog step.
QString unexpectedExceptionText(const std::exception& error);
QString unknownExceptionText();

// Reports an escaped exception in an error box without parent.
void reportUnexpectedException(const std::exception& error);
void reportUnknownException();

// Runs a dialog step so that no exception leaves it: an exception is shown in
// an error box titled "Error" and the step counts as failed. The context is
// the dialog the step belongs to; the box has no parent.
void runGuarded(QWidget* context, const std::function<void()>& step);

// The step's result, or fallback when an exception was caught.
template <typename R, typename Step>
R runGuarded(QWidget* context, Step&& step, R fallback)
{
    (void)context;
    try {
        return std::forward<Step>(step)();
    } catch (const std::exception& error) {
        reportUnexpectedException(error);
    } catch (...) {
        reportUnknownException();
    }
    return fallback;
}

}  // namespace tessaro
