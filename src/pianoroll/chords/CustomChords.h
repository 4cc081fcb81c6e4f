#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

namespace quillotone
{

// A chord the user made for the Stamp tool: semitone intervals above its root.
struct CustomChord
{
    juce::String name = "Custom";
    std::vector<int> intervals { 0 };
    juce::String family = "Custom";
    bool allowInversions = true;
    bool operator== (const CustomChord&) const = default;
};

// The store "custom_chords.json" in the program's data folder.
juce::File customChordsFile();

// The chords a store file holds; nothing when it is missing or does not hold a JSON array (the
// list the roll keeps then stays as it was). Missing keys take the defaults above; an empty
// interval list becomes [0].
std::optional<std::vector<CustomChord>> loadCustomChords (const juce::File&);

// Writes the list as one line of JSON through a temporary file; false when that fails.
bool saveCustomChords (const juce::File&, const std::vector<CustomChord>&);

} // namespace quillotone
