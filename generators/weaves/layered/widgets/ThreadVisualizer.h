#pragma once

#include <QFrame>
#include <QPixmap>
#include <QTransform>

namespace tessaro::Textavo::NewWeave {

class ThreadViewAdapterBase;

// A side view of the binding editor: paints what its adapter gives, lined up
// with the binding matrix through the adapter's transform.
class ThreadVisualizer : public QFrame
{
    Q_OBJECT
public:
    ThreadVisualizer(ThreadViewAdapterBase* view, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    // The middle of level band layerIdx at s = 0, in target's coordinates.
    QPoint layerPosition(const QWidget* target, std::uint64_t layerIdx);

protected:
    void paintEvent(QPaintEvent* event) override;

private slots:
    void modelChanged();

private:
    void paintPaths(QPainter& painter, int stack, double opacity) const;

    ThreadViewAdapterBase* _view;
    QPixmap m_warning;
    QTransform m_transform;
};

}  // namespace tessaro::Textavo::NewWeave
