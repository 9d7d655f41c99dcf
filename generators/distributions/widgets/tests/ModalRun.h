#pragma once

#include <QApplication>
#include <QDialog>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace tessaro::testing {

// Runs start (which opens a modal dialog of type D) and hands the open dialog
// to act once its event loop runs. A dialog that act leaves open is
// cancelled, so a failing check cannot hang the test.
template <typename D>
void whileModal(const std::function<void()>& start, const std::function<void(D&)>& act)
{
    bool seen = false;
    QTimer::singleShot(0, qApp, [&] {
        auto* dialog = qobject_cast<D*>(QApplication::activeModalWidget());
        if (!dialog) {
            if (auto* other = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                other->reject();
            return;
        }
        seen = true;
        act(*dialog);
        if (dialog->isVisible())
            dialog->reject();
    });
    start();
    EXPECT_TRUE(seen) << "no dialog of the expected type was opened";
}

}  // namespace tessaro::testing
