// The new archive read back before it is put in place, through the same
// reader as every archive: its header and every record, the records not
// replaced byte for byte, the replaced ones as sounds of the planned size
// and format at the planned place, and every byte outside the replaced
// codes (and the changed fields) as the base's.
#pragma once

#include <optional>
#include <string>

#include "engine/archive/Archive.h"
#include "engine/archive/ArchiveIndex.h"
#include "engine/base/Fault.h"
#include "engine/rewrite/RewritePlan.h"
#include "platform/Files.h"

namespace engine {

// Nothing when `written` is what the plan meant; else RewriteMismatch,
// naming `writtenPath`, what differs and where; ReadError (with the system's
// reason) when it cannot be read back.
std::optional<Fault> CheckRewrite(const Archive& base, const ArchiveIndex& baseIndex,
                                  const RewritePlan& plan, platform::InputFile& written,
                                  const std::string& writtenPath);

}  // namespace engine
