#pragma once

#include <cstdint>
#include <fstream>
#include <string>

namespace tessaro::Ramix {

// The program: banner, then with exactly one argument the deck. Returns
// the exit code: 0 after a run, 1 after a fatal error (which has been
// printed and stored in "error.txt").
int runProgram(int argc, char** argv);

// Opens and runs one deck; a deck that cannot be opened or whose name
// lacks ".pde" is a fatal error.
void runDeck(const std::string& path);

// The input stage: deck into the solver settings tree, settings file, disk
// check, then the configuration that the tree asks for.
// deckPath: the deck's name as given, which no file of the run may replace.
void readInput(std::ifstream& deckFile, const std::string& deckPath);

std::string bannerLine();
std::string usageLine();

std::string zeroPad(std::int32_t value, int digits);
// 0 for exactly "x", 1 for exactly "y", 2 for anything else.
int axisFromLetter(const std::string& text);
std::string axisLetter(int axis);
std::string directionName(int axis);
std::string baseName(const std::string& path);

}  // namespace tessaro::Ramix
