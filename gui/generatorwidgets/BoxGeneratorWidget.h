#pragma once

#include "gui/generatorwidgets/CompactShapeGeneratorWidget.h"

namespace tessaro {

// Boxes: three side lengths; no rounded corners are offered.
class BoxGeneratorWidget : public CompactShapeGeneratorWidget
{
    Q_OBJECT

public:
    explicit BoxGeneratorWidget(int objectListMode);

protected:
    std::unique_ptr<CompactShapeGenerator> makeGenerator() const override;
};

}  // namespace tessaro
