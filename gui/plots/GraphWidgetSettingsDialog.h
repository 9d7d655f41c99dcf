#pragma once

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QSpinBox;

namespace tessaro {

class GraphWidget;

// Edits the fonts, tick counts, logarithmic axes and ranges of one graph.
// "Apply" hands the values to the graph; the automatic-scale boxes act at once.
class GraphWidgetSettingsDialog : public QDialog
{
    Q_OBJECT

public:
    GraphWidgetSettingsDialog(GraphWidget* graph, bool autoScaleEditable);

    QSpinBox* captionFontSize = nullptr;
    QSpinBox* tickFontSize = nullptr;
    QSpinBox* xTicks = nullptr;
    QSpinBox* yTicks = nullptr;
    QCheckBox* logX = nullptr;
    QCheckBox* logY = nullptr;
    QCheckBox* autoXBox = nullptr;
    QCheckBox* autoYBox = nullptr;
    QLineEdit* xMinEdit = nullptr;
    QLineEdit* xMaxEdit = nullptr;
    QLineEdit* yMinEdit = nullptr;
    QLineEdit* yMaxEdit = nullptr;

signals:
    void logScaleXChanged(bool log);
    void logScaleYChanged(bool log);
    void scaleChanged(double xMin, double xMax, double yMin, double yMax);

public slots:
    void apply();
    void useAutoScaleX();
    void useAutoScaleY();

private:
    GraphWidget* m_graph;
    bool m_autoX;
    bool m_autoY;
    QLabel* m_xMinLabel = nullptr;
    QLabel* m_xMaxLabel = nullptr;
    QLabel* m_yMinLabel = nullptr;
    QLabel* m_yMaxLabel = nullptr;
};

}  // namespace tessaro
