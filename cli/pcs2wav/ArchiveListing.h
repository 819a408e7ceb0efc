// pcs2wav --list: the chosen entries of each archive on stdout, each written
// as its record is read, as a table of tab-separated rows or as one JSON
// document (--json).
#pragma once

#include <string>
#include <vector>

#include "engine/archive/EntrySelection.h"

namespace cli::pcs2wav {

enum class ListingFormat { Table, Json };

// Lists every archive, and tells each fault on stderr as well; false when an
// archive could not be opened or read to its end, or a chosen entry is
// one that the conversion would pass over (broken, or too large for a WAV
// file: listed as such, with its message on stderr). Stops early once
// stdout fails (platform::StreamFailed).
bool ListArchives(const std::vector<std::string>& archives, engine::EntrySelection& entries,
                  ListingFormat format);

}  // namespace cli::pcs2wav
