/*
 * Replaces the custom chord list only after a load has succeeded.
 */
#include "pianoroll/core/RollAssets.h"

namespace quillotone
{

void RollAssets::reloadCustomChords()
{
    if (auto loaded = loadCustomChords (customChordsFile()))
        customChords = std::move (*loaded);
}

} // namespace quillotone
