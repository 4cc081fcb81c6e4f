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

// The highest interval a custom chord holds (two octaves above its root).
inline constexpr int customChordMaxInterval = 24;

// The store "custom_chords.json" in the program's data folder.
juce::File customChordsFile();

// The chords a store file holds; nothing when it is missing or does not hold a JSON array, or is
// larger than 1 MB or holds more than 1,000 chords (one log line says so); the list the roll keeps
// then stays as it was. Missing keys take the defaults above. Intervals are held to 0..24, sorted
// and made distinct, as the editor makes them; an empty interval list becomes [0].
std::optional<std::vector<CustomChord>> loadCustomChords (const juce::File&);
// The same for a store's text already read (no size cap here); a refusal worth a log line puts its
// reason in why.
std::optional<std::vector<CustomChord>> parseCustomChords (const juce::String& text, juce::String* why = nullptr);

// Writes the list as one line of JSON, atomically; false when that fails (the file is untouched).
bool saveCustomChords (const juce::File&, const std::vector<CustomChord>&);

} // namespace quillotone
