#pragma once

#include <string>

namespace tessaro::tracker {

// Logs a warning for every key that a deck sets more than once, naming the
// key, the deck and both lines: the map reader keeps the last value without
// a word. Reads the deck's lines as the map reader does (comments, blocks
// and "Block:Key" paths); a deck that cannot be read gives no warnings, its
// reader reports it.
void warnRepeatedDeckKeys(const std::string& deckPath);

}  // namespace tessaro::tracker
