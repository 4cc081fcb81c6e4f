/*
 * Keeps the user's chords in a JSON file and brings what it reads into the form the rest of the
 * program expects. Loading checks the file's size, parses the text and normalizes each chord's
 * intervals; saving writes the same four properties back. An empty optional means there was no
 * usable list, which differs from a stored list with no chords in it.
 */
#include "pianoroll/chords/CustomChords.h"

#include "settings/AppSettings.h"
#include "settings/SafeFiles.h"

#include <algorithm>
#include <cmath>

namespace quillotone
{
namespace
{
    // A thousand chords fit in well under this; a larger file is refused rather than read whole.
    constexpr juce::int64 maxCustomChordsBytes = 1024 * 1024;
    constexpr int maxCustomChords = 1000;

    void refuse (const juce::File& file, const juce::String& why)
    {
        juce::Logger::writeToLog ("Quillotone: custom chords not loaded from " + file.getFullPathName() + ": " + why);
    }

    // An interval as the editor could have made it: a whole number of semitones, 0..24.
    int intervalOf (const juce::var& v)
    {
        const double d = v.isString() ? safefiles::decimalOf (v.toString()) : (double) v;
        // Fractions are cut and the range is enforced: 7.9 gives 7, 30 gives 24, -3 gives 0.
        // Infinity and NaN become 0 before the cast, and clamping comes first because casting a
        // double too large for int is undefined.
        return std::isfinite (d) ? (int) std::clamp (d, 0.0, (double) customChordMaxInterval) : 0;
    }
} // namespace

juce::File customChordsFile() { return getAppDataFolder().getChildFile ("custom_chords.json"); }

std::optional<std::vector<CustomChord>> loadCustomChords (const juce::File& file)
{
    // A store that doesn't exist yet is no error, so nothing is logged.
    if (!file.existsAsFile())
        return std::nullopt;
    juce::String text;
    if (!safefiles::readTextFile (file, maxCustomChordsBytes, text))
        return refuse (file, "larger than 1 MB or unreadable"), std::nullopt;
    juce::String why;
    auto chords = parseCustomChords (text, &why);
    // Text that isn't a JSON array leaves the reason empty and is passed on without a log entry.
    if (!chords && why.isNotEmpty())
        refuse (file, why);
    return chords;
}

std::optional<std::vector<CustomChord>> parseCustomChords (const juce::String& text, juce::String* why)
{
    const auto parsed = safefiles::parseJson (text);
    const auto* array = parsed.getArray();
    if (array == nullptr)
        return std::nullopt;
    if (array->size() > maxCustomChords)
    {
        if (why != nullptr)
            *why = "more than " + juce::String (maxCustomChords) + " chords";
        return std::nullopt;
    }
    std::vector<CustomChord> chords;
    for (const auto& element : *array)
    {
        CustomChord chord;
        if (const auto* object = element.getDynamicObject())
        {
            if (object->hasProperty ("name"))
                chord.name = object->getProperty ("name").toString();
            if (object->hasProperty ("family"))
                chord.family = object->getProperty ("family").toString();
            if (object->hasProperty ("allowInversions"))
                chord.allowInversions = (bool) object->getProperty ("allowInversions");
            // Drops the intervals a new chord starts with, so an object without a list ends up as
            // just the root.
            chord.intervals.clear();
            if (const auto* list = object->getProperty ("intervals").getArray())
                for (const auto& v : *list)
                    chord.intervals.push_back (intervalOf (v));
        }
        else
            chord.intervals.clear();
        auto& iv = chord.intervals;
        // Sorting comes first because std::unique only removes neighbours: 7, 4, 4, 30 is read as
        // 7, 4, 4, 24 and becomes {4, 7, 24}. A missing root is not added here;
        // openCustomChordEditor does that.
        std::sort (iv.begin(), iv.end());
        iv.erase (std::unique (iv.begin(), iv.end()), iv.end());
        if (iv.empty())
            iv = { 0 };
        chords.push_back (std::move (chord));
    }
    return chords;
}

bool saveCustomChords (const juce::File& file, const std::vector<CustomChord>& chords)
{
    juce::Array<juce::var> array;
    for (const auto& chord : chords)
    {
        // Reference counted: the var made from it below takes ownership, so it needs no delete.
        auto* object = new juce::DynamicObject();
        object->setProperty ("name", chord.name);
        object->setProperty ("family", chord.family);
        object->setProperty ("allowInversions", chord.allowInversions);
        juce::Array<juce::var> intervals;
        for (int i : chord.intervals)
            intervals.add (i);
        object->setProperty ("intervals", intervals);
        array.add (juce::var (object));
    }
    return safefiles::writeTextAtomically (file, juce::JSON::toString (juce::var (array), true, 15));
}

} // namespace quillotone
