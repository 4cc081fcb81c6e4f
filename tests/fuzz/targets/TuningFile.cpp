// Tuning files from outside.
#include "FuzzTarget.h"

#include "transforms/TuningFiles.h"

QUILLOTONE_FUZZ_TARGET (tuning_file)
{
    (void)quillotone::readTuningFile (fuzz::writeInput (data, size, ".qotune"));
}
