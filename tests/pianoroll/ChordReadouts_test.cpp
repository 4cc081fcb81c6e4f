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
    // The octave is p / 12 with nothing taken off, so 36 is C3 and 60 is C5. The null argument
    // gives the plain sharp spelling.
    juce::String plainName (int p) { return spelledPitchClassName (p, nullptr) + juce::String (p / 12); }

    NoteData note (int number, double start, double length) { return testenv::makeNote (number, start, length); }
} // namespace

TEST (ChordNames, TheHighestScoreThenTheBestFitThenTheLowestRootWins)
{
    // Pitch classes count from C = 0, and root -1 means that no chord was named, in which case the
    // name is just the list of classes. { 0, 4, 7, 9 } read from 9 is 0, 3, 7, 10, a minor
    // seventh, hence Amin7 although C is the lowest class. { 0, 3, 6, 9 } has the same shape from
    // each of its four notes, so only the tie rule picks C.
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
        // Starts at a value that is no root, so the rows expecting -1 also prove that the function
        // writes its result when it finds no chord.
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
    // C, E and G all lie in each of the three keys, so each scores 100%.
    EXPECT_EQ (playheadChordKeyText (notes, 1.0, nullptr), "Chord: Cmaj  |  Key: C maj 100%  G maj 100%  E min 100%");

    // A ghost neither sounds nor counts; a note that ended counts for the key but not the chord.
    auto ghost = note (61, 0, 4);
    ghost.ghosted = true;
    notes.push_back (ghost);
    // This D ended at 0.5, before the playhead at 1.0. It lies in C major too, so the best key
    // stays at 100%.
    notes.push_back (note (62, 0, 0.5));
    EXPECT_TRUE (playheadChordKeyText (notes, 1.0, nullptr).startsWith ("Chord: Cmaj  |  Key: C maj 100%"));

    // A bent note sounds at its bent pitch: E bent up a semitone makes the chord C F G.
    std::vector<NoteData> bent { note (60, 0, 4), note (64, 0, 4), note (67, 0, 4) };
    // Both points have the value 1.0, so the bend is flat over the whole note and 64 sounds as 65
    // wherever the playhead is.
    bent[1].pitchPoints = { { 0.0, 1.0 }, { 1.0, 1.0 } };
    EXPECT_TRUE (playheadChordKeyText (bent, 1.0, nullptr).startsWith ("Chord: Csus4")) << playheadChordKeyText (bent, 1.0, nullptr);

    // At the very start nothing has started before the playhead: the chord alone, no keys.
    EXPECT_EQ (playheadChordKeyText (notes, 0.0, nullptr), "Chord: Cadd9");
    // With no counts the list is empty, not three keys at zero per cent.
    int histogram[12] {};
    EXPECT_TRUE (detectKeys (histogram, nullptr).empty());
    // C and C# lie together in four keys; the tonic heard most wins the tie, then major before minor.
    histogram[0] = 1;
    histogram[1] = 4;
    // The four keys are C# major, G# major, F minor and A# minor. C# is heard 4 times, so its
    // major leads; the other three tonics have a count of 0, so G# major comes before the minors,
    // and F (5) before A# (10). Only three are returned, so A# minor drops out.
    const auto keys = detectKeys (histogram, nullptr);
    ASSERT_EQ (keys.size(), 3u);
    EXPECT_EQ (keys[0].name, "C# maj");
    EXPECT_EQ (keys[1].name, "G# maj");
    EXPECT_EQ (keys[2].name, "F min");
    EXPECT_FLOAT_EQ (keys[2].confidence, 100.0f);
}

TEST (ChordNames, HeldPitchesComeFromEveryInputOnceEach)
{
    // low holds pitches 0 to 63 and high 64 to 127, so bit 3 of high is 67. A live note's second
    // number is a 14-bit wheel position centred on 8192: 16383 at range 2 is 8191 / 8192 * 2,
    // about 1.9998 semitones, which rounds to 2 and takes 65 to 67. Range 0 is read as 1 and gives
    // 66. At range 48, position 0 takes pitch 1 to -47, which stops at 0.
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
    // An index outside the family goes to its nearest end, so a selection kept from a longer
    // family still names a chord.
    s.index = 99;
    EXPECT_EQ (currentStampChord (s).name, "Min6") << "the last row";
    s.index = -1;
    EXPECT_EQ (currentStampChord (s).name, "Dom7");
    // Family 6 reads the selection's own list. With that list empty it falls back to the one-tone
    // Single, so callers get at least the root.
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
    // Labels do not clamp as the tones do: 7 reads "Root" here, while applyChordInversion takes 7
    // on a triad as its second inversion.
    EXPECT_EQ (inversionLabel (7), "Root");

    // { 0, 4, 7, 17 } at 3 goes to { 4, 7, 12, 17 }, { 7, 12, 16, 17 } and { 12, 16, 17, 19 },
    // then down an octave to { 0, 4, 5, 7 }. The tones have to be put back in order after each
    // raise, or the next step would not move the lowest one.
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
    // Alt is written before Shift however the flags are combined, and letters come out in upper
    // case. Ctrl is not written: Ctrl+A reads "A", so this text alone does not tell the two keys
    // apart.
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
    // The setting is stored as the framework's own description of the key, so that text has to
    // read back as the same key.
    EXPECT_EQ (stampAuditionKeyFrom (K ('q').getTextDescription()), K ('q'));
}

TEST (ChordReadouts, TheRollNamesWhatIsHeldAndWhatSoundsAtThePlayhead)
{
    QuillotoneAudioProcessor processor;
    // Fixes the bend range that the live note below relies on: 4096 / 8192 * 2 is one semitone, so
    // 74 sounds as 75, shown as D#6.
    processor.setPitchBendRangeOverride (2);
    rollrig::RollRig rig (1000, 600, &processor);
    EXPECT_EQ (rig->getHeldChordText(), "");
    // 64 is the lowest pitch and its class is E, not the root C, hence the slash. The D# added
    // below joins the notes but leaves the chord's name as it is.
    rig->getChords().heldPitches = { 64, 67, 72 };
    EXPECT_EQ (rig->getHeldChordText(), "Chord: Cmaj/E  |  Notes: E5 G5 C6");
    rig->getChords().liveInputNotes = { { 74, 8192 + 4096 } }; // a voice a semitone above D
    EXPECT_EQ (rig->getHeldChordText(), "Chord: Cmaj/E  |  Notes: E5 G5 C6 D#6");

    processor.getSketchSettings().playbackMode = 1;
    // The mode is set in the settings and then applied to the processor; the same pair of lines
    // puts it back to 0 before the playhead checks.
    processor.applySketchSettings();
    EXPECT_EQ (rig->getHeldChordText(), "") << "TRIGGER mode: held notes launch cues";
    processor.getSketchSettings().playbackMode = 0;
    processor.applySketchSettings();

    rig.addNote (57, 0, 8);
    rig.addNote (60, 0, 8);
    rig.addNote (64, 0, 8);
    // The roll takes in the added notes here, so this has to come before the playhead text is
    // asked for.
    rig->resyncFromSequence();
    EXPECT_EQ (rig->getPlayheadChordText(), "") << "only while playing";
    rig->setExternalPlayhead (2.0);
    // Position and activity are set separately, and the text needs both: at beat 2 the three
    // eight-beat notes A, C and E are sounding.
    rig->setExternalPlayheadActive (true);
    EXPECT_TRUE (rig->getPlayheadChordText().startsWith ("Chord: Amin  |  Key: ")) << rig->getPlayheadChordText();
    rig->setExternalPlayheadActive (false);

    {
        // Built without the processor argument. The pitch is held all the same, so the empty text
        // comes from the missing processor and not from a lack of notes.
        rollrig::RollRig bare;
        bare->getChords().heldPitches = { 60 };
        EXPECT_EQ (bare->getHeldChordText(), "") << "no processor, no readout";
    }
}

TEST (ChordReadouts, TheStampHintNamesTheFamilyTheChordAndTheAuditionKey)
{
    rollrig::RollRig rig;
    auto& catalog = ToolCatalog::instance();
    // The catalog is one instance shared by the tests in this program, so it is put into a known
    // state before the hint's text is compared.
    catalog.resetToDefaults();
    rig->getState().currentTool = 5;
    const juce::Image* icon = nullptr;
    auto& s = rig->getChords().selection;
    // The hint takes the chord through the same clamping as the stamp: index 99 shows the last
    // Extended row. With no custom chords it keeps the family name Custom but shows the chord as
    // Single.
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
    // The settings are shared as well, so the default goes back in for later tests. The checks
    // above are EXPECTs, which do not leave the test on failure, so this line still runs.
    AppSettings::instance().setStampAuditionKey ({});
}

TEST (AuditionKey, TheChooserRefusesWhatTheRollNeedsAndStoresAnyOtherKey)
{
    using K = juce::KeyPress;
    using M = juce::ModifierKeys;
    using O = AuditionKeyChoice::Outcome;
    const auto current = defaultStampAuditionKey();
    const juce::String edits = "That key edits the roll everywhere. Esc keeps Shift+Space.";
    // The modifier decides as much as the key: Space alone is refused, but Alt+Space and
    // Shift+Space are stored. Escape is neither refused nor stored; it keeps the current key and
    // gives no title or line.
    const struct
    {
        K key;
        O outcome;
        const char* title;
        juce::String line;
    } rows[] = {
        { K (K::escapeKey), O::kept, "", "" },
        { K (K::returnKey), O::refused, "Pick another key", edits },
        { K (K::backspaceKey), O::refused, "Pick another key", edits },
        { K (K::tabKey), O::refused, "Pick another key", edits },
        { K (K::deleteKey), O::refused, "Pick another key", edits },
        { K (K::upKey, M::shiftModifier, 0), O::refused, "Pick another key",
          "The arrows move notes (and a chord build's note). Esc keeps Shift+Space." },
        { K (K::spaceKey), O::refused, "Pick another key", "Space on its own is play / stop. Esc keeps Shift+Space." },
        { K ('k', M::ctrlModifier, 0), O::refused, "Pick another key",
          "Ctrl shortcuts (undo, copy...) stay as they are. Esc keeps Shift+Space." },
        { K (K::spaceKey, M::altModifier, 0), O::stored, "Audition key: Alt+Space", "Hold it with the Stamp tool to hear the chord." },
        { K (K::F1Key + 4), O::stored, "Audition key: F5", "Hold it with the Stamp tool to hear the chord." },
        { K (K::homeKey), O::stored, "Audition key: home", "Hold it with the Stamp tool to hear the chord." }, // the framework's name
        { K (K::spaceKey, M::shiftModifier, 0), O::stored, "Audition key: Shift+Space",
          "Hold it with the Stamp tool to hear the chord." },
    };
    for (const auto& r : rows)
    {
        // The empty last argument means that no tool uses the key, so a stored key gets the
        // general "Hold it" line; the last check of this test passes names and gets the other one.
        const auto c = chooseAuditionKey (r.key, current, {});
        EXPECT_EQ (c.outcome, r.outcome) << r.key.getTextDescription();
        EXPECT_EQ (c.title, r.title) << r.key.getTextDescription();
        EXPECT_EQ (c.line, r.line) << r.key.getTextDescription();
    }
    // No text stands for the default, which is also what stampAuditionKeyFrom makes of an empty
    // setting, so the two functions have to agree on this.
    EXPECT_EQ (chooseAuditionKey (K (K::spaceKey, M::shiftModifier, 0), current, {}).stored, "") << "the default is stored as no text";
    const auto f5 = chooseAuditionKey (K (K::F1Key + 4), current, {});
    EXPECT_EQ (stampAuditionKeyFrom (f5.stored), K (K::F1Key + 4)) << "what is stored reads back as the key";
    // A refusal names the key in force, whatever it is.
    EXPECT_EQ (chooseAuditionKey (K (K::spaceKey), K ('q', M::altModifier, 0), {}).line, "Space on its own is play / stop. Esc keeps Alt+Q.");
    EXPECT_EQ (chooseAuditionKey (K ('q'), current, { "Pencil", "Cut" }).line,
               "In Stamp it now auditions instead of Pencil, Cut (the rest of the time it works as before).");
}

TEST (AuditionKey, APressMatchesOnItsKeyboardModifiersAndItsKeyInEitherCase)
{
    using K = juce::KeyPress;
    using M = juce::ModifierKeys;
    const K altQ ('q', M::altModifier, 0);
    // The framework keeps mouse buttons in the same flags as Shift, Ctrl and Alt, so a plain
    // comparison would miss the key while a button is held. Only the keyboard flags count, and
    // they have to match exactly: an extra Shift fails just as a missing Alt does.
    const struct
    {
        K pressed;
        bool matches;
    } rows[] = {
        { K ('q', M::altModifier, 0), true },
        { K ('Q', M::altModifier, 0), true },                                // case aside below 256
        { K ('q', M::altModifier | M::leftButtonModifier, 0), true },        // a mouse button held
        { K ('q', M::altModifier | M::rightButtonModifier | M::middleButtonModifier, 0), true },
        { K ('q'), false },
        { K ('q', M::altModifier | M::shiftModifier, 0), false },
        { K ('w', M::altModifier, 0), false },
    };
    for (const auto& r : rows)
        EXPECT_EQ (isStampAuditionKey (r.pressed, altQ), r.matches) << r.pressed.getTextDescription();
    // Above 256 the codes must be the same.
    EXPECT_TRUE (isStampAuditionKey (K (K::F1Key + 4), K (K::F1Key + 4)));
    // Ignoring case must not spread to key codes above 256, where neighbouring codes are different
    // keys, here F5 and F6.
    EXPECT_FALSE (isStampAuditionKey (K (K::F1Key + 4), K (K::F1Key + 5)));
    EXPECT_TRUE (isStampAuditionKey (K (K::spaceKey, M::shiftModifier | M::leftButtonModifier, 0), defaultStampAuditionKey()));
}

TEST (AuditionKey, TheToastNamesTheToolsAndTheKeyboardNoteItShadows)
{
    // A catalog of its own, not the shared instance, so clearing the keys and switching it off
    // leaves other tests alone.
    ToolCatalog catalog;
    catalog.resetToDefaults();
    // Two tools on "q" (one as its second key); another on "w".
    for (auto& [id, tool] : catalog.tools)
        tool.key = tool.altKey = 0;
    catalog.tools[1].key = 'q';
    catalog.tools[4].altKey = 'q';
    catalog.tools[2].key = 'w';
    using K = juce::KeyPress;
    // The last two arguments say whether the computer keyboard plays notes and which note this key
    // would play, with -1 for none. The names come in the order of the tool ids, and a tool's
    // second key counts like its first.
    const auto names = auditionKeyShadows (catalog, K ('q'), false, -1);
    EXPECT_EQ (names.joinIntoString (", "), catalog.getTool (1).name + ", " + catalog.getTool (4).name);
    // Shift does not hide a tool's letter, though the check further down shows that a modifier
    // does hide the keyboard note.
    EXPECT_EQ (auditionKeyShadows (catalog, K ('Q', juce::ModifierKeys::shiftModifier, 0), false, -1).size(), 2) << "letters in either case";
    EXPECT_TRUE (auditionKeyShadows (catalog, K ('e'), false, 64).isEmpty()) << "the keyboard plays no notes";
    // The note is the same 64 as in the line before; only the switch for keyboard notes has
    // changed, so both are needed for it to be named.
    EXPECT_EQ (auditionKeyShadows (catalog, K ('e'), true, 64).joinIntoString (", "), "a Keyboard MIDI note");
    EXPECT_TRUE (auditionKeyShadows (catalog, K ('e', juce::ModifierKeys::altModifier, 0), true, 64).isEmpty())
        << "a held modifier plays no keyboard note";
    catalog.enabled = false;
    EXPECT_TRUE (auditionKeyShadows (catalog, K ('q'), false, -1).isEmpty()) << "bindings not in use shadow nothing";
}

TEST (AuditionKey, TheStampPanelsButtonTakesTheNextKeyAndTheStampToolAuditionsOnIt)
{
    QuillotoneAudioProcessor processor;
    rollrig::RollRig rig (1400, 900, &processor);
    auto& settings = AppSettings::instance();
    // Clears a key that an earlier test may have left, as the missing Reset button below depends
    // on the default being in force.
    settings.setStampAuditionKey ({});
    auto& catalog = ToolCatalog::instance();
    catalog.resetToDefaults();
    rig->setTool (5);
    // The panel's rectangles are read after a paint throughout this test, because painting is what
    // fills them in. Reading them straight after setTool would give the layout of the last paint.
    const auto panel = rig.paint();
    rig.savePng (panel, "stamp-panel.png");
    const auto button = rig->getState().auditionKeyButtonRect;
    // An empty rectangle would send the clicks below to a meaningless point, so the test stops
    // here instead of going on.
    ASSERT_FALSE (button.isEmpty()) << "the Chords tab shows the audition-key button";
    ASSERT_TRUE (rig->getPanels().chordStampPanel.contains (button));
    EXPECT_TRUE (rig->getPlumbing().stampTool.panel.auditionReset.isEmpty()) << "no Reset for the default key";

    // The whole click, press and release, starts the wait for a key. The button's text follows at
    // the next paint, hence the paint before it is compared.
    rig.press (button.getCentre());
    rig.release (button.getCentre());
    EXPECT_TRUE (rig->getState().auditionKeyCaptureOn);
    rig.paint();
    EXPECT_EQ (rig->getPlumbing().stampTool.panel.auditionKeyText, "Press a key...");

    // A refused key keeps the button waiting; Alt+Q is stored, and the toast says so.
    EXPECT_TRUE (rig.key (juce::KeyPress ('k', juce::ModifierKeys::ctrlModifier, 0)));
    EXPECT_TRUE (rig->getState().auditionKeyCaptureOn);
    EXPECT_EQ (rig->getKeys().toast.title, "Pick another key");
    EXPECT_TRUE (rig->getKeys().toast.subtitle.endsWith (" Esc keeps Shift+Space."));
    const juce::KeyPress altQ ('q', juce::ModifierKeys::altModifier, 0);
    EXPECT_TRUE (rig.key (altQ));
    EXPECT_FALSE (rig->getState().auditionKeyCaptureOn);
    EXPECT_EQ (stampAuditionKeyFrom (settings.stampAuditionKey), altQ);
    EXPECT_EQ (rig->getKeys().toast.title, "Audition key: Alt+Q");
    rig.paint();
    EXPECT_EQ (rig->getPlumbing().stampTool.panel.auditionKeyText, "Alt+Q");
    // Copied now, because the Reset button exists only while a key other than the default is set.
    // The copy is clicked further down, after the tool has been switched away and back.
    const auto reset = rig->getPlumbing().stampTool.panel.auditionReset;
    ASSERT_FALSE (reset.isEmpty()) << "a key of the user's can be reset";

    // Held, Alt+Q keeps the audition armed on its own key: the hold watches Q, not Space.
    bool qDown = true;
    // Stands in for the real keyboard state and reads qDown by reference, so the test lets go of
    // the key by changing the variable. It answers for Q alone: a hold that watched Space would
    // end at once.
    rig->getPlumbing().keyIsDown = [&qDown] (int code) { return qDown && (code == 'q' || code == 'Q'); };
    EXPECT_TRUE (rig.key (juce::KeyPress ('Q', juce::ModifierKeys::altModifier | juce::ModifierKeys::leftButtonModifier, 0)))
        << "pressed while a mouse button is down, and in the other case";
    EXPECT_TRUE (rig->getState().auditionKeyArmed);
    // The rig's clock moves by hand. 200 ms is short of the 300 ms hold, so the key stays armed;
    // the next 200 ms make 400 in total, and the step after them turns the armed key into a
    // sounding chord.
    rig.advance (200);
    rig->stepChordAudition();
    EXPECT_TRUE (rig->getState().auditionKeyArmed) << "still held at 200 ms";
    rig.advance (200);
    rig->stepChordAudition();
    // Armed covers just the wait. Once the chord sounds it is false again, so the ghost's notes,
    // not this flag, tell whether an audition is running.
    EXPECT_FALSE (rig->getState().auditionKeyArmed);
    EXPECT_FALSE (rig->getPlumbing().stampGhost.notes.empty()) << "held past 300 ms it sounds the chord's ghost";
    qDown = false;
    // Ends the audition before the tool changes, so the following checks start with no ghost and
    // no chord sounding.
    rig->clearStampGhost();
    rig->stopChordAudition();

    // Outside Stamp the key is an ordinary key again; Reset brings the default back.
    rig->setTool (0);
    rig.key (altQ);
    EXPECT_FALSE (rig->getState().auditionKeyArmed);
    rig->setTool (5);
    // The panel has to be painted again after the return to Stamp before its Reset button can be
    // clicked.
    rig.paint();
    rig.press (reset.getCentre());
    rig.release (reset.getCentre());
    // Reset stores no text instead of writing out Shift+Space, the same form that the chooser
    // gives the default.
    EXPECT_EQ (settings.stampAuditionKey, "");
    EXPECT_EQ (rig->getKeys().toast.title, "Audition key: Shift+Space");
    EXPECT_EQ (rig->getKeys().toast.subtitle, "Back to the default.");

    // A button that went away gives the key up: it reaches the roll as usual.
    rig.paint();
    rig.press (rig->getState().auditionKeyButtonRect.getCentre());
    rig.release (rig->getState().auditionKeyButtonRect.getCentre());
    ASSERT_TRUE (rig->getState().auditionKeyCaptureOn);
    // The tool changes while the button is still waiting. The paint that follows leaves the button
    // out, and the next key then ends the wait instead of being stored.
    rig->setTool (0);
    rig.paint();
    rig.key (juce::KeyPress ('x'));
    EXPECT_FALSE (rig->getState().auditionKeyCaptureOn);
    EXPECT_EQ (settings.stampAuditionKey, "") << "nothing stored";
}

TEST (ChordNames, KeysComeOutBestFirstAndTiesInTheirFixedOrder)
{
    // The fixed seed gives the same histograms on each run, so a round number in a failure message
    // can be replayed.
    juce::Random random (144);
    for (int round = 0; round < 1000; ++round)
    {
        int h[12] = {};
        // One to twelve draws, which may hit the same class twice, so some histograms are sparse
        // and some dense. Each draw adds at least 1, so the histogram is never empty and three
        // keys can be demanded. Every third round adds just 1 to 3 at a time, which makes equal
        // counts, and so the tie rules, more common.
        const int spread = 1 + random.nextInt (12);
        for (int i = 0; i < spread; ++i)
            h[random.nextInt (12)] += 1 + random.nextInt (round % 3 == 0 ? 3 : 40);
        const auto keys = detectKeys (h, nullptr);
        ASSERT_EQ (keys.size(), 3u);
        for (size_t i = 1; i < keys.size(); ++i)
        {
            const auto& a = keys[i - 1];
            const auto& b = keys[i];
            ASSERT_GE (a.confidence, b.confidence) << round;
            // An exact comparison on purpose: the tie rules apply only to equal confidences, and
            // with the check above, unequal ones have to fall.
            if (a.confidence == b.confidence)
            {
                // First tie rule: the key whose tonic was heard more often comes first. Mode and
                // tonic are looked at only when these counts are equal too.
                ASSERT_GE (h[a.tonic], h[b.tonic]) << round;
                if (h[a.tonic] == h[b.tonic])
                {
                    // The last rule is strict, so it also fails if the same key is listed twice.
                    ASSERT_TRUE (a.mode < b.mode || (a.mode == b.mode && a.tonic < b.tonic)) << round;
                }
            }
        }
    }
    // C, E and G once each: C major, G major and E minor all hold every note; C's count wins, then
    // equal counts go major first and then by the lower tonic.
    int h[12] = {};
    // F major, A minor and D minor hold the three notes as well, but their tonics have a count of
    // 0, so they rank below the three keys whose tonic was heard.
    h[0] = h[4] = h[7] = 1;
    const auto keys = detectKeys (h, nullptr);
    EXPECT_EQ (keys[0].name, "C maj");
    EXPECT_FLOAT_EQ (keys[0].confidence, 100.0f);
    EXPECT_EQ (keys[1].name, "G maj");
    EXPECT_EQ (keys[2].name, "E min");
}

namespace
{
    // Runs a program to its end (a three-minute ceiling); its exit code, -1 when it never ran.
    int runToEnd (const juce::StringArray& args, juce::String& output)
    {
        juce::ChildProcess p;
        if (!p.start (args, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
            return -1;
        // The output is read before the wait: a child that fills its pipe would otherwise block on
        // writing and never finish.
        output = p.readAllProcessOutput();
        if (!p.waitForProcessToFinish (180000))
        {
            // A program that outlasts the wait is killed and gives -1 too, so callers can treat
            // anything but 0 as a failure.
            p.kill();
            return -1;
        }
        return (int) p.getExitCode();
    }
} // namespace

// The names agree with a widely used outside chord namer (tonal's chord-detect, installed by npm
// with its install scripts off) on root and quality, for every root of the triads and sevenths
// whose pitch-class sets no other such chord shares.
TEST (ChordNames, AnOutsideNamerAgreesOnRootAndQuality)
{
    juce::String out;
    // A machine without npm, or one where the install fails, skips the test, so the suite does not
    // depend on a network. Once the install has worked, later problems are failures.
    if (runToEnd ({ "npm", "--version" }, out) != 0)
        GTEST_SKIP() << "npm is not available here";
    const auto dir = juce::File (juce::String (testenv::makeTempSubfolder ("tonal").string()));
    // The packages go into the test's own folder, where the script is written as well; node looks
    // for modules from the script's folder upwards, so the two have to stay together.
    if (runToEnd ({ "npm", "install", "--prefix", dir.getFullPathName(), "--ignore-scripts", "--no-audit", "--no-fund",
                    "@tonaljs/chord-detect@4.11.2", "@tonaljs/chord-type@5.4.2" },
                  out)
        != 0)
        GTEST_SKIP() << "the outside namer could not be installed: " << out;

    static const char* const sharpNames[] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    // The outside namer may write one quality in several ways, so each row lists the symbols that
    // count as agreement, the empty one for a bare major included.
    const struct
    {
        const char* ours;
        std::vector<int> intervals;
        juce::StringArray theirs; // the namer's symbols for the quality
    } qualities[] = {
        { "maj", { 0, 4, 7 }, { "M", "" } },
        { "min", { 0, 3, 7 }, { "m" } },
        { "dim", { 0, 3, 6 }, { "dim", "°" } },
        { "7", { 0, 4, 7, 10 }, { "7" } },
        { "maj7", { 0, 4, 7, 11 }, { "maj7", "M7", "Δ7" } },
        { "min7", { 0, 3, 7, 10 }, { "m7" } },
        { "minMaj7", { 0, 3, 7, 11 }, { "mMaj7", "mM7", "m/ma7" } },
    };
    // One case per set, pushed in the same pass, so that entry k of the answer belongs to
    // cases[k]. Seven qualities on twelve roots make 84.
    struct Case
    {
        int root;
        size_t quality;
    };
    std::vector<Case> cases;
    juce::Array<juce::var> sets;
    for (size_t q = 0; q < std::size (qualities); ++q)
        for (int root = 0; root < 12; ++root)
        {
            juce::Array<juce::var> names;
            for (const int i : qualities[q].intervals)
                names.add (sharpNames[(root + i) % 12]);
            // The notes go out in chord order from the root, with sharps only: root 9 with { 0, 3,
            // 7, 10 } is A, C, E, G.
            sets.add (names);
            cases.push_back ({ root, q });
        }
    const auto script = dir.getChildFile ("name.js");
    // Takes the namer's first suggestion for each set and writes an empty text where it has none,
    // so the answers stay in step with the sets.
    ASSERT_TRUE (script.replaceWithText ("const { detect } = require ('@tonaljs/chord-detect');\n"
                                         "const sets = JSON.parse (require ('fs').readFileSync (process.argv[2], 'utf8'));\n"
                                         "console.log (JSON.stringify (sets.map (s => detect (s)[0] || '')));\n"));
    const auto input = dir.getChildFile ("sets.json");
    ASSERT_TRUE (input.replaceWithText (juce::JSON::toString (sets)));
    ASSERT_EQ (runToEnd ({ "node", script.getFullPathName(), input.getFullPathName() }, out), 0) << out;
    const auto names = juce::JSON::parse (out);
    ASSERT_TRUE (names.isArray()) << out;
    // Checked before the loop, because names[k] is paired with cases[k] by position alone.
    ASSERT_EQ (names.size(), (int) cases.size());

    for (size_t k = 0; k < cases.size(); ++k)
    {
        const auto& q = qualities[cases[k].quality];
        // Our namer gets an unordered set of classes, so it has to find the root without the hint
        // that the order of the notes gives the other one.
        std::set<int> classes;
        for (const int i : q.intervals)
            classes.insert ((cases[k].root + i) % 12);
        int ourRoot = -1;
        const auto ours = nameChord (classes, nullptr, &ourRoot);
        // Drops a slash bass, as only root and quality are compared: "Am7/C" is read as "Am7".
        const auto theirs = names[(int) k].toString().upToFirstOccurrenceOf ("/", false, false);
        // Their root: the letter and its accidentals.
        int length = 1;
        // Splits root from quality by counting the accidentals after the letter: "A#m7" has length
        // 2, so the root is 9 + 1 = 10 and the quality left over is "m7".
        while (length < theirs.length() && (theirs[length] == '#' || theirs[length] == 'b'))
            ++length;
        static const int letters[] = { 9, 11, 0, 2, 4, 5, 7 }; // A..G
        int theirRoot = theirs.isEmpty() || theirs[0] < 'A' || theirs[0] > 'G' ? -100 : letters[theirs[0] - 'A'];
        for (int i = 1; i < length; ++i)
            theirRoot += theirs[i] == '#' ? 1 : -1;
        EXPECT_EQ (ourRoot, cases[k].root) << ours;
        // Accidentals can push the number out of 0..11, and % keeps a negative sign, so it is
        // wrapped twice: Cb is 0 - 1 = -1, which becomes 11, the same class as B.
        EXPECT_EQ (((theirRoot % 12) + 12) % 12, cases[k].root) << theirs << " for " << ours;
        EXPECT_TRUE (ours.endsWith (q.ours)) << ours;
        EXPECT_TRUE (q.theirs.contains (theirs.substring (length))) << theirs << " for " << ours;
    }
    // Known differences of preference, not checked: {C, E, G, A} is Amin7 here (the seventh
    // chord's row scores higher) and C6 there; {C, D#, G, A#} is Cmin7 in both, but its twin
    // D#6 is the namer's second choice.
}
