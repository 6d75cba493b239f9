#pragma once
// The game's own advertising posters, drawn in code: gradients, simple shapes and an invented slogan in the
// UI font. No real brand appears on them.
#include <vector>

#include "platform/render/Texture.h"

namespace jv::billboard {

inline constexpr int kPosterCount = 8;
inline constexpr int kPosterWidth = 384;
inline constexpr int kPosterHeight = 228; // the board's 6.45 x 3.82 m

// Draws the eight posters as new engine-owned textures, named "Poster_0".."Poster_7".
std::vector<Texture2D*> DrawDefaultPosters();

} // namespace jv::billboard
