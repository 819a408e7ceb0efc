// The words that name an entry's kind and a fault's code for scripts and
// programs: pcs2wav --json writes them, and the library gives them.
#pragma once

#include "engine/archive/ArchiveIndex.h"
#include "engine/base/Fault.h"

namespace messages {

// "sound", "other", "broken".
const char* KindWord(engine::EntryKind kind);

// "open-error", "broken-archive", ...: the code's name, in lower case with
// hyphens.
const char* FaultWord(engine::FaultCode code);

}  // namespace messages
