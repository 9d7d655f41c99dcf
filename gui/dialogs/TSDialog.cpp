#include "gui/dialogs/TSDialog.h"

#include "gui/dialogs/RunGuarded.h"

#include <QGridLayout>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>

namespace tessaro {

TSDialog::TSDialog(QWidget* parent, Qt::WindowFlags flags, bool showLogoFlag, bool closeOnlyFlag)
    : QDialog(parent, flags)
    , showLogo(showLogoFlag)
    , closeOnly(closeOnlyFlag)
{
    // A system menu, maximize and close, but neither minimize nor context help.
    setWindowFlags(Qt::Window);
    setWindowFlags(windowFlags() & ~Qt::WindowMinimizeButtonHint);
}

TSDialog::~TSDialog() = default;

namespace {

QToolButton* makeToolButton(const char* icon, const char* toolTip)
{
    auto* button = new QToolButton;
    button->setIcon(QIcon(QPixmap(QString::fromLatin1(icon))));
    button->setAutoRaise(true);
    button->setToolTip(QString::fromLatin1(toolTip));
    return button;
}

}  // namespace

void TSDialog::createButtons()
{
    auto* grid = new QGridLayout;
    setLayout(grid);
    if (showLogo)
        setContentsMargins(5, 50, 5, 5);  // keeps the logo clear of the layout

    logo = QPixmap(QStringLiteral(":/TSLogo"));

    m_separator = new QLabel;
    m_separator->setFrameStyle(QFrame::HLine | QFrame::Raised);
    m_separator->setLineWidth(1);
    m_separator->setMidLineWidth(1);

    okButton = new QPushButton(QStringLiteral("OK"));
    cancelButton = new QPushButton(QStringLiteral("Cancel"));
    applyButton = new QPushButton(QStringLiteral("Apply"));
    closeButton = new QPushButton(QStringLiteral("Close"));
    loadButton = makeToolButton(":/TPSopenIcon", "Load settings from file.");
    saveButton = makeToolButton(":/TPSsaveIcon", "Save current settings to file.");
    setStartupButton = makeToolButton(":/SaveStartUpIcon", "Set current settings as start-up settings.");
    restoreButton = makeToolButton(":/LoadBuiltInIcon", "Load built-in default settings.");
    restoreStartupButton = makeToolButton(":/LoadStartUpIcon", "Load start-up settings.");

    grid->addWidget(m_separator, 4, 0, 1, 9, Qt::AlignBottom);
    grid->addWidget(saveButton, 5, 0);
    grid->addWidget(loadButton, 5, 1);
    grid->addWidget(restoreButton, 5, 2);
    grid->addWidget(restoreStartupButton, 5, 3);
    grid->addWidget(setStartupButton, 5, 4);
    grid->addWidget(applyButton, 5, 6);
    grid->addWidget(okButton, 5, 7);
    grid->addWidget(cancelButton, 5, 8);
    grid->addWidget(closeButton, 5, 8);

    connect(okButton, &QPushButton::clicked, this, &TSDialog::clickedOk);
    connect(cancelButton, &QPushButton::clicked, this, &TSDialog::clickedCancel);
    connect(saveButton, &QToolButton::clicked, this, &TSDialog::clickedSave);
    connect(loadButton, &QToolButton::clicked, this, &TSDialog::clickedLoad);
    connect(restoreButton, &QToolButton::clicked, this, &TSDialog::clickedRestore);
    connect(setStartupButton, &QToolButton::clicked, this, &TSDialog::clickedSetStartup);
    connect(restoreStartupButton, &QToolButton::clicked, this, &TSDialog::clickedRestoreStartup);
    connect(applyButton, &QPushButton::clicked, this, &TSDialog::clickedApply);
    connect(closeButton, &QPushButton::clicked, this, &TSDialog::clickedClose);

    if (QLayout* content = runGuarded(this, [this] { return buildWidgets(); }, static_cast<QLayout*>(nullptr)))
        grid->addLayout(content, 2, 0, 1, 9);

    grid->setRowStretch(2, 2);
    grid->setRowStretch(4, -1);
    grid->setRowStretch(5, -1);
    grid->setColumnStretch(5, 1);
}

void TSDialog::setSaveButtonVisible(bool visible)
{
    saveButton->setVisible(visible);
}

void TSDialog::setLoadButtonVisible(bool visible)
{
    loadButton->setVisible(visible);
}

void TSDialog::setRestoreButtonVisible(bool visible)
{
    restoreButton->setVisible(visible);
}

void TSDialog::setRestoreStartupButtonVisible(bool visible)
{
    restoreStartupButton->setVisible(visible);
}

void TSDialog::setSetStartupButtonVisible(bool visible)
{
    setStartupButton->setVisible(visible);
}

void TSDialog::setCancelButtonVisible(bool visible)
{
    cancelButton->setVisible(visible);
}

void TSDialog::clickedCancel()
{
    reject();
}

void TSDialog::clickedSave()
{
}

void TSDialog::clickedLoad()
{
}

void TSDialog::clickedRestore()
{
}

void TSDialog::clickedRestoreStartup()
{
}

void TSDialog::clickedSetStartup()
{
}

void TSDialog::clickedApply()
{
}

void TSDialog::clickedClose()
{
    accept();
}

void TSDialog::enableOk(bool enabled)
{
    okButton->setEnabled(enabled);
}

int TSDialog::exec()
{
    if (applyButton) {
        applyButton->setVisible(false);
        closeButton->setVisible(false);
    }
    return runGuarded(this, [this] { return QDialog::exec(); }, 0);
}

void TSDialog::show()
{
    if (!okButton) {
    } else if (closeOnly) {
        cancelButton->setVisible(false);
        okButton->setVisible(false);
        applyButton->setVisible(false);
    } else {
        closeButton->setVisible(false);
    }
    setAttribute(Qt::WA_QuitOnClose, false);
    setVisible(true);
}

QRect TSDialog::logoRect() const
{
    if (!showLogo || logo.isNull())
        return QRect();
    // The strip above the content is 50 pixels high: from 10 down, at most
    // 28 pixels leave the first row of the content clear.
    return QRect(QPoint(10, 10), logo.size().scaled(140, 28, Qt::KeepAspectRatio));
}

void TSDialog::paintEvent(QPaintEvent* event)
{
    QDialog::paintEvent(event);
    if (!showLogo)
        return;
    if (!logo.isNull()) {
        QPainter painter(this);
        painter.drawPixmap(logoRect(), logo);
    }
    if (width() < 150)
        setMinimumWidth(150);
}

}  // namespace tessaro
