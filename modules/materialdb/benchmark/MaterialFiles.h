/*
 * Generates the material files that the benchmarks read. Each file's name and text depend only on
 * its index, so the same count gives the same folder content in each run. Even indices give a
 * fluid and odd ones a solid, so two files are enough to have both kinds. The folder must exist
 * beforehand, since opening a file does not create it.
 */
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

#include <stdexcept>

namespace tessaro::benchmark {

// Alternately a fluid with a ten-row flow table and a solid with density,
// conductivities and one elastic law: the blocks real entries carry.
inline QByteArray materialText(int k)
{
    QByteArray text = "<Header>\nRelease 2017\nCreator benchmark\n</Header>\n\n<Description>\nEntry " +
                      QByteArray::number(k) + "\nof the benchmark\n</Description>\n\n<Material>\n";
    if (k % 2 == 0) {
        // The three lists need the same length, here ten, or the flow reader rejects the block.
        text += "Type Fluid\nTopics Liquids\n<Color>\nRGB 0,0,255\n</Color>\n<Flow>\nParameter Temperature\n"
                "Temperature 0,10,20,30,40,50,60,70,80,90 [Celsius]\n"
                "Density 999.8,999.7,998.2,995.7,992.2,988,983.2,977.8,971.8,965.3 [kg/m^3]\n"
                "Viscosity 0.00179,0.00131,0.001,0.000797,0.000653,0.000547,0.000467,0.000404,0.000355,0.000315"
                " [kg/(ms)]\n</Flow>\n";
    } else {
        // "Solid" takes the reader's single-value path through "Parameter None", where the fluid's
        // "Flow" takes the table path.
        text += "Type Solid\nTopics Glasses\n<Color>\nRGB 200,200,200\n</Color>\n<Solid>\nParameter None\n"
                "Density 2500 [kg/m^3]\n</Solid>\n<Thermal>\nParameter Temperature\nType Isotropic\n"
                "Temperature 20,200,400 [Celsius]\nConductivity 1,1.1,1.2 [W/(m K)]\n</Thermal>\n"
                "<Electrical>\nParameter None\nType Isotropic\nConductivity 1e-12 [S/m]\n</Electrical>\n"
                "<Elasticity>\n<MaterialLaw1>\nType Isotropic\nAllowThermalExpansion true\nYoungsModulus 72 [GPa]\n"
                "PoissonsRatio 0.22\nThermalExpansion 9e-06 [1/K]\n</MaterialLaw1>\n</Elasticity>\n";
    }
    return text + "</Material>\n";
}

// The files "Material00000.txt", ... of n entries in the folder; their paths.
inline QStringList writeMaterialFiles(const QString& folder, int n)
{
    QStringList paths;
    for (int k = 0; k < n; ++k) {
        // Five digits is the least width, not a limit: 7 gives "Material00007.txt" and 100000
        // gives six digits, so names stay distinct.
        const QString path = folder + QStringLiteral("/Material%1.txt").arg(k, 5, 10, QLatin1Char('0'));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            throw std::runtime_error("cannot write a material file");
        file.write(materialText(k));
        // The file object closes at the end of each pass, which flushes the text before a caller
        // reads the path.
        paths << path;
    }
    return paths;
}

}  // namespace tessaro::benchmark
