// The picture shown for anything that does not decode: a small landscape drawing.
#pragma once

#include <QImage>

namespace qvx {

inline constexpr int kPlaceholderWidth = 199;
inline constexpr int kPlaceholderHeight = 151;

// A new copy of the placeholder drawing (199 x 151): a sun, clouds, brown hills and a green
// meadow in a thin grey frame. Drawn once per process; copies share its pixels until written.
QImage PlaceholderPicture();

}  // namespace qvx
