#include "generators/pleat/PleatSampling.h"

#include "core/TSTufLib/TufFile.h"
#include "core/settings/SettingsMap.h"
#include "structure/objects/BaseTAD.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace tessaro {

namespace {

// The header keys both files share; the image keys go under "Image1".
SettingsMap pleatFileHeader(int nx, int ny, int nz, double v, const char* name, const char* names, int entries,
                            const char* units, const char* types, const char* grids, const char* meaning)
{
    SettingsMap header;
    header.put(QStringLiteral("Nx"), nx);
    header.put(QStringLiteral("Ny"), ny);
    header.put(QStringLiteral("Nz"), nz);
    header.put(QStringLiteral("VoxelLength"), v);
    header.put(QStringLiteral("NumberOfImages"), 1);
    header.put(QStringLiteral("NamesOfImages"), QString::fromLatin1(name));
    header.put(QStringLiteral("EntriesOfImages"), entries);
    header.push(QStringLiteral("Image1"));
    header.put(QStringLiteral("Names"), QString::fromLatin1(names));
    if (meaning)
        header.put(QStringLiteral("Meaning"), QString::fromLatin1(meaning));
    header.put(QStringLiteral("Units"), QString::fromLatin1(units));
    header.put(QStringLiteral("Types"), QString::fromLatin1(types));
    header.put(QStringLiteral("Grids"), QString::fromLatin1(grids));
    header.pop(1);
    return header;
}

// Writes count floats of each array, interleaved per voxel.
bool writeFloats(const QString& path, const char* tag, SettingsMap& header,
                 const std::vector<const std::vector<float>*>& arrays, QString& error)
{
    TufFile file(path);
    file.setVersion(tag);
    file.setHeader(header);
    std::FILE* out = file.open(TufFile::writeMode);
    if (!out) {
        error = QString::fromStdString(file.getErrorMessage());
        return false;
    }
    const std::size_t count = arrays.front()->size();
    std::vector<float> row;
    row.reserve(arrays.size() * 4096);
    bool ok = true;
    for (std::size_t start = 0; start < count && ok; start += 4096) {
        const std::size_t end = std::min(count, start + 4096);
        row.clear();
        for (std::size_t i = start; i < end; ++i)
            for (const std::vector<float>* a : arrays)
                row.push_back((*a)[i]);
        ok = std::fwrite(row.data(), sizeof(float), row.size(), out) == row.size();
    }
    if (!file.close() || !ok) {
        error = QString::fromStdString(file.getErrorMessage());
        if (error.isEmpty())
            error = QStringLiteral("Error while writing file '") + path + QStringLiteral("'.");
        return false;
    }
    return true;
}

}  // namespace

PleatSampling::PleatSampling(int nx, int ny, int nz, double voxelLength, bool withDensity, const Fold& fold)
    : m_nx(nx), m_ny(ny), m_nz(nz), m_v(voxelLength), m_withDensity(withDensity), m_fold(fold)
{
    const std::size_t n = std::size_t(nx) * std::size_t(ny) * std::size_t(nz);
    m_phi.assign(n, 0.0f);
    m_theta.assign(n, 0.0f);
    m_psi.assign(n, 0.0f);
    if (withDensity)
        m_density.assign(n, 0.0f);
}

float PleatSampling::densityAt(int x, int z, double theta) const
{
    const double v = m_v;
    const Fold& f = m_fold;
    double b, dx, dz;
    if (f.inflow + f.r1 >= z * v) {
        // Bottom folds at both ends of the period.
        b = f.r1 - f.t / 2;
        dx = f.r1 >= x * v ? (x + 0.5) * v : (m_nx - x - 0.5) * v;
        dz = (f.inflow + f.r1) - (z + 0.5) * v;
    } else {
        b = f.r2 + f.t / 2;
        dx = (x + 0.5 - (m_nx / 2)) * v;
        dz = (z + 0.5) * v - (f.inflow + f.height - b - f.t / 2);
    }
    const double r = std::sqrt(dx * dx + dz * dz);
    return float((b / r - 1.0) * (4.0 / M_PI) * (M_PI / 2 - theta) + 1.0);
}

void PleatSampling::sampleLayer(const BaseTAD& layer, int x0, int x1, int y0, int y1, int z0, int z1)
{
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    z0 = std::max(z0, 0);
    x1 = std::min(x1, m_nx - 1);
    y1 = std::min(y1, m_ny - 1);
    z1 = std::min(z1, m_nz - 1);
    for (int z = z0; z <= z1; ++z)
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                const Vec3<double> centre((x + 0.5) * m_v, (y + 0.5) * m_v, (z + 0.5) * m_v);
                double phi = 0, theta = 0, psi = 0;
                if (!layer.orientationAt(centre, phi, theta, psi))
                    continue;
                const std::size_t i = std::size_t(x) + std::size_t(m_nx) * (std::size_t(y) + std::size_t(m_ny) * z);
                m_phi[i] = float(phi);
                m_theta[i] = float(theta);
                m_psi[i] = float(psi);
                if (m_withDensity) {
                    m_density[i] = densityAt(x, z, theta);
                    if (m_density[i] < 0.0f)
                        ++m_negative;
                }
            }
}

bool PleatSampling::writeOrientation(const QString& path, QString& error) const
{
    SettingsMap header = pleatFileHeader(m_nx, m_ny, m_nz, m_v, "Orientation", "Phi,Theta,Psi", 3, "1,1,1",
                                         "float,float,float", "center,center,center", "orientation");
    return writeFloats(path, "tof1", header, {&m_phi, &m_theta, &m_psi}, error);
}

bool PleatSampling::writeDensity(const QString& path, QString& error) const
{
    SettingsMap header =
        pleatFileHeader(m_nx, m_ny, m_nz, m_v, "Density", "Density", 1, "1", "float", "center", nullptr);
    return writeFloats(path, "tsf1", header, {&m_density}, error);
}

}  // namespace tessaro
