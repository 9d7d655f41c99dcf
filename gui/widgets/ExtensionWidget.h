#pragma once

#include <QWidget>

class QCheckBox;
class QHBoxLayout;
class QLabel;
class QLayout;
class QPushButton;
class QVBoxLayout;

namespace tessaro {

// A collapsible section of a long settings page: a title row with a "+"/"-"
// button over a content area that starts hidden. A checkable section titles
// itself with a check box that enables or disables its content (it stays
// expandable while off); a plain one shows a label and is always enabled.
class ExtensionWidget : public QWidget
{
    Q_OBJECT

public:
    explicit ExtensionWidget(const QString& title, bool checkable, QWidget* parent = nullptr);
    ~ExtensionWidget() override;

    // Installs the layout of the content area, indented under the button.
    virtual void setContentLayout(QLayout* layout);
    void setCheckable(bool checkable);
    bool isCheckable() const { return m_checkable; }
    // Emits stateToggled when the state changes.
    void setChecked(bool checked);
    bool isChecked() const;

    QPushButton* expandButton() const { return m_button; }
    QCheckBox* titleCheckBox() const { return m_check; }
    QLabel* titleLabel() const { return m_label; }
    QWidget* content() const { return m_content; }

signals:
    void visibleToggled(bool visible);
    void stateToggled(bool on);

public slots:
    void toggled(bool visible);

private:
    QVBoxLayout* m_main;
    QHBoxLayout* m_title;
    QPushButton* m_button;
    QCheckBox* m_check;
    QLabel* m_label;
    QWidget* m_content;
    bool m_checkable;
};

}  // namespace tessaro
