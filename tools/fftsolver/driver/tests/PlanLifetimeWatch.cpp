// Preloaded into the solver program by the exit-path test: stands between
// the program and the FFT library's plan destruction and clean-up. A plan
// destroyed after the clean-up reads planner data the clean-up freed (a
// crash at exit once that memory is reused), so the program then ends at
// once with kDestroyedAfterCleanup instead of destroying it.

#include <dlfcn.h>
#include <unistd.h>

namespace {

constexpr int kDestroyedAfterCleanup = 86;
bool cleanedUp = false;

template <class F>
F next(const char* name)
{
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

void fftw_cleanup()
{
    cleanedUp = true;
    next<void (*)()>("fftw_cleanup")();
}

void fftw_cleanup_threads()
{
    cleanedUp = true;
    next<void (*)()>("fftw_cleanup_threads")();
}

void fftw_destroy_plan(void* plan)
{
    if (cleanedUp) {
        static const char text[] = "a plan was destroyed after the FFT library's clean-up\n";
        [[maybe_unused]] const ssize_t n = write(STDERR_FILENO, text, sizeof(text) - 1);
        _exit(kDestroyedAfterCleanup);
    }
    next<void (*)(void*)>("fftw_destroy_plan")(plan);
}
}
