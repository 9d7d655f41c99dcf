#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

class QLabel;
class QSpinBox;

namespace tessaro {

class QTableWithCopyPaste;

// The editable table of numbers behind the probability and density tables:
// the inner copy-paste table, a row count, Load.../Save... of blank-separated
// number files and, for probability tables, the running sum of the first
// column with a "Normalize" button. Cells hold texts; owners read them.
class DistributionTableWidget : public QWidget
{
    Q_OBJECT

public:
    // headers: at least columns names (columns - 1 in a count-probability table).
    DistributionTableWidget(int columns, const QStringList& headers, bool countProbability, bool checkCells);

    void setDimensions(int columns, int rows);
    void setColumnCount(int columns);
    void setRowCount(int rows);
    void setCellText(int row, int column, const QString& text);
    QString getCellText(int row, int column) const;
    void setHeaderLabels(const QStringList& headers);
    void setNumberCheck(bool on);

    // The file parts of Load... and Save..., without the file choosers.
    // False after a refused or unreadable file; the table is then unchanged.
    // A table of other than numbers brings its own file form.
    virtual bool loadFromFile(const QString& path);
    virtual bool saveToFile(const QString& path);

    QTableWithCopyPaste* innerTable = nullptr;
    QSpinBox* rowsSpinBox = nullptr;
    QLabel* sumLabel = nullptr;
    int numberOfRows = 0;
    int numberOfColumns = 0;
    double probabilitySum = 0.0;
    bool countProbability = false;
    bool checkNumbers = true;
    // Tables whose columns their owner reads by position (the material
    // editor's) refuse a file of another width: loaded, it would drop or
    // shift columns the owner then writes as lists of unequal length.
    bool keepsColumnCount = false;

signals:
    void cellChanged(int row, int column);

public slots:
    void changeRowNumber(int number);
    void tableSizeChanged();
    void saveDist();
    void loadDist();
    void normPro();
    void checkIfDouble(int row, int column);

private:
    double columnZeroSum() const;
};

}  // namespace tessaro
