#pragma once

#include <juce_core/juce_core.h>

// The command line of quillotone-extract: "probe" or "extract", one JSON object on standard output,
// and an exit status by class of outcome (0 ok, 1 bad request, 2 refused, 3 source changed,
// 4 unknown pattern or state, 5 output exists).
namespace quillotone::extracttool
{
    // Runs one command; the arguments exclude the program name. Writes exactly one JSON object.
    int runExtractCommand (const juce::StringArray& args);

    // The program entry: arguments 1 to argc-1 (UTF-8) become the argument list.
    int extractToolMain (int argc, char** argv);
} // namespace quillotone::extracttool
