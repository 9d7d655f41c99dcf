#pragma once

#include "structure/materials/ConstituentMaterial.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <memory>
#include <vector>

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
//
// A row added with addObjectWhenShown holds only its object until it scrolls
// into view or an accessor reaches it: a row's widgets cost about a
// millisecond, so a list of a thousand objects builds the few that are seen.
// Accessors and writeToMap build the rows they reach, so what a row shows
// and writes does not depend on when it was built.
class TadSingleObjectWidget : public QWidget
{
    Q_OBJECT

public:
    // materialMode as in TadTableWidget; withoutCreateRow leaves the host
    // to decide what a "Remove" click does.
    TadSingleObjectWidget(bool withoutCreateRow, int materialMode);
    ~TadSingleObjectWidget() override;

    // The 44 type names in the order of the type choice.
    static const QStringList& typeNames();
    static QString iconFile(const QString& typeName);

    bool addObjectOfType(int typeIndex, bool collapsed);
    bool addObject(BaseTAD& object, int materialID, QString& message, bool collapsed);
    bool addObject(BaseTAD& object, const ConstituentMaterial& material, QString& message, bool collapsed);
    // As addObject with a material ID, the row's widgets built when it is
    // first shown or reached. False, and no row, for a type without editor.
    bool addObjectWhenShown(std::unique_ptr<BaseTAD> object, int materialID, bool collapsed);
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
    // These build a row added with addObjectWhenShown.
    TadTableWidget* rowWidget(int row);
    TadImageWidget* imageWidget(int row);
    TadSettingsWidget* settingsWidget(int row);
    void removeRow(int row);
    void clear(bool withProgress);
    void setRowNumbering(int first);
    void disableRow(int row);
    void setMaterialID(int row, int id);
    int materialID(int row);
    void setMaterial(int row, const ConstituentMaterial& ma);
    ConstituentMaterial getMaterial(int row);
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

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct PendingRow;

    // Places a row's widgets in an existing, empty table row.
    void placeRow(int row, int typeIndex, TadSettingsWidget* editor, bool collapsed);
    void fillRow(int row, const BaseTAD& object, const ConstituentMaterial* material, int materialID);
    void buildRow(int row);
    void buildShownRows();
    void queueShownRows();
    bool appendObject(BaseTAD& object, QString& message, bool collapsed, const ConstituentMaterial* material,
                      int materialID);
    void renumberCells();

    const bool m_withoutCreateRow;
    const int m_materialMode;
    double m_unitFactor = 1.0;
    QString m_unit = QStringLiteral("m");
    // One entry per table row; set while the row's widgets are not built.
    std::vector<std::unique_ptr<PendingRow>> m_pending;
    int m_pendingCount = 0;
    bool m_shownRowsQueued = false;
};

}  // namespace tessaro
