#pragma once

namespace tessaro::pdesolver {

// The FFT library's thread set-up is process-wide and its clean-up also
// invalidates every plan still alive. Users register here so that the
// clean-up runs only when the last of them is gone. Main thread only.
class FftwThreads
{
public:
    FftwThreads() = delete;

    // Initialises the library's threads for the first user; false when that
    // fails (the count is then unchanged).
    static bool acquire();
    // The last user's release runs the library's thread clean-up.
    static void release();
    static int users();
    // Sets the thread count of the plans made next; with no user registered
    // the library plans single-threaded and nothing is set.
    static void planWith(int threads);
};

} // namespace tessaro::pdesolver
