// Qt reads GIF but cannot write it, so the demo's GIFs come from this small encoder: GIF89a,
// one 256-colour palette, any number of frames looping forever.
#pragma once

#include <vector>

#include <QByteArray>
#include <QImage>

namespace qvx::tools {

// All frames must have the size of the first. `delayHundredths` is the pause after each frame.
QByteArray encodeGif(const std::vector<QImage>& frames, int delayHundredths);

}  // namespace qvx::tools
