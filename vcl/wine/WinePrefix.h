// The Wine prefix that a Windows game runs in on this machine.
#pragma once

#include <optional>
#include <string>

#include "vcl/wine/WineRegistryFormat.h"

namespace vcl {

// $WINEPREFIX, or ~/.wine when it is unset or empty.
std::string WinePrefix();

// The prefix's hive file `name` ("user.reg", "system.reg"); nothing when it
// cannot be read or is no hive.
std::optional<WineHive> ReadHive(const std::string& name);

// A Windows path with a drive ("C:\Games\...") as the Linux path it stands
// for in the prefix, through the prefix's dosdevices links; empty when the
// drive has no link. Any other path is returned unchanged.
std::string WindowsPathToLinux(const std::string& path);

}  // namespace vcl
