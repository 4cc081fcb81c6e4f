// The extract tool's readers: the sketch probe and the pattern extraction, on whole sketch files.
#include "FuzzTarget.h"

#include "extracttool/PatternExtraction.h"
#include "extracttool/SketchProbe.h"

QUILLOTONE_FUZZ_TARGET (extract_probe)
{
    (void)quillotone::extracttool::probeSketch (data, size);
}

QUILLOTONE_FUZZ_TARGET (extract_pattern)
{
    // The hash the probe gave, as the tool's caller passes it back: without it the request is
    // refused before the file is read. An input asks for the bound pattern's live notes, or (by
    // its length, so both are fuzzed) for pattern 2's, which the seed keeps apart from the sketch's.
    quillotone::extracttool::ExtractRequest request;
    request.sourceSha256 = quillotone::extracttool::sha256Hex (data, size);
    if (size % 2 == 1)
        request.patternId = 2;
    (void)quillotone::extracttool::extractPatternNotes (data, size, request);
}
