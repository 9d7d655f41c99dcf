#pragma once

#include <QWidget>

namespace tessaro {

// The test rig drawn behind the experiment inputs: the housing with the
// filter across it, and for the multi pass the two reservoirs and the pump
// loop. Painted rather than loaded, so the inputs need no image resources.
class RigDiagram : public QWidget
{
public:
    enum Kind { SinglePassFlow, SinglePassPressure, MultiPass };

    explicit RigDiagram(Kind kind, QWidget* parent = nullptr);

    Kind kind() const { return m_kind; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Kind m_kind;
};

}  // namespace tessaro
