#pragma once

#include <QList>
#include <QPoint>
#include <QString>
#include <QWidget>

class QPainter;

namespace tessaro {

enum KeyFrameRowKind : qint32 { Integer = 0, Real = 1, Boolean = 2, IntegerTriple = 3 };

// One value track of the table: one entry per key frame in every list.
struct KeyFrameTableRow
{
    QString name;
    KeyFrameRowKind kind = Integer;
    QList<QList<qint32>> intValues;
    QList<double> realValues;
    qint32 height = 60;
    bool expanded = false;
};

// A painted editor of key-framed value rows over a ruler of frames 0..lastFrame.
// It keeps its model in memory only. The event handlers read the pointer from
// the cursor; pressAt, moveTo and release carry their work for a given point.
class KeyFrameTable : public QWidget
{
    Q_OBJECT
public:
    explicit KeyFrameTable(int lastFrame);

    qint32 firstFrame = -3;
    qint32 verticalOffset = 0;
    QList<qint32> keyFrames{0, 10, 28, 40};
    QList<KeyFrameTableRow> rows;
    qint32 currentFrame = 0;
    qint32 lastFrame;
    qint32 selectedRow = -1;
    qint32 selectedKey = -1;
    qint32 selectedComponent = -1;
    qint32 draggedRow = -1;
    qint32 draggedKey = -1;
    qint32 draggedComponent = -1;
    bool draggingInHeader = false;

    void pressAt(QPoint p);
    void moveTo(QPoint p);
    void release();
    void wheelAt(QPoint p, int delta);
    void MoveKeyFrameTo(int f);

    // The x of frame f on the ruler.
    int frameX(int f) const { return 145 + 5 * (f - firstFrame); }
    int rowTop(int r) const;
    int totalRowHeight() const;

signals:
    void IntSet(int Value);
    void DoubleSet(double Value);
    void BoolSet(bool Value);
    void NothingSet();
    void ScrollVertical(int d, int max);

public slots:
    void SetVerticalScrollValue(int value);
    void SetHorizontalScrollValue(int value);
    void AddKeyFrame();
    void DeleteKeyFrame();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QPoint pointer() const;
    void EmitSelectedValue();
    void swapColumns(int a, int b);
    void PaintHeader(QPainter& painter, QPoint p);
    void PaintRow(QPainter& painter, int r, int top, QPoint p);
    void PaintComponentRows(QPainter& painter, int r, int top, QPoint p);
};

}  // namespace tessaro
