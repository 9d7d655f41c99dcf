#include "structure/objects/CompositeParts.h"

#include "structure/objects/BaseTAD.h"

#include <omp.h>

#include <algorithm>
#include <atomic>
#include <exception>

namespace tessaro {

namespace {

// Threads for handling n parts side by side: one unless there are enough parts
// and no parallel region is running already.
int partThreads(std::size_t n, int threads)
{
    constexpr std::size_t minimumShare = 8;
    if (threads <= 1 || omp_in_parallel())
        return 1;
    return int(std::clamp<std::size_t>(n / minimumShare, 1, std::size_t(threads)));
}

}  // namespace

CompositeFrame placedFrame(const CompositeFrame& inner, const CompositeFrame& outer)
{
    CompositeFrame frame = inner;
    outer.placeFrame(frame.position, frame.scalingFactor, frame.axes);
    return frame;
}

void placeTemplates(const CompositeFrame& frame, std::vector<std::unique_ptr<BaseTAD>>& parts)
{
    parts.clear();
    for (const auto& templ : frame.templates)
        parts.push_back(frame.placeObject(*templ));
}

void placeTemplates(const CompositeFrame& frame, std::vector<std::unique_ptr<BaseTAD>>& parts, std::size_t first,
                    int threads)
{
    const std::size_t n = frame.templates.size();
    parts.resize(n);
    if (first >= n)
        return;
    // Inside a parallel region (a composite placing its nested composites)
    // the loop runs on the calling thread.
    const int team = partThreads(n - first, threads);
    if (team <= 1) {
        for (std::size_t k = first; k < n; ++k)
            parts[k] = frame.placeObject(*frame.templates[k]);
        return;
    }
    std::atomic<bool> failed{false};
    std::exception_ptr error;
    // A fixed share per thread: placing the same composite again gives part
    // k to the same thread, which frees the old copy into its own heap and
    // takes the new one from there.
#pragma omp parallel for num_threads(team) schedule(static)
    for (std::size_t k = first; k < n; ++k) {
        if (failed.load(std::memory_order_relaxed))
            continue;
        try {
            parts[k] = frame.placeObject(*frame.templates[k]);
        } catch (...) {
            if (!failed.exchange(true))
                error = std::current_exception();
        }
    }
    if (error)
        std::rethrow_exception(error);
}

std::vector<std::unique_ptr<BaseTAD>> cloneParts(const std::vector<std::unique_ptr<BaseTAD>>& parts)
{
    std::vector<std::unique_ptr<BaseTAD>> copies;
    copies.reserve(parts.size());
    for (const auto& part : parts)
        copies.push_back(part->clone());
    return copies;
}

}  // namespace tessaro
