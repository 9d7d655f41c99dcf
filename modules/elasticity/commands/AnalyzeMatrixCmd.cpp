/*
 * Turns a text file of keys and comma-separated rows into a result file with 36 stiffness entries.
 * The reading step reports failure only through m_errorMessage, which the run clears beforehand
 * and tests afterwards, because the returned tensor alone cannot show whether it is complete. The
 * load cases found in the file decide which rows are required.
 */
#include "modules/elasticity/commands/AnalyzeMatrixCmd.h"

#include <QFile>
#include <QMap>
#include <QTextStream>

namespace tessaro {

AnalyzeMatrixCmd::AnalyzeMatrixCmd(const QString& matrixFile)
    : m_matrixFile(matrixFile)
{
}

AnalyzeMatrixCmd::~AnalyzeMatrixCmd() = default;

ElaTensor AnalyzeMatrixCmd::readMatrixFile()
{
    ElaTensor matrix;
    QFile file(m_matrixFile);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        m_errorMessage = QStringLiteral("can not open.krf file!");
        return matrix;
    }
    // Key up to the first blank, tab or carriage return; the value trimmed.
    QMap<QString, QString> entries;
    QTextStream stream(&file);
    while (!stream.atEnd()) {
        const QString line = stream.readLine();
        qsizetype end = 0;
        while (end < line.size() && line[end] != QLatin1Char(' ') && line[end] != QLatin1Char('\t')
               && line[end] != QLatin1Char('\r'))
            ++end;
        const QString key = line.left(end);
        if (key.isEmpty())
            continue;
        QString value = line.mid(end);
        value.remove(QLatin1Char('\r'));
        // A key that occurs twice keeps its last value, since QMap::insert replaces an existing
        // entry.
        entries.insert(key, value.trimmed());
    }
    file.close();

    m_loadCases.fill(false);
    for (const QString& field : entries.value(QStringLiteral("Loadcases")).split(QLatin1Char(','))) {
        // Text that is no number converts to 0 and falls outside 1 to 6, so "1, 3, x" enables the
        // first and third cases only.
        const int n = field.trimmed().toInt();
        if (n >= 1 && n <= 6)
            m_loadCases[std::size_t(n - 1)] = true;
    }
    QString prefix;
    // The order is a preference: the first kind whose row 1 is present wins, and the others are
    // ignored even if the file holds them too.
    for (const char* kind : {"Stiffness:Energy", "Compliance:Energy", "Stiffness:Strain", "Compliance:Strain"}) {
        if (entries.contains(QLatin1String(kind) + QStringLiteral(":1"))) {
            prefix = QLatin1String(kind);
            break;
        }
    }
    if (prefix.isEmpty()) {
        m_errorMessage = QStringLiteral("No propriate data is found!");
        return matrix;
    }
    for (int n = 1; n <= 6; ++n) {
        if (!m_loadCases[std::size_t(n - 1)])
            continue;
        const QString key = prefix + QLatin1Char(':') + QString::number(n);
        // Only enabled cases need a row. With cases 1 and 3, a missing row 2 goes unnoticed, but a
        // missing row 3 ends the reading with an error.
        if (!entries.contains(key)) {
            m_errorMessage = QStringLiteral("Key:") + key + QStringLiteral(" is not found!");
            return matrix;
        }
        const QStringList fields = entries.value(key).split(QLatin1Char(','));
        if (fields.size() != 6) {
            m_errorMessage = QStringLiteral("not complete data given!");
            return matrix;
        }
        for (int j = 0; j < 6; ++j)
            matrix[n - 1][j] = fields[j].trimmed().toDouble();
    }
    return matrix;
}

bool AnalyzeMatrixCmd::run()
{
    const qsizetype dot = m_matrixFile.lastIndexOf(QLatin1Char('.'));
    // For example, "data/plate.krf" gives "data/plate.tsr", next to the input.
    setResultFileName((dot < 0 ? QString() : m_matrixFile.left(dot)) + QStringLiteral(".tsr"));
    SettingsMap results;
    // If the reading fails below, this file stays behind and is marked as unfinished.
    writeResultFile(results, QStringLiteral("Solver run unfinished"));
    // An old message would otherwise be taken for a failure of this reading.
    m_errorMessage.clear();
    const ElaTensor matrix = readMatrixFile();
    // A file that cannot be read or is incomplete is no result of zeros.
    if (!m_errorMessage.isEmpty())
        throw CmdError(m_errorMessage);
    // First digit is the row, second the column: matrix[0][2] is stored as "Elasticity13".
    for (int j = 0; j < 6; ++j) {
        for (int i = 0; i < 6; ++i)
            results.put(QStringLiteral("Elasticity%1%2").arg(j + 1).arg(i + 1),
                        QString::number(matrix[j][i], 'g', results.precision));
    }
    return writeResultFile(results, QStringLiteral("Effective stiffness read from ") + m_matrixFile);
}

}  // namespace tessaro
