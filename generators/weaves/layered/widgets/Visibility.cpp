/*
 * Keeps the shown flags and converts between stack numbers and places among the shown stacks.
 * Setters store first and emit afterwards, so a slot already reads the new state.
 */
#include "generators/weaves/layered/widgets/Visibility.h"

#include <stdexcept>

namespace tessaro::Textavo::NewWeave {

Visibility::Visibility(QObject* parent) : QObject(parent) {}

bool Visibility::isMaterialVisible(std::size_t i) const
{
    return materialVisible.at(i);
}

void Visibility::setMaterialVisible(std::size_t i, bool visible)
{
    materialVisible.at(i) = visible;
    emit materialVisibilityChanged();
}

void Visibility::reset()
{
    materialVisible.fill(true);
    emit materialVisibilityChanged();
}

bool Visibility::isStackVisible(std::size_t i) const
{
    return i >= stackVisible.size() || stackVisible[i];
}

bool Visibility::setStackVisibility(const std::vector<bool>& flags)
{
    if (flags == stackVisible)
        return false;
    stackVisible = flags;
    emit stackVisibilityChanged();
    return true;
}

std::size_t Visibility::visibleIndex(std::size_t i) const
{
    if (i < stackVisible.size() && !stackVisible[i])
        return 0;
    // With flags {true, false, true}, stack 2 gives 1 and stack 4 gives 3, as stacks past the
    // flags count as shown.
    std::size_t n = 0;
    for (std::size_t j = 0; j < i; ++j) {
        if (isStackVisible(j))
            ++n;
    }
    return n;
}

std::size_t Visibility::stackAtVisiblePosition(std::size_t k) const
{
    std::size_t seen = 0;
    for (std::size_t j = 0; j < stackVisible.size(); ++j) {
        if (stackVisible[j]) {
            if (seen == k)
                return j;
            ++seen;
        }
    }
    // Past the flags each stack takes one place: with flags {true, false, true}, k = 1 returns 2
    // above and k = 2 gives 3 + (2 - 2) = 3.
    return stackVisible.size() + (k - seen);
}

}  // namespace tessaro::Textavo::NewWeave
