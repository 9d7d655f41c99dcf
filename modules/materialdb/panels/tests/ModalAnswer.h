#pragma once

#include <QApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QStringList>
#include <QTimer>

#include <functional>

namespace tessaro::testing {

// Runs an action while answering its modal windows: message boxes are
// closed with Ok and their "title: text" recorded, a text dialog gets the
// given answer (an empty answer cancels it) and its "title: label" recorded.
struct ModalAnswer {
    QString text;
    QStringList seen;

    void run(const std::function<void()>& action)
    {
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* box = qobject_cast<QMessageBox*>(modal); box && box->isVisible()) {
                seen << box->windowTitle() + QStringLiteral(": ") + box->text();
                box->done(QMessageBox::Ok);
            } else if (auto* dialog = qobject_cast<QInputDialog*>(modal); dialog && dialog->isVisible()) {
                seen << dialog->windowTitle() + QStringLiteral(": ") + dialog->labelText();
                dialog->setTextValue(text);
                if (text.isEmpty())
                    dialog->reject();
                else
                    dialog->accept();
            }
        });
        poll.start(10);
        action();
        poll.stop();
    }
};

}  // namespace tessaro::testing
