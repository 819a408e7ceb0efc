// An entry's kind in one word, as pcs2wav's listing (its table and its JSON)
// and the browser's list name it: "sound", "other", "broken".
#pragma once

#include "engine/archive/ArchiveIndex.h"

namespace messages {

const char* EntryKindWord(engine::EntryKind kind);

}  // namespace messages
