#pragma once

// The outside tools the scoring tests compare against (Debian's python3 with mido and mir_eval,
// FluidSynth and aubio), and a runner for a scoring script. Tests skip when the tools are missing.

#include <juce_core/juce_core.h>

namespace testenv
{
    inline const char* const systemPython = "/usr/bin/python3";

    inline bool scoringToolsPresent()
    {
        for (const char* tool : {systemPython, "/usr/bin/fluidsynth", "/usr/bin/aubionotes"})
            if (!juce::File (tool).existsAsFile())
                return false;
        juce::ChildProcess probe;
        if (!probe.start (juce::StringArray{systemPython, "-c", "import mido, mir_eval"}))
            return false;
        probe.waitForProcessToFinish (60000);
        return probe.getExitCode() == 0;
    }

    // Runs a scoring script with a mode and a folder; its standard output, or empty on failure.
    inline juce::String runScoringScript (const char* script, const juce::String& mode, const juce::File& folder)
    {
        juce::ChildProcess p;
        if (!p.start (juce::StringArray{systemPython, script, mode, folder.getFullPathName()}))
            return {};
        const auto out = p.readAllProcessOutput();
        return p.getExitCode() == 0 ? out : juce::String();
    }
} // namespace testenv
