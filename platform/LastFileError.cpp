// The reason for the last failure of the file layer, one per thread, since
// several entries are written at once.
#include "platform/FileSystemPrimitives.h"
#include "platform/Files.h"

namespace platform {
namespace {

thread_local std::string lastError;

}  // namespace

void SetLastFileError(std::string reason) { lastError = std::move(reason); }

std::string LastFileError() { return lastError; }

}  // namespace platform
