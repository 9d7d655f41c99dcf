#pragma once

#include "gui/dialogs/TDialog.h"

#include <QColor>
#include <QPushButton>

#include <memory>
#include <vector>

class QCheckBox;
class QDoubleSpinBox;
class QGridLayout;

namespace tessaro {

class ExtensionWidget;
class LinkedEditSliderBox;
class LinkedLineDoubleSliderBox;

namespace ParticleVis {
class ParticleSelection;
class ParticlesState;
}  // namespace ParticleVis

// The drawing colour of a selection: shows it and picks another one through
// the colour dialog.
class SelectionColorButton : public QPushButton
{
    Q_OBJECT

public:
    explicit SelectionColorButton(QWidget* parent = nullptr);

    QColor currentColor() const { return m_color; }
    void setCurrentColor(const QColor& color);

signals:
    void colorChanged(QColor color);

private:
    void pick();

    QColor m_color;
};

// The widgets of one selection's page. The widgets and the double pairs
// belong to the dialog's widget tree; the integer pairs, which are plain
// objects without a parent, to the page.
struct SelectionPage
{
    SelectionPage();
    ~SelectionPage();
    SelectionPage(const SelectionPage&) = delete;
    SelectionPage& operator=(const SelectionPage&) = delete;

    ExtensionWidget* page = nullptr;
    QCheckBox* previousBatches = nullptr;
    ExtensionWidget* radiusSection = nullptr;
    // Micrometres.
    LinkedLineDoubleSliderBox* radius = nullptr;
    ExtensionWidget* idSection = nullptr;
    std::unique_ptr<LinkedEditSliderBox> id;
    ExtensionWidget* typeSection = nullptr;
    // Type numbers counted from 1.
    std::unique_ptr<LinkedEditSliderBox> type;
    ExtensionWidget* stateSection = nullptr;
    QCheckBox* outflow = nullptr;
    QCheckBox* inflow = nullptr;
    QCheckBox* timeout = nullptr;
    QCheckBox* udf = nullptr;
    QCheckBox* adhesion = nullptr;
    QCheckBox* firstTouch = nullptr;
    QCheckBox* sieving = nullptr;
    QCheckBox* passThrough = nullptr;
    ExtensionWidget* zoneSection = nullptr;
    // Micrometres.
    LinkedLineDoubleSliderBox* zone = nullptr;
    ExtensionWidget* multiplicitySection = nullptr;
    std::unique_ptr<LinkedEditSliderBox> multiplicity;
    ExtensionWidget* visualization = nullptr;
    QCheckBox* drawParticles = nullptr;
    QCheckBox* drawTrajectories = nullptr;
    QCheckBox* periodic = nullptr;
    SelectionColorButton* color = nullptr;
    QDoubleSpinBox* radiusFactor = nullptr;
};

// "Custom Particle Selection": one expandable page per custom selection of
// the particle display and a button that adds one. Every change of a page
// rewrites all selections of the display state at once, so the display
// follows live. Modeless; it edits the display state, never the parameter
// map.
class CustomParticlesDialog : public TDialog
{
    Q_OBJECT

public:
    explicit CustomParticlesDialog(ParticleVis::ParticlesState& state, QWidget* parent = nullptr);
    ~CustomParticlesDialog() override;

    QString commandName() override { return QStringLiteral("Tessaro:CustomParticlesDLG"); }
    bool readFromMap(SettingsMap& map) override;
    bool writeToMap(SettingsMap& map) override;
    bool checkInputs() override;

    // Narrows or widens every page's slider ranges to the batches loaded
    // now, then shows the dialog.
    void show() override;

    const std::vector<std::unique_ptr<SelectionPage>>& pages() const { return m_pages; }
    QPushButton* addButton() const { return m_add; }

public slots:
    void changed();
    void addSelection();

protected:
    QLayout* buildWidgets() override;

private:
    std::unique_ptr<SelectionPage> buildPage(int number, const ParticleVis::ParticleSelection& selection);
    ParticleVis::ParticleSelection selectionOf(const SelectionPage& page) const;

    ParticleVis::ParticlesState& m_state;
    std::vector<std::unique_ptr<SelectionPage>> m_pages;
    QGridLayout* m_main = nullptr;
    QPushButton* m_add = nullptr;
    // Set while ranges are put into pages: their signals then store nothing,
    // one changed() follows.
    bool m_settingRanges = false;
};

}  // namespace tessaro
