// The plug-in description cache: one entry's text, as the host reads it before a load.
#include "FuzzTarget.h"

#include "hosting/DescriptionCache.h"

QUILLOTONE_FUZZ_TARGET (description_cache)
{
    // A path that names no file: the entry's recorded size must then be 0 to be taken.
    const juce::String pluginPath ("/quillotone-fuzz/Missing Synth.vst3");
    bool stale = false;
    (void)quillotone::readCachedDescription (fuzz::asText (data, size), pluginPath, stale);
}
