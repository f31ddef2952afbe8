#include "disk/reader_context.h"

namespace qvx {

ReaderContext& ReaderContext::process() {
    // Never destroyed: workers may still read while the process ends.
    static auto* context = new ReaderContext(platformFlagFromEnvironment());
    return *context;
}

}  // namespace qvx
