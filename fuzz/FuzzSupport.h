#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>
#include <string>

// Shared set-up of the fuzz harnesses: each harness is one
// LLVMFuzzerTestOneInput over one input kind, built either against libFuzzer
// (the fuzz tree) or against CorpusDriver.cpp, which feeds it the files of its
// checked-in corpus as a regression test.
//
// A harness catches the error types its reader uses to refuse input; anything
// else (a crash, a sanitizer report, an uncaught exception, a leak) is a
// finding.
namespace tessaro::fuzz {

// Once per process: standard output to /dev/null (the readers log every
// refusal there), errors that end the process switched off, and a scratch
// folder of its own that is also the working folder and, unless one is set,
// the settings folder, so that what a reader writes beside its input
// ("error.txt", logs, dumps) stays there.
void setUp();

// The scratch folder, removed when the process ends.
QString scratchFolder();

// The input as a file named "input.<suffix>" in the process's own scratch
// folder, replaced on every call; the path is valid until the next call.
QString inputFile(const std::uint8_t* data, std::size_t size, const char* suffix);

// The bytes as the file at relative path inside the scratch folder, its
// folders made as needed; replaced on every call.
QString scratchFile(const std::string& relative, const std::uint8_t* data, std::size_t size);

}  // namespace tessaro::fuzz

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
