#pragma once

#include "gui/dialogs/TDialog.h"

#include <QColor>
#include <QPushButton>

#include <array>

class QCheckBox;
class QComboBox;
class QLabel;

namespace tessaro {

// A button showing a colour; a click opens the colour dialog on it.
class ColorButton : public QPushButton
{
    Q_OBJECT

public:
    explicit ColorButton(QWidget* parent = nullptr);
    QColor color() const { return m_color; }
    void setColor(const QColor& color);

signals:
    void colorChanged(QColor color);

private:
    void choose();

    QColor m_color{Qt::black};
};

// "Color & Visibility Options": the colour scheme, the 16 material colours
// with their visibility and the background. OK and Apply write the block
// "Tessaro:ColorOptions", keep the user's own colours in the start-up
// settings and update the live colour options; the dialog follows every
// change of those options, whoever made it.
class ColorsDialog : public TDialog
{
    Q_OBJECT

public:
    explicit ColorsDialog(QWidget* parent);

    QString commandName() override { return QStringLiteral("Tessaro:ColorOptions"); }
    bool readFromMap(SettingsMap& map) override;
    bool writeToMap(SettingsMap& map) override;
    bool applySettings() override;
    void show() override;

    QComboBox* schemeBox = nullptr;
    std::array<QLabel*, 16> idLabels{};
    std::array<ColorButton*, 16> pickers{};
    std::array<QCheckBox*, 16> visibleBoxes{};
    QLabel* backgroundLabel = nullptr;
    ColorButton* backgroundPicker = nullptr;

    // "%1,%2,%3"; a value of other than three integers gives no colour.
    static QString colorText(const QColor& color);
    static bool parseColor(SettingsMap& map, const QString& key, QColor& color);

public slots:
    void colorModeChanged(int mode);
    void changed();
    void updateLabels();

protected:
    QLayout* buildWidgets() override;
};

}  // namespace tessaro
