/*
 * Checks the list of properties in which ticking a row shows its curve and hands it a colour. A
 * ticked component takes a colour from the shared pool and is announced with selected(); unticking
 * gives the colour back and is announced with deselected(). The main box of a row with several
 * components mirrors their boxes, and the checks count signals to make sure that this mirroring
 * does not announce or colour anything a second time. Removal goes through the owner: a row asks,
 * the view passes the request on with the name, and the row goes when the removal slot is called.
 */
#include "view/video/PropertyView.h"

#include "gui/util/TextMetrics.h"

#include <QCheckBox>
#include <QListWidget>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace tessaro {
namespace {

class PropertyViewTest : public testing::Test
{
protected:
    // The spies attach to the view, and the view gets a pointer to the pool, so the members must
    // stay declared as pool, view, spies.
    PropertyViewTest()
        : view(&pool, nullptr)
        , selected(&view, &PropertyView::selected)
        , deselected(&view, &PropertyView::deselected)
    {
    }

    PropertyView_ListItem* add(const char* descriptor, const char* name)
    {
        view.addProperty(InterpolationDescription(QString::fromLatin1(descriptor), QString::fromLatin1(name)));
        // The new row is the last one. A descriptor that gets no row leaves the count as it was,
        // so callers testing that ignore the result.
        return view.row(view.rowCount() - 1);
    }

    QStringList selectedNames() const
    {
        QStringList names;
        for (const QList<QVariant>& call : selected)
            names << call.at(0).toString();
        return names;
    }

    QList<QColor> pool;
    PropertyView view;
    QSignalSpy selected;
    QSignalSpy deselected;
};

TEST_F(PropertyViewTest, TickedRowsTakeAndReturnPoolColours)
{
    PropertyView_ListItem* a = add("DOUBLE", "Camera:HDG");
    PropertyView_ListItem* b = add("DOUBLE", "Camera:ATT");
    PropertyView_ListItem* c = add("DOUBLE", "Camera:BNK");
    PropertyView_ListItem* d = add("INT", "Isosurface:Isovalue");
    // A single value has no components to unfold.
    EXPECT_FALSE(a->expandBox->isEnabled());
    for (PropertyView_ListItem* row : {a, b, c})
        row->mainBox->setChecked(true);
    EXPECT_EQ(selectedNames(), (QStringList{"Camera:HDG", "Camera:ATT", "Camera:BNK"}));
    // The pool starts empty and still yields colours: red, green and blue come first, in this
    // order.
    EXPECT_EQ(selected.at(0).at(1).value<QColor>(), QColor(255, 0, 0));
    EXPECT_EQ(selected.at(1).at(1).value<QColor>(), QColor(0, 255, 0));
    EXPECT_EQ(selected.at(2).at(1).value<QColor>(), QColor(0, 0, 255));

    b->mainBox->setChecked(false);
    ASSERT_EQ(deselected.count(), 1);
    EXPECT_EQ(deselected.at(0).at(0).toString(), QStringLiteral("Camera:ATT"));
    // The green returned by the second row is handed out before any new colour, so the fourth row
    // gets green.
    d->mainBox->setChecked(true);
    EXPECT_EQ(selected.last().at(0).toString(), QStringLiteral("Isosurface:Isovalue"));
    EXPECT_EQ(selected.last().at(1).value<QColor>(), QColor(0, 255, 0));

    // After clearing the next colour is red again.
    view.clear();
    EXPECT_EQ(view.rowCount(), 0);
    EXPECT_EQ(takePoolColour(pool), QColor(255, 0, 0));
}

TEST_F(PropertyViewTest, MainBoxMirrorsItsComponents)
{
    PropertyView_ListItem* spacing = add("INT;3;KeyDescription(X,Y,Z)", "Raycast:Spacing");
    ASSERT_EQ(spacing->componentBoxes.size(), 3);
    EXPECT_EQ(spacing->componentBoxes[1]->text(), QStringLiteral("Y"));
    // The main box stands for its components: three signals with the suffixes ::0 to ::2, and none
    // with the bare name.
    spacing->mainBox->setChecked(true);
    EXPECT_EQ(selectedNames(), (QStringList{"Raycast:Spacing::0", "Raycast:Spacing::1", "Raycast:Spacing::2"}));
    for (QCheckBox* box : spacing->componentBoxes)
        EXPECT_TRUE(box->isChecked());

    // The main box becomes partial and later unticked only as a reflection. If that change acted
    // like a user's click, it would untick the other components or raise the counts above one
    // signal per box.
    spacing->componentBoxes[1]->setChecked(false);
    EXPECT_EQ(spacing->mainBox->checkState(), Qt::PartiallyChecked);
    ASSERT_EQ(deselected.count(), 1);
    EXPECT_EQ(deselected.last().at(0).toString(), QStringLiteral("Raycast:Spacing::1"));
    spacing->componentBoxes[0]->setChecked(false);
    spacing->componentBoxes[2]->setChecked(false);
    EXPECT_EQ(spacing->mainBox->checkState(), Qt::Unchecked);
    EXPECT_EQ(deselected.count(), 3);
    EXPECT_EQ(selected.count(), 3);

    // Ticking all components one by one ticks the main box.
    for (QCheckBox* box : spacing->componentBoxes)
        box->setChecked(true);
    EXPECT_EQ(spacing->mainBox->checkState(), Qt::Checked);
    EXPECT_EQ(selected.count(), 6);
    spacing->mainBox->setChecked(false);
    EXPECT_EQ(deselected.count(), 6);
}

TEST_F(PropertyViewTest, StatesSetFromOutsideTakeOneColourEach)
{
    PropertyView_ListItem* spacing = add("INT;3;KeyDescription(X,Y,Z)", "Raycast:Spacing");
    // Setting a state from code moves the check box too, yet the box must not trigger a second
    // announcement: one call, one signal.
    spacing->setComponentState(true, 1, true);
    EXPECT_EQ(selectedNames(), (QStringList{"Raycast:Spacing::1"}));
    EXPECT_TRUE(spacing->componentBoxes[1]->isChecked());
    EXPECT_EQ(spacing->mainBox->checkState(), Qt::PartiallyChecked);
    spacing->setComponentState(false, 1, true);
    EXPECT_EQ(deselected.count(), 1);
    EXPECT_EQ(spacing->mainBox->checkState(), Qt::Unchecked);

    PropertyView_ListItem* hdg = add("DOUBLE", "Camera:HDG");
    hdg->setMainState(true, true);
    EXPECT_TRUE(hdg->mainBox->isChecked());
    EXPECT_EQ(selected.count(), 2);
    // The component above took red and gave it back, so this row gets red again. A colour taken
    // twice and returned once would show here as another colour.
    EXPECT_EQ(selected.last().at(1).value<QColor>(), QColor(255, 0, 0));
    hdg->setMainState(false, true);
    EXPECT_EQ(deselected.count(), 2);
    // Red came back once, then the pool's own order goes on.
    EXPECT_EQ(takePoolColour(pool), QColor(255, 0, 0));
    // Had red been put back twice, this second take would yield red once more instead of green.
    EXPECT_EQ(takePoolColour(pool), QColor(0, 255, 0));
}

TEST_F(PropertyViewTest, RowHeightsFollowExpansion)
{
    const int h = getLabelHeight();
    PropertyView_ListItem* row = add("DOUBLE;4", "Camera:Quaternion");
    // A new row has its own starting height, which differs from the one after folding. With a
    // label height of 13 it is 31, unfolded 2 * 4 * 15 = 120, and folded again 2 * 13 + 2 = 28.
    EXPECT_EQ(row->listEntry->sizeHint().height(), int(float(h) / 13.0f * 31.0f));
    row->expandBox->setChecked(true);
    EXPECT_EQ(row->listEntry->sizeHint().height(), 2 * 4 * (h + 2));
    // Hidden is asked for and not visible, because the view itself is never shown and a child of
    // an unshown widget does not count as visible.
    EXPECT_FALSE(row->componentBoxes[3]->isHidden());
    row->expandBox->setChecked(false);
    EXPECT_EQ(row->listEntry->sizeHint().height(), 2 * h + 2);
    EXPECT_TRUE(row->componentBoxes[3]->isHidden());
}

TEST_F(PropertyViewTest, ListOperationsAndMenu)
{
    // Neither a BOOL nor a number marked NotInterpolate has a curve to show, so both leave the
    // list empty.
    add("BOOL", "StructureShown");
    add("DOUBLE;NotInterpolate", "STL:Transparency");
    EXPECT_EQ(view.rowCount(), 0);

    PropertyView_ListItem* hdg = add("DOUBLE", "Camera:HDG");
    add("DOUBLE", "Light:HDG");
    PropertyView_ListItem* att = add("DOUBLE", "Camera:ATT");
    EXPECT_EQ(hdg->menuEntries(), (QStringList{"Show", "Remove"}));
    // One call ticks the rows belonging to Camera, in row order, and passes over Light:HDG.
    view.selectMatching("Camera");
    EXPECT_EQ(selectedNames(), (QStringList{"Camera:HDG", "Camera:ATT"}));
    EXPECT_EQ(att->menuEntries(), (QStringList{"Hide", "Remove"}));
    att->Hide();
    EXPECT_EQ(deselected.last().at(0).toString(), QStringLiteral("Camera:ATT"));

    QSignalSpy removal(&view, &PropertyView::RemoveProperty);
    // The row only asks. The view reports the name but keeps the row, as the count of 3 below
    // shows, until removeProperty_slot() is called with it.
    emit hdg->RemoveMe();
    ASSERT_EQ(removal.count(), 1);
    EXPECT_EQ(removal.at(0).at(0).toString(), QStringLiteral("Camera:HDG"));

    view.removeProperty_slot("Camera");  // exact names only
    EXPECT_EQ(view.rowCount(), 3);
    view.removeProperty_slot("Camera:HDG");
    EXPECT_EQ(view.rowCount(), 2);
    EXPECT_EQ(view.row(0)->name(), QStringLiteral("Light:HDG"));

    // Starting from no ticked row makes selectAll() announce the rows from top to bottom, so the
    // last name is that of the bottom row.
    view.deselectAll();
    view.selectAll();
    EXPECT_EQ(selected.last().at(0).toString(), QStringLiteral("Camera:ATT"));
}

}  // namespace
}  // namespace tessaro
