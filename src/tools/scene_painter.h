// Photo-like pictures painted from a seed: skies over hills, sunsets over water, towns at
// night, flower meadows and abstract shapes, with a film grain on top so that they compress
// like real photos do (a smooth drawing would make unrealistically small JPEGs).
#pragma once

#include <cstdint>

#include <QImage>
#include <QSize>

namespace qvx::tools {

enum class Scene { Landscape, Sunset, Town, Meadow, Shapes };

// `grain` is the largest change of a colour channel added per pixel (0 = none).
QImage paintScene(Scene scene, QSize size, std::uint64_t seed, int grain);

}  // namespace qvx::tools
