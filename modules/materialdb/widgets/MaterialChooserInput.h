#pragma once

#include "gui/inputs/DialogInput.h"
#include "structure/materials/ConstituentMaterial.h"

#include <QColor>
#include <QPointer>
#include <QPushButton>
#include <QString>

class QLabel;

namespace tessaro {

class InputGroup;

// A label and a button showing a constituent material by name, colour swatch
// and an overlay marking a fluid-filled pore or a porous material. The button
// opens the material chooser; the record is written and read under the key.
// The four allow flags restrict what the chooser offers; allowPoreFluid also
// makes the shown name name the fluid.
class MaterialChooserInput : public QPushButton, public DialogInput
{
    Q_OBJECT

public:
    // Added to the group, which then writes, reads and checks the row.
    MaterialChooserInput(InputGroup* group, const QString& label, const QString& key, bool allowUndefined,
                         bool allowPoreFluid, bool allowSolid, bool allowPorous, const QString& toolTip);
    // The swatch keeps the given colour (0..255 each) whatever is chosen.
    MaterialChooserInput(const QString& label, const QString& key, int red, int green, int blue,
                         bool allowUndefined, bool allowPoreFluid, bool allowSolid, bool allowPorous,
                         const QString& toolTip);
    MaterialChooserInput(const QString& label, const QString& key, bool allowUndefined, bool allowPoreFluid,
                         bool allowSolid, bool allowPorous, const QString& toolTip);
    ~MaterialChooserInput() override;

    void write(SettingsMap& map) override;
    // Goes through setMaterial, so the change signals fire.
    void read(SettingsMap& map) override;
    bool check(QString& message) override;
    // Label at (row, column); button and fixed label at column + 1 over columnSpan columns.
    void addToLayout(QGridLayout* grid, int row, int column) override;
    int rowCount() override;
    void setGUIMode(Mode mode) override;

    // Stores, shows and announces the material (the ID signals only with an ID shown).
    void setMaterial(const ConstituentMaterial& material);
    ConstituentMaterial getMaterial() const;
    // With showId the swatch falls back to the colour of the ID.
    void setMaterialID(bool showId, int materialId);
    bool showsId() const { return m_showId; }
    int materialID() const { return m_materialId; }
    // The colour found for the material at the last refresh (alpha 255), the
    // one colorChanged announced; a row built with a colour keeps showing that.
    QColor swatchColor() const { return m_color; }

    void setLabelText(const QString& text);
    // Label and button together.
    void setInputEnabled(bool enabled);
    void hideInput();
    void showInput();

    QLabel* label = nullptr;
    // Shows the name in place of the button in Fixed mode.
    QLabel* fixedLabel = nullptr;
    QString key;
    const bool allowUndefined;
    const bool allowPoreFluid;
    const bool allowSolid;
    const bool allowPorous;
    int columnSpan = 2;

public slots:
    // Stores and shows the material without any signal.
    void slotSetMaterial(const ConstituentMaterial& material);
    // Runs the chooser dialog modally and takes its material when it differs.
    void startDialog();

signals:
    void materialChanged(const ConstituentMaterial& material);
    void materialChanged(int materialId);
    void colorChanged(const QColor& color);
    void porousChanged(int materialId, bool porous);

private:
    void init(const QString& label, const QString& toolTip);
    void refresh();
    QColor findColor() const;

    ConstituentMaterial m_material;
    bool m_showId = false;
    int m_materialId = 0;
    bool m_fixedIcon = false;
    QColor m_color{255, 255, 255};
    QPointer<QWidget> m_labelGuard;
    QPointer<QWidget> m_fixedLabelGuard;
};

}  // namespace tessaro
