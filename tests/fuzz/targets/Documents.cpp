// The program's small documents from outside: drum kits, themes, custom chords, tuning files and voice presets.
#include "FuzzTarget.h"

#include "instruments/sampler/DrumKit.h"
#include "instruments/sampler/KitDocument.h"
#include "pianoroll/chords/CustomChords.h"
#include "settings/ThemeFiles.h"
#include "transforms/TuningFiles.h"

QUILLOTONE_FUZZ_TARGET (kit_document)
{
    DrumKit kit;
    juce::String error;
    (void)kitfiles::loadKitFile (kit, fuzz::writeInput (data, size, ".qokit"), error);
}

QUILLOTONE_FUZZ_TARGET (theme)
{
    (void)readThemeFile (fuzz::writeInput (data, size, ".json"));
}

QUILLOTONE_FUZZ_TARGET (custom_chords)
{
    (void)quillotone::loadCustomChords (fuzz::writeInput (data, size, ".json"));
}

QUILLOTONE_FUZZ_TARGET (tuning_file)
{
    (void)quillotone::readTuningFile (fuzz::writeInput (data, size, ".qotune"));
}
