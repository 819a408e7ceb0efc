#include "cli/common/StreamCheck.h"

#include <string>

#include "cli/common/ExitStatus.h"
#include "platform/Console.h"

namespace cli {

int CheckedExit(int status, std::string_view tool) {
  const std::optional<platform::StreamFailure> out = platform::CloseOutput();
  const std::optional<platform::StreamFailure> err = platform::StreamFailed(platform::Stream::Err);
  if (out && !out->PipeClosed) {
    platform::WriteText(platform::Stream::Err,
                        std::string(tool) + ": write error: " + out->Reason + "\n");
  }
  if (!out && !err) return status;
  if (status != kExitOk) return status;
  const bool pipeClosed = (out && out->PipeClosed) || (!out && err->PipeClosed);
  return pipeClosed ? kExitPipeClosed : kExitFailure;
}

}  // namespace cli
