#pragma once

#include "generators/weaves/ThreadPointEdits.h"
#include "generators/weaves/WeaveThread.h"
#include "gui/inputs/DialogInput.h"

#include <QString>
#include <QWidget>

#include <vector>

class QGridLayout;
class QLabel;
class QLineEdit;
class QTableWidget;

namespace tessaro {

class InputGroup;

namespace Textavo {

// The curve points of a group of threads and their point edits as tables
// (rows x, y, z; one column per point), in the unit set by setUnit: the
// points read-only, their shifts and the added points editable. The owner
// moves the records through the map itself; write and read do nothing.
// Thread t of layer l has the index t + l * threadsPerLayer.
class PostProcessingInput : public QWidget, public DialogInput
{
    Q_OBJECT

public:
    PostProcessingInput(InputGroup* group, const QString& label, const QString& key);
    ~PostProcessingInput() override;

    void write(SettingsMap&) override {}
    void read(SettingsMap&) override {}
    void addToLayout(QGridLayout* grid, int row, int column) override;

    // Drops all tables (and any unread text) and builds empty ones.
    void setThreadCount(unsigned threadsPerLayer, unsigned layerCount);
    // Per thread its curve points and its edits, whose shift lists hold one
    // entry per curve point.
    void setData(const std::vector<std::vector<ThreadPoint>>& points, const std::vector<ThreadPointEdits>& edits);
    std::vector<ThreadPointEdits> edits() const { return threadEdits; }

    QTableWidget* pointTable(std::size_t i) const { return pointTables.at(i); }
    QTableWidget* shiftTable(std::size_t i) const { return shiftTables.at(i); }
    QTableWidget* addedTable(std::size_t i) const { return addedTables.at(i); }

public slots:
    void setUnit(QString unit, double unitFactor);
    void shiftTableChanged();
    void addTableChanged();

signals:
    void shiftChanged();
    void addChanged();

private:
    enum class Cells { Points, Shifts, Added };
    QLineEdit* cell(QTableWidget* table, int row, int column, Cells kind);
    QStringList captions(unsigned thread, unsigned layer) const;
    void setCaptions();
    bool isDeleted(std::size_t thread, int k) const;
    // Every column of every table of one kind read back into the records.
    void readTables(Cells kind);

    QString key;
    QGridLayout* layout = nullptr;
    QLabel* pointsLabel = nullptr;
    QLabel* shiftLabel = nullptr;
    QLabel* addedLabel = nullptr;
    unsigned threadsPerLayer = 0;
    unsigned layerCount = 0;
    QString unit;
    double unitFactor = 1.0;
    std::vector<QTableWidget*> pointTables;
    std::vector<QTableWidget*> shiftTables;
    std::vector<QTableWidget*> addedTables;
    std::vector<ThreadPointEdits> threadEdits;
    std::vector<std::size_t> curveCounts;
};

}  // namespace Textavo
}  // namespace tessaro
