// Preloaded into the solver program by the phase-time test: every open of a
// path that ends with one of the comma-separated texts of TESSARO_SLOW_OPEN
// waits kDelayMs of wall time first, so that the phase which opens the file
// shows that time in the runtime report.

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/types.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

constexpr long kDelayMs = 300;

template <class F>
F next(const char* name)
{
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

bool endsWithListed(const char* path)
{
    const char* list = std::getenv("TESSARO_SLOW_OPEN");
    if (!path || !list)
        return false;
    const std::size_t length = std::strlen(path);
    while (*list) {
        const char* end = std::strchr(list, ',');
        const std::size_t n = end ? std::size_t(end - list) : std::strlen(list);
        if (n > 0 && n <= length && std::strncmp(path + length - n, list, n) == 0)
            return true;
        if (!end)
            break;
        list = end + 1;
    }
    return false;
}

void delayFor(const char* path)
{
    if (!endsWithListed(path))
        return;
    timespec wait{kDelayMs / 1000, (kDelayMs % 1000) * 1000000L};
    while (nanosleep(&wait, &wait) != 0) {
    }
}

// The mode argument exists only when a file may be created.
mode_t modeOf(int flags, va_list arguments)
{
    return (flags & (O_CREAT | O_TMPFILE)) ? mode_t(va_arg(arguments, int)) : 0;
}

}  // namespace

extern "C" {

int open(const char* path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeOf(flags, arguments);
    va_end(arguments);
    delayFor(path);
    return next<int (*)(const char*, int, ...)>("open")(path, flags, mode);
}

int open64(const char* path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeOf(flags, arguments);
    va_end(arguments);
    delayFor(path);
    return next<int (*)(const char*, int, ...)>("open64")(path, flags, mode);
}

int openat(int folder, const char* path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeOf(flags, arguments);
    va_end(arguments);
    delayFor(path);
    return next<int (*)(int, const char*, int, ...)>("openat")(folder, path, flags, mode);
}

int openat64(int folder, const char* path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeOf(flags, arguments);
    va_end(arguments);
    delayFor(path);
    return next<int (*)(int, const char*, int, ...)>("openat64")(folder, path, flags, mode);
}

FILE* fopen(const char* path, const char* mode)
{
    delayFor(path);
    return next<FILE* (*)(const char*, const char*)>("fopen")(path, mode);
}

FILE* fopen64(const char* path, const char* mode)
{
    delayFor(path);
    return next<FILE* (*)(const char*, const char*)>("fopen64")(path, mode);
}

}  // extern "C"
