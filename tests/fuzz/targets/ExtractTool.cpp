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
    quillotone::extracttool::ExtractRequest request;
    (void)quillotone::extracttool::extractPatternNotes (data, size, request);
    request.patternId = 1;
    request.stateId = 0;
    (void)quillotone::extracttool::extractPatternNotes (data, size, request);
}
