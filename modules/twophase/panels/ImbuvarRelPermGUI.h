#pragma once

#include <QWidget>

class QPushButton;

namespace tessaro {

// The options row of the relative permeability: "Edit ..." opens its dialog.
class ImbuvarRelPermGUI : public QWidget
{
    Q_OBJECT

public:
    explicit ImbuvarRelPermGUI(QWidget* parent = nullptr);

    QPushButton* editButton() const { return m_edit; }

public slots:
    void startEditDialog();

private:
    QPushButton* m_edit = nullptr;
};

}  // namespace tessaro
