#pragma once

#include <QString>
#include <QWidget>

#include <vector>

class QGroupBox;
class QLabel;
class QLineEdit;
class QStackedWidget;

namespace tessaro {

class ComboInput;
class DoubleInput;
class InputGroup;
class SettingsMap;
class UintInput;

// The editor of one load of a complex load sequence: its end time, time
// steps, temperature change and a strain or stress given as tensile,
// compression or user-defined load. Lists hold M(X,X), M(Y,Y), M(Z,Z),
// M(Y,Z), M(X,Z), M(X,Y) and, for large deformation, M(Z,Y), M(Z,X), M(Y,X);
// M(r, c) is direction r in plane c.
class LoadLDWidget : public QWidget
{
    Q_OBJECT

public:
    explicit LoadLDWidget(QWidget* parent = nullptr);
    ~LoadLDWidget() override;

    // The map stands inside the load's block.
    void readLoad(SettingsMap& map);
    void writeLoad(SettingsMap& map);
    bool checkLoad(QString& message);
    // End time 1, every load entry and the temperature change 0, scenario
    // Tensile; the step count stays.
    void reset();
    // 0 path controlled (strains), 1 force controlled (stresses).
    void setLoadType(int type);
    void setLargeDeformation(bool large);

    std::vector<double> strainList() const;
    std::vector<double> stressList() const;
    void setStrainList(const std::vector<double>& values);
    void setStressList(const std::vector<double>& values);

    // The one-step mode hides end time and step count and remembers them.
    void rememberTimes();
    void restoreTimes();
    void hideTimes();

    DoubleInput* endTime() const { return m_endTime; }
    UintInput* timeSteps() const { return m_timeSteps; }
    ComboInput* scenario() const { return m_scenario; }
    DoubleInput* temperature() const { return m_temperature; }
    // page 0 Tensile, 1 Compression; set 0 strain, 1 stress; axis 0..2.
    DoubleInput* directionInput(int page, int set, int axis) const { return m_direction[page][set][axis]; }
    // set 0 strain, 1 stress; M(row, column).
    QLineEdit* matrixEntry(int set, int row, int column) const { return m_matrix[set][row][column]; }
    int currentPage() const;

public slots:
    void loadChanged();
    void setLoadScenario(int index);

private:
    std::vector<double> listOf(int set) const;
    void setList(int set, const std::vector<double>& values);
    void updateInputModes();

    InputGroup* m_group = nullptr;
    DoubleInput* m_endTime = nullptr;
    UintInput* m_timeSteps = nullptr;
    ComboInput* m_scenario = nullptr;
    DoubleInput* m_temperature = nullptr;
    QStackedWidget* m_pages = nullptr;
    DoubleInput* m_direction[2][2][3] = {};
    QLineEdit* m_matrix[2][3][3] = {};
    QLabel* m_rowHeaders[3] = {};
    QLabel* m_columnHeaders[3] = {};
    bool m_largeDeformation = false;
    int m_loadType = 0;
    double m_rememberedEndTime = 1.0;
    int m_rememberedSteps = 1;
    bool m_timesHidden = false;
};

}  // namespace tessaro
