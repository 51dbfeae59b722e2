#pragma once

#include "load_result.h"
#include "picture.h"

#include <filesystem>

namespace velabrin {

// A picture decoded keeping `corner`, the surface a conversion for the chosen display reads; the
// picture library's own loaders keep the LCD's layout. The reasons are the library's.
LoadResult LoadPictureKeeping(const std::filesystem::path &path, CornerSize corner);
// The start-up picture, through the same decoders.
LoadResult SamplePictureKeeping(CornerSize corner);

} // namespace velabrin
