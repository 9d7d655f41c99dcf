#pragma once

#include "structure/materials/DensityProperty.h"

#include <QTabWidget>

class QTableWidget;

namespace tessaro {

class ComboInput;
class DoubleInput;

// The editor of one data-base material. Its "Solid" tab holds the solid
// density either as one value or as a table over temperature.
class MaterialTabs : public QTabWidget
{
    Q_OBJECT

public:
    explicit MaterialTabs(QWidget* parent = nullptr);

    // FixedTemp shows the single value; every other state the table.
    void setSolidDensity(DensityProperty density);
    // "None": a FixedTemp value; "Temperature": a TempRange table of the rows
    // whose two cells both hold a number.
    DensityProperty solidDensity() const;

    QWidget* solidPage() const { return m_solidPage; }
    ComboInput* solidParameterInput() const { return m_solidParameter; }
    DoubleInput* solidDensityInput() const { return m_solidDensity; }
    QTableWidget* solidTable() const { return m_solidTable; }

private slots:
    void solidParameterChanged(int index);

private:
    QWidget* m_solidPage = nullptr;
    ComboInput* m_solidParameter = nullptr;
    DoubleInput* m_solidDensity = nullptr;
    QTableWidget* m_solidTable = nullptr;
};

}  // namespace tessaro
