#pragma once

#include <QWidget>

class QPushButton;

namespace tessaro {

// The options row of a relative conductivity or diffusivity; the four values
// go unchanged to its dialog (kind 0 electric, 1 thermal, 2 diffusion).
class ImbuvarConductGUI : public QWidget
{
    Q_OBJECT

public:
    ImbuvarConductGUI(const QString& commandName, const QString& propertyTitle, const QString& fluxName, int kind,
                      QWidget* parent = nullptr);

    QPushButton* editButton() const { return m_edit; }
    const QString& commandName() const { return m_commandName; }

public slots:
    void startEditDialog();

private:
    QString m_commandName;
    QString m_propertyTitle;
    QString m_fluxName;
    int m_kind;
    QPushButton* m_edit = nullptr;
};

}  // namespace tessaro
