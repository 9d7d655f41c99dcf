/*
 * Reads, checks and writes back the settings of a capillary pressure run, and works out which
 * fluid wets, which contact angles apply and which material IDs the phases get. Reading branches
 * by release: newer parameter sets name their materials and fluids, older ones are translated into
 * the same members, so the checks need not know the source. Order matters, because the mode must
 * be known before phase IDs are chosen, and the fluid names before angles and IDs. checkParameters
 * compares the settings with each other, checkPreconditions compares them with the structure in
 * memory, and adjustParameters passes the materials on to the global settings and the structure.
 */
#include "modules/twophase/commands/CapillaryPressureCmd.h"

#include "app/core/TS.h"
#include "core/settings/vocabulary/KeyVocabulary.h"
#include "core/startup/SettingsStore.h"
#include "modules/materialdb/ConstituentMaterialsDataBase.h"
#include "structure/grid/VG.h"

#include <QStringList>

#include <cmath>

namespace tessaro {

namespace {

// Each push of this block needs a pop on every way out, including the error return in
// readMaterials; otherwise later keys would be looked up inside it.
const QString capillaryMaterialsBlock = QStringLiteral("ConstituentMaterials");

// Pads with a zero so that material keys have a fixed width: 7 gives "07" and 12 gives "12".
QString capillaryTwoDigits(int id)
{
    return QStringLiteral("%1").arg(id, 2, 10, QLatin1Char('0'));
}

// Used in both directions: indexOf turns the text into a number on reading, and the number picks
// the text on writing. Reordering the list would change what a stored m_curvatureMethod means.
const QStringList& curvatureMethodNames()
{
    // Index = method - 1.
    static const QStringList names{QStringLiteral("Classic"), QStringLiteral("TrueCurv_PB"),
                                   QStringLiteral("TrueCurv")};
    return names;
}

const QStringList& clipMethodNames()
{
    // The index itself is m_curvatureClipMethod, without the shift by one that the curvature
    // method has.
    static const QStringList names{QStringLiteral("Manual"), QStringLiteral("ByVoxelLength"),
                                   QStringLiteral("ByRadius")};
    return names;
}

const QStringList& contactAngleModeNames()
{
    // The order must match the ContactAngleMode enumeration, because the index is compared with
    // its values directly: "MULTIPLE_CA_SCHULZ" is at index 1, which is MultipleSchulz.
    static const QStringList names{QStringLiteral("CONSTANT_CA"), QStringLiteral("MULTIPLE_CA_SCHULZ"),
                                   QStringLiteral("MULTIPLE_CA_RNVK")};
    return names;
}

// Exactly six face flags, x-min to z-max.
bool readFaces(SettingsMap& map, const QString& key, std::array<bool, 6>& faces)
{
    // The flags are copied only when the count is right, so a list of another length leaves the
    // caller's array as it was and makes readParameters fail.
    const std::vector<bool> values = map.getBoolVector(key);
    if (values.size() != faces.size())
        return false;
    std::copy(values.begin(), values.end(), faces.begin());
    return true;
}

}  // namespace

// The flags are a snapshot of the command's materials, so build the functor after the materials
// and both fluids have been set; later changes to them are not seen.
CapillaryPressureCmd::EqualToPore::EqualToPore(const CapillaryPressureCmd& command)
    : m_command(command)
{
    const QString& invading = m_command.m_invadingFluid.fluidName;
    const QString& replaced = m_command.m_replacedFluid.fluidName;
    for (std::size_t i = 0; i < 16; ++i) {
        const QString& fluid = m_command.m_materials[i].fluidName;
        m_flags[i] = fluid == QLatin1String("Manual") || fluid == invading || fluid == replaced;
    }
}

bool CapillaryPressureCmd::EqualToPore::test(unsigned char value) const
{
    // The mask keeps the index within the 16 flags whatever byte comes in; 18, for instance, tests
    // flag 2.
    return m_flags[value & 15u];
}

CapillaryPressureCmd::CapillaryPressureCmd()
    : m_phaseSelection(QStringLiteral("NWP"))
    , m_pressureUnit(QStringLiteral("PA"))
    , m_saturationUnit(QStringLiteral("1"))
{
}

CapillaryPressureCmd::~CapillaryPressureCmd() = default;

// The contact angle is in degrees and is converted for the cosine. With 0.07275 N/m, 40 degrees
// and a radius of 1e-5 m the result is 2 * 0.07275 * 0.766 / 1e-5, about 11146 Pa. In the
// multiple-angle modes m_contactAngle is 0, so the cosine is 1 and the result is plainly 2 sigma /
// r.
double CapillaryPressureCmd::youngLaplacePressure(double radiusMetres) const
{
    return 2.0 * m_surfaceTension * std::cos(m_contactAngle * M_PI / 180.0) / radiusMetres;
}

bool CapillaryPressureCmd::readParameters(SettingsMap& map)
{
    const int release = getRelease();
    // Set again on each read, so that a clip value from an earlier parameter set does not survive
    // when the release or the method has none.
    m_curvatureClipValue = std::numeric_limits<double>::lowest();
    m_mode = map.getInt(keys::Mode, 0);
    // An unknown name gives index -1 and so method 0, which checkParameters later rejects; reading
    // itself goes on.
    if (release >= Release2013)
        m_curvatureMethod = static_cast<int>(curvatureMethodNames().indexOf(map.getString(keys::CurvatureMethod))) + 1;
    else
        m_curvatureMethod = 1;
    if (release >= Release2014 && (m_curvatureMethod == 2 || m_curvatureMethod == 3)) {
        m_curvatureClipValue = map.getDouble(keys::CurvatureClipValue, 0.0);
        m_curvatureFiles = map.getBool(keys::CurvatureFiles, false);
        // An unknown clip method is not an error here: the value held so far stays.
        const int clip = static_cast<int>(clipMethodNames().indexOf(map.getString(keys::CurvatureClipMethod)));
        if (clip >= 0)
            m_curvatureClipMethod = clip;
    }
    if (release >= Release2014) {
        m_extendDomain = map.getBool(keys::ExtendDomain, false);
        m_minimalPressure = map.getDouble(keys::MinimalPressure, 0.0);
    } else {
        // m_minimalPressure is left alone here and keeps its previous value, as the radius limits
        // do below for releases before Release2013.
        m_extendDomain = false;
    }
    m_stepSize = map.getDouble(keys::StepSize, 0.0);
    setResultFileName(map.getString(keys::FileName, QString()));
    if (release >= Release2013) {
        m_radiusWindow = map.getBool(keys::SaturationRadiusEnabled, false);
        m_radiusMin = map.getDouble(keys::SaturationRadiusMin, 0.0);
        m_radiusMax = map.getDouble(keys::SaturationRadiusMax, 0.0);
    } else {
        m_radiusWindow = false;
    }
    m_writeAllStepFiles = map.getBool(keys::WriteAllTstFiles, false);
    m_writeChangedOnly = release >= Release2015 && map.getBool(keys::WriteChangedOnly, false);
    // Only these two texts are accepted; "6" is stored as 0 and "26" as 2. Any other text, or a
    // missing key, ends the read before the reservoirs and materials are touched.
    const QString neighborhood = map.getString(keys::NeighborhoodMode, QString());
    if (neighborhood == QLatin1String("6"))
        m_neighborhood = 0;
    else if (neighborhood == QLatin1String("26"))
        m_neighborhood = 2;
    else
        return false;
    if (!readFaces(map, keys::WettingPhaseReservoir, m_wettingReservoir)
        || !readFaces(map, keys::NonWettingPhaseReservoir, m_nonWettingReservoir))
        return false;
    m_extendedStepFiles = release >= Release2015 && map.getString(keys::TstDomain, QString()) == QLatin1String("Extended");
    m_closedPorosity = release >= Release2017 && map.getBool(keys::ConsiderClosedPorosity, false);
    // Must stay after the mode has been read, since the materials step asks isDrainage() to assign
    // fluids and phase IDs.
    return readMaterials(map, release);
}

bool CapillaryPressureCmd::readMaterials(SettingsMap& map, int release)
{
    if (release < Release2017) {
        readOldMaterials(map, release);
        // readOldMaterials returns nothing, so a mode text it did not recognise is noticed through
        // the index -1 it leaves behind.
        if (release == Release2015 && m_contactAngleMode < 0)
            return false;
        return true;
    }
    map.push(capillaryMaterialsBlock);
    for (int i = 0; i < 16; ++i)
        m_materials[static_cast<std::size_t>(i)].read(map, release, keys::Material + capillaryTwoDigits(i));
    m_invadingFluid.makeFluid(map.getString(keys::InvadingFluid + QStringLiteral(":Fluid"), QString()));
    m_replacedFluid.makeFluid(map.getString(keys::ReplacedFluid + QStringLiteral(":Fluid"), QString()));
    m_invadingWettability.read(map, release, keys::InvadingFluid);
    // Needs both fluids and the wettability, and must come before the angle loop, which compares
    // each material's fluid with the two derived names.
    deriveFluidNames();

    const QString modeText = map.getString(keys::ContactAngleMode, QString());
    m_contactAngleMode = static_cast<int>(contactAngleModeNames().indexOf(modeText));
    if (m_contactAngleMode == ConstantAngle) {
        m_contactAngle = map.getDouble(keys::ContactAngle, 0.0);
    } else if (m_contactAngleMode == MultipleSchulz || m_contactAngleMode == MultipleRnvk) {
        // The angles are held per material in these modes; the 0 keeps the single angle neutral in
        // youngLaplacePressure and within the range that checkParameters demands.
        m_contactAngle = 0.0;
        for (int j = 0; j < 16; ++j) {
            const std::size_t s = static_cast<std::size_t>(j);
            ContactAngleRecord& record = m_contactAngles[s];
            record.model = m_contactAngleMode == MultipleSchulz ? 0 : 1;
            // Only the RNVK model has a solid curvature.
            record.angle.setSolidCurvature(record.model == 1);
            // Materials of type 3 and those filled with one of the two fluids of the run have no
            // angle to read, so their records keep the angle they had. writeParameters makes the
            // same distinction.
            const QString& fluid = m_materials[s].fluidName;
            if (m_materials[s].materialType != 3 && fluid != m_wettingFluidName && fluid != m_nonWettingFluidName)
                record.angle.read(map, release, keys::Material + capillaryTwoDigits(j) + QStringLiteral(":ContactAngle"));
        }
    } else {
        map.pop(capillaryMaterialsBlock);
        m_errorMessage = QStringLiteral(
            "ContactAngleMode must be one of 'CONSTANT_CA', 'MULTIPLE_CA_SCHULZ', or 'MULTIPLE_CA_RNVK'");
        return false;
    }
    m_surfaceTension = map.getDouble(keys::SurfaceTension, 0.0);
    // The IDs are not stored in these parameter sets but chosen from the structure in memory at
    // the time of reading, so they fit that structure only.
    choosePhaseIDs();
    map.pop(capillaryMaterialsBlock);
    return true;
}

// Fills the members from the layouts before Release2017. Only Release2015 goes past the early
// return, as it alone has a mode text, angles per material and the fixed pair of fluids.
void CapillaryPressureCmd::readOldMaterials(SettingsMap& map, int release)
{
    map.push(capillaryMaterialsBlock);
    // Slots without a colour stay noPhaseID and surplus colours are dropped: the colours 1 and 2
    // give {1, 2, 16, 16}, which checkPreconditions refuses.
    const auto phaseIDs = [&] {
        const std::vector<std::uint32_t> colors = map.getUIntVector(keys::Colors);
        m_phaseIDs = {noPhaseID, noPhaseID, noPhaseID, noPhaseID};
        for (std::size_t i = 0; i < colors.size() && i < m_phaseIDs.size(); ++i)
            m_phaseIDs[i] = colors[i];
    };
    if (release != Release2015) {
        m_contactAngle = map.getDouble(keys::ContactAngle, 0.0);
        m_surfaceTension = map.getDouble(keys::SurfaceTension, 0.0);
        phaseIDs();
        map.pop(capillaryMaterialsBlock);
        return;
    }
    m_contactAngle = 0.0;
    m_surfaceTension = map.getDouble(keys::SurfaceTension, 0.0);
    phaseIDs();
    const QString modeText = map.getString(keys::MaterialMode, QString());
    m_contactAngleMode = static_cast<int>(contactAngleModeNames().indexOf(modeText));
    if (m_contactAngleMode == ConstantAngle) {
        m_contactAngle = map.getDouble(keys::ContactAngle, 0.0);
    } else if (m_contactAngleMode == MultipleSchulz || m_contactAngleMode == MultipleRnvk) {
        for (int j = 0; j < 16; ++j) {
            ContactAngleRecord& record = m_contactAngles[static_cast<std::size_t>(j)];
            record.model = m_contactAngleMode == MultipleSchulz ? 0 : 1;
            record.angle.setSolidCurvature(record.model == 1);
            record.angle.setContactAngle(map.getDouble(keys::ContactAngle + capillaryTwoDigits(j), 0.0));
            if (record.model == 1) {
                // The radius key holds either the word "straight" or a number, so the text is
                // tested first. A straight solid gets curvature type 1 and radius 0, a curved one
                // type 0 and the number.
                const QString radius = QStringLiteral("CurvatureRadius") + capillaryTwoDigits(j);
                if (map.getString(radius, QString()) == QLatin1String("straight")) {
                    record.angle.setSolidCurvatureType(1);
                    record.angle.setSolidCurvatureRadius(0.0);
                } else {
                    record.angle.setSolidCurvatureType(0);
                    record.angle.setSolidCurvatureRadius(map.getDouble(radius, 0.0));
                }
            }
        }
    } else {
        m_errorMessage = QStringLiteral(
            "MaterialMode must be one of 'CONSTANT_CA', 'MULTIPLE_CA_SCHULZ', or 'MULTIPLE_CA_RNVK'");
    }
    map.pop(capillaryMaterialsBlock);

    // The fluids of that release were fixed.
    m_nonWettingFluidName = QStringLiteral("Air");
    m_wettingFluidName = QStringLiteral("Water");
    const bool drainage = isDrainage();
    // Index 1 stands for a non-wetting invading fluid and 0 for a wetting one. In drainage Air
    // therefore invades and Water is replaced; in imbibition it is the other way round, which is
    // the pairing that checkParameters demands.
    m_invadingWettability.setIndex(drainage ? 1 : 0);
    m_invadingFluid.makeFluid(drainage ? m_nonWettingFluidName : m_wettingFluidName);
    m_replacedFluid.makeFluid(drainage ? m_wettingFluidName : m_nonWettingFluidName);
    m_materials[0] = m_replacedFluid;
    m_materials[15] = m_invadingFluid;
    for (std::size_t i = 1; i < 15; ++i)
        m_materials[i].makeSolid(QStringLiteral("Manual"));
}

// Translates the roles of invading and replaced into wetting and non-wetting. If Air invades with
// index 1 and Water is replaced, Water becomes the wetting name and Air the non-wetting one.
void CapillaryPressureCmd::deriveFluidNames()
{
    const bool invadingWets = m_invadingWettability.index() == 0;
    m_wettingFluidName = invadingWets ? m_invadingFluid.fluidName : m_replacedFluid.fluidName;
    m_nonWettingFluidName = invadingWets ? m_replacedFluid.fluidName : m_invadingFluid.fluidName;
}

void CapillaryPressureCmd::choosePhaseIDs()
{
    m_phaseIDs = {noPhaseID, noPhaseID, noPhaseID, noPhaseID};
    const VG* grid = TS::instance().getVG();
    // Without a structure all four slots stay noPhaseID, and checkPreconditions reports the
    // missing structure before it looks at them.
    if (!grid)
        return;
    // An ID is taken as free when no voxel of the structure has it, whatever material is assigned
    // to it.
    const auto present = [grid](unsigned id) { return grid->voxelCount(static_cast<int>(id)) > 0; };
    const auto fluidOf = [this](unsigned id) -> const QString& { return m_materials[id].fluidName; };
    // Downwards, so that the lowest candidate is the last one taken.
    for (unsigned id = 16; id-- > 0;) {
        // The replaced fluid is already in the structure and keeps its ID, while the invading one
        // needs a free ID. For a drainage with Water in ID 0, a solid in ID 1 and the rest free,
        // slot 0 becomes 0 and slot 2 becomes 2; the loops below then give 3 to slot 1 and 4 to
        // slot 3.
        if (isDrainage()) {
            if (present(id) && fluidOf(id) == m_wettingFluidName)
                m_phaseIDs[0] = id;
            if (!present(id))
                m_phaseIDs[2] = id;
        } else {
            if (!present(id))
                m_phaseIDs[0] = id;
            if (present(id) && fluidOf(id) == m_nonWettingFluidName)
                m_phaseIDs[2] = id;
        }
    }
    // The residual phases come after both main phases are settled, so that they cannot take an ID
    // already in use. When the free IDs run out, the slot stays noPhaseID.
    for (unsigned id = 16; id-- > 0;)
        if (!present(id) && id != m_phaseIDs[0] && id != m_phaseIDs[2])
            m_phaseIDs[1] = id;
    for (unsigned id = 16; id-- > 0;)
        if (!present(id) && id != m_phaseIDs[0] && id != m_phaseIDs[1] && id != m_phaseIDs[2])
            m_phaseIDs[3] = id;
}

// Writes the layout that readParameters expects from Release2017 on, whatever release the settings
// came from. A neighbourhood that has no text is refused before anything is put into the map.
bool CapillaryPressureCmd::writeParameters(SettingsMap& map)
{
    if (m_neighborhood != 0 && m_neighborhood != 2)
        return false;
    map.put(keys::Mode, m_mode);
    // "undefined" is not in the list of names, so reading it back gives method 0 again and the
    // check still fails.
    map.put(keys::CurvatureMethod, m_curvatureMethod >= 1 && m_curvatureMethod <= 3
                                       ? curvatureMethodNames()[m_curvatureMethod - 1]
                                       : QStringLiteral("undefined"));
    if (m_curvatureMethod == 2 || m_curvatureMethod == 3) {
        map.put(keys::CurvatureClipValue, m_curvatureClipValue);
        map.put(keys::CurvatureFiles, m_curvatureFiles);
        if (m_curvatureClipMethod >= 0 && m_curvatureClipMethod <= 2)
            map.put(keys::CurvatureClipMethod, clipMethodNames()[m_curvatureClipMethod]);
    }
    map.put(keys::ExtendDomain, m_extendDomain);
    map.put(keys::MinimalPressure, m_minimalPressure, QStringLiteral("Pa"));
    map.put(keys::TstDomain, m_extendedStepFiles ? QStringLiteral("Extended") : QStringLiteral("Original"));
    map.put(keys::StepSize, m_stepSize, QStringLiteral("Voxel"));
    map.put(keys::FileName, getResultFileName());
    map.put(keys::SaturationRadiusEnabled, m_radiusWindow);
    map.put(keys::SaturationRadiusMin, m_radiusMin, QStringLiteral("Voxel"));
    map.put(keys::SaturationRadiusMax, m_radiusMax, QStringLiteral("Voxel"));
    map.put(keys::WriteAllTstFiles, m_writeAllStepFiles);
    map.put(keys::WriteChangedOnly, m_writeChangedOnly);
    map.put(keys::NeighborhoodMode, m_neighborhood == 0 ? QStringLiteral("6") : QStringLiteral("26"));
    map.put(keys::WettingPhaseReservoir, std::vector<bool>(m_wettingReservoir.begin(), m_wettingReservoir.end()));
    map.put(keys::NonWettingPhaseReservoir,
            std::vector<bool>(m_nonWettingReservoir.begin(), m_nonWettingReservoir.end()));
    map.put(keys::ConsiderClosedPorosity, m_closedPorosity);

    map.push(capillaryMaterialsBlock);
    if (m_contactAngleMode == ConstantAngle) {
        map.put(keys::ContactAngleMode, contactAngleModeNames()[0]);
        map.put(keys::ContactAngle, m_contactAngle, QStringLiteral("Deg"));
    } else if (m_contactAngleMode == MultipleSchulz || m_contactAngleMode == MultipleRnvk) {
        map.put(keys::ContactAngleMode, contactAngleModeNames()[m_contactAngleMode]);
        for (int j = 0; j < 16; ++j) {
            const std::size_t s = static_cast<std::size_t>(j);
            if (m_materials[s].materialType == 3)
                continue;
            const QString prefix = keys::Material + capillaryTwoDigits(j) + QStringLiteral(":ContactAngle");
            const QString& fluid = m_materials[s].fluidName;
            // The two fluids get an explicit "NotDefined" instead of an angle; the reader skips
            // these materials and never parses that text.
            if (fluid == m_wettingFluidName || fluid == m_nonWettingFluidName)
                map.put(prefix + QStringLiteral(":ContactAngle"), QStringLiteral("NotDefined"));
            else
                m_contactAngles[s].angle.write(map, prefix);
        }
    }
    for (int i = 0; i < 16; ++i)
        m_materials[static_cast<std::size_t>(i)].write(map, keys::Material + capillaryTwoDigits(i));
    map.put(keys::SurfaceTension, m_surfaceTension, QStringLiteral("N/m"));
    map.put(keys::InvadingFluid + QStringLiteral(":Fluid"), m_invadingFluid.fluidName);
    map.put(keys::ReplacedFluid + QStringLiteral(":Fluid"), m_replacedFluid.fluidName);
    m_invadingWettability.write(map, keys::InvadingFluid);
    map.pop(capillaryMaterialsBlock);
    return true;
}

void CapillaryPressureCmd::readExpertSettings(SettingsMap& map)
{
    m_removeSkinnyTriangles = map.getBool(QStringLiteral("RemoveSkinnyTriangles"), true);
}

bool CapillaryPressureCmd::checkParameters()
{
    // The cast turns a negative mode into a very large number, so one comparison covers both ends
    // of the range: -1 fails just as 6 does.
    if (static_cast<unsigned>(m_mode) > 5u) {
        m_errorMessage = QStringLiteral("Mode must be between 0 and 5, found ") + QString::number(m_mode)
                         + QLatin1Char('.');
        return false;
    }
    if (!m_invadingWettability.check(m_errorMessage))
        return false;
    if (m_invadingFluid.fluidName.isEmpty()) {
        m_errorMessage = QStringLiteral("Please choose an invading fluid.");
        return false;
    }
    if (m_replacedFluid.fluidName.isEmpty()) {
        m_errorMessage = QStringLiteral("Please choose a replaced fluid.");
        return false;
    }
    if (m_invadingFluid.fluidName == m_replacedFluid.fluidName) {
        m_errorMessage = QStringLiteral("Invading fluid and replaced fluid must be different.");
        return false;
    }
    // choosePhaseIDs goes by the mode but checkPreconditions by the wettability, so the two must
    // agree. Mode 3 or 4 needs index 1; the imbibition modes need index 0.
    const bool nonWettingInvades = m_invadingWettability.index() == 1;
    if (nonWettingInvades != isDrainage()) {
        m_errorMessage = QStringLiteral("Wetting model of the invading fluid does not fit to the mode.");
        return false;
    }
    if (m_contactAngle < 0.0 || m_contactAngle > 90.0) {
        m_errorMessage = QStringLiteral("Wetting phase contact angle must be between 0 and 90 degrees.");
        return false;
    }
    // At 90 degrees the cosine vanishes, and with it the Young-Laplace pressure of every radius.
    // Only exactly 90 is refused, so 89.9 passes. In the multiple-angle modes one such record
    // among the 16 is enough.
    bool right = m_contactAngleMode == ConstantAngle && m_contactAngle == 90.0;
    if (m_contactAngleMode == MultipleSchulz || m_contactAngleMode == MultipleRnvk)
        for (const ContactAngleRecord& record : m_contactAngles)
            right = right || record.angle.contactAngle() == 90.0;
    if (right) {
        m_errorMessage = QStringLiteral("Wetting phase contact angle of 90 degrees is not allowed.");
        return false;
    }
    if (m_curvatureMethod == 0) {
        m_errorMessage = QStringLiteral("curvature method key not known.");
        return false;
    }
    return true;
}

bool CapillaryPressureCmd::checkPreconditions()
{
    const VG* grid = TS::instance().getVG();
    if (!grid) {
        m_errorMessage = QStringLiteral("You need a structure in memory to do this.");
        return false;
    }
    // Picks the slot pairs: slots 0 and 1 belong to the wetting phase, 2 and 3 to the non-wetting
    // one. Each role needs its main slot and the residual slot after it.
    const bool wettingInvades = m_invadingWettability.index() == 0;
    const std::size_t invading = wettingInvades ? 0 : 2;
    const std::size_t replaced = wettingInvades ? 2 : 0;
    if (m_phaseIDs[invading] == noPhaseID || m_phaseIDs[invading + 1] == noPhaseID) {
        m_errorMessage = QStringLiteral("Not enough free IDs available for the invading fluid.");
        return false;
    }
    // With IDs chosen by choosePhaseIDs, an empty slot here means that no voxel of the structure
    // belongs to a material filled with the replaced fluid.
    if (m_phaseIDs[replaced] == noPhaseID) {
        m_errorMessage = QStringLiteral("Please choose a valid fluid that will be replaced");
        return false;
    }
    if (m_phaseIDs[replaced + 1] == noPhaseID) {
        m_errorMessage = QStringLiteral("Not enough free IDs available for the replaced fluid.");
        return false;
    }
    // Only materials that occur in the structure count, so a porous material assigned to an unused
    // ID does no harm.
    for (int i = 0; i < 16; ++i)
        if (grid->voxelCount(i) > 0 && m_materials[static_cast<std::size_t>(i)].materialType == 2) {
            m_errorMessage = QStringLiteral("Porous materials are not allowed.");
            return false;
        }
    return true;
}

bool CapillaryPressureCmd::adjustParameters()
{
    {
        // The inner block ends the section scope on the global settings before the structure is
        // given the same materials.
        SettingsMap& global = SettingsStore::instance().current;
        const MaterialsSectionScope scope(global);
        writeConstituentMaterials(global, m_materials, MaterialIdSet().set(), PhysicsSelection::all());
    }
    TS::instance().setConstituentMaterials(m_materials);
    return true;
}

}  // namespace tessaro
