// pcs2wav -c: the one chosen sound entry's WAV file on stdout, for a player
// or another program (pcs2wav -c -e '#3' VOICE.PCS | aplay). Nothing is
// written anywhere else, not even a temporary file.
#pragma once

#include "cli/pcs2wav/CommandLine.h"

namespace cli::pcs2wav {

// The exit status, before stdout's own check (CheckedExit): a usage error
// when stdout is a terminal or when other than one sound entry of all the
// archives is chosen; a failure after any fault told.
int EntryToStdout(Options& options);

}  // namespace cli::pcs2wav
