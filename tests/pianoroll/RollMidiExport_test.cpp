// The roll's MIDI export: which notes each mode and range setting writes.
#include "pianoroll/RollRig.h"
#include "pianoroll/mouse/RollServices.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "settings/AppSettings.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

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
        {
            EXPECT_EQ (first, c.firstTick);
        }
    }
    settings.exportMidiRange = rangeBefore;
}

// The loop range: from the roll's loop start to the sketch's end, the start becoming tick 0; a
// note at the end is left out, one crossing it is cut there. Without a processor the file keeps
// tempo 120 and carries no track name.
TEST (RollMidiExport, TheLoopStartsTheFileAndItsEndCutsTheNotes)
{
    auto& settings = AppSettings::instance();
    const int rangeBefore = settings.exportMidiRange, formatBefore = settings.exportMidiFormat;
    settings.exportMidiRange = 1;
    settings.exportMidiFormat = 0;
    rollrig::RollRig rig;
    rig.addNote (50, 4.0, 1.0);  // before the loop
    rig.addNote (60, 8.0, 1.0);  // at its start
    rig.addNote (62, 11.0, 2.0); // crosses its end
    rig.addNote (64, 12.0, 1.0); // at its end
    rig->resyncFromSequence();
    auto& state = rig->getState();
    quillotone::setLoopRange (state, 8.0, 12.0, {});

    const auto file = rig->writeExportDragFile (0);
    ASSERT_TRUE (file.existsAsFile());
    juce::FileInputStream in (file);
    juce::MidiFile midi;
    ASSERT_TRUE (midi.readFrom (in));
    std::vector<std::array<int, 3>> notes; // key, on tick, off tick
    int tempo = -1;
    bool named = false;
    for (int t = 0; t < midi.getNumTracks(); ++t)
    {
        auto track = *midi.getTrack (t); // a copy, to pair its notes
        track.updateMatchedPairs();
        for (const auto* ev : track)
        {
            if (ev->message.isTempoMetaEvent())
                tempo = (int) std::llround (ev->message.getTempoSecondsPerQuarterNote() * 1e6);
            named = named || ev->message.isTrackNameEvent();
            if (ev->message.isNoteOn() && ev->noteOffObject != nullptr)
                notes.push_back ({ev->message.getNoteNumber(), (int) ev->message.getTimeStamp(),
                                  (int) ev->noteOffObject->message.getTimeStamp()});
        }
    }
    const std::vector<std::array<int, 3>> expected {{60, 0, 480}, {62, 3 * 480, 4 * 480}};
    EXPECT_EQ (notes, expected);
    EXPECT_EQ (tempo, 500000);
    EXPECT_FALSE (named);
    settings.exportMidiRange = rangeBefore;
    settings.exportMidiFormat = formatBefore;
}

// The DRAG MIDI hover line: nothing to export in an empty roll (and no file), then the selection
// and the layout in force.
TEST (RollMidiExport, TheDragMidiHoverSaysWhatADragWouldWrite)
{
    auto& settings = AppSettings::instance();
    const int rangeBefore = settings.exportMidiRange, formatBefore = settings.exportMidiFormat,
              bendBefore = settings.exportBendRange;
    settings.exportMidiRange = 0;
    settings.exportMidiFormat = -1;
    settings.exportBendRange = 24;
    rollrig::RollRig rig;
    EXPECT_EQ (rig->getDragMidiHoverText(), "DRAG MIDI  |  Nothing to export yet  |  Click: export options");
    EXPECT_EQ (rig->writeExportDragFile (2), juce::File());

    const int ghost = rig.addNote (67, 3.0, 1.0);
    rig.sequence.editNote (ghost, [] (NoteData& n) { n.ghosted = true; });
    rig->resyncFromSequence();
    EXPECT_EQ (rig->getDragMidiHoverText(), "DRAG MIDI  |  Nothing to export yet  |  Click: export options")
        << "a ghosted note is nothing to export";

    const int a = rig.addNote (60, 0.0, 1.0);
    rig.addNote (64, 1.0, 1.0);
    rig->resyncFromSequence();
    EXPECT_EQ (rig->getDragMidiHoverText(),
               juce::String (juce::CharPointer_UTF8 ("Drag into your DAW: the whole sketch, MPE \xc2\xb1" "24  |  Click: export options")));
    rig->getState().selection.noteIds.insert (a);
    settings.exportMidiFormat = 2;
    EXPECT_EQ (rig->getDragMidiHoverText(),
               juce::String (juce::CharPointer_UTF8 ("Drag into your DAW: 1 selected note, bend lane \xc2\xb1" "24  |  Click: export options")));
    EXPECT_EQ (rig->describeDragMidiExport(), rig->getDragMidiHoverText());

    // The roll's hover over the export button shows the line in the status bar, with its icon.
    rig.paint();
    const auto button = rig->getPanels().exportButton;
    ASSERT_FALSE (button.isEmpty());
    const juce::Image* icon = nullptr;
    rig->mouseMove (rig.mouseAt (button.getCentre()));
    EXPECT_TRUE (rig->getPanels().exportButtonHovered);
    EXPECT_EQ (rig->getStatusBarText (icon), rig->getDragMidiHoverText());
    EXPECT_NE (icon, nullptr);
    rig->mouseMove (rig.mouseAt (rig.at (2.0, 50)));
    EXPECT_FALSE (rig->getPanels().exportButtonHovered);
    EXPECT_NE (rig->getStatusBarText (icon), rig->getDragMidiHoverText());
    settings.exportMidiRange = rangeBefore;
    settings.exportMidiFormat = formatBefore;
    settings.exportBendRange = bendBefore;
}

// The "Song" range writes the arrangement as playback would play it (a clip of a pattern placed at
// beat 8 puts the pattern's note at beat 9), flattened for the file alone: the playlist sequence the
// audio thread plays is not rebuilt by an export. With the playlist off the roll's notes are written.
TEST (RollMidiExport, TheSongRangeWritesTheArrangementWithoutTouchingPlayback)
{
    auto& settings = AppSettings::instance();
    const int rangeBefore = settings.exportMidiRange, formatBefore = settings.exportMidiFormat;
    settings.exportMidiRange = 3;
    settings.exportMidiFormat = 0;
    struct Case
    {
        const char* name;
        bool playlistOn;
        juce::Array<int> written;
        double firstTick;
        const char* what;
    };
    const Case cases[] = {
        {"playlist on", true, {72}, 9.0 * 480.0, "the song"},
        {"playlist off", false, {60}, 0.0, "the whole sketch"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        QuillotoneAudioProcessor processor;
        auto& bank = processor.getPatternBank();
        auto* pattern = bank.addPattern ("P", 4.0);
        pattern->sequence->addNote (72, 1.0, 1.0);
        auto& clip = bank.addClip (bank.addTrack ("T"), 1, pattern->id);
        clip.startBeat = 8.0;
        processor.getPlaylistFlags().playlistMode.store (c.playlistOn);
        ASSERT_FALSE (processor.isPlaylistTrivial());

        rollrig::RollRig rig (1000, 600, &processor);
        rig.addNote (60, 0.0, 1.0);
        rig->resyncFromSequence();
        const auto file = rig->writeExportDragFile (0);
        const auto [keys, first] = readKeys (file);
        EXPECT_EQ (keys, c.written);
        EXPECT_EQ (first, c.firstTick);
        EXPECT_EQ (processor.getPlaylistSequence().getNoteCount(), 0) << "what plays is left as it was";
        EXPECT_TRUE (rig->getDragMidiHoverText().startsWith (juce::String ("Drag into your DAW: ") + c.what + ", "))
            << rig->getDragMidiHoverText();
    }
    settings.exportMidiRange = rangeBefore;
    settings.exportMidiFormat = formatBefore;
}
