#pragma once

#include "gui/inputs/DialogInput.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QString>

namespace tessaro {

class InputGroup;

// A check box that switches the use of a file on, with the file name and a
// browse button. Keys: "Use" + stem + "File" and stem + "FileName".
class CheckedFileInput : public QCheckBox, public DialogInput
{
    Q_OBJECT

public:
    CheckedFileInput(InputGroup* group, const QString& label, const QString& keyStem, const QString& toolTip,
                     const QString& filePattern);
    ~CheckedFileInput() override;

    void write(SettingsMap& map) override;
    void read(SettingsMap& map) override;
    bool check(QString& message) override;
    void addToLayout(QGridLayout* grid, int row, int column) override;

    QLineEdit* fileEdit() const { return edit; }
    QPushButton* browseButton() const { return button; }
    const QString& fileFilter() const { return filter; }

public slots:
    void browse();

private:
    QPointer<QLineEdit> edit;
    QPointer<QPushButton> button;
    QString useKey;
    QString fileKey;
    QString filter;
};

}  // namespace tessaro
