/*
 * Declares a line edit that is its own dialog input, so one object serves as widget and as
 * settings entry.
 */
#pragma once

#include "gui/inputs/DialogInput.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>

namespace tessaro {

// The result file name of a solver dialog ("FileName").
class ResultFileNameInput : public QLineEdit, public DialogInput
{
    Q_OBJECT

public:
    explicit ResultFileNameInput(QWidget* parent);
    ~ResultFileNameInput() override;

    void write(SettingsMap& map) override;
    void read(SettingsMap& map) override;
    void addToLayout(QGridLayout* grid, int row, int column) override;

    QString getText() const { return text(); }

private:
    // Becomes null when the page that holds the label deletes it.
    QPointer<QLabel> m_label;
};

}  // namespace tessaro
