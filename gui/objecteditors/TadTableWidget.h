#pragma once

#include "structure/materials/ConstituentMaterial.h"

#include <QPalette>
#include <QString>
#include <QTabWidget>

class QPushButton;

namespace tessaro {

class ComboInput;
class MaterialChooserInput;
class MaterialIDInput;

// The title cell of one row of the object list: a title button that expands
// or minimises the row, the row's material and a "Remove" button. The
// material mode says which material the row carries: 0 a constituent
// material, 1 a material ID, 2 either, chosen with the material-mode input.
class TadTableWidget : public QTabWidget
{
    Q_OBJECT

public:
    TadTableWidget(const QString& title, int row, int materialMode);

    ConstituentMaterial getMaterial() const;
    QString materialModeText() const;
    int materialID() const;
    void setMaterialLabel(const QString& text, int materialID);
    void setRow(int row) { m_row = row; }
    int row() const { return m_row; }
    int materialMode() const { return m_materialMode; }
    bool isExpanded() const { return m_expanded; }
    // true minimises the cell, false expands it.
    void setCollapsed(bool collapsed);
    // Minimised rows of material mode 1 wear their ID's colour.
    void refreshTitleColor();

    ComboInput* materialModeInput = nullptr;
    MaterialChooserInput* materialChooser = nullptr;
    MaterialIDInput* materialIdInput = nullptr;
    QPushButton* titleButton = nullptr;
    QPushButton* removeButton = nullptr;

signals:
    void deleteDemanded(int row);
    void materialChanged(int row);
    void viewModeChanged(int row, bool expanded);

public slots:
    void setMaterial(const ConstituentMaterial& ma);
    void setMaterialID(int id);
    void setMaterialMode(const QString& mm);
    void deleteClicked();
    void materialChanged();
    void viewChanged();
    void maModeChanged();

private:
    int m_row;
    const int m_materialMode;
    bool m_expanded = true;
    const QString m_title;
    QPalette m_defaultPalette;
};

}  // namespace tessaro
