#pragma once

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QString>
#include <QTimer>

#include <functional>

namespace tessaro::testing {

// Runs an action while answering the file chooser it opens: the path is
// typed and accepted, or the chooser cancelled for an empty path. Returns
// the chooser's title.
inline QString answerFileChooser(const QString& path, const std::function<void()>& action)
{
    QString title;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* chooser = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!chooser || !chooser->isVisible())
            return;
        title = chooser->windowTitle();
        if (path.isEmpty()) {
            chooser->reject();
            return;
        }
        // Typed and accepted at once: the chooser's own check would race its
        // background folder scan.
        if (auto* edit = chooser->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
            edit->setText(path);
        static_cast<QDialog*>(chooser)->done(QDialog::Accepted);
    });
    poll.start(10);
    action();
    poll.stop();
    return title;
}

}  // namespace tessaro::testing
