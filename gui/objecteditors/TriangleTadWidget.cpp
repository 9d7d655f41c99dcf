/*
 * Shows a triangle plate as text fields and turns them back into a settings block. The fields hold
 * lengths in the current display unit, and m_unitFactor says how many of those units make a metre,
 * so the factor and the texts must change together. Reading and writing both pass through a
 * TriangleTAD, which handles the block's format. lengthEdits gathers the fields that carry a unit,
 * and m_parts gathers the widgets that vanish when the row is minimised.
 */
#include "gui/objecteditors/TriangleTadWidget.h"

#include "core/settings/SettingsMap.h"
#include "structure/objects/TriangleTAD.h"

#include <QGridLayout>
#include <QLabel>

namespace tessaro {

using namespace editorfields;

namespace {

// In the order of lengthLabels; setUnit rebuilds the captions from these names. The normal is left
// out because its label never shows a unit.
const char* const triangleLengthNames[5] = {"Center", "Point 1", "Point 2", "Point 3", "Thickness"};

}  // namespace

TriangleTadWidget::TriangleTadWidget(int id) : TadSettingsWidget(id)
{
    // The style's margins would take the width the numbers need in the object
    // list's editor column.
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(2, 2, 2, 2);
    // Rows 0 to 3 are the centre and the three points, but row 4 is the normal, not the thickness
    // as in triangleLengthNames. The thickness gets its default where it is made.
    const char* defaults[5][3] = {{"2e-5", "2e-5", "2e-5"}, {"-2e-5", "0", "0"}, {"2e-5", "-2e-5", "0"},
                                  {"2e-5", "2e-5", "0"}, {"0", "0", "1"}};
    for (int row = 0; row < 5; ++row) {
        lengthLabels[row] =
            new QLabel(QString::fromLatin1(triangleLengthNames[row]) + QStringLiteral(" [m]"), this);
        // A widget that is not added to m_parts would stay visible in a minimised row.
        m_parts << lengthLabels[row];
    }
    for (int row = 0; row < 4; ++row) {
        grid->addWidget(lengthLabels[row], row, 0);
        editorfields::Edits3& edits = row == 0 ? center : points[row - 1];
        for (int i = 0; i < 3; ++i) {
            edits[i] = makeEdit(this, QString::fromLatin1(defaults[row][i]));
            grid->addWidget(edits[i], row, i + 1);
            m_parts << edits[i];
        }
    }
    grid->addWidget(lengthLabels[4], 4, 0);
    thickness = makeEdit(this, QStringLiteral("4e-6"));
    grid->addWidget(thickness, 4, 1, 1, 3);
    auto* normalLabel = new QLabel(QStringLiteral("Normal"), this);
    grid->addWidget(normalLabel, 5, 0);
    m_parts << thickness << normalLabel;
    for (int i = 0; i < 3; ++i) {
        normal[i] = makeEdit(this, QString::fromLatin1(defaults[4][i]));
        grid->addWidget(normal[i], 5, i + 1);
        m_parts << normal[i];
    }
    // Connected after the defaults are in place, so filling the new form reports no edit.
    QList<QLineEdit*> all = lengthEdits();
    all << normal[0] << normal[1] << normal[2];
    for (QLineEdit* edit : all)
        connect(edit, &QLineEdit::textChanged, this, &TriangleTadWidget::emitObEdited);
}

// The 13 fields with a unit: three for the centre, nine for the points and the thickness. Callers
// that need the normal too must add it themselves.
QList<QLineEdit*> TriangleTadWidget::lengthEdits() const
{
    QList<QLineEdit*> edits{center[0], center[1], center[2]};
    for (const editorfields::Edits3& point : points)
        edits << point[0] << point[1] << point[2];
    edits << thickness;
    return edits;
}

void TriangleTadWidget::writeToMap(SettingsMap& map)
{
    // Dividing by the factor gives metres: at 1e6 units per metre, a shown 20 is written as 2e-5.
    // The normal is passed on undivided.
    const double f = m_unitFactor;
    auto metres = [f](const Vec3<double>& v) { return Vec3<double>{v.x / f, v.y / f, v.z / f}; };
    TriangleTAD(metres(editVector(center)), metres(editVector(points[0])), metres(editVector(points[1])),
                metres(editVector(points[2])), editValue(thickness) / f, editVector(normal))
        .writeToMap(map);
}

void TriangleTadWidget::readFromMap(SettingsMap& map)
{
    TriangleTAD triangle;
    QString errors;
    triangle.readFromMap(map, errors);
    // The object writes itself to a fresh block and the fields are filled from that, so they show
    // the values as the object holds them. The keys below must match those TriangleTAD writes.
    SettingsMap block;
    triangle.writeToMap(block);
    blockInputSignals(true);
    showVector(center, block.getVec3(QStringLiteral("Position")), true);
    for (int i = 0; i < 3; ++i)
        showVector(points[i], block.getVec3(QStringLiteral("Point%1").arg(i + 1)), true);
    thickness->setText(exactText(block.getDouble(QStringLiteral("Thickness"))));
    showVector(normal, block.getVec3(QStringLiteral("Normal")), true);
    blockInputSignals(false);
    // The fields now hold metres, so the factor has to be 1 for the next setUnit or writeToMap to
    // scale them correctly.
    m_unitFactor = 1.0;
}

// Blocks do not nest: a call with false also lifts a block set earlier by a caller.
void TriangleTadWidget::blockInputSignals(bool block)
{
    for (QLineEdit* edit : lengthEdits())
        edit->blockSignals(block);
    for (QLineEdit* edit : normal)
        edit->blockSignals(block);
}

void TriangleTadWidget::setUnit(double factor, const QString& unit)
{
    // Kept before it is overwritten, since each conversion needs the factor the texts were written
    // with.
    const double old = m_unitFactor;
    m_unitFactor = factor;
    for (QLineEdit* edit : lengthEdits())
        convertLength(edit, old, factor);
    for (int row = 0; row < 5; ++row)
        lengthLabels[row]->setText(QStringLiteral("%1 [%2]").arg(QString::fromLatin1(triangleLengthNames[row]), unit));
}

void TriangleTadWidget::setViewMode(bool expanded)
{
    for (QWidget* part : m_parts)
        part->setVisible(expanded);
}

}  // namespace tessaro
