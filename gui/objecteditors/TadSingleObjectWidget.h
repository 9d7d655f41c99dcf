#pragma once

#include "structure/materials/ConstituentMaterial.h"

#include <QString>
#include <QStringList>
#include <QWidget>

class QComboBox;
class QTableWidget;

namespace tessaro {

class BaseTAD;
class SettingsMap;
class TadImageWidget;
class TadSettingsWidget;
class TadTableWidget;

// The object list: one row per analytic object with its title cell (column
// 0), its type picture (1) and its editor (2), and below the table a type
// choice with "Create". Reads and writes an object-list block
// ("NumberOfObjects", "Object1", ...) with each row's material.
class TadSingleObjectWidget : public QWidget
{
    Q_OBJECT

public:
    // materialMode as in TadTableWidget; withoutCreateRow leaves the host
    // to decide what a "Remove" click does.
    TadSingleObjectWidget(bool withoutCreateRow, int materialMode);

    // The 44 type names in the order of the type choice.
    static const QStringList& typeNames();
    static QString iconFile(const QString& typeName);

    bool addObjectOfType(int typeIndex, bool collapsed);
    bool addObject(BaseTAD& object, int materialID, QString& message, bool collapsed);
    bool addObject(BaseTAD& object, const ConstituentMaterial& material, QString& message, bool collapsed);
    // Replaces all rows; stops at the first object without an editor.
    bool readFromMap(SettingsMap& map, QString& message);
    bool writeToMap(SettingsMap& map);
    // The row must exist.
    // Nothing for a gap row.
    void rowToMap(int row, SettingsMap& map);
    // A disabled row that only shows text, holding the place of an object
    // without an editor so that later rows keep their numbers. Gap rows are
    // left out of writeToMap.
    void addGapRow(const QString& text);

    int rowCount() const;
    TadTableWidget* rowWidget(int row) const;
    TadImageWidget* imageWidget(int row) const;
    TadSettingsWidget* settingsWidget(int row) const;
    void removeRow(int row);
    void clear(bool withProgress);
    void setRowNumbering(int first);
    void disableRow(int row);
    void setMaterialID(int row, int id);
    int materialID(int row) const;
    void setMaterial(int row, const ConstituentMaterial& ma);
    ConstituentMaterial getMaterial(int row) const;
    void setMaterialLabel(int row, const QString& text, int materialID);

    QComboBox* typeBox = nullptr;
    QTableWidget* table = nullptr;
    int expandedRowHeight = 0;
    int minimisedRowHeight = 0;
    int titleColumnWidth = 0;

signals:
    void added(int row);
    void deleted(int row);
    void deleteDemanded(int row);
    void materialChanged(int row);
    void objectEdited(int id);

public slots:
    void setUnit(const QString& unit, double unitFactor);
    void addTad();
    void removeTad(int row);
    void changeMaterial(int row);
    void editObject(int id);
    void changeViewMode(int row, bool expanded);

private:
    bool appendObject(BaseTAD& object, QString& message, bool collapsed, const ConstituentMaterial* material,
                      int materialID);
    void renumberCells();

    const bool m_withoutCreateRow;
    const int m_materialMode;
    double m_unitFactor = 1.0;
    QString m_unit = QStringLiteral("m");
};

}  // namespace tessaro
