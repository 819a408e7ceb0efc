// An entry's kind in one word, as the conversion will treat it, and why it
// passes the entry over: as pcs2wav's listing (its table and its JSON) and
// the browser's list name them.
#pragma once

#include <string>

#include "engine/archive/ArchiveIndex.h"
#include "engine/base/Fault.h"

namespace messages {

// "sound", "too-large" (a sound whose WAV file would pass the 32-bit RIFF
// sizes, which the conversion passes over), "other" or "broken".
const char* EntryKindWord(const engine::IndexedEntry& entry);

// Why the conversion passes the entry over with a notice; empty for one it
// converts or passes over without a word.
std::string UnusableReason(const engine::IndexedEntry& entry);

// The fault the conversion tells of an entry that UnusableReason explains.
engine::Fault UnusableFault(const engine::IndexedEntry& entry);

}  // namespace messages
