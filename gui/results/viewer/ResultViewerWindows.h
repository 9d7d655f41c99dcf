#pragma once

#include "app/core/ResultViewerFactory.h"

namespace tessaro {

// The result windows of window mode, installed in the core at start.
class ResultViewerWindows : public ResultViewerFactory
{
public:
    ResultViewer* createViewer(const ResultPage& page) override;
    void reloadViewer(ResultViewer* viewer, const ResultPage& page) override;
    void deleteViewer(ResultViewer* viewer) override;
};

}  // namespace tessaro
