// Named resources linked into the program: the form layouts and the icon.
#pragma once

#include <optional>
#include <string_view>

namespace vcl {

// Registers `data`, which must outlive the program; called by the generated
// resource files at start-up.
bool RegisterResource(std::string_view name, std::string_view data);
std::optional<std::string_view> FindLinkedResource(std::string_view name);

}  // namespace vcl
