// Chord names and the status bar's chord readouts: the scored suffix table, the live and playhead
// texts, the pitches collected from every input, the Stamp tool's chord selection and its hint.

#include "pianoroll/RollRig.h"
#include "pianoroll/chords/AuditionKey.h"
#include "pianoroll/chords/ChordNaming.h"
#include "pianoroll/chords/ChordTables.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "settings/AppSettings.h"
#include "settings/ToolCatalog.h"

#include "support/NoteBuilders.h"

#include <gtest/gtest.h>

using namespace quillotone;

namespace
{
    juce::String plainName (int p) { return spelledPitchClassName (p, nullptr) + juce::String (p / 12); }

    NoteData note (int number, double start, double length) { return testenv::makeNote (number, start, length); }
} // namespace

TEST (ChordNames, TheHighestScoreThenTheBestFitThenTheLowestRootWins)
{
    const struct
    {
        std::set<int> classes;
        const char* name;
        int root;
    } rows[] = {
        { {}, "", -1 },
        { { 4 }, "E", -1 },
        { { 0, 7 }, "C5", 0 },
        { { 0, 4 }, "C E", -1 },        // no row fits from either root
        { { 4, 5, 6 }, "E F F#", -1 },
        { { 0, 4, 7 }, "Cmaj", 0 },
        { { 0, 3, 7, 10 }, "Cmin7", 0 }, // not D#6: the higher score wins
        { { 0, 4, 7, 9 }, "Amin7", 9 },  // whatever the root
        { { 0, 3, 6, 9 }, "Cdim7", 0 },  // a tie goes to the lowest root
        { { 0, 2, 4, 7, 11 }, "Cmaj9", 0 },
        { { 7, 11, 2, 5 }, "G7", 7 },
    };
    for (const auto& r : rows)
    {
        int root = 99;
        EXPECT_EQ (nameChord (r.classes, nullptr, &root), r.name) << r.name;
        EXPECT_EQ (root, r.root) << r.name;
    }
}

TEST (ChordNames, LiveTextNamesTheBassOfASlashChordAndEveryNote)
{
    EXPECT_EQ (liveChordStatusText ({}, nullptr, plainName), "");
    EXPECT_EQ (liveChordStatusText ({ 36 }, nullptr, plainName), "Note: C3");
    EXPECT_EQ (liveChordStatusText ({ 36, 48 }, nullptr, plainName), "Notes: C3 C4") << "one class, no root";
    EXPECT_EQ (liveChordStatusText ({ 40, 43, 48 }, nullptr, plainName), "Chord: Cmaj/E  |  Notes: E3 G3 C4");
    EXPECT_EQ (liveChordStatusText ({ 36, 40, 43 }, nullptr, plainName), "Chord: Cmaj  |  Notes: C3 E3 G3");
    EXPECT_EQ (liveChordStatusText ({ 43, 48 }, nullptr, plainName), "Chord: C5  |  Notes: G3 C4")
        << "two classes never take a slash";
}

TEST (ChordNames, ThePlayheadTextNamesTheSoundingChordAndTheLikelyKeys)
{
    std::vector<NoteData> notes { note (60, 0, 4), note (64, 0, 4), note (67, 0, 4) };
    EXPECT_EQ (playheadChordKeyText (notes, 1.0, nullptr), "Chord: Cmaj  |  Key: C maj 100%  G maj 100%  E min 100%");

    // A ghost neither sounds nor counts; a note that ended counts for the key but not the chord.
    auto ghost = note (61, 0, 4);
    ghost.ghosted = true;
    notes.push_back (ghost);
    notes.push_back (note (62, 0, 0.5));
    EXPECT_TRUE (playheadChordKeyText (notes, 1.0, nullptr).startsWith ("Chord: Cmaj  |  Key: C maj 100%"));

    // A bent note sounds at its bent pitch: E bent up a semitone makes the chord C F G.
    std::vector<NoteData> bent { note (60, 0, 4), note (64, 0, 4), note (67, 0, 4) };
    bent[1].pitchPoints = { { 0.0, 1.0 }, { 1.0, 1.0 } };
    EXPECT_TRUE (playheadChordKeyText (bent, 1.0, nullptr).startsWith ("Chord: Csus4")) << playheadChordKeyText (bent, 1.0, nullptr);

    // At the very start nothing has started before the playhead: the chord alone, no keys.
    EXPECT_EQ (playheadChordKeyText (notes, 0.0, nullptr), "Chord: Cadd9");
    int histogram[12] {};
    EXPECT_TRUE (detectKeys (histogram, nullptr).empty());
    // C and C# lie together in four keys; the tonic heard most wins the tie, then major before minor.
    histogram[0] = 1;
    histogram[1] = 4;
    const auto keys = detectKeys (histogram, nullptr);
    ASSERT_EQ (keys.size(), 3u);
    EXPECT_EQ (keys[0].name, "C# maj");
    EXPECT_EQ (keys[1].name, "G# maj");
    EXPECT_EQ (keys[2].name, "F min");
    EXPECT_FLOAT_EQ (keys[2].confidence, 100.0f);
}

TEST (ChordNames, HeldPitchesComeFromEveryInputOnceEach)
{
    const struct
    {
        const char* what;
        std::uint64_t low, high;
        std::set<int> roll;
        std::vector<LiveInputNote> live;
        int range;
        std::vector<int> pitches;
    } rows[] = {
        { "nothing", 0, 0, {}, {}, 2, {} },
        { "the MIDI mask, both words", 1ull << 60, 1ull << 3, {}, {}, 2, { 60, 67 } },
        { "duplicates once", 1ull << 60, 0, { 60, 64 }, { { 64, 8192 } }, 2, { 60, 64 } },
        { "+8191 at range 2 is +2 st", 0, 0, {}, { { 65, 16383 } }, 2, { 67 } },
        { "a bend onto a held pitch counts once", 0, 0, { 67 }, { { 65, 16383 } }, 2, { 67 } },
        { "the range is at least 1", 0, 0, {}, { { 65, 16383 } }, 0, { 66 } },
        { "bent below 0 stays at 0", 0, 0, {}, { { 1, 0 } }, 48, { 0 } },
    };
    for (const auto& r : rows)
        EXPECT_EQ (collectHeldChordPitches (r.low, r.high, r.roll, r.live, r.range), r.pitches) << r.what;
}

TEST (ChordTables, FamiliesSelectionAndInversions)
{
    ChordSelection s;
    EXPECT_EQ (currentStampChord (s).name, "Major") << "Triads, first row, by default";
    s.family = 3;
    s.index = 1;
    EXPECT_EQ (currentStampChord (s).name, "Maj7");
    s.index = 99;
    EXPECT_EQ (currentStampChord (s).name, "Min6") << "the last row";
    s.index = -1;
    EXPECT_EQ (currentStampChord (s).name, "Dom7");
    s.family = 6;
    EXPECT_EQ (currentStampChord (s).name, "Single") << "no custom chords";
    EXPECT_EQ (currentStampChord (s).intervals, std::vector<int> { 0 });
    s.custom = { { "Mine", { 0, 5 } } };
    EXPECT_EQ (currentStampChord (s).name, "Mine");
    s.family = 9;
    EXPECT_EQ (currentStampChord (s).name, "Single");
    EXPECT_EQ (chordFamilyName (9), "Single");
    EXPECT_EQ (chordFamilyName (5), "Special");
    EXPECT_EQ (inversionLabel (2), "2nd Inv");
    EXPECT_EQ (inversionLabel (7), "Root");

    const struct
    {
        std::vector<int> chord;
        int inversion;
        std::vector<int> tones;
    } inversions[] = {
        { { 0, 4, 7 }, 0, { 0, 4, 7 } },
        { { 0, 4, 7 }, 1, { -8, -5, 0 } },
        { { 0, 4, 7 }, 2, { -5, 0, 4 } },
        { { 0, 4, 7 }, 7, { -5, 0, 4 } },
        { { 0, 4, 7, 10 }, 3, { -2, 0, 4, 7 } },
        { { 0, 4, 7, 17 }, 3, { 0, 4, 5, 7 } },
        { { 0, 5, 10, 15, 19 }, 4, { 3, 5, 7, 10, 12 } },
        { { 0, 12 }, 1, { 0, 0 } },
        { { 0 }, 3, { 0 } },
    };
    for (const auto& r : inversions)
        EXPECT_EQ (applyChordInversion (r.chord, r.inversion), r.tones) << r.inversion;
}

TEST (ChordTables, TheAuditionKeyAsText)
{
    using K = juce::KeyPress;
    using M = juce::ModifierKeys;
    const struct
    {
        K key;
        const char* text;
    } rows[] = {
        { K (K::spaceKey, M::shiftModifier, 0), "Shift+Space" },
        { K ('q'), "Q" },
        { K (K::F1Key + 4), "F5" },
        { K ('x', M::altModifier | M::shiftModifier, 0), "Alt+Shift+X" },
        { K ('a', M::ctrlModifier, 0), "A" },
    };
    for (const auto& r : rows)
        EXPECT_EQ (keyPressToText (r.key), r.text);
    EXPECT_EQ (stampAuditionKeyFrom ({}), defaultStampAuditionKey());
    EXPECT_EQ (stampAuditionKeyFrom ("   "), defaultStampAuditionKey()) << "blank text is the default too";
    EXPECT_EQ (stampAuditionKeyFrom ("shift + F3"), juce::KeyPress (juce::KeyPress::F3Key, juce::ModifierKeys::shiftModifier, 0));
    EXPECT_EQ (stampAuditionKeyFrom (K ('q').getTextDescription()), K ('q'));
}

TEST (ChordReadouts, TheRollNamesWhatIsHeldAndWhatSoundsAtThePlayhead)
{
    QuillotoneAudioProcessor processor;
    processor.setPitchBendRangeOverride (2);
    rollrig::RollRig rig (1000, 600, &processor);
    EXPECT_EQ (rig->getHeldChordText(), "");
    rig->getChords().heldPitches = { 64, 67, 72 };
    EXPECT_EQ (rig->getHeldChordText(), "Chord: Cmaj/E  |  Notes: E5 G5 C6");
    rig->getChords().liveInputNotes = { { 74, 8192 + 4096 } }; // a voice a semitone above D
    EXPECT_EQ (rig->getHeldChordText(), "Chord: Cmaj/E  |  Notes: E5 G5 C6 D#6");

    processor.getSketchSettings().playbackMode = 1;
    processor.applySketchSettings();
    EXPECT_EQ (rig->getHeldChordText(), "") << "TRIGGER mode: held notes launch cues";
    processor.getSketchSettings().playbackMode = 0;
    processor.applySketchSettings();

    rig.addNote (57, 0, 8);
    rig.addNote (60, 0, 8);
    rig.addNote (64, 0, 8);
    rig->resyncFromSequence();
    EXPECT_EQ (rig->getPlayheadChordText(), "") << "only while playing";
    rig->setExternalPlayhead (2.0);
    rig->setExternalPlayheadActive (true);
    EXPECT_TRUE (rig->getPlayheadChordText().startsWith ("Chord: Amin  |  Key: ")) << rig->getPlayheadChordText();
    rig->setExternalPlayheadActive (false);

    {
        rollrig::RollRig bare;
        bare->getChords().heldPitches = { 60 };
        EXPECT_EQ (bare->getHeldChordText(), "") << "no processor, no readout";
    }
}

TEST (ChordReadouts, TheStampHintNamesTheFamilyTheChordAndTheAuditionKey)
{
    rollrig::RollRig rig;
    auto& catalog = ToolCatalog::instance();
    catalog.resetToDefaults();
    rig->getState().currentTool = 5;
    const juce::Image* icon = nullptr;
    auto& s = rig->getChords().selection;
    const struct
    {
        int family, index;
        const char* type;
    } rows[] = { { 2, 0, "[Triads > Major]" }, { 3, 1, "[7ths > Maj7]" }, { 4, 99, "[Extended > Min13]" },
                 { 6, 0, "[Custom > Single]" } };
    for (const auto& r : rows)
    {
        s.family = r.family;
        s.index = r.index;
        const auto text = rig->getStatusBarText (icon);
        EXPECT_TRUE (text.contains (juce::String ("Scroll: Type ") + r.type)) << text;
        EXPECT_TRUE (text.contains ("Click: Place  |  Shift+Space / Hold Space: Preview active chord")) << text;
    }
    AppSettings::instance().setStampAuditionKey (juce::KeyPress ('q').getTextDescription());
    EXPECT_TRUE (rig->getStatusBarText (icon).contains ("Click: Place  |  Q / Hold Space")) << rig->getStatusBarText (icon);
    AppSettings::instance().setStampAuditionKey ({});
}
