// Theme files from outside.
#include "FuzzTarget.h"

#include "settings/ThemeFiles.h"

QUILLOTONE_FUZZ_TARGET (theme)
{
    (void)readThemeFile (fuzz::writeInput (data, size, ".json"));
}
