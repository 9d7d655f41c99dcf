#pragma once

#include <QString>
#include <QWidget>

class QPushButton;

namespace tessaro {

class HelpButton;

// The Run and Record buttons of module panels and generator dialogs. The box
// runs nothing itself: it emits clicked(true) for Run and clicked(false) for
// Record, and its owner hands its command to the window's runner.
class ComputationBox : public QWidget
{
    Q_OBJECT

public:
    // A non-empty help key adds a help button in front.
    explicit ComputationBox(const QString& helpKey);

    void setButtonText(const QString& text);

    QPushButton* runButton() const { return m_run; }
    QPushButton* recordButton() const { return m_record; }
    HelpButton* helpButton() const { return m_help; }

signals:
    void clicked(bool run);

public slots:
    void runClicked();
    void recordClicked();
    void enableRecordOnly(bool enabled);

private:
    QPushButton* m_run = nullptr;
    QPushButton* m_record = nullptr;
    HelpButton* m_help = nullptr;
    QString m_runText = QStringLiteral("Run");
    bool m_recording = false;
};

}  // namespace tessaro
