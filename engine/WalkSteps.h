// Steps that the sequential and the parallel walk share, so that both show
// the same messages for the same faults.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/ArchiveReader.h"
#include "engine/ConversionHost.h"
#include "engine/VoiceArchive.h"

namespace engine {

// The message for an archive that did not open (status is not Ok).
std::string OpenFailureNotice(ArchiveReader::OpenStatus status, const std::string& path);

// Opens the host's archive, has the host prepare its output folder and sets
// the progress maximum. On failure, after the message, the walk's outcome:
// Failed when the archive cannot be opened or is no voice archive, Fatal when
// the output folder cannot be prepared.
std::optional<WalkOutcome> OpenArchiveForWalk(ConversionHost& host, ArchiveReader& archive);

// Shows the message for an entry whose data could not be loaded and counts
// it in `result`; the walk's outcome when it must end there.
std::optional<WalkOutcome> ReportBlockFailure(ConversionHost& host,
                                              ArchiveReader::BlockStatus status,
                                              std::string_view entryName, WalkResult& result);

}  // namespace engine
