// Drum kit documents from outside, through the kit file reader.
#include "FuzzTarget.h"

#include "instruments/sampler/DrumKit.h"
#include "instruments/sampler/KitDocument.h"

QUILLOTONE_FUZZ_TARGET (kit_document)
{
    DrumKit kit;
    juce::String error;
    (void)kitfiles::loadKitFile (kit, fuzz::writeInput (data, size, ".qokit"), error);
}
