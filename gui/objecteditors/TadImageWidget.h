#pragma once

#include <QString>
#include <QWidget>

namespace tessaro {

// The picture of an object type in the object list. The picture is named by
// its resource path and drawn by the widget itself: a sketch of the shape
// the name stands for (sphere, box, polyhedron, fibre, cross section).
class TadImageWidget : public QWidget
{
    Q_OBJECT

public:
    TadImageWidget(int typeIndex, const QString& file, int width, int height);

    // Expanded: square; minimised: no height.
    void setViewMode(bool expanded);

    int typeIndex() const { return m_typeIndex; }
    QString file() const { return m_file; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const int m_typeIndex;
    const QString m_file;
};

}  // namespace tessaro
