// A run in miniature for the stream tests: redirects its streams like the
// solver, writes what the mode asks and ends like a run.
//   StreamChild <mode> <deck path> [<deck text>]

#include "tools/fftsolver/driver/Logger.h"
#include "tools/fftsolver/driver/RunFiles.h"
#include "tools/fftsolver/input/FatalInputError.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include <sys/resource.h>
#include <unistd.h>

using namespace tessaro::fft;

int main(int argc, char** argv)
{
    if (argc < 3)
        return 100;
    const std::string mode = argv[1];
    installSignalHandlers();
    setRunFolder(argv[2]);
    const int exitCode = runReportingFatalErrors([&] {
        startStreamRedirection(parseKeyValueDeck(argc > 3 ? argv[3] : ""), argv[2],
                               {outputPrefix() + "structure.tst"});
    });
    if (exitCode != 0)
        return exitCode;
    registerExitHandler();

    std::cout << "log line" << std::endl;
    if (mode == "quiet")
        return 0;
    if (mode == "error") {
        std::cerr << "bad thing" << std::endl;
        return 1;
    }
    if (mode == "progress") {
        stdoutLogger.writeToConsole("###PROGRESS### 50\n");
        return 0;
    }
    if (mode == "big") {
        // Left in the C buffer and the pipe: the exit must bring it all out.
        std::string bytes(1 << 20, '\0');
        for (std::size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<char>('a' + (i * 7 + i / 4096) % 26);
        std::fwrite(bytes.data(), 1, bytes.size(), stdout);
        std::exit(0);
    }
    if (mode == "abort") {
        const rlimit noCore{0, 0};
        setrlimit(RLIMIT_CORE, &noCore);
        std::cerr << "about to abort" << std::endl;
        std::cout << "tail";  // unflushed: only the signal handler's flush brings it out
        std::abort();
    }
    if (mode == "signal") {
        std::cout << "tail";  // unflushed: only the wind-up's flush brings it out
        stdoutLogger.writeToConsole("ready\n");
        for (;;)
            pause();
    }
    return 101;
}
