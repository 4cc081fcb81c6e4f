#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// Records that survive a crash during a plug-in load: the dead-man file (written when a load
// begins, removed when it reports), the process-wide registry of loads still running in this
// process, and the per-file scan sentinels.
namespace quillotone
{
    juce::File getLoadDeadmanFile();

    // Enters key in the in-flight registry and replaces the dead-man file with four CR LF
    // separated lines: name, file, start time (ms since 1970), key.
    void writeLoadDeadman (const juce::PluginDescription& description, const juce::String& key);

    // Removes key from the registry; deletes the dead-man file only when its fourth line is key.
    void clearLoadDeadman (const juce::String& key);

    void addInFlightKey (const juce::String& key);
    bool isInFlightKey (const juce::String& key);

    // "scan_" + the path's 64-bit hash in lower-case hex + ".inflight" in the program folder.
    juce::File getScanSentinelFile (const juce::String& pluginPath);

    // The hash as an unsigned 64-bit value, lower-case hex without leading zeros.
    juce::String pathHashHex (const juce::String& pluginPath);
} // namespace quillotone
