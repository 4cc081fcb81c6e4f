#include "pianoroll/chords/CustomChords.h"

#include "settings/AppSettings.h"
#include "settings/SafeFiles.h"

namespace quillotone
{
namespace
{
    // Thousands of chords fit in well under this; a larger file is refused rather than read whole.
    constexpr juce::int64 maxCustomChordsBytes = 4 * 1024 * 1024;
} // namespace

juce::File customChordsFile() { return getAppDataFolder().getChildFile ("custom_chords.json"); }

std::optional<std::vector<CustomChord>> loadCustomChords (const juce::File& file)
{
    if (!file.existsAsFile())
        return std::nullopt;
    juce::String text;
    if (!safefiles::readTextFile (file, maxCustomChordsBytes, text))
        return std::nullopt;
    const auto parsed = safefiles::parseJson (text);
    const auto* array = parsed.getArray();
    if (array == nullptr)
        return std::nullopt;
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
            chord.intervals.clear();
            if (const auto* list = object->getProperty ("intervals").getArray())
                for (const auto& v : *list)
                    chord.intervals.push_back ((int) v);
        }
        else
            chord.intervals.clear();
        if (chord.intervals.empty())
            chord.intervals = { 0 };
        chords.push_back (std::move (chord));
    }
    return chords;
}

bool saveCustomChords (const juce::File& file, const std::vector<CustomChord>& chords)
{
    juce::Array<juce::var> array;
    for (const auto& chord : chords)
    {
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
    const auto text = juce::JSON::toString (juce::var (array), true, 15);
    juce::TemporaryFile temp (file);
    if (!temp.getFile().replaceWithText (text, false, false, "\n"))
        return false;
    return temp.overwriteTargetFileWithTemporary();
}

} // namespace quillotone
