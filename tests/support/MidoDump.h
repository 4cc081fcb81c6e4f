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

#ifdef QUILLOTONE_MIDO_WRITE
namespace testenv
{
    // A MIDI file written by mido (tests/export/mido_write.py) from its JSON description; false
    // when python or mido failed.
    inline bool writeWithMido (const juce::File& file, const juce::var& description)
    {
        juce::ChildProcess proc;
        if (!proc.start (juce::StringArray { "/usr/bin/python3", QUILLOTONE_MIDO_WRITE, file.getFullPathName(),
                                             juce::JSON::toString (description, true) }))
            return false;
        proc.readAllProcessOutput();
        return proc.waitForProcessToFinish (30000) && proc.getExitCode() == 0 && file.existsAsFile();
    }
} // namespace testenv
#endif
