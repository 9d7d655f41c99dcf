#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>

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
// refusal there), errors that end the process switched off, and a settings
// folder of its own.
void setUp();

// The input as a file named "input.<suffix>" in the process's own scratch
// folder, replaced on every call; the path is valid until the next call.
QString inputFile(const std::uint8_t* data, std::size_t size, const char* suffix);

}  // namespace tessaro::fuzz

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
