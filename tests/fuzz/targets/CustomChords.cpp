// The custom chords store's text, as the roll reads it.
#include "FuzzTarget.h"

#include "pianoroll/chords/CustomChords.h"

QUILLOTONE_FUZZ_TARGET (custom_chords)
{
    (void)quillotone::parseCustomChords (fuzz::asText (data, size));
}
