#pragma once

#include <QDialog>
#include <QString>

#include <utility>
#include <vector>

class QPushButton;
class QTabWidget;

namespace tessaro {

class GraphWidget;
class Histogram;
class MultiThresholdSubwidget;
class SettingsMap;

// Splits the grey values of an image file into material ranges before the
// import: the histogram with one line per threshold and the threshold panel.
// "Load Image" writes the thresholds and one material per range below
// "Ingrevo:Threshold" of the current settings; nothing else writes there.
class ImageLoadDlg : public QDialog
{
    Q_OBJECT

public:
    using Point = std::pair<double, double>;

    ImageLoadDlg(const QString& fileName, const Histogram& histogram, QWidget* parent = nullptr,
                 Qt::WindowFlags flags = Qt::WindowFlags());
    ~ImageLoadDlg() override;

    bool isAccepted() const { return m_accepted; }

    // The block that createVG() writes, on the given map.
    void writeThresholdSettings(SettingsMap& map);

    const std::vector<Point>& histogramPoints() const { return m_points; }
    std::pair<double, double> grayRange() const { return {m_grayLow, m_grayHigh}; }
    std::pair<double, double> countRange() const { return {m_countLow, m_countHigh}; }
    MultiThresholdSubwidget* thresholdPanel() const { return m_panel; }
    GraphWidget* graph() const { return m_graph; }
    QTabWidget* tabs() const { return m_tabs; }
    QPushButton* loadButton() const { return m_loadButton; }
    QPushButton* cancelButton() const { return m_cancelButton; }

    const QString settingsKey = QStringLiteral("Ingrevo:Threshold");

public slots:
    void viewChanged();
    void createVG();
    void clickedCancel();

private:
    QString m_fileName;
    std::vector<Point> m_points;
    double m_grayLow;
    double m_grayHigh;
    double m_countLow;
    double m_countHigh;
    bool m_accepted = false;
    MultiThresholdSubwidget* m_panel = nullptr;
    GraphWidget* m_graph = nullptr;
    QTabWidget* m_tabs = nullptr;
    QPushButton* m_loadButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
};

}  // namespace tessaro
