#pragma once

#include "core/testsupport/TestDir.h"
#include "structure/materials/elasticity/ElaTensor.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace tessaro::testing {

// Runs a Python snippet in the test folder; empty text on success, else its
// error output.
inline QString runPythonInTestDir(const QString& code)
{
    QProcess process;
    process.setWorkingDirectory(QString::fromStdString(testDir().string()));
    process.start(QStringLiteral(TESSARO_PYTHON), {QStringLiteral("-c"), code});
    if (!process.waitForFinished(60000))
        return QStringLiteral("python did not finish");
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return QString::fromUtf8(process.readAllStandardError()) + QStringLiteral(" (exit ") +
               QString::number(process.exitCode()) + QStringLiteral(")");
    return QString();
}

// One table of a page: the text of the last <h3> before it and its cells
// (tags removed, row by row), with the bold flag of each cell.
struct PageTable
{
    QString heading;
    std::vector<QStringList> rows;
    std::vector<std::vector<bool>> bold;
};

// Python's html.parser reads the page: every tag but <br> must be closed in
// order. The tables come back through a JSON file.
const char* const kPageReader = R"(
import html.parser, json, sys
class Reader(html.parser.HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.stack, self.tables, self.heading, self.text = [], [], '', None
        self.cell = None
    def handle_starttag(self, tag, attrs):
        if tag == 'br':
            return
        self.stack.append(tag)
        if tag == 'h3':
            self.text = ''
        elif tag == 'table':
            self.tables.append({'heading': self.heading, 'rows': [], 'bold': []})
        elif tag == 'tr':
            self.tables[-1]['rows'].append([]); self.tables[-1]['bold'].append([])
        elif tag == 'td':
            self.cell, self.cellBold = '', False
        elif tag == 'b' and self.cell is not None:
            self.cellBold = True
    def handle_endtag(self, tag):
        if tag == 'br':
            return
        if not self.stack or self.stack[-1] != tag:
            raise SystemExit('unbalanced </%s> with open %s' % (tag, self.stack))
        self.stack.pop()
        if tag == 'h3':
            self.heading, self.text = self.text.strip(), None
        elif tag == 'td':
            self.tables[-1]['rows'][-1].append(self.cell.strip()); self.tables[-1]['bold'][-1].append(self.cellBold)
            self.cell = None
    def handle_data(self, data):
        if self.text is not None:
            self.text += data
        if self.cell is not None:
            self.cell += data
r = Reader()
r.feed(open(sys.argv[1], encoding='utf-8').read())
r.close()
if r.stack:
    raise SystemExit('unclosed %s' % r.stack)
json.dump(r.tables, open(sys.argv[2], 'w'))
)";

// The tables of the page, read by Python; fails the test when the page does
// not parse or its tags are not balanced.
inline std::vector<PageTable> readPage(const QString& html, const char* name = "page")
{
    std::vector<PageTable> tables;
    const QString folder = QString::fromStdString(testDir().string());
    const QString page = folder + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".html");
    const QString json = folder + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".json");
    QFile file(page);
    if (!file.open(QIODevice::WriteOnly)) {
        ADD_FAILURE() << "cannot write " << page.toStdString();
        return tables;
    }
    file.write(html.toUtf8());
    file.close();
    QProcess process;
    process.setWorkingDirectory(folder);
    process.start(QStringLiteral(TESSARO_PYTHON), {QStringLiteral("-c"), QLatin1String(kPageReader), page, json});
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        ADD_FAILURE() << "html.parser: " << process.readAllStandardError().toStdString();
        return tables;
    }
    QFile result(json);
    result.open(QIODevice::ReadOnly);
    for (const QJsonValue& t : QJsonDocument::fromJson(result.readAll()).array()) {
        PageTable table;
        table.heading = t.toObject().value("heading").toString();
        for (const QJsonValue& row : t.toObject().value("rows").toArray()) {
            QStringList cells;
            for (const QJsonValue& c : row.toArray())
                cells << c.toString();
            table.rows.push_back(cells);
        }
        for (const QJsonValue& row : t.toObject().value("bold").toArray()) {
            std::vector<bool> flags;
            for (const QJsonValue& c : row.toArray())
                flags.push_back(c.toBool());
            table.bold.push_back(flags);
        }
        tables.push_back(table);
    }
    return tables;
}

// The tables under a heading, in page order.
inline std::vector<PageTable> tablesUnder(const std::vector<PageTable>& tables, const QString& heading)
{
    std::vector<PageTable> found;
    for (const PageTable& t : tables)
        if (t.heading == heading)
            found.push_back(t);
    return found;
}

inline ElaTensor isotropic(double lambda, double mu)
{
    ElaTensor c;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            c[i][j] = i == j ? lambda + 2.0 * mu : lambda;
        c[i + 3][i + 3] = mu;
    }
    return c;
}

inline double cellValue(const QString& text)
{
    bool ok = false;
    const double v = text.toDouble(&ok);
    EXPECT_TRUE(ok) << text.toStdString();
    return v;
}

// Every cell of a tensor table equals the entry at 5 significant digits.
inline void expectTensorTable(const PageTable& table, const ElaTensor& t)
{
    ASSERT_EQ(table.rows.size(), 6u);
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 6; ++j) {
            const double v = cellValue(table.rows[std::size_t(i)][j]);
            EXPECT_NEAR(v, t[i][j], 5e-5 * std::max(std::fabs(t[i][j]), 1e-300) + 1e-300)
                << table.heading.toStdString() << " (" << i << "," << j << ")";
        }
}

}  // namespace tessaro::testing
