// The files below a folder, for the tools that take a folder of inputs.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace platform {

// True when `utf8Path` names a folder (links followed).
bool IsFolder(const std::string& utf8Path);

// Every regular file below the folder, at any depth, as UTF-8 paths relative
// to it with '/' between folders, sorted by their bytes. Folders reached
// through a link are not entered, so that a loop of links cannot make the
// walk endless. Nothing when the folder or one below it cannot be read.
std::optional<std::vector<std::string>> ListFilesBelow(const std::string& utf8Folder);

}  // namespace platform
