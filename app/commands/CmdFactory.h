#pragma once

#include <QString>

#include <cstddef>
#include <memory>

namespace tessaro {

class Cmd;

// One name the registry accepts: the exact text, the constructor of its class
// with the recorded arguments, and whether the command starts in
// post-processing mode.
struct CmdTableEntry
{
    const char* name;
    Cmd* (*create)();
    bool postProcessing;
};

// A new command of the class registered under exactly this name (no
// trimming, letter case counts), or none. Throws nothing for an unknown name.
std::unique_ptr<Cmd> createCmd(const QString& name);

// Each command library owns a constant part of the table; the program adds
// the parts once at start, before the first command is created. Adding the
// same part twice changes nothing.
void addCommandTable(const CmdTableEntry* entries, std::size_t count);

}  // namespace tessaro
