// The demo archive: three speech-like sounds under Japanese and plain names,
// and one entry that is no sound. make_demo_archive writes it; the golden
// checksums cover what it converts to.
#pragma once

#include "tools/ArchiveBuilder.h"

namespace fixtures {

ArchiveBuilder DemoArchive();

}  // namespace fixtures
