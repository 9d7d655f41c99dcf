#pragma once

#include "gui/inputs/DialogInput.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QObject>
#include <QPointer>
#include <QPushButton>
#include <QString>

namespace tessaro {

class ResultFileNameInput;

// A restart from an earlier result file ("Restart", "RestartFileName"). Not a
// widget itself: its check box, edit and button go into the caller's grid.
class RestartFileBox : public QObject, public DialogInput
{
    Q_OBJECT

public:
    // resultName, when given, is the dialog's own result file, which the
    // restart file must not be.
    RestartFileBox(const QString& extension, ResultFileNameInput* resultName, QObject* parent = nullptr);
    ~RestartFileBox() override;

    void write(SettingsMap& map) override;
    void read(SettingsMap& map) override;
    // With the restart on: the file exists, reads as a result file and is not
    // the dialog's result file.
    bool check(QString& message) override;
    void addToLayout(QGridLayout* grid, int row, int column) override;

    QCheckBox* checkBox() const { return m_check; }
    QLineEdit* fileEdit() const { return m_edit; }
    QPushButton* browseButton() const { return m_browse; }

public slots:
    void browseRestart();
    void toggleRestart(bool on);

private:
    QString m_extension;
    QPointer<ResultFileNameInput> m_resultName;
    QPointer<QCheckBox> m_check;
    QPointer<QLineEdit> m_edit;
    QPointer<QPushButton> m_browse;
};

}  // namespace tessaro
