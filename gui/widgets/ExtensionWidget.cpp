/*
 * Builds a title row over a content area and ties two independent states to it: the button shows
 * or hides the content, the check box enables or disables it. The check box and the label both
 * exist from the start, and setCheckable decides which of them is seen.
 */
#include "gui/widgets/ExtensionWidget.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace tessaro {

ExtensionWidget::ExtensionWidget(const QString& title, bool checkable, QWidget* parent)
    : QWidget(parent),
      m_main(new QVBoxLayout(this)),
      m_title(new QHBoxLayout),
      m_button(new QPushButton(QStringLiteral("+"))),
      m_check(new QCheckBox(title)),
      m_label(new QLabel(title)),
      m_content(new QWidget),
      m_checkable(checkable)
{
    m_main->setContentsMargins(0, 0, 0, 0);
    m_button->setCheckable(true);
    const QFontMetrics metrics(m_button->font());
    // The fixed width keeps the title in place when the text switches between "+" and "-"; it is
    // at least the font height.
    m_button->setFixedWidth(std::max(metrics.horizontalAdvance(QStringLiteral("+")) + 10, metrics.height()));
    m_title->addWidget(m_button);
    m_title->addWidget(m_check);
    m_title->addWidget(m_label);
    m_title->addStretch();
    m_main->addLayout(m_title);
    m_main->addWidget(m_content);
    m_content->hide();

    connect(m_button, &QPushButton::toggled, this, &ExtensionWidget::toggled);
    connect(m_check, &QCheckBox::toggled, this, &ExtensionWidget::stateToggled);
    connect(m_check, &QCheckBox::toggled, m_content, &QWidget::setEnabled);
    // Comes after the layouts have given the title widgets their parent, since showing a widget
    // without one would open it as a window of its own.
    setCheckable(checkable);
}

// The children and layouts go with the widget through Qt's ownership.
ExtensionWidget::~ExtensionWidget() = default;

void ExtensionWidget::toggled(bool visible)
{
    m_button->setText(visible ? QStringLiteral("-") : QStringLiteral("+"));
    m_content->setVisible(visible);
    emit visibleToggled(visible);
}

void ExtensionWidget::setContentLayout(QLayout* layout)
{
    layout->setContentsMargins(11, 0, 0, 0);
    // Qt accepts a layout only while the widget has none, so this works once per section.
    m_content->setLayout(layout);
    // The box signals changes only, so a box that was never ticked has not disabled the content
    // yet; its state is applied here.
    m_content->setEnabled(!m_checkable || m_check->isChecked());
}

void ExtensionWidget::setCheckable(bool checkable)
{
    m_checkable = checkable;
    m_check->setVisible(checkable);
    m_label->setVisible(!checkable);
    // Only a plain section forces its content on; a checkable one keeps it as
    // it is until its box is toggled or its content layout is installed.
    if (!checkable)
        m_content->setEnabled(true);
}

void ExtensionWidget::setChecked(bool checked)
{
    m_check->setChecked(checked);
}

bool ExtensionWidget::isChecked() const
{
    // A plain section answers with the state of its hidden box, which starts unticked although the
    // content is enabled.
    return m_check->isChecked();
}

}  // namespace tessaro
