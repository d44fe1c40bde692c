// Sample content for reviewing skins: the captions and text styles the
// windows put into the elements (as their Parts set them where known, a
// neutral style by element kind otherwise), slider and level values, colours
// for swatches and keys, the device pictures.
#pragma once

#include "skin/skin.h"

#include <QString>

namespace skinview {

// Fills every element of `skin` (read from `file`, relative to the skins
// folder) with sample content. `skinsDir` locates the pictures.
void applyPreview(vx::skin::Skin& skin, const QString& file, const QString& skinsDir);

}  // namespace skinview
