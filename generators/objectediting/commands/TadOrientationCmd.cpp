#include "generators/objectediting/commands/TadOrientationCmd.h"

#include "generators/distributions/DirectionTensor.h"
#include "generators/objectediting/ObjectDirections.h"
#include "structure/voxelizer/StructureHost.h"

#include <QDir>

namespace tessaro {

namespace {

const QString resultFileKey = QStringLiteral("ResultFileName");
const QString typeKey = QStringLiteral("Type");

QString fixed3(double v)
{
    return QString::number(v, 'f', 3);
}

}  // namespace

bool TadOrientationCmd::readParameters(SettingsMap& map)
{
    setResultFileName(map.getString(resultFileKey, QStringLiteral("TadOrientation.tsr")));
    m_type = map.getString(typeKey, QString());
    return true;
}

bool TadOrientationCmd::writeParameters(SettingsMap& map)
{
    map.put(resultFileKey, getResultFileName(), QString());
    map.put(typeKey, m_type, QString());
    return true;
}

bool TadOrientationCmd::checkPreconditions()
{
    if (StructureHost::current().getTADObjects().empty()) {
        m_errorMessage = QStringLiteral("You need tad-data in memory to calculate the orientation.");
        return false;
    }
    return true;
}

bool TadOrientationCmd::run()
{
    QDir::setCurrent(getResultFolder());
    DirectionDyadSums sums(1, std::array<double, 9>{});
    int count = 0;
    for (const BaseTAD* object : StructureHost::current().getTADObjects()) {
        if (object->typeName() != m_type)
            continue;
        if (!addDirectionDyads(*object, 0, sums)) {
            m_errorMessage = QStringLiteral("The tad-type ") + m_type + QStringLiteral(" is not supported.");
            return false;
        }
        ++count;
    }
    if (count == 0) {
        m_errorMessage = QStringLiteral("No object of tad-type ") + m_type + QStringLiteral(" was found.");
        return false;
    }
    const std::vector<double> tensor = normalizeDirectionDyads(sums, 0);
    double a1 = 0.0;
    double a2 = 0.0;
    double phi = 0.0;
    double theta = 0.0;
    double psi = 0.0;
    // A failed fit still reports the closest parameters found.
    anisotropyFromDirectionTensor(a1, a2, phi, theta, psi, tensor, 1e-5, 1e-4);

    SettingsMap result;
    result.put(QStringLiteral("NumberOfObjects"), count);
    result.put(QStringLiteral("Anisotropy1"), a1);
    result.put(QStringLiteral("Anisotropy2"), a2);
    result.put(QStringLiteral("Phi"), phi, QStringLiteral("Deg"));
    result.put(QStringLiteral("Theta"), theta, QStringLiteral("Deg"));
    result.put(QStringLiteral("Psi"), psi, QStringLiteral("Deg"));
    result.put(QStringLiteral("OrientationTensor"), orientationTensorEntries(tensor));
    const QString page = directionTensorHtmlCell(QStringLiteral("Direction Tensor"), tensor) +
                         QStringLiteral("<br><br>") + QStringLiteral("Anisotropy 1: ") + fixed3(a1) +
                         QStringLiteral("<br>") + QStringLiteral("Anisotropy 2: ") + fixed3(a2) +
                         QStringLiteral("<br>") + QStringLiteral("Euler Angles (Phi, Theta, Psi): ") + fixed3(phi) +
                         QStringLiteral(", ") + fixed3(theta) + QStringLiteral(", ") + fixed3(psi);
    return writeResultFile(result, page);
}

}  // namespace tessaro
