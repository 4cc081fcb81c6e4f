// The roll's MIDI export: which notes each mode and range setting writes.
#include "pianoroll/RollRig.h"
#include "settings/AppSettings.h"

#include <gtest/gtest.h>

namespace
{
    // Note-on keys and the first note-on's tick of a written file; nothing for an empty file.
    std::pair<juce::Array<int>, double> readKeys (const juce::File& file)
    {
        juce::Array<int> keys;
        double first = -1.0;
        if (!file.existsAsFile())
            return {keys, first};
        juce::FileInputStream in (file);
        juce::MidiFile midi;
        EXPECT_TRUE (midi.readFrom (in));
        for (int t = 0; t < midi.getNumTracks(); ++t)
            for (const auto* ev : *midi.getTrack (t))
                if (ev->message.isNoteOn())
                {
                    keys.add (ev->message.getNoteNumber());
                    if (first < 0.0 || ev->message.getTimeStamp() < first)
                        first = ev->message.getTimeStamp();
                }
        keys.sort();
        return {keys, first};
    }
} // namespace

TEST (RollMidiExport, ModesAndRangesChooseTheNotes)
{
    auto& settings = AppSettings::instance();
    const int rangeBefore = settings.exportMidiRange;

    struct Case
    {
        const char* name;
        int mode, range;
        std::vector<int> selectedKeys; // notes of these keys are selected
        juce::Array<int> written;      // empty: no file
        double firstTick;
    };
    const Case cases[] = {
        {"whole sketch", 0, 0, {}, {60, 64, 67}, 0.0},
        {"selection setting with a selection", 0, 2, {64, 67}, {64, 67}, 0.0},
        {"selection setting without one writes all", 0, 2, {}, {60, 64, 67}, 0.0},
        {"drag of the selection", 1, 0, {67}, {67}, 0.0},
        {"drag with nothing selected", 1, 0, {}, {}, -1.0},
        {"drag of a ghosted note only", 1, 0, {50}, {}, -1.0},
        {"drag without selection takes the whole sketch", 2, 2, {64}, {60, 64, 67}, 0.0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        rollrig::RollRig rig;
        std::map<int, int> idOfKey;
        idOfKey[60] = rig.addNote (60, 0.0, 1.0);
        idOfKey[64] = rig.addNote (64, 2.0, 1.0);
        idOfKey[67] = rig.addNote (67, 3.0, 2.0);
        idOfKey[50] = rig.addNote (50, 6.0, 1.0);
        rig.sequence.editNote (idOfKey[50], [] (NoteData& n) { n.ghosted = true; });
        rig->resyncFromSequence();
        for (int key : c.selectedKeys)
            rig->getState().selection.noteIds.insert (idOfKey[key]);
        settings.exportMidiRange = c.range;

        const auto file = rig->writeExportDragFile (c.mode);
        const auto [keys, first] = readKeys (file);
        EXPECT_EQ (keys, c.written);
        EXPECT_EQ (file == juce::File(), c.written.isEmpty());
        if (!c.written.isEmpty())
            EXPECT_EQ (first, c.firstTick);
    }
    settings.exportMidiRange = rangeBefore;
}
