// The CLI's side of the sector reader's error hook: its messages as "qvx: <message>" lines on
// stderr.
#pragma once

namespace qvx::cli {

// Registers the hook on the program's reader context. Each distinct message is printed once:
// the legacy road repeats its load error on every read.
void reportDiskErrorsOnStderr();

}  // namespace qvx::cli
