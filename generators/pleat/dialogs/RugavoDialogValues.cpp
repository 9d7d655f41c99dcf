/*
 * Moves pleat parameters between a settings map and the dialog's fields, and keeps voxel counts,
 * apertures, material labels and the preview in step with them. The map and the working members
 * hold lengths in metres; the fields show them in the chosen unit, with m_factor as the link.
 * readFromMap fills the working members first and then the fields, whose slots parse the text back
 * and recompute what depends on it. extraCheck judges the fields and the counts, and writeToMap
 * stores the fields. Slots divide by m_factor, so it must match a text's unit before that text is
 * set.
 */
#include "generators/pleat/dialogs/RugavoDialog.h"

#include "core/settings/SettingsMap.h"
#include "core/text/TextFormat.h"
#include "generators/pleat/PleatGeometry.h"
#include "generators/pleat/PleatShapeOutline.h"
#include "generators/pleat/widgets/PleatShapePreview.h"
#include "gui/inputs/ComboInput.h"
#include "gui/inputs/TextInput.h"
#include "modules/materialdb/widgets/MaterialChooserInput.h"
#include "structure/materials/ConstituentMaterials.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>

#include <algorithm>
#include <cmath>

namespace tessaro {

namespace {

// Radians in one degree. The fields and the map hold the full opening angle in degrees, while
// m_halfAngle is half of it in radians.
const double pleatDegree = M_PI / 180.0;

// Appends zeros until the list has at least n entries, so callers can index up to n - 1 whatever
// was stored. A list of two with n = 5 gains three zeros; a longer one keeps its extra entries.
std::vector<double> paddedList(SettingsMap& map, const QString& key, std::size_t n)
{
    std::vector<double> values = map.getDoubleVector(key);
    values.resize(std::max(values.size(), n), 0.0);
    return values;
}

// The factor of a unit index; anything unknown is metres.
double factorOfUnit(int index)
{
    // Metres times this factor give the number shown: 0.008 m becomes 8 at index 1 and 8000 at
    // index 2. Dividing by it goes back.
    return index == 1 ? 1000.0 : index == 2 ? 1000000.0 : 1.0;
}

}  // namespace

// Rounds a length divided by the voxel length to a whole count; 1 mm over 0.04 mm gives 25. The
// voxel length can be 0 when this is called, which makes the quotient infinite or NaN. An infinity
// ends at the limit and NaN becomes 0, and both lie outside the range extraCheck accepts.
long long pleatVoxelCount(double quotient)
{
    if (std::isnan(quotient))
        return 0;
    // Far beyond any grid, and still exact in a long long.
    const double limit = 1e15;
    // The clamp has to come before the rounding, since llround gives an unspecified result for
    // values beyond the range of long long.
    return std::llround(std::clamp(quotient, -limit, limit));
}

// Parses a field in the unit it shows, without converting to metres. Text that is no number, an
// empty field included, gives 0; pass ok to tell that apart from a typed 0.
double RugavoDialog::fieldNumber(const QLineEdit* field, bool* ok)
{
    bool parsed = false;
    const double value = field->text().toDouble(&parsed);
    if (ok)
        *ok = parsed;
    return parsed ? value : 0.0;
}

bool RugavoDialog::parses(const QLineEdit* field)
{
    bool ok = false;
    fieldNumber(field, &ok);
    return ok;
}

// Writes six significant digits, so a value read back from the field can differ slightly from the
// one passed in. A changed text also makes the field emit textChanged, and a slot connected to it
// runs before this call returns.
void RugavoDialog::setFieldNumber(QLineEdit* field, double value)
{
    field->setText(QString::number(value, 'g', 6));
}

QString RugavoDialog::unitText() const
{
    return m_unitIndex == 1 ? QStringLiteral("mm") : m_unitIndex == 2 ? micrometreText() : QStringLiteral("m");
}

// Builds the shape for drawing from the working members, in metres, with the angle turned back to
// the full opening in degrees. Only the layers in use are copied, so the list agrees with
// m_totalThickness.
PleatShape RugavoDialog::workingShape() const
{
    PleatShape shape;
    shape.layerThicknesses.assign(m_thickness.begin(), m_thickness.begin() + std::clamp(m_layers, 0, 5));
    shape.thickness = m_totalThickness;
    shape.height = m_height;
    shape.bottomRadius = m_bottomRadius;
    shape.topRadius = m_topRadius;
    shape.topLength = m_topLength;
    shape.openingAngle = 2.0 * m_halfAngle / pleatDegree;
    shape.voxelLength = m_voxelLength;
    return shape;
}

// Loads the working members first and the fields after them. Setting one field runs a slot that
// recomputes counts or redraws from several members, so these must hold the new values before the
// first field is set. Layer count and unit come early because the thickness total and the scaling
// depend on them.
bool RugavoDialog::readFromMap(SettingsMap& map)
{
    resultFileName->read(map);
    saveTad->setChecked(map.getBool(QStringLiteral("SaveAsTAD")));
    saveOrientation->setChecked(map.getBool(QStringLiteral("SaveOrientation")));
    // m_layers must be set before updateTotalThickness sums the stored thicknesses. The explicit
    // call is needed because setValue emits nothing when the box already shows that number.
    layersBox->setValue(map.getInt(QStringLiteral("NumberLayers")));
    numberLayersChanged();

    m_unitIndex = map.getInt(QStringLiteral("Unit"));
    m_factor = factorOfUnit(m_unitIndex);
    materialIdMode->read(map);
    poreMaterial->read(map);

    m_height = map.getDouble(QStringLiteral("PleatHeight"));
    m_inflow = map.getDouble(QStringLiteral("InflowRegion"));
    m_outflow = map.getDouble(QStringLiteral("OutflowRegion"));
    m_voxelLength = map.getDouble(QStringLiteral("VoxelLength"));
    m_bottomRadius = map.getDouble(QStringLiteral("PleatRadius1"));
    m_topRadius = map.getDouble(QStringLiteral("PleatRadius2"));
    m_topLength = map.getDouble(QStringLiteral("PleatTopLength"));
    // The map stores the full angle in degrees: 10 becomes a half angle of 5 degrees, about 0.0873
    // rad.
    m_halfAngle = map.getDouble(QStringLiteral("PleatOpeningAngle")) * 0.5 * pleatDegree;
    const std::vector<double> thicknesses = paddedList(map, QStringLiteral("MediaThickness"), 5);
    std::copy(thicknesses.begin(), thicknesses.begin() + 5, m_thickness.begin());
    updateTotalThickness();
    m_depth = map.getDouble(QStringLiteral("PleatDepth"));

    // Every field below announces its text; the slots take the values back
    // from the fields, so the working values are what the fields show.
    setFieldNumber(depthField, m_depth * m_factor);
    setFieldNumber(mediumThicknessField, m_totalThickness * m_factor);
    setFieldNumber(heightField, m_height * m_factor);
    setFieldNumber(inflowField, m_inflow * m_factor);
    setFieldNumber(outflowField, m_outflow * m_factor);
    setFieldNumber(voxelLengthField, m_voxelLength * m_factor);
    setFieldNumber(openingAngleField, 2.0 * m_halfAngle / pleatDegree);
    setFieldNumber(bottomRadiusField, m_bottomRadius * m_factor);
    setFieldNumber(topRadiusField, m_topRadius * m_factor);
    setFieldNumber(topLengthField, m_topLength * m_factor);
    // Setting field k runs thicknessChanged, which writes the rounded value back into m_thickness,
    // so the loop reads from a copy.
    const std::array<double, 5> shown = m_thickness;
    for (int k = 0; k < 5; ++k)
        setFieldNumber(layerThicknessFields[k], shown[k] * m_factor);
    for (MaterialChooserInput* chooser : layerMaterials)
        chooser->read(map);
    overlapMaterial->read(map);

    // Support lists have one entry per side, 0 for inner and 1 for outer. With at least one
    // support present the numbers fill both sides, while materials are read only for a side that
    // exists.
    if (hasSupport(0) || hasSupport(1)) {
        for (int s = 0; s < 2; ++s)
            if (hasSupport(s)) {
                supports[s].inwardMaterial->read(map);
                supports[s].outwardMaterial->read(map);
            }
        auto list = [&map](const char* key) { return paddedList(map, QString::fromLatin1(key), 2); };
        const auto parInner = list("ParInnerDiameter"), perInner = list("PerInnerDiameter"),
                   parOuter = list("ParOuterDiameter"), perOuter = list("PerOuterDiameter"),
                   inPitch = list("InnerWirePitch"), outPitch = list("OuterWirePitch"),
                   wireOverlap = list("WireOverlap"), mediaOverlap = list("MediaNettingOverlap"),
                   tilt = list("TiltAngle"), yShift = list("OuterWireYShift"), xShift = list("OuterWireXShift"),
                   bend = list("RelativeBending"), deformation = list("DeformationShift");
        std::vector<double> angle = list("Angle");
        std::vector<std::int32_t> weaveType = map.getIntVector(QStringLiteral("WeaveType"));
        weaveType.resize(std::max<std::size_t>(weaveType.size(), 2), 0);
        for (int s = 0; s < 2; ++s) {
            SupportWidgets& w = supports[s];
            if (isWeave(s)) {
                // The wires of a weave cross at right angles, so a stored angle such as 45 gives
                // way to 90 before the field is filled.
                angle[s] = 90.0;
                w.weaveType->setCurrentIndex(weaveType[s]);
            }
            setFieldNumber(w.inPitch, inPitch[s] * m_factor);
            setFieldNumber(w.parInner, parInner[s] * m_factor);
            setFieldNumber(w.perInner, perInner[s] * m_factor);
            setFieldNumber(w.outPitch, outPitch[s] * m_factor);
            setFieldNumber(w.parOuter, parOuter[s] * m_factor);
            setFieldNumber(w.perOuter, perOuter[s] * m_factor);
            setFieldNumber(w.angle, angle[s]);
            setFieldNumber(w.tilt, tilt[s]);
            setFieldNumber(w.wireOverlap, wireOverlap[s] * m_factor);
            setFieldNumber(w.mediaOverlap, mediaOverlap[s] * m_factor);
            setFieldNumber(w.xShift, xShift[s] * m_factor);
            setFieldNumber(w.yShift, yShift[s] * m_factor);
            setFieldNumber(w.bend, bend[s]);
            setFieldNumber(w.deformation, deformation[s] * m_factor);
            // The pitch and diameter slots run only when a text changes, so the apertures are
            // computed here as well, once both of their sources are in place.
            updateInwardAperture(s);
            updateOutwardAperture(s);
        }
    }

    // Changing the index renews the labels; the fields already show the unit.
    unitBox->setCurrentIndex(m_unitIndex >= 0 && m_unitIndex <= 2 ? m_unitIndex : 0);
    // Counted again from the complete set of values, since a field whose text stayed the same ran
    // no slot above.
    updateCountX();
    updateCountY();
    updateCountZ();
    showCounts();
    materialChanged();
    drawPleatShape();
    return true;
}

// Stores what the fields show, not the working members: lengths are divided by m_factor to give
// metres, while angles and the relative bend go in as they are. A blank field would be stored as
// 0, so extraCheck has to pass first.
bool RugavoDialog::writeToMap(SettingsMap& map)
{
    resultFileName->write(map);
    map.put(QStringLiteral("SaveAsTAD"), saveTad->isChecked() ? 1 : 0);
    map.put(QStringLiteral("SaveOrientation"), saveOrientation->isChecked() ? 1 : 0);
    map.put(QStringLiteral("MaterialMode"), QStringLiteral("Material"));
    materialIdMode->write(map);
    poreMaterial->write(map);

    map.put(QStringLiteral("PleatHeight"), fieldNumber(heightField) / m_factor);
    map.put(QStringLiteral("InflowRegion"), fieldNumber(inflowField) / m_factor);
    map.put(QStringLiteral("OutflowRegion"), fieldNumber(outflowField) / m_factor);
    map.put(QStringLiteral("VoxelLength"), fieldNumber(voxelLengthField) / m_factor);
    map.put(QStringLiteral("PleatOpeningAngle"), fieldNumber(openingAngleField));
    map.put(QStringLiteral("PleatRadius1"), fieldNumber(bottomRadiusField) / m_factor);
    map.put(QStringLiteral("PleatRadius2"), fieldNumber(topRadiusField) / m_factor);
    map.put(QStringLiteral("PleatTopLength"), fieldNumber(topLengthField) / m_factor);
    map.put(QStringLiteral("NumberLayers"), layersBox->value());
    // Unused layers are stored too, and NumberLayers tells how many count. A layer that was
    // switched off keeps its thickness and material that way.
    std::vector<double> thicknesses(5);
    for (int k = 0; k < 5; ++k) {
        thicknesses[k] = fieldNumber(layerThicknessFields[k]) / m_factor;
        layerMaterials[k]->write(map);
    }
    map.put(QStringLiteral("MediaThickness"), thicknesses);
    overlapMaterial->write(map);

    if (hasSupport(0) || hasSupport(1)) {
        // Writes a list of two, inner side first. Both sides are written even if only one support
        // is present, so the position in the list keeps naming the side. Pass false for length
        // with angles and ratios, which have no unit.
        auto put = [&map, this](const char* key, QLineEdit* SupportWidgets::*field, bool length) {
            std::vector<double> values(2);
            for (int s = 0; s < 2; ++s)
                values[s] = fieldNumber(supports[s].*field) / (length ? m_factor : 1.0);
            map.put(QString::fromLatin1(key), values);
        };
        put("InnerWirePitch", &SupportWidgets::inPitch, true);
        put("OuterWirePitch", &SupportWidgets::outPitch, true);
        put("ParInnerDiameter", &SupportWidgets::parInner, true);
        put("PerInnerDiameter", &SupportWidgets::perInner, true);
        put("ParOuterDiameter", &SupportWidgets::parOuter, true);
        put("PerOuterDiameter", &SupportWidgets::perOuter, true);
        put("WireOverlap", &SupportWidgets::wireOverlap, true);
        put("MediaNettingOverlap", &SupportWidgets::mediaOverlap, true);
        put("TiltAngle", &SupportWidgets::tilt, false);
        put("Angle", &SupportWidgets::angle, false);
        put("OuterWireYShift", &SupportWidgets::yShift, true);
        put("OuterWireXShift", &SupportWidgets::xShift, true);
        put("RelativeBending", &SupportWidgets::bend, false);
        put("DeformationShift", &SupportWidgets::deformation, true);
        for (int s = 0; s < 2; ++s)
            if (hasSupport(s)) {
                supports[s].inwardMaterial->write(map);
                supports[s].outwardMaterial->write(map);
            }
        map.put(QStringLiteral("WeaveType"),
                std::vector<std::int32_t>{supports[0].weaveType->currentIndex(), supports[1].weaveType->currentIndex()});
    }
    map.put(QStringLiteral("PleatDepth"), fieldNumber(depthField) / m_factor);
    map.put(QStringLiteral("Unit"), unitBox->currentIndex());
    return true;
}

// Stops at the first broken rule and leaves its text in message, so the order of the checks
// decides which of several problems is reported. Lengths are compared in the displayed unit, which
// works because both sides of a comparison share it. The counts come last, so a bad voxel length
// or depth is named itself before the count it spoils.
bool RugavoDialog::extraCheck()
{
    auto fail = [this](const QString& text) {
        message = text;
        return false;
    };
    const QString deg = degreeSign();
    if (fieldNumber(inflowField) < 0.0)
        return fail(QStringLiteral("The Inflow Region value must be positive"));
    if (fieldNumber(outflowField) < 0.0)
        return fail(QStringLiteral("The Outflow Region value must be positive"));
    for (int k = 0; k < layersBox->value() && k < 5; ++k)
        if (fieldNumber(layerThicknessFields[k]) < 0.0)
            return fail(QStringLiteral("The layer thickness value must be positive"));
    const double medium = fieldNumber(mediumThicknessField);
    const double top = fieldNumber(topRadiusField), bottom = fieldNumber(bottomRadiusField);
    // With a medium of 0.4 each radius must be at least 0.2. The top radius less half the medium,
    // which updateCountX passes on, then does not fall below 0.
    if (top < medium / 2.0 || bottom < medium / 2.0)
        return fail(QStringLiteral("The pleat radius must be at least half the medium thickness (")
                    + QString::number(medium / 2.0, 'g', 6) + QStringLiteral(")."));
    if (fieldNumber(voxelLengthField) <= 0.0)
        return fail(QStringLiteral("The Voxel Length value must be positive"));
    const double opening = fieldNumber(openingAngleField);
    if (opening > 90.0 || opening < -20.0)
        return fail(QStringLiteral("An Opening Angle value larger than 90") + deg + QStringLiteral(" or smaller than -20")
                    + deg + QStringLiteral(" is not allowed"));
    // For radii of 0.5 and 1 with a medium of 0.4, the height has to exceed 1.9.
    if (fieldNumber(heightField) <= top + bottom + medium)
        return fail(QStringLiteral("The Height value must be larger than the Top Radius value + the Bottom Radius "
                                   "value + the Medium Thickness value"));
    if (fieldNumber(topLengthField) < 0.0)
        return fail(QStringLiteral("The Top Length value must be positive"));
    if (fieldNumber(depthField) <= 0.0)
        return fail(QStringLiteral("The Depth value must be positive"));
    for (int s = 0; s < 2; ++s) {
        if (!hasSupport(s))
            continue;
        const SupportWidgets& w = supports[s];
        const double a = fieldNumber(w.angle), tilt = fieldNumber(w.tilt);
        if (a <= 0.0 || a > 180.0)
            return fail(QStringLiteral("The Wires Angle must be between 0") + deg + QStringLiteral(" and 180") + deg
                        + QStringLiteral("."));
        // The two wire families lie at a / 2 + tilt and a / 2 - tilt, and these limits keep both
        // between 0 and 90 degrees. An angle of 90 allows a tilt up to 45 either way; 60 and 120
        // both allow 30.
        if (tilt > 90.0 - a / 2.0 || tilt < a / 2.0 - 90.0 || tilt < -a / 2.0 || tilt > a / 2.0)
            return fail(QStringLiteral("The Tilt Angle is not in the allowed range"));
        if (isWeave(s)) {
            if (fieldNumber(w.outPitch) <= 0.0)
                return fail(QStringLiteral("The Weave Pitch value must be positive"));
        } else {
            if (fieldNumber(w.inPitch) <= 0.0)
                return fail(QStringLiteral("The Inward Wire Pitch value must be positive"));
            if (fieldNumber(w.outPitch) <= 0.0)
                return fail(QStringLiteral("The Outward Wire Pitch value must be positive"));
        }
        for (const QLineEdit* diameter : {w.parInner, w.parOuter, w.perInner, w.perOuter})
            if (fieldNumber(diameter) < 0.0)
                return fail(QStringLiteral("The Wire Diameter value must be positive"));
        const double perInner = fieldNumber(w.perInner), perOuter = fieldNumber(w.perOuter);
        const double mediaOverlap = fieldNumber(w.mediaOverlap);
        if (mediaOverlap > perOuter || mediaOverlap < 0.0)
            return fail(QStringLiteral("The Medium-Netting overlap must be in the range 0 - Outward Wire Diameter "
                                       "out-of-Plane"));
        const double wireOverlap = fieldNumber(w.wireOverlap);
        // The overlap may not exceed the thinner of the two wires: with 0.5 outward and 0.2
        // inward, 0.25 is refused.
        if (wireOverlap < 0.0 || wireOverlap > perOuter || wireOverlap > perInner)
            return fail(QStringLiteral("The Wires Overlap must be in the range 0 - smaller Diameter out-of-Plane"));
        const double bend = fieldNumber(w.bend);
        if (bend > 1.0 || bend < 0.0)
            return fail(QStringLiteral("The Bend Relative  Position must be in the range 0 to 1"));
    }
    const char* names[] = {"NX", "NY", "NZ"};
    // These are the unlimited counts. The boxes cannot be used instead, as showCounts has already
    // forced their numbers into 1 to 10000.
    const long long counts[] = {m_nx, m_ny, m_nz};
    for (int i = 0; i < 3; ++i)
        if (counts[i] < 1 || counts[i] > 10000)
            return fail(QString::fromLatin1(names[i]) + QStringLiteral(" must be between 1 and 10000"));
    return true;
}

// Sums only the layers in use, so a change to m_layers or m_thickness needs this call before
// counts or drawings use the total.
void RugavoDialog::updateTotalThickness()
{
    m_totalThickness = 0.0;
    for (int k = 0; k < m_layers && k < 5; ++k)
        m_totalThickness += m_thickness[k];
}

void RugavoDialog::updateCountX()
{
    const double t = m_totalThickness;
    // The top radius goes in less half the medium and the bottom radius plus half of it: a medium
    // of 0.4 mm turns 0.5 and 1 mm into 0.3 and 1.2 mm.
    m_nx = pleatVoxelCount(pleatPeriod(m_height, t, m_topRadius - t / 2.0, m_bottomRadius + t / 2.0, m_halfAngle,
                                       m_topLength)
                           / m_voxelLength);
}

void RugavoDialog::updateCountY()
{
    m_ny = pleatVoxelCount(m_depth / m_voxelLength);
}

void RugavoDialog::updateCountZ()
{
    // Inflow and outflow add to the pleat height: 8 mm with both at 0 and voxels of 0.04 mm gives
    // 200.
    m_nz = pleatVoxelCount((m_height + m_outflow + m_inflow) / m_voxelLength);
}

// Shows the counts limited to 1 to 10000 and leaves m_nx, m_ny and m_nz as they are, so extraCheck
// can still see a count out of range.
void RugavoDialog::showCounts()
{
    const long long counts[] = {m_nx, m_ny, m_nz};
    for (int i = 0; i < 3; ++i) {
        // As an unsigned count a negative quotient is beyond every limit.
        const long long shown = counts[i] < 0 ? 10000 : std::clamp<long long>(counts[i], 1, 10000);
        countBoxes[i]->setValue(static_cast<int>(shown));
        // The size is taken from the number in the box so the two agree: at the limit, 10000
        // voxels of 0.0001 mm read 1 mm.
        countSizeLabels[i]->setText(QString::number(countBoxes[i]->value() * m_voxelLength * m_factor, 'g', 6)
                                    + QLatin1Char(' ') + unitText());
    }
}

// Works in the displayed unit throughout, so no factor is needed: a pitch of 1 less a diameter of
// 0.2 shows 0.8.
void RugavoDialog::updateInwardAperture(int s)
{
    const SupportWidgets& w = supports[s];
    setFieldNumber(w.inAperture, fieldNumber(w.inPitch) - fieldNumber(w.parInner));
}

void RugavoDialog::updateOutwardAperture(int s)
{
    const SupportWidgets& w = supports[s];
    setFieldNumber(w.outAperture, fieldNumber(w.outPitch) - fieldNumber(w.parOuter));
}

// Text that is no number sets the working length to 0, and drawPleatShape then refuses to draw.
// For such text and for a typed 0 the counts keep their last values, because they divide by this
// length. A new length recounts but does not redraw.
void RugavoDialog::voxelLengthChanged(const QString& text)
{
    bool ok = false;
    m_voxelLength = text.toDouble(&ok) / m_factor;
    if (!ok)
        m_voxelLength = 0.0;
    if (ok && m_voxelLength != 0.0) {
        updateCountX();
        updateCountY();
        updateCountZ();
        showCounts();
    }
}

// Like the other slots that receive the text, this one converts to metres, stores 0 for text that
// is no number, and refreshes only after a successful parse, so a half-typed entry leaves counts
// and preview alone. The height enters the X count through the pleat period and the Z count
// directly.
void RugavoDialog::pleatHeightChanged(const QString& text)
{
    bool ok = false;
    m_height = text.toDouble(&ok) / m_factor;
    if (!ok)
        m_height = 0.0;
    if (ok) {
        updateCountX();
        updateCountZ();
        showCounts();
        drawPleatShape();
    }
}

// The depth feeds the Y count alone and is not used by workingShape, so nothing is redrawn.
void RugavoDialog::pleatDepthChanged(const QString& text)
{
    bool ok = false;
    m_depth = text.toDouble(&ok) / m_factor;
    if (!ok)
        m_depth = 0.0;
    if (ok) {
        updateCountY();
        showCounts();
    }
}

void RugavoDialog::inflowRegionChanged(const QString& text)
{
    bool ok = false;
    m_inflow = text.toDouble(&ok) / m_factor;
    if (!ok)
        m_inflow = 0.0;
    if (ok) {
        updateCountZ();
        showCounts();
        drawPleatShape();
    }
}

void RugavoDialog::outflowRegionChanged(const QString& text)
{
    bool ok = false;
    m_outflow = text.toDouble(&ok) / m_factor;
    if (!ok)
        m_outflow = 0.0;
    if (ok) {
        updateCountZ();
        showCounts();
        drawPleatShape();
    }
}

// Here text that is no number counts as a thickness of 0, and the refresh runs all the same. The
// medium field is rewritten because extraCheck and isPleatShapeDrawable read the total from it.
void RugavoDialog::thicknessChanged(int k)
{
    m_thickness[k] = fieldNumber(layerThicknessFields[k]) / m_factor;
    updateTotalThickness();
    setFieldNumber(mediumThicknessField, m_totalThickness * m_factor);
    updateCountX();
    showCounts();
    drawPleatShape();
}

void RugavoDialog::mediaThickness0Changed() { thicknessChanged(0); }
void RugavoDialog::mediaThickness1Changed() { thicknessChanged(1); }
void RugavoDialog::mediaThickness2Changed() { thicknessChanged(2); }
void RugavoDialog::mediaThickness3Changed() { thicknessChanged(3); }
void RugavoDialog::mediaThickness4Changed() { thicknessChanged(4); }

void RugavoDialog::pleatR1Changed(const QString& text)
{
    bool ok = false;
    m_bottomRadius = text.toDouble(&ok) / m_factor;
    if (!ok)
        m_bottomRadius = 0.0;
    if (ok) {
        updateCountX();
        showCounts();
        drawPleatShape();
    }
}

void RugavoDialog::pleatR2Changed(const QString& text)
{
    bool ok = false;
    m_topRadius = text.toDouble(&ok) / m_factor;
    if (!ok)
        m_topRadius = 0.0;
    if (ok) {
        updateCountX();
        showCounts();
        drawPleatShape();
    }
}

void RugavoDialog::pleatTopLengthChanged(const QString& text)
{
    bool ok = false;
    m_topLength = text.toDouble(&ok) / m_factor;
    if (!ok)
        m_topLength = 0.0;
    if (ok) {
        updateCountX();
        showCounts();
        drawPleatShape();
    }
}

void RugavoDialog::pleatOpeningAngleChanged(const QString& text)
{
    bool ok = false;
    const double degrees = text.toDouble(&ok);
    m_halfAngle = (ok ? degrees : 0.0) * 0.5 * pleatDegree;
    // Replacing the text runs this slot again with the limit.
    if (m_halfAngle < -0.17453292519943295) {
        openingAngleField->setText(QStringLiteral("-20"));
        // The nested call has already stored the limit and refreshed, so the outer one ends here.
        return;
    }
    if (m_halfAngle > 0.7853981633974483) {
        openingAngleField->setText(QStringLiteral("90"));
        return;
    }
    if (ok) {
        updateCountX();
        showCounts();
        drawPleatShape();
    }
}

// Unused layers are greyed but keep their text and their entry in m_thickness, so raising the
// number again brings them back into the total.
void RugavoDialog::numberLayersChanged()
{
    m_layers = layersBox->value();
    for (int k = 0; k < 5; ++k) {
        const bool used = k < m_layers;
        layerMaterials[k]->setInputEnabled(used);
        layerThicknessFields[k]->setEnabled(used);
        layerUnitLabels[k]->setEnabled(used);
    }
    updateTotalThickness();
    setFieldNumber(mediumThicknessField, m_totalThickness * m_factor);
}

// A text that is no number (an emptied field) leaves the aperture shown.
void RugavoDialog::inPitch0Changed() { if (parses(supports[0].inPitch)) updateInwardAperture(0); }
// The field that triggered the slot must parse, while its partner, if blank, counts as 0 in the
// subtraction.
void RugavoDialog::inPitch1Changed() { if (parses(supports[1].inPitch)) updateInwardAperture(1); }
void RugavoDialog::outPitch0Changed() { if (parses(supports[0].outPitch)) updateOutwardAperture(0); }
void RugavoDialog::outPitch1Changed() { if (parses(supports[1].outPitch)) updateOutwardAperture(1); }
void RugavoDialog::parInnerDiameter0Changed() { if (parses(supports[0].parInner)) updateInwardAperture(0); }
void RugavoDialog::parInnerDiameter1Changed() { if (parses(supports[1].parInner)) updateInwardAperture(1); }
void RugavoDialog::parOuterDiameter0Changed() { if (parses(supports[0].parOuter)) updateOutwardAperture(0); }
void RugavoDialog::parOuterDiameter1Changed() { if (parses(supports[1].parOuter)) updateOutwardAperture(1); }

// Computes how far along the folds each wire family takes to repeat, pitch / sin(angle to the
// folds), and returns the largest candidate in metres. A 2 mm pitch at 45 degrees repeats after
// 2.83 mm. With no candidate left the result is 0, which extraCheck refuses as a depth.
double RugavoDialog::suggestPleatDepth()
{
    // Candidates beyond ten heights are dropped: a height of 0.2 mm allows 2 mm, so 2.83 mm goes
    // and 1.41 mm stays. The negated comparison below also drops NaN, as from a pitch of 0 divided
    // by a sine of 0.
    const double limit = 10.0 * m_height;
    double cIn[2] = {0.0, 0.0}, cOut[2] = {0.0, 0.0};
    for (int s = 0; s < 2; ++s) {
        const SupportWidgets& w = supports[s];
        const double a = fieldNumber(w.angle) * 0.5, b = fieldNumber(w.tilt);
        cIn[s] = fieldNumber(w.inPitch) / m_factor / std::sin((b + a) * pleatDegree);
        cOut[s] = fieldNumber(w.outPitch) / m_factor / std::sin((a - b) * pleatDegree);
        // A family parallel to the folds gives no finite period: no candidate.
        for (double* c : {&cIn[s], &cOut[s]})
            if (!(*c <= limit))
                *c = 0.0;
    }
    double in = 0.0, out = 0.0;
    // The fields of an absent support describe no wires, so they must not take part.
    if (!hasSupport(1)) {
        in = cIn[0];
        out = cOut[0];
    } else if (!hasSupport(0)) {
        in = cIn[1];
        out = cOut[1];
    } else {
        in = std::max(cIn[0], cIn[1]);
        out = std::max(cOut[0], cOut[1]);
    }
    return std::max(in, out);
}

// Without a support there are no wires whose pattern could repeat. Filling the field runs
// pleatDepthChanged, which renews the Y count.
void RugavoDialog::suggestDepth()
{
    if (!hasSupport(0) && !hasSupport(1))
        return;
    m_depth = suggestPleatDepth();
    setFieldNumber(depthField, m_depth * m_factor);
}

// Changes the unit but not the geometry. m_factor is switched before the fields are rewritten, so
// a slot divides the new number by the new factor and gets the same metres, within six digits: 8
// mm becomes 8000, and 8000 / 1000000 is 0.008 again. The old factor is kept to read texts still
// in the old unit.
void RugavoDialog::unitsChanged()
{
    const double oldFactor = m_factor;
    m_unitIndex = unitBox->currentIndex();
    m_factor = factorOfUnit(m_unitIndex);
    const QString unit = unitText();
    for (QLabel* label : m_lengthUnitLabels)
        label->setText(unit);
    for (QLabel* label : {topRadiusUnit, bottomRadiusUnit})
        label->setText(unit + QStringLiteral(" (>= media thick. / 2.0)"));

    // Only lengths belong here, as angles and the relative bend have no unit. A length field left
    // out would keep its old number and be read in the wrong unit after a switch.
    std::vector<QLineEdit*> lengths = {heightField,       depthField,        inflowField,   outflowField,
                                       mediumThicknessField, voxelLengthField, bottomRadiusField, topRadiusField,
                                       topLengthField};
    lengths.insert(lengths.end(), layerThicknessFields.begin(), layerThicknessFields.end());
    if (hasSupport(0) || hasSupport(1))
        for (const SupportWidgets& w : supports)
            lengths.insert(lengths.end(), {w.inPitch, w.outPitch, w.inAperture, w.outAperture, w.parInner,
                                           w.perInner, w.parOuter, w.perOuter, w.wireOverlap, w.mediaOverlap,
                                           w.xShift, w.yShift, w.deformation});
    for (QLineEdit* field : lengths)
        setFieldNumber(field, fieldNumber(field) / oldFactor * m_factor);
    showCounts();
    preview->setUnitText(unit);
    drawPleatShape();
}

// Assigns IDs to the materials in use and shows them in the labels. The position in the list is
// the only link between a material and its ID, so the indexing further down must follow the order
// in which the list is built.
void RugavoDialog::materialChanged()
{
    if (!poreMaterial || !overlapMaterial || !layersBox)
        return;
    const int layers = std::clamp(layersBox->value(), 1, 5);
    std::vector<ConstituentMaterial> list = {poreMaterial->getMaterial()};
    for (int k = 0; k < layers; ++k)
        list.push_back(layerMaterials[k]->getMaterial());
    for (int s = 0; s < 2; ++s)
        if (hasSupport(s) && supports[s].inwardMaterial) {
            list.push_back(supports[s].inwardMaterial->getMaterial());
            list.push_back(supports[s].outwardMaterial->getMaterial());
        }
    // Goes last so that ids.back() finds it whatever comes before. One layer and two supports give
    // seven entries: pore 0, layer 1, wires 2 to 5, overlap 6.
    list.push_back(overlapMaterial->getMaterial());
    ConstituentMaterials materials;
    materials.init(false);
    materials.setMaterialIDMode(materialIdMode->getCurrentKey());
    materials.assignMaterialIDs(list);
    const std::vector<std::int32_t> ids = materials.getMaterialIDs();
    if (ids.size() != list.size())
        return;

    auto withId = [](const QString& text, std::int32_t id) {
        return text + QStringLiteral(" (ID ") + twoDigitNumber(id) + QLatin1Char(')');
    };
    for (int k = 0; k < 5; ++k) {
        const QString label = QString::number(k + 1) + QStringLiteral(" Layer Material");
        if (k < layers) {
            layerMaterials[k]->setLabelText(withId(label, ids[1 + k]));
            layerMaterials[k]->setMaterialID(true, ids[1 + k]);
        } else {
            layerMaterials[k]->setLabelText(label);
        }
    }
    // The wires start behind the pore and the layers. A present support uses two entries; an
    // absent one added none and must not advance the index.
    std::size_t next = 1 + layers;
    for (int s = 0; s < 2; ++s) {
        if (!hasSupport(s) || !supports[s].inwardMaterial)
            continue;
        const bool weave = isWeave(s);
        supports[s].inwardMaterial->setLabelText(
            withId(weave ? QStringLiteral("Warp Material") : QStringLiteral("Inward Wire Material"), ids[next]));
        supports[s].outwardMaterial->setLabelText(
            withId(weave ? QStringLiteral("Weft Material") : QStringLiteral("Outward Wire Material"), ids[next + 1]));
        next += 2;
    }
    overlapMaterial->setLabelText(withId(QStringLiteral("Overlap Material"), ids.back()));
}

// Builds the shape from the displayed texts, whose lengths share one unit. The member hides the
// free function of the same name, hence the tessaro:: qualifier.
bool RugavoDialog::isPleatShapeDrawable()
{
    PleatShape shape;
    for (int k = 0; k < layersBox->value() && k < 5; ++k)
        shape.layerThicknesses.push_back(fieldNumber(layerThicknessFields[k]));
    shape.thickness = fieldNumber(mediumThicknessField);
    shape.height = fieldNumber(heightField);
    shape.bottomRadius = fieldNumber(bottomRadiusField);
    shape.topRadius = fieldNumber(topRadiusField);
    shape.openingAngle = fieldNumber(openingAngleField);
    return tessaro::isPleatShapeDrawable(shape);
}

void RugavoDialog::computeShapeOutline()
{
    m_outline = tessaro::computeShapeOutline(workingShape(), m_factor);
}

// Draws the shape or shows the preview's note, and fills or empties m_outline to match. Until the
// preview is ready the call does nothing, so a slot may run it early. The width is a whole number
// of voxels times their length, not the exact period.
void RugavoDialog::drawPleatShape()
{
    if (!m_previewReady || !preview)
        return;
    const PleatShape shape = workingShape();
    const double width = m_voxelLength > 0.0 ? shape.voxelCountX() * m_voxelLength : 0.0;
    // Without a voxel length there is no domain width to draw into.
    if (!isPleatShapeDrawable() || !(width > 0.0)) {
        m_outline.clear();
        preview->showNotPossible();
        return;
    }
    computeShapeOutline();
    preview->showOutline(m_outline, width * m_factor, m_height * m_factor,
                         static_cast<double>(m_nx) * m_voxelLength / m_height);
}

}  // namespace tessaro
