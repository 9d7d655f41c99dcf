#pragma once

#include <QGroupBox>

#include <array>

class QComboBox;
class QLabel;
class QLineEdit;
class QScrollArea;

namespace tessaro {

class SettingsMap;

// The fluid-fluid interface of the Young-Laplace relation: the surface
// tension and the wetting angles, once for all materials, once per material
// ID, or per ID with a solid curvature radius. Non-wetting angles are shown
// as 180 minus the wetting angle and never stored. Starts from the built-in
// capillary pressure settings until a dialog reads its own.
class YoungLaplaceBox : public QGroupBox
{
    Q_OBJECT

public:
    YoungLaplaceBox();

    // Under the prefix the caller has pushed.
    bool read(SettingsMap& map);
    bool write(SettingsMap& map);
    // One message for the first invalid input.
    bool check(QString& message) const;

    int materialMode() const { return m_mode; }
    QLineEdit* tensionEdit() const { return m_tension; }
    QComboBox* modeCombo() const { return m_modeCombo; }
    QLineEdit* wettingEdit() const { return m_wetting; }
    QLineEdit* nonWettingEdit() const { return m_nonWetting; }
    QLineEdit* rowWettingEdit(int id) const { return m_rows[std::size_t(id)].wetting; }
    QLineEdit* rowNonWettingEdit(int id) const { return m_rows[std::size_t(id)].nonWetting; }
    QComboBox* rowShapeCombo(int id) const { return m_rows[std::size_t(id)].shape; }
    QLineEdit* rowRadiusEdit(int id) const { return m_rows[std::size_t(id)].radius; }
    QScrollArea* materialTable() const { return m_scroll; }

signals:
    void changed();

public slots:
    void wpAngleChanged();
    void nwpAngleChanged();
    void materialModeChanged();
    void curvedMaterialChanged();

private:
    void loadCapillaryPressureSettings();

    struct Row
    {
        QLineEdit* wetting = nullptr;
        QLineEdit* nonWetting = nullptr;
        QComboBox* shape = nullptr;
        QLineEdit* radius = nullptr;
    };

    int m_mode = 0;
    QLineEdit* m_tension = nullptr;
    QComboBox* m_modeCombo = nullptr;
    QLabel* m_wettingLabel = nullptr;
    QLabel* m_nonWettingLabel = nullptr;
    QLineEdit* m_wetting = nullptr;
    QLineEdit* m_nonWetting = nullptr;
    QScrollArea* m_scroll = nullptr;
    QLabel* m_radiusHeader = nullptr;
    // Index 0 (the pore) stays empty.
    std::array<Row, 16> m_rows{};
};

}  // namespace tessaro
