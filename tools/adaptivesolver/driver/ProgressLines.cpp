/*
 * Writes the console lines of StoppingCriteria: captions, one line per iteration, the progress
 * percentage, the refinement line and debug values. The methods only read the last entries of the
 * histories, so the values have to be appended before a line is printed. printIteration also
 * drives the debug and progress output, in that order, when their flags are set.
 */
#include "tools/adaptivesolver/driver/StoppingCriteria.h"

#include "tools/adaptivesolver/setup/Conversions.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iomanip>
#include <iostream>
#include <limits>

namespace tessaro::Ramix {

namespace {

// Truncated to 32 bits and capped at 100; a quotient that is not finite
// gets the most negative value, so that it is never the largest.
std::int32_t percentage(double quotient)
{
    const double p = quotient * 100.0;
    // Tested before the cast, because converting an out-of-range double to an integer is
    // undefined. An infinite quotient of either sign ends here too, not at the cap of 100.
    if (!std::isfinite(p) || p < static_cast<double>(std::numeric_limits<std::int32_t>::min())) {
        return std::numeric_limits<std::int32_t>::min();
    }
    if (p > 100.0) {
        return 100;
    }
    // The cast drops the fraction: a quotient of 0.427 gives 42.
    return std::min<std::int32_t>(static_cast<std::int32_t>(p), 100);
}

}  // namespace

void StoppingCriteria::printCaptions() const
{
    std::cout << "###PROGRESS### xCaption " << "Iterations" << std::endl;
    std::cout << "###PROGRESS### yCaption " << name_ << " [" << unit_ << "]" << std::endl;
}

void StoppingCriteria::printIteration() const
{
    std::array<double, 3> raw{};
    std::array<double, 3> tolerance{};
    std::array<double, 3> error{};
    for (std::size_t i = 0; i < 3; ++i) {
        raw[i] = values_[i][0].back() * scale_;
        // An empty history prints as 0, but values_ has no such fallback and needs an entry for
        // each direction.
        tolerance[i] = directionTolerance_[i].empty() ? 0.0 : directionTolerance_[i].back();
        error[i] = directionError_[i].empty() ? 0.0 : directionError_[i].back();
    }
    // The cycle loops leave the stream left-adjusted; these widths align right.
    std::cout << std::right << "Ramix it " << std::setw(8) << static_cast<std::uint64_t>(currentPosition()) << " " << shortcut_
              << " ";
    // A width set with setw does not persist like std::right, so it is set again before each
    // triple.
    std::cout << std::setw(12);
    printTriple(std::cout, raw);
    if (useTolerance_) {
        std::cout << " tol ";
        std::cout << std::setw(12);
        printTriple(std::cout, tolerance);
    }
    if (useError_) {
        std::cout << " acc ";
        std::cout << std::setw(12);
        printTriple(std::cout, error);
        std::array<std::array<double, 3>, 4> rows{};
        for (std::size_t i = 0; i < 3; ++i) {
            // With useLateral_ each direction follows its own level list; otherwise all three
            // follow that of dir_.
            const auto& levels = directionLevel_[useLateral_ ? i : dir_];
            const std::uint64_t k = levels.empty() ? 0 : levels.back();
            for (std::uint64_t j = 0; j < 4; ++j) {
                // Levels above k repeat the value of level k. With k = 1 in all directions the
                // rows hold levels 0, 1, 1, 1, so at most one extra line follows.
                rows[j][i] = values_[i][std::min(j, k)].back();
            }
        }
        // The 10 is the position's width of 8 plus the blanks on both sides of it, which puts the
        // extra rows under the first triple.
        const std::string indent(std::string("Ramix it ").size() + 10 + shortcut_.size(), ' ');
        for (std::size_t j = 1; j < 4; ++j) {
            bool differs = false;
            for (std::size_t i = 0; i < 3; ++i) {
                differs = differs || !(rows[j][i] == rows[j - 1][i]);
            }
            if (differs) {
                std::cout << "\n" << indent;
                std::cout << std::setw(12);
                printTriple(std::cout, rows[j]);
            }
        }
    }
    std::cout << std::endl;
    if (debug_) {
        printDebug();
    }
    if (verbose_) {
        printProgress();
    }
}

void StoppingCriteria::printProgress() const
{
    std::int32_t shown = 0;
    // Tolerance and error progress is measured in logarithms: a target of 1e-4 with 1e-2 reached
    // gives about 50. A criterion that is switched off counts as 0, and the largest part is shown,
    // so the criterion nearest its end decides. The history of an enabled criterion must not be
    // empty.
    const std::int32_t parts[4] = {
        useTolerance_ ? percentage(std::log(toleranceHistory_.back()) / std::log(tolerance_)) : 0,
        useError_ ? percentage(std::log(errorHistory_.back()) / std::log(error_)) : 0,
        useIterations_ ? percentage(currentPosition() / static_cast<double>(iterations_)) : 0,
        useTime_ ? percentage(static_cast<double>(elapsedSeconds()) / static_cast<double>(time_)) : 0};
    shown = *std::max_element(std::begin(parts), std::end(parts));
    std::cout << "###PROGRESS### " << shown << " " << currentPosition() << " " << scale_ * values_[dir_][0].back()
              << std::endl;
}

void StoppingCriteria::printRefinement() const
{
    // The first entry is refinement 0, so three entries print 2; an empty history would wrap the
    // unsigned difference.
    std::cout << std::right << "Ramix rf " << std::setw(8) << cellHistory_.size() - 1 << " cells " << std::setw(10)
              << cellHistory_.back();
    if (!growthHistory_.empty()) {
        std::cout << " growth " << growthHistory_.back();
    }
    std::cout << std::endl;
}

void StoppingCriteria::printDebug() const
{
    for (std::uint64_t j = 0; j < 4; ++j) {
        // Only row j is tested, so rows j and 4 + j have to be filled together.
        if (!estimates_[dir_][j].empty()) {
            std::cout << j << " " << estimates_[dir_][j].back() << " " << estimates_[dir_][4 + j].back() << std::endl;
        }
    }
    for (std::uint64_t j = 0; j < 4; ++j) {
        // periods_ is read under the test of watchUntil_, so both need entries together;
        // windowLength counts from 1, hence j + 1.
        if (!watchUntil_[dir_][j].empty()) {
            std::cout << j << " " << watchUntil_[dir_][j].back() << " " << periods_[dir_][j].back() << " "
                      << windowLength(dir_, j + 1) << std::endl;
        }
    }
}

}  // namespace tessaro::Ramix
