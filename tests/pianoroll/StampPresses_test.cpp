// Presses of the Stamp tool after one paint: the palette's rows at two interface scales and the
// arpeggio rows, the menu of the user's own chord chips, and the grid's selection presses; then the
// Perform tool's press and release read back from the processor's block.

#include "pianoroll/RollRig.h"
#include "pianoroll/RecordSettingsGuard.h"
#include "pianoroll/UiScaleGuard.h"

#include "pianoroll/chords/CustomChords.h"
#include "pianoroll/stamps/StampTool.h"
#include "pianoroll/voice/RollCleanUp.h"
#include "settings/AppSettings.h"
#include "support/ProcessorRig.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

using namespace quillotone;
using rollrig::ScaleGuard;

namespace
{
    constexpr int stampTool = 5, performTool = 6;

    const stamppanel::Chip* chipNamed (const std::vector<stamppanel::Chip>& chips, const juce::String& text)
    {
        for (const auto& c : chips)
            if (c.text == text)
                return &c;
        return nullptr;
    }

    struct StampPressRoll : ::testing::Test
    {
        rollrig::RollRig rig { 2400, 900 };
        PianoRollEditor& roll = *rig;
        ChordSelection& sel = roll.getChords().selection;
        void SetUp() override
        {
            AppSettings::instance().setStampPanelCollapsed (false);
            roll.setTool (stampTool);
            sel.family = 2;
            sel.index = 0;
            rig.paint();
        }
        const stamppanel::Layout& panel() { return roll.getPlumbing().stampTool.panel; }
        void click (juce::Point<float> p, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
        {
            rig.press (p, mods);
            rig.release (p);
            rig.paint();
        }
        void useCustomChords (std::vector<CustomChord> list)
        {
            roll.getAssets().customChords = std::move (list);
            roll.rebuildCustomChordTable();
            sel.family = 6;
            sel.index = 0;
            rig.paint();
        }
    };
} // namespace

// The chord chips stand one family row, the gap and the "Chord" label below the family chips; the
// gap is 10 s above a scale of 1.2 and 6 s up to it.
TEST_F (StampPressRoll, TheRowGapIsTenAboveScaleOnePointTwoAndSixBelow)
{
    struct Case
    {
        int percent;
        float gap;
    };
    for (const auto& c : { Case { 125, 10.0f }, Case { 100, 6.0f }, Case { 120, 6.0f } })
    {
        ScaleGuard scale (c.percent);
        rig.paint();
        const float s = panel().scale;
        ASSERT_FLOAT_EQ (s, (float) c.percent / 100.0f);
        ASSERT_FALSE (panel().families.empty());
        ASSERT_FALSE (panel().chords.empty());
        const float lastFamilyRow = panel().families.back().bounds.getY();
        const float between = panel().chords.front().bounds.getY() - lastFamilyRow;
        EXPECT_NEAR (between - 26.0f * s - 18.0f * s, c.gap * s, 0.01f) << c.percent;

        // A press in the gap takes nothing; one on the Major chip of the second row chooses it.
        sel.index = 2;
        const juce::Point<float> inGap (panel().chords.front().bounds.getCentreX(), panel().chords.front().bounds.getY() - 1.0f);
        click (inGap);
        EXPECT_EQ (sel.index, 2) << c.percent;
        click (panel().chords.front().bounds.getCentre());
        EXPECT_EQ (sel.index, 0) << c.percent;
    }
}

// Option rows that are not shown take no press: Bass's own two without Bass, the arpeggio rows
// without Arp; shown, each chip sets its value.
TEST_F (StampPressRoll, TheArpAndBassRowsTakePressesOnlyWhileShown)
{
    struct Case
    {
        const char* chip;
        std::function<int (const ChordSelection&)> value;
        int expected;
    };
    sel.arpOn = true;
    sel.bassOn = true;
    sel.bassBelow = true;
    sel.arpRateIndex = 3;
    sel.arpOctaves = 1;
    sel.arpRateFeel = 0;
    sel.arpDirection = 0;
    sel.arpIncludesBass = false;
    rig.paint();
    // Where each chip is while its row shows.
    std::map<juce::String, juce::Point<float>> at;
    for (const auto* row : { &panel().rates, &panel().octaves, &panel().feels, &panel().patterns })
        for (const auto& c : *row)
            at[c.text + "@" + juce::String (row == &panel().octaves ? "oct" : "")] = c.bounds.getCentre();
    ASSERT_EQ (at.size(), 4u + 4u + 3u + 6u);
    const auto bassPosition = panel().bassPosition.getCentre();
    const auto includeBass = panel().includeBass.getCentre();
    ASSERT_FALSE (panel().bassPosition.isEmpty());
    ASSERT_FALSE (panel().includeBass.isEmpty());
    rig.savePng (rig.paint(), "arp-rows.png");

    const Case shown[] = {
        { "1/16@", [] (const ChordSelection& s) { return s.arpRateIndex; }, 4 },
        { "1/32@", [] (const ChordSelection& s) { return s.arpRateIndex; }, 5 },
        { "3@oct", [] (const ChordSelection& s) { return s.arpOctaves; }, 3 },
        { "Trip@", [] (const ChordSelection& s) { return s.arpRateFeel; }, 2 },
        { "Conv@", [] (const ChordSelection& s) { return s.arpDirection; }, 4 },
        { "Rnd@", [] (const ChordSelection& s) { return s.arpDirection; }, 5 },
    };
    for (const auto& c : shown)
    {
        ASSERT_TRUE (at.count (c.chip)) << c.chip;
        click (at[c.chip]);
        EXPECT_EQ (c.value (sel), c.expected) << c.chip;
    }
    click (bassPosition);
    EXPECT_FALSE (sel.bassBelow) << "\"Bass below\" becomes \"Root is bass\"";
    click (includeBass);
    EXPECT_TRUE (sel.arpIncludesBass);

    EXPECT_EQ (rig.sequence.getNoteCount(), 0) << "no press on the palette reaches the grid";

    // Arp off, then Bass off: the panel as painted takes no press where those rows stood (the
    // panel is shorter then, so the palette's own press is asked, not the grid's).
    const auto pressPanel = [&] (juce::Point<float> p)
    {
        int tab = 0;
        return stamppanel::press (panel(), p, sel, tab, [this] (int f) -> const std::vector<ChordType>& { return roll.getChordFamilyChords (f); });
    };
    sel.arpOn = false;
    sel.arpIncludesBass = false;
    rig.paint();
    EXPECT_TRUE (panel().rates.empty() && panel().patterns.empty());
    const auto before = sel;
    for (const auto* name : { "1/4@", "2@oct", "Dot@", "Up@" })
        EXPECT_NE (pressPanel (at[name]), stamppanel::Press::option) << name;
    EXPECT_EQ (sel.arpRateIndex, before.arpRateIndex);
    EXPECT_EQ (sel.arpOctaves, 3);
    EXPECT_EQ (sel.arpRateFeel, 2);
    EXPECT_EQ (sel.arpDirection, 5);
    sel.bassOn = false;
    rig.paint();
    EXPECT_TRUE (panel().bassPosition.isEmpty() && panel().includeBass.isEmpty());
    EXPECT_NE (pressPanel (bassPosition), stamppanel::Press::option);
    EXPECT_NE (pressPanel (includeBass), stamppanel::Press::option);
    EXPECT_FALSE (sel.bassBelow);
    EXPECT_FALSE (sel.arpIncludesBass);
}

//==================================================================================================
// A right press on a chip of the user's chords shows Edit and Delete with the name in quotation
// marks; Edit opens the editor on it; Delete writes the store and keeps the choice in the list.
TEST_F (StampPressRoll, TheCustomChordMenuEditsAndDeletesThroughTheStore)
{
    useCustomChords ({ { "Wide", { 0, 7, 16 } }, { "Cluster", { 0, 1, 2 } } });
    ASSERT_EQ (panel().chords.size(), 2u);
    sel.index = 1;

    const auto right = juce::ModifierKeys::rightButtonModifier;
    click (chipNamed (panel().chords, "Cluster")->bounds.getCentre(), right);
    ASSERT_EQ (rig.shownMenus.size(), 1u);
    juce::StringArray items;
    for (juce::PopupMenu::MenuItemIterator it (rig.shownMenus.back().menu); it.next();)
        items.add (it.getItem().text);
    EXPECT_EQ (items, (juce::StringArray { "Edit \"Cluster\"", "Delete \"Cluster\"" }));

    rig.chooseMenuItem (1);
    const auto& editor = roll.getChords().customEditor;
    EXPECT_TRUE (editor.open);
    EXPECT_EQ (editor.editIndex, 1);
    EXPECT_EQ (editor.intervals, (std::vector<int> { 0, 1, 2 }));
    roll.getChords().customEditor.open = false;

    click (chipNamed (panel().chords, "Cluster")->bounds.getCentre(), right);
    ASSERT_EQ (rig.shownMenus.size(), 2u);
    rig.chooseMenuItem (2);
    const auto stored = loadCustomChords (customChordsFile());
    ASSERT_TRUE (stored.has_value());
    ASSERT_EQ (stored->size(), 1u);
    EXPECT_EQ ((*stored)[0].name, "Wide");
    EXPECT_EQ (sel.index, 0) << "the choice stays inside the shorter list";

    // The only chord left: the family is empty and the index 0.
    rig.paint();
    click (chipNamed (panel().chords, "Wide")->bounds.getCentre(), right);
    rig.chooseMenuItem (2);
    EXPECT_TRUE (roll.getAssets().customChords.empty());
    EXPECT_TRUE (sel.custom.empty());
    EXPECT_EQ (sel.index, 0);
    EXPECT_EQ (rig.sequence.getNoteCount(), 0);
}

// A right press on a built-in family's chip, or on a chord of a built-in family, shows no menu.
TEST_F (StampPressRoll, ARightPressOnABuiltInChipShowsNoChordMenu)
{
    useCustomChords ({ { "Wide", { 0, 7, 16 } } });
    const auto right = juce::ModifierKeys::rightButtonModifier;
    click (chipNamed (panel().families, "Triads")->bounds.getCentre(), right);
    sel.family = 2;
    rig.paint();
    click (panel().chords.front().bounds.getCentre(), right);
    EXPECT_TRUE (rig.shownMenus.empty());
    EXPECT_EQ (roll.customChordChipAt (panel().chords.front().bounds.getCentreX(), panel().chords.front().bounds.getCentreY()), -1);
}

//==================================================================================================
// In the grid: Shift toggles a note; a press on one of several selected notes moves them all; with
// a chord's root chosen a press on empty grid only lets it go.
TEST_F (StampPressRoll, ShiftTogglesAndAPressOnASelectedNoteMovesTheSelection)
{
    roll.getState().gridDivisionChoice = 3;
    rig.view().scrollY = 57.0f;
    const int a = rig.addNote (60, 1.0, 1.0), b = rig.addNote (64, 3.0, 1.0);
    rig.paint();
    const auto shift = juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier;
    click (rig.at (1.5, 60.0), shift);
    click (rig.at (3.5, 64.0), shift);
    auto& selected = roll.getState().selection.noteIds;
    EXPECT_EQ (selected, (std::set<int> { a, b }));
    EXPECT_EQ (rig.sequence.getNoteCount(), 2) << "toggling places nothing";

    rig.press (rig.at (1.5, 60.0));
    rig.dragTo (rig.at (2.5, 62.0));
    rig.release (rig.at (2.5, 62.0));
    const auto notes = rig.sequence.getNotes();
    ASSERT_EQ (notes.size(), 2u);
    for (const auto& n : notes)
        EXPECT_EQ (n.startBeat, n.id == a ? 2.0 : 4.0) << "both moved one beat";
    EXPECT_EQ (selected.size(), 2u);

    click (rig.at (4.5, 66.0), shift); // b moved up two rows with a
    EXPECT_EQ (selected, (std::set<int> { a })) << "Shift takes a selected note out";

    // A lone selected note is the chord's root: a press on empty grid lets it go and places nothing.
    rig.tick();
    ASSERT_EQ (roll.getState().stampRootNote, a);
    click (rig.at (8.0, 67.0));
    EXPECT_EQ (roll.getState().stampRootNote, -1);
    EXPECT_TRUE (selected.empty());
    EXPECT_EQ (rig.sequence.getNoteCount(), 2);
}

//==================================================================================================
namespace
{
    std::vector<juce::MidiMessage> interfaceMidi (const QuillotoneAudioProcessor& p)
    {
        std::vector<juce::MidiMessage> out;
        for (const auto meta : p.getBlockInterfaceMidi())
            out.push_back (meta.getMessage());
        return out;
    }

    struct PerformBlocks : testenv::ProcessorBlockTest
    {
        std::unique_ptr<rollrig::RollRig> rig;
        void SetUp() override
        {
            ProcessorBlockTest::SetUp();
            processor.setInterfaceMidiRouting (2); // kept in the interface: the block shows it
            rig = std::make_unique<rollrig::RollRig> (1000, 600, &processor);
            (*rig)->setTool (performTool);
            (*rig)->getState().snapToScale = false;
            rig->view().scrollY = 57.0f;
            rig->paint();
        }
        void TearDown() override
        {
            rig.reset();
            ProcessorBlockTest::TearDown();
        }
        // The block's channel-16 messages as short texts.
        std::vector<juce::String> channel16()
        {
            std::vector<juce::String> out;
            for (const auto& m : interfaceMidi (processor))
            {
                if (m.getChannel() != 16)
                    continue;
                if (m.isNoteOn())
                    out.push_back ("on " + juce::String (m.getNoteNumber()) + " " + juce::String (m.getVelocity()));
                else if (m.isNoteOff())
                    out.push_back ("off " + juce::String (m.getNoteNumber()));
                else if (m.isPitchWheel())
                    out.push_back ("bend " + juce::String (m.getPitchWheelValue()));
            }
            return out;
        }
    };
} // namespace

TEST_F (PerformBlocks, StoppedAPressAndReleaseOnlySoundTheRow)
{
    auto& roll = **rig;
    ASSERT_FALSE (roll.isPlaying());
    rig->press (rig->at (2.0, 64.0));
    guardedBlock();
    EXPECT_EQ (channel16(), (std::vector<juce::String> { "on 64 100" }));
    rig->release (rig->at (2.0, 64.0));
    guardedBlock();
    const auto after = channel16();
    ASSERT_GE (after.size(), 2u);
    EXPECT_EQ (std::vector<juce::String> (after.begin(), after.begin() + 2), (std::vector<juce::String> { "bend 8192", "off 64" }));
    EXPECT_EQ (rig->sequence.getNoteCount(), 0);
}

// Playing on the processor's own transport: the press records, the pointer rests on two rows for
// as long each, blocks worth half a second go by, and the release ends the take as one note of
// that span at the mean pitch.
TEST_F (PerformBlocks, PlayingTheReleaseCommitsTheTakeAsOneNote)
{
    auto& roll = **rig;
    processor.startInternalTransport();
    guardedBlock();
    ASSERT_TRUE (roll.isPlaying());
    const auto undoBefore = rig->sequence.getUndoDepth();
    // The capture reads the live pointer, as the tick sees it between events.
    juce::Point<float> pointer = rig->at (4.0, 64.0);
    roll.getPlumbing().pointer = [&pointer] { return pointer; };

    rig->press (pointer);
    rig->tick(); // the capture starts at the playhead
    ASSERT_TRUE (roll.getState().performCapturing);
    const double startBeat = roll.getPlayheadBeat();
    const int blocks = (int) std::ceil (0.5 * rate / blockSize);
    for (int i = 0; i < blocks; ++i)
    {
        guardedBlock();
        pointer = rig->at (4.0, i < blocks / 2 ? 64.0 : 66.0);
        rig->dragTo (pointer);
        rig->tick();
    }
    guardedBlock();
    const double endBeat = roll.getPlayheadBeat();
    rig->release (rig->at (4.0, 66.0));
    guardedBlock();
    const auto notes = rig->sequence.getNotes();
    ASSERT_EQ (notes.size(), 1u);
    EXPECT_NEAR (notes[0].startBeat, startBeat, 1.0e-9);
    EXPECT_NEAR (notes[0].startBeat + notes[0].lengthBeats, endBeat, 1.0e-9);
    EXPECT_NEAR (notes[0].lengthBeats, 0.5 * processor.getTempoBpm() / 60.0, 0.05) << "half a second of beats";
    EXPECT_EQ (notes[0].noteNumber, 65) << "the mean of 64 and 66";
    EXPECT_EQ (notes[0].velocity, 100);
    EXPECT_EQ (rig->sequence.getUndoDepth(), undoBefore + 1) << "one undo step";
    EXPECT_FALSE (roll.getState().performCapturing) << "the take ended with the release";
    EXPECT_EQ (roll.getState().selection.primaryNoteId, notes[0].id);
    const auto sent = channel16();
    EXPECT_NE (std::find (sent.begin(), sent.end(), "off 64"), sent.end()) << "the release ends the sound";

    // Nothing more is captured after the release, and one undo takes the take away.
    for (int i = 0; i < 8; ++i)
    {
        guardedBlock();
        rig->tick();
    }
    EXPECT_EQ (rig->sequence.getNoteCount(), 1);
    rig->sequence.undo();
    EXPECT_EQ (rig->sequence.getNoteCount(), 0);
}

// A take goes through the recordings' clean-up once, with the reduction mode, both strengths and
// LFO capture as the Perform panel set them, inside the take's one undo step; with the real
// routines "Off" keeps every sample of a straight glide and "Geometric" thins it out.
TEST_F (PerformBlocks, TheTakeIsReducedByTheUsersModeAndStrengths)
{
    auto& roll = **rig;
    processor.startInternalTransport();
    guardedBlock();
    ASSERT_TRUE (roll.isPlaying());
    juce::Point<float> pointer = rig->at (4.0, 60.0);
    roll.getPlumbing().pointer = [&pointer] { return pointer; };
    // A glide from 60 up to 64 over 24 ticks, one block each; the release ends it.
    const auto take = [&]
    {
        pointer = rig->at (4.0, 60.0);
        rig->press (pointer);
        rig->tick();
        for (int i = 1; i <= 24; ++i)
        {
            guardedBlock();
            pointer = rig->at (4.0, 60.0 + 4.0 * i / 24.0);
            rig->dragTo (pointer);
            rig->tick();
        }
        guardedBlock();
        rig->release (pointer);
        const auto notes = rig->sequence.getNotes();
        return notes.size() == 1 ? notes[0] : NoteData {};
    };

    struct Seen
    {
        int smooths = 0, captures = 0, mode = -1;
        double strength = -1.0, strengthExpr = -1.0;
    };
    struct Case
    {
        int mode;
        float strength, strengthExpr;
        bool captureLfos;
    };
    rollrig::RecordSettingsGuard keep;
    auto& settings = keep.s;
    for (const auto& c : { Case { 1, 0.3f, 0.9f, false }, Case { 2, 0.8f, 0.2f, true }, Case { 0, 1.0f, 0.6f, true } })
    {
        settings.recordSimplifyMode = c.mode;
        settings.recordSimplifyStrength = c.strength;
        settings.recordSimplifyStrengthExpr = c.strengthExpr;
        settings.recordCaptureLFOs = c.captureLfos;
        Seen seen;
        TakeCleanup counting;
        counting.captureVibratoLfos = [&seen] (NoteData&, const LfoCaptureParams&) { return ++seen.captures, 0; };
        counting.smoothRecordedCurve = [&seen] (NoteData&, bool, int mode, double, double strength, double strengthExpr, bool)
        {
            ++seen.smooths;
            seen.mode = mode;
            seen.strength = strength;
            seen.strengthExpr = strengthExpr;
        };
        const auto undoBefore = rig->sequence.getUndoDepth();
        {
            ScopedRollCleanupRoutines scoped (counting);
            ASSERT_GT (take().lengthBeats, 0.0) << c.mode;
        }
        EXPECT_EQ (seen.smooths, 1) << c.mode;
        EXPECT_EQ (seen.mode, c.mode);
        EXPECT_NEAR (seen.strength, c.strength, 1.0e-6);
        EXPECT_NEAR (seen.strengthExpr, c.strengthExpr, 1.0e-6);
        EXPECT_EQ (seen.captures, c.captureLfos ? 1 : 0) << c.mode;
        EXPECT_EQ (rig->sequence.getUndoDepth(), undoBefore + 1) << "the clean-up adds no step";
        rig->sequence.undo();
        ASSERT_EQ (rig->sequence.getNoteCount(), 0);
    }

    settings.recordCaptureLFOs = false;
    settings.recordSimplifyStrength = 0.3f; // less pitch detail than the full 100 %
    settings.recordSimplifyMode = 2;
    const auto raw = take();
    rig->sequence.undo();
    settings.recordSimplifyMode = 1;
    const auto reduced = take();
    ASSERT_GE (raw.pitchPoints.size(), 20u) << "Off ships every sample of the glide";
    EXPECT_LT (reduced.pitchPoints.size() * 2, raw.pitchPoints.size()) << "a straight glide needs few points";
    EXPECT_GE (reduced.pitchPoints.size(), 2u);
}
