// The picture search as the wizard's worker runs it: the carving passes over the chosen range,
// each finished picture turned into a gallery item (name, thumbnail, where it lies) on the
// search's threads, so that the window only adds items.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "carving/carving_pass.h"
#include "carving/signature_table.h"
#include "controls/thumbnail_model.h"
#include "core/sector_source.h"
#include "wizard/step_worker.h"

namespace qvx {

struct SearchRequest {
    // The chosen disk, read through the sector reader; it must take reads from several threads
    // at once (the search's and its decoders').
    std::shared_ptr<SectorSource> source;
    SectorRange range;
    // The search's own tables: a stopped search may outlive the window's next loading.
    std::shared_ptr<const SignatureTable> general;
    std::shared_ptr<const SignatureTable> thorough;  // null: the General pass only
    unsigned decodeThreads = 0;                      // 0: one per core
};

struct SearchEnd {
    // The user's Stop ended it early (or it ran out of memory keeping thumbnails, which ends
    // it the same way: what was handed over stays).
    bool stopped = true;
    std::uint64_t unreadableSectors = 0;
    // How many sectors could not be read and where, and whether the disk stopped answering,
    // for the completion notice; empty when every sector was read.
    std::string unreadableText;
};

StepWorker::Step<ThumbnailItem, SearchEnd> pictureSearchStep(SearchRequest request);

}  // namespace qvx
