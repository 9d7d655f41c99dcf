#pragma once

#include <QObject>

#include <array>
#include <cstddef>
#include <vector>

namespace tessaro::Textavo::NewWeave {

// Which of the four materials and which stacks of one thread direction the
// binding editor shows. Stacks at or beyond the stored flags count as shown.
class Visibility : public QObject
{
    Q_OBJECT
public:
    explicit Visibility(QObject* parent = nullptr);

    // Materials 0..3; beyond, std::out_of_range.
    bool isMaterialVisible(std::size_t i) const;
    // Emits every time, also without a change.
    void setMaterialVisible(std::size_t i, bool visible);
    bool isStackVisible(std::size_t i) const;
    // False, and no signal, when the flags are the stored ones.
    bool setStackVisibility(const std::vector<bool>& flags);
    // The place of stack i among the shown stacks; 0 for a hidden one.
    std::size_t visibleIndex(std::size_t i) const;
    // The stack at shown place k.
    std::size_t stackAtVisiblePosition(std::size_t k) const;

signals:
    void stackVisibilityChanged();
    void materialVisibilityChanged();

public slots:
    // Every material shown again; the stack flags stay.
    void reset();

private:
    std::array<bool, 4> materialVisible{true, true, true, true};
    std::vector<bool> stackVisible;
};

}  // namespace tessaro::Textavo::NewWeave
