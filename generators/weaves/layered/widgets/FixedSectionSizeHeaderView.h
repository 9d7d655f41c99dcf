#pragma once

#include <QHeaderView>
#include <QSize>

namespace tessaro::Textavo::NewWeave {

// A header whose sections all take one size, whatever they hold.
class FixedSectionSizeHeaderView : public QHeaderView
{
public:
    FixedSectionSizeHeaderView(Qt::Orientation orientation, int width, int height, QWidget* parent = nullptr);

protected:
    QSize sectionSizeFromContents(int logicalIndex) const override;

private:
    QSize _sectionSize;
};

}  // namespace tessaro::Textavo::NewWeave
