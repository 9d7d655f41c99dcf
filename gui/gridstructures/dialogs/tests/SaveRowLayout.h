#pragma once

#include "gui/inputs/BoolInput.h"
#include "gui/inputs/FileInput.h"

#include <QApplication>
#include <QRect>
#include <QWidget>

#include <gtest/gtest.h>

namespace tessaro::testing {

// The grid dialogs' top row: the save check box spans three cells and the
// file input (label, edit, browse button) stands beside it, not over its
// text. Shows the dialog.
inline void expectSaveBoxBesideFileInput(QWidget& dialog, const BoolInput* save, const FileInput* file)
{
    dialog.show();
    QApplication::processEvents();
    const auto rect = [&dialog](const QWidget* w) { return QRect(w->mapTo(&dialog, QPoint(0, 0)), w->size()); };
    const QRect box = rect(save);
    EXPECT_FALSE(box.intersects(rect(file->label))) << "the check box text lies under the file input";
    EXPECT_FALSE(box.intersects(rect(file)));
    EXPECT_FALSE(box.intersects(rect(file->button)));
}

}  // namespace tessaro::testing
