/*
 * Puts a key-frame table between buttons and two scroll bars and wires them together. The bars
 * drive the table's offsets, while the table asks for a vertical scroll by signal; ScrollVertical
 * turns that into a range and a value on the bar, which reports the value back to the table. The
 * bar and the table thus stay in step without a position stored here. ScrollVertical uses the bar
 * that buildWidgets creates, so buildWidgets has to run first.
 */
#include "view/video/KeyFrameDialogx.h"

#include "view/video/KeyFrameTable.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QPushButton>
#include <QScrollBar>

namespace tessaro {

KeyFrameDialogx::KeyFrameDialogx(int lastFrame)
    : TSDialog(nullptr, Qt::WindowFlags(), true, false)
    , lastFrame(lastFrame)
{
    setWindowTitle(QStringLiteral("Key Frames"));
    setMinimumSize(600, 550);
    createButtons();
}

QLayout* KeyFrameDialogx::buildWidgets()
{
    auto* layout = new QGridLayout;
    auto* add = new QPushButton(QStringLiteral("Add Keyframe"));
    auto* remove = new QPushButton(QStringLiteral("Delete Keyframe"));
    layout->addWidget(add, 0, 0);
    layout->addWidget(remove, 0, 1);
    // Shown for the layout; they have no action.
    layout->addWidget(new QPushButton(QStringLiteral("Get Current")), 0, 2);
    layout->addWidget(new QPushButton(QStringLiteral("Set Current")), 0, 3);

    table = new KeyFrameTable(lastFrame);
    layout->addWidget(table, 1, 0, 1, 4);
    verticalScrollBar = new QScrollBar(Qt::Vertical);
    // The header and four rows at 60 pixels make 300: a table 300 high gives a maximum of 150, one
    // 480 high gives 0.
    const int s = (int(table->rows.size()) + 1) * 60;
    const int h = table->height();
    verticalScrollBar->setMinimum(0);
    verticalScrollBar->setMaximum(h <= s ? s - h / 2 : 0);
    layout->addWidget(verticalScrollBar, 1, 4);

    horizontalScrollBar = new QScrollBar(Qt::Horizontal);
    horizontalScrollBar->setRange(-3, lastFrame - 20);
    horizontalScrollBar->setValue(-3);
    layout->addWidget(horizontalScrollBar, 3, 0, 1, 4);
    layout->addWidget(new QPushButton(QStringLiteral("Delete Column")), 4, 0);
    layout->addWidget(new QCheckBox(QStringLiteral("Interpolation")), 4, 1);

    // Connected after the ranges are set, so the set-up above sends no scroll value to the table.
    connect(verticalScrollBar, &QScrollBar::valueChanged, table, &KeyFrameTable::SetVerticalScrollValue);
    connect(horizontalScrollBar, &QScrollBar::valueChanged, table, &KeyFrameTable::SetHorizontalScrollValue);
    connect(table, &KeyFrameTable::ScrollVertical, this, &KeyFrameDialogx::ScrollVertical);
    connect(add, &QPushButton::clicked, table, &KeyFrameTable::AddKeyFrame);
    connect(remove, &QPushButton::clicked, table, &KeyFrameTable::DeleteKeyFrame);
    return layout;
}

void KeyFrameDialogx::clickedOk()
{
    // OK leaves the dialog open: it closes by Cancel or the window's close button.
}

void KeyFrameDialogx::ScrollVertical(int a, int b)
{
    // The range goes in before the value because setValue clamps to the range in force; a request
    // for 250 under an old maximum of 100 would stop at 100.
    verticalScrollBar->setMinimum(0);
    verticalScrollBar->setMaximum(b);
    verticalScrollBar->setValue(a);
    if (a > b)
        verticalScrollBar->setValue(b);
    if (a < 0)
        verticalScrollBar->setValue(0);
}

}  // namespace tessaro
