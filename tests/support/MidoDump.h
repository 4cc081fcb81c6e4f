#pragma once

// A MIDI file's events as python's mido reads them (tests/export/mido_dump.py), for tests that
// check our files with an outside reader. The test target defines QUILLOTONE_MIDO_DUMP.

#include <juce_core/juce_core.h>

#ifndef QUILLOTONE_MIDO_DUMP
#error "define QUILLOTONE_MIDO_DUMP as the path of mido_dump.py"
#endif

namespace testenv
{
    inline juce::var readWithMido (const juce::File& file)
    {
        juce::ChildProcess proc;
        if (!proc.start (juce::StringArray { "/usr/bin/python3", QUILLOTONE_MIDO_DUMP, file.getFullPathName() }))
            return {};
        const auto text = proc.readAllProcessOutput();
        proc.waitForProcessToFinish (30000);
        return juce::JSON::parse (text);
    }
} // namespace testenv
