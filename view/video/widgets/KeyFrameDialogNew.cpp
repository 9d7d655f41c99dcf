/*
 * Fills a tabbed dialog with the current values of the 3D renderer's variables. buildWidgets()
 * walks the children of the Renderer3D instance and opens a page for each one that is itself a
 * group, and addEditors() picks the widget by the variable's dynamic type. No editor is connected
 * back to its variable, so a changed number stays in its box.
 */
#include "view/video/widgets/KeyFrameDialogNew.h"

#include "view/vars/Var.h"
#include "view/vars/Vars.h"
#include "view/view3d/Renderer3D.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QLabel>
#include <QSpinBox>
#include <QTabWidget>

#include <limits>

namespace tessaro {

namespace {

// The editor of one variable in the row's column 1 onwards; a type without
// an editor keeps the label alone.
void addEditors(QGridLayout* rows, int row, VarBase* variable)
{
    constexpr double wide = std::numeric_limits<double>::max();
    if (auto* integer = dynamic_cast<Var<int>*>(variable)) {
        auto* box = new QSpinBox;
        // The range comes before the value: a fresh QSpinBox runs from 0 to 99, and setValue()
        // would clamp anything outside that.
        box->setRange(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
        box->setValue(integer->value());
        rows->addWidget(box, row, 1);
    } else if (auto* real = dynamic_cast<Var<double>*>(variable)) {
        auto* box = new QDoubleSpinBox;
        box->setRange(-wide, wide);
        // Also set ahead of the value, because setValue() rounds to the decimals in force, 2 by
        // default.
        box->setDecimals(6);
        box->setValue(real->value());
        rows->addWidget(box, row, 1);
    } else if (auto* flag = dynamic_cast<VarBool*>(variable)) {
        auto* box = new QCheckBox;
        box->setChecked(flag->value());
        rows->addWidget(box, row, 1);
    } else if (auto* list = dynamic_cast<VarVector<int>*>(variable)) {
        // The elements stand side by side: three of them fill columns 1 to 3, and an empty list
        // leaves the label alone.
        int column = 1;
        for (const int element : list->value()) {
            auto* box = new QSpinBox;
            box->setRange(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
            box->setValue(element);
            rows->addWidget(box, row, column++);
        }
    }
}

}  // namespace

KeyFrameDialogNew::KeyFrameDialogNew() : TSDialog(nullptr, Qt::WindowFlags(), true, false)
{
    setWindowTitle(QStringLiteral("Key Frames"));
    setMinimumSize(600, 550);
    createButtons();
}

KeyFrameDialogNew::~KeyFrameDialogNew() = default;

QLayout* KeyFrameDialogNew::buildWidgets()
{
    auto* grid = new QGridLayout;
    auto* tabs = new QTabWidget;
    for (VarBase* child : Renderer3D::instance().children()) {
        auto* group = dynamic_cast<Vars*>(child);
        if (!group)
            continue;
        auto* page = new QWidget;
        auto* rows = new QGridLayout(page);
        int row = 0;
        for (VarBase* variable : group->children()) {
            rows->addWidget(new QLabel(variable->name()), row, 0);
            addEditors(rows, row, variable);
            ++row;
        }
        // `row` is now one past the last variable; this empty row takes the spare height and keeps
        // the editors together at the top.
        rows->setRowStretch(row, 1);
        tabs->addTab(page, group->name());
    }
    grid->addWidget(tabs, 0, 0);
    return grid;
}

void KeyFrameDialogNew::clickedOk()
{
    // OK leaves the dialog open; the editors write nowhere.
}

}  // namespace tessaro
