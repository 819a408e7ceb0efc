// The two calls of the system that the checked standard streams are made
// of (Console.cpp holds the rest): each system implements them in its
// Console.cpp.
#pragma once

#include <optional>
#include <string_view>

#include "platform/Console.h"

namespace platform::console {

// Writes all of `bytes` to the stream, a console's as text when `text` is
// set; the failure, if there is one.
std::optional<StreamFailure> WriteAll(Stream stream, std::string_view bytes, bool text);

// Closes the stream; the failure, if there is one.
std::optional<StreamFailure> Close(Stream stream);

}  // namespace platform::console
