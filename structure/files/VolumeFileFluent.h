#pragma once

#include "structure/files/VolumeFile.h"
#include "structure/materials/ConductivityProperty.h"

#include <QByteArray>

#include <array>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace tessaro {

// Writes the structure as a hexahedral CFD mesh, a GAMBIT neutral file
// (".neu") or a Fluent mesh file (".msh", ASCII or with binary sections), and
// the journal (".jou") that runs the flow (permeability) or heat (effective
// conductivity, with the UDF source "heatUDS.c") computation. Every cell of
// the box (structure, optional pore layers on the flow axis, a one-cell
// periodic extension) is a hexahedron; pore is the fluid zone "air", every
// other present material ID a solid zone. Enclosed pore cells are filled and
// edge-only contacts removed first. The file name's last four characters are
// replaced to form the names of the files written.
class VolumeFileFluent : public VolumeFile
{
public:
    struct Options
    {
        int versionIndex = 0;  // 0, 1 or 2
        bool neutral = false;
        bool binary = false;
        int solverType = 0;  // 0..3 give the coupling schemes 20, 21, 22, 24
        int flowAxis = 0;    // 0 x, 1 y, 2 z
        bool periodic = false;
        int inflowLayers = 0;
        int outflowLayers = 0;
        double pressureDifference = 0.0;
        double meanVelocity = 0.0;
        bool pressureDriven = false;
        QString journalBodyFileName;  // empty: the written solver part
        double accuracy = 1e-5;
        int maxIterations = 100;
        bool runMode = false;  // the solver front end runs the CFD program itself
        double fluidDensity = 1.225;
        double fluidViscosity = 1.7894e-5;
        double hx = 1e-6;
        double hy = 1e-6;
        double hz = 1e-6;
        int heatAxis = 0;
        ConductivityTable conductivities;
    };

    VolumeFileFluent(const QString& fileName, bool heatMode);

    void setOptions(const Options& options);
    QString errorText() const { return m_errorText; }
    int couplingScheme() const { return m_couplingScheme; }
    int flowAxis() const { return m_options.flowAxis; }
    bool periodic() const { return m_options.periodic; }
    double conductivity(int id) const { return m_conductivities.at(std::size_t(id)); }
    int repairCount() const { return m_repairCount; }

    // Every voxel of the first structure layer across the flow axis is pore.
    bool isInletPlaneOpen(const VGBase<unsigned char>& grid) const;
    // The four nodes of face 1..6 (x-, x+, y-, y+, z-, z+) of mesh cell (x, y, z).
    std::array<std::int64_t, 4> faceNodes(int face, std::int64_t x, std::int64_t y, std::int64_t z) const;

    bool readFileExtents(int&, int&, int&) override { return false; }
    bool hasMaterialIDs() const override { return false; }
    bool read() override;
    bool write() override;

private:
    std::int64_t index(std::int64_t x, std::int64_t y, std::int64_t z) const
    {
        return x + (m_u + 2) * (y + (m_t + 2) * z);
    }
    std::int32_t& cell(std::int64_t x, std::int64_t y, std::int64_t z) { return m_cells[std::size_t(index(x, y, z))]; }
    std::int32_t cellAt(std::int64_t x, std::int64_t y, std::int64_t z) const
    {
        return m_cells[std::size_t(index(x, y, z))];
    }
    std::int64_t pairCount(int a, int b) const;
    std::int64_t natural(std::int64_t x, std::int64_t y, std::int64_t z) const
    {
        return z + m_o * ((y - 1) + m_t * (x - 1));
    }
    std::int64_t node(std::int64_t X, std::int64_t Y, std::int64_t Z) const
    {
        return 1 + Z + (m_o + 1) * (Y + (m_t + 1) * X);
    }
    QByteArray zoneName(int face, int value) const;
    // Axis of a box face 0..5 (x-, x+, y-, y+, z-, z+) and its marker value.
    static int faceAxis(int face) { return face / 2; }
    static int faceMarker(int face) { return -6 + face; }

    void buildGrid();
    void repair();
    void copyPeriodicLayers();
    void countPairs();
    bool cancelled(int step);
    bool writeNeutral(std::FILE* f);
    bool writeFluentMesh(std::FILE* f);
    void writeFlowJournal(std::FILE* f, const QByteArray& base);
    void writeHeatJournal(std::FILE* f, const QByteArray& base);
    bool writeHeatUdf();

    Options m_options;
    bool m_heatMode;
    int m_couplingScheme = 20;
    std::array<double, 16> m_conductivities{};
    QString m_errorText;
    std::int64_t m_u = 0;
    std::int64_t m_t = 0;
    std::int64_t m_o = 0;
    int m_fillValue = 15;
    int m_presentCount = 0;
    int m_repairCount = 0;
    std::vector<std::int32_t> m_cells;
    std::array<std::int64_t, 23 * 23> m_pairs{};
    std::array<std::int64_t, 23> m_valueCounts{};
};

}  // namespace tessaro
