/*
 * Checks a layer table against the weft model behind it, in both directions: cell edits and button
 * clicks must arrive in the model, and layers set on the model must appear in the table. Layer 1
 * takes a typed yarn count and pick, and the layers above it are scaled from these by their own
 * density. The edits go through the table's items with signals on, so the widget reacts to one
 * edit before the next is made. While the table shows an invalid entry, the model keeps its last
 * valid layers.
 */
#include "generators/weaves/layered/widgets/LayerWidget.h"

#include "generators/weaves/layered/BindingModel.h"
#include "generators/weaves/layered/ModelBase.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyleOptionViewItem>
#include <QTableWidget>

#include <gtest/gtest.h>

#include <memory>

namespace tessaro::Textavo::NewWeave {
namespace {

// The model is declared before the widget because the widget's constructor takes its weft model.
// Members are destroyed in reverse order, so the model also outlives the widget.
class LayerWidgetTest : public ::testing::Test
{
protected:
    LayerWidgetTest() : widget(QStringLiteral("X/Weft - Layer system"), model.getWeftModel()) {}

    // Layers count from 0 at the bottom of the table, so the row is mirrored: with three rows,
    // layer 0 is row 2 and layer 2 is row 0. The cell must already exist.
    QString text(int layer, int column) const
    {
        const QTableWidget* t = widget.table();
        return t->item(t->rowCount() - 1 - layer, column)->text();
    }
    // As a user edits a cell: the table's signals stay on.
    void edit(int layer, int column, const QString& value)
    {
        QTableWidget* t = widget.table();
        t->item(t->rowCount() - 1 - layer, column)->setText(value);
    }
    // Densities of layers 2 and up, as the example loader gives them.
    void exampleLayers(const std::vector<int>& densities, const QString& yarns, const QString& pick)
    {
        // Starts at 1 because the widget already holds one layer. The rows must be in the table
        // before edit() looks up their items.
        for (std::size_t k = 1; k < densities.size(); ++k) {
            widget.addLayer();
            widget.updateTable();
        }
        // Yarn count and pick go in before the densities: a density of 3 fits a yarn count of 9,
        // but not the count of 1 that the widget starts with.
        edit(0, 2, yarns);
        edit(0, 3, pick);
        for (std::size_t k = 0; k < densities.size(); ++k)
            edit(int(k), 1, QString::number(densities[k]));
    }

    BindingModel model;
    LayerWidget widget;
};

TEST_F(LayerWidgetTest, StartsWithOneLayerThatTheModelHolds)
{
    ASSERT_EQ(widget.table()->rowCount(), 1);
    EXPECT_EQ(text(0, 0), QStringLiteral("1"));
    EXPECT_EQ(text(0, 1), QStringLiteral("1"));
    EXPECT_EQ(text(0, 2), QStringLiteral("1"));
    EXPECT_EQ(text(0, 3), QStringLiteral("1.00"));
    EXPECT_EQ(text(0, 4), QStringLiteral("10.0000"));
    EXPECT_EQ(model.getWeftModel()->getLayers(), (std::vector<Layer>{{1, 1, 100.0}}));
    EXPECT_FALSE(widget.removeButton()->isEnabled());
    EXPECT_EQ(widget.table()->columnCount(), 5);
}

TEST_F(LayerWidgetTest, LayersFollowLayerOne)
{
    exampleLayers({1, 1, 2}, QStringLiteral("6"), QStringLiteral("6.5"));
    // Yarn count and pick grow with the density relative to layer 1: density 2 over 1 turns 6 into
    // 12 and 6.50 into 13.00. The distance is 10 divided by the pick, so 10 / 6.5 shows as 1.5385
    // and 10 / 13 as 0.7692.
    const struct
    {
        int layer;
        const char* yarns;
        const char* pick;
        const char* distance;
    } rows[] = {{0, "6", "6.50", "1.5385"}, {1, "6", "6.50", "1.5385"}, {2, "12", "13.00", "0.7692"}};
    for (const auto& r : rows) {
        EXPECT_EQ(text(r.layer, 2), QString::fromLatin1(r.yarns)) << r.layer;
        EXPECT_EQ(text(r.layer, 3), QString::fromLatin1(r.pick)) << r.layer;
        EXPECT_EQ(text(r.layer, 4), QString::fromLatin1(r.distance)) << r.layer;
        EXPECT_EQ(text(r.layer, 0), QString::number(r.layer + 1));
    }
    // The model holds 100 times the pick shown in the table, so 6.50 becomes 650.0.
    EXPECT_EQ(model.getWeftModel()->getLayers(),
              (std::vector<Layer>{{1, 6, 650.0}, {1, 6, 650.0}, {2, 12, 1300.0}}));
    EXPECT_TRUE(widget.removeButton()->isEnabled());
}

TEST_F(LayerWidgetTest, YarnCountNotDivisibleKeepsTheModel)
{
    exampleLayers({3, 2}, QStringLiteral("9"), QStringLiteral("3"));
    // Layer 1 has 9 yarns and pick 3 at density 3, so layer 2 at density 2 gets 9 / 3 * 2 = 6
    // yarns and pick 3 / 3 * 2 = 2.00.
    EXPECT_EQ(text(1, 2), QStringLiteral("6"));
    EXPECT_EQ(text(1, 3), QStringLiteral("2.00"));
    const auto before = model.getWeftModel()->getLayers();

    // Neither 9 nor 6 is divisible by 4, so the table is invalid after both edits and the model
    // must still equal the copy taken before them.
    edit(0, 1, QStringLiteral("4"));
    edit(0, 2, QStringLiteral("6"));
    EXPECT_EQ(widget.messageLabel()->text(), QStringLiteral("Layer 1: Yarn count not\ndivisable by density"));
    const QTableWidget* t = widget.table();
    EXPECT_EQ(t->item(1, 1)->background().color(), QColor(Qt::red));
    EXPECT_EQ(t->item(1, 2)->background().color(), QColor(Qt::red));
    EXPECT_EQ(model.getWeftModel()->getLayers(), before);

    // 8 / 4 = 2 yarns per unit of density, so the error clears and the held-back density arrives
    // too. Layer 2 follows with 2 * 2 = 4 yarns and 300 / 4 * 2 = 150.
    edit(0, 2, QStringLiteral("8"));
    EXPECT_TRUE(widget.messageLabel()->text().isEmpty());
    EXPECT_EQ(t->item(1, 1)->background().color(), QColor(Qt::white));
    EXPECT_EQ(model.getWeftModel()->getLayers(), (std::vector<Layer>{{4, 8, 300.0}, {2, 4, 150.0}}));
}

TEST_F(LayerWidgetTest, AddAndRemoveWorkOnTheTop)
{
    // Density 2 does not fit the starting yarn count of 1, so the model takes the new density only
    // with the second edit.
    edit(0, 1, QStringLiteral("2"));
    edit(0, 2, QStringLiteral("4"));
    widget.addButton()->click();
    ASSERT_EQ(widget.table()->rowCount(), 2);
    EXPECT_EQ(text(1, 1), QStringLiteral("1"));
    EXPECT_EQ(text(0, 1), QStringLiteral("2"));
    EXPECT_EQ(model.getWeftModel()->getLayers().size(), 2u);
    widget.removeButton()->click();
    ASSERT_EQ(widget.table()->rowCount(), 1);
    EXPECT_EQ(text(0, 1), QStringLiteral("2"));
    EXPECT_FALSE(widget.removeButton()->isEnabled());
    EXPECT_EQ(model.getWeftModel()->getLayers(), (std::vector<Layer>{{2, 4, 100.0}}));
}

TEST_F(LayerWidgetTest, OnlyTheEditableCellsTakeInput)
{
    exampleLayers({1, 1}, QStringLiteral("2"), QStringLiteral("5"));
    const QTableWidget* t = widget.table();
    // The flags are converted to bool because the bitwise test yields a QFlags value, not a truth
    // value.
    const auto editable = [t](int row, int column) { return bool(t->item(row, column)->flags() & Qt::ItemIsEditable); };
    // Row 1 is layer 1 (the bottom row), row 0 layer 2.
    EXPECT_TRUE(editable(0, 1));
    EXPECT_FALSE(editable(0, 2));
    EXPECT_FALSE(editable(0, 3));
    EXPECT_TRUE(editable(1, 2));
    EXPECT_TRUE(editable(1, 3));
    for (int row : {0, 1}) {
        EXPECT_FALSE(editable(row, 0));
        EXPECT_FALSE(editable(row, 4));
    }

    // The delegates store only what their validators accept.
    for (const char* input : {"0", "-3", "abc"}) {
        QAbstractItemDelegate* delegate = t->itemDelegateForColumn(1);
        const QModelIndex index = t->model()->index(1, 1);
        // The editor has no parent, so the unique_ptr is its only owner.
        std::unique_ptr<QWidget> editor(delegate->createEditor(nullptr, QStyleOptionViewItem(), index));
        auto* line = qobject_cast<QLineEdit*>(editor.get());
        ASSERT_NE(line, nullptr);
        // QLineEdit::setText() does not apply the validator, so the bad text really reaches
        // setModelData(), which has to refuse it and leave the cell as it was.
        line->setText(QString::fromLatin1(input));
        delegate->setModelData(editor.get(), t->model(), index);
        EXPECT_EQ(text(0, 1), QStringLiteral("1")) << input;
    }
    QAbstractItemDelegate* delegate = t->itemDelegateForColumn(3);
    const QModelIndex index = t->model()->index(1, 3);
    std::unique_ptr<QWidget> editor(delegate->createEditor(nullptr, QStyleOptionViewItem(), index));
    qobject_cast<QLineEdit*>(editor.get())->setText(QStringLiteral("0"));
    delegate->setModelData(editor.get(), t->model(), index);
    EXPECT_EQ(text(0, 3), QStringLiteral("5.00"));
}

TEST_F(LayerWidgetTest, ShowsTheModelsLayers)
{
    // The table follows the model without a call to updateTable(): 1500.0 shows as 15.00, and 10 /
    // 15 as 0.6667.
    model.getWeftModel()->setLayers({{1, 2, 1500.0}, {1, 2, 1500.0}});
    ASSERT_EQ(widget.table()->rowCount(), 2);
    EXPECT_EQ(text(1, 3), QStringLiteral("15.00"));
    EXPECT_EQ(text(1, 4), QStringLiteral("0.6667"));
}

}  // namespace
}  // namespace tessaro::Textavo::NewWeave
