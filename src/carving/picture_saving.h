// Saving a found picture to a file of its own: its bytes up to its real end, from the bytes
// the pass kept, or read back from the source when the pass kept none (a picture measured
// without a copy lies in one run of sectors from its first one).
#pragma once

#include <cstddef>

#include "carving/carved_picture.h"
#include "core/error.h"
#include "core/output_folder.h"
#include "core/sector_source.h"

namespace qvx {

// Writes the first `length` bytes of `picture` into `folder` under the picture's name (or a
// numbered one, if taken), whole or not at all. Without kept bytes they are copied from
// `source` a piece at a time, in the kernel where the source allows it, else through a buffer
// that each thread reuses from picture to picture, so that a picture is never held whole in
// memory; sectors that cannot be read are saved as zeros, as
// the pass searched them. Any number of calls may run at once when `source` takes reads from
// several threads. An Error when the bytes are neither kept nor readable (no source) or the
// file cannot be written.
Result<SavedFile> savePicture(const OutputFolder& folder, const FinishedPicture& picture,
                              std::size_t length, SectorSource* source);

}  // namespace qvx
