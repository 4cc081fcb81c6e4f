// The Join Settings dialog: its texts and chips, the Min/Max order, the seed, and on the roll the
// preview over kept notes, Enter as one undo step, Esc back exactly, reopening, a roll closing
// mid-preview, fewer than two notes, and the settings kept with the sketch's view record.

#include "ToolDialogSuite.h"

#include "pianoroll/dialogs/JoinSettingsDialog.h"
#include "processor/SketchSettings.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace quillotone;

namespace
{
// Runs the message loop for 20 ms so that work posted by Enter, Esc or a close is delivered before
// the next check.
void pump() { juce::MessageManager::getInstance()->runDispatchLoopUntil (20); }

// Returns a sorted copy, so snapshots taken before and after an edit compare with == whatever
// order the sequence stores its notes in.
std::vector<NoteData> byId (NoteSequence& sequence)
{
    const auto all = sequence.getNotes();
    std::vector<NoteData> notes (all.begin(), all.end());
    std::sort (notes.begin(), notes.end(), [] (const NoteData& a, const NoteData& b) { return a.id < b.id; });
    return notes;
}

// C-E-G then D-F-A selected, a redo entry waiting.
struct JoinRoll
{
    rollrig::RollRig rig { 1000, 800 };
    std::vector<int> ids;
    JoinRoll()
    {
        for (const auto& [number, start] : { std::pair { 60, 0.0 }, { 64, 0.0 }, { 67, 0.0 }, { 62, 1.0 }, { 65, 1.0 }, { 69, 1.0 } })
            ids.push_back (rig.addNote (number, start, 1.0));
        // Saving a state, moving a note and undoing leaves the notes as they were but fills the
        // redo side. A preview that recorded an ordinary edit would lose that entry, which the Esc
        // test checks.
        rig.sequence.pushUndoState();
        rig.sequence.moveNote (ids[0], 50, 3.0);
        rig.sequence.undo();
        // The edits above went straight to the sequence, so the roll has to reread it before the
        // selection is set.
        rig->resyncFromSequence();
        rig->getState().selection.noteIds = { ids.begin(), ids.end() };
    }
    // Fetches the dialog from the roll after each opening, because opening again starts a new
    // preview and an earlier reference shouldn't be used afterwards.
    JoinSettingsDialog& open()
    {
        rig->openJoinSettingsDialog();
        auto* d = rig->getJoinSettingsDialog();
        EXPECT_NE (d, nullptr);
        return *d;
    }
};
} // namespace

TEST (JoinSettingsDialog, TextsChipsAndTheRangeOrder)
{
    JoinSettings s;
    JoinSettingsDialog d (s, true);
    EXPECT_EQ (d.getHeight(), 300);
    EXPECT_EQ (d.lengthText(), "0.500 beats");
    // The shortest length, 0.01 beats, reads as a word instead of a number.
    d.settings.transitionBeats = 0.01;
    EXPECT_EQ (d.lengthText(), "Instant");
    struct Row { int index; const char* label; double beats; };
    for (const auto& r : { Row { 0, "Inst", 0.01 }, Row { 1, "1/16", 0.0625 }, Row { 4, "1/2", 0.5 }, Row { 7, "4", 4.0 } })
    {
        EXPECT_EQ (JoinSettingsDialog::lengthLabel (r.index), r.label);
        EXPECT_DOUBLE_EQ (JoinSettingsDialog::lengthAt (r.index), r.beats);
        EXPECT_EQ (JoinSettingsDialog::nearestLengthIndex (r.beats), r.index);
    }
    // The labels end at index 7, so 8 gets the placeholder.
    EXPECT_EQ (JoinSettingsDialog::lengthLabel (8), "?");
    // 0.75 is 0.25 away from both 0.5 and 1, so the tie goes to the lower index.
    EXPECT_EQ (JoinSettingsDialog::nearestLengthIndex (0.75), 4) << "half-way takes the shorter";

    // Randomize on: the range heading, the Min and Max rows instead of the chips, Seed shown.
    EXPECT_TRUE (d.findControl ("Seed").isEmpty());
    const int fixedHeight = d.getHeight();
    // An empty rectangle would send the press below to the wrong place, so the test stops here if
    // the control is missing.
    ASSERT_FALSE (d.findControl ("Randomize", 0).isEmpty());
    d.mouseDown (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), d.findControl ("Randomize", 0).getCentre(),
                                   juce::ModifierKeys::leftButtonModifier, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &d, &d, juce::Time::getCurrentTime(),
                                   d.findControl ("Randomize", 0).getCentre(), juce::Time::getCurrentTime(), 1, false));
    EXPECT_TRUE (d.settings.randomize);
    EXPECT_NE (d.getHeight(), fixedHeight) << "the height follows the rows";
    EXPECT_TRUE (d.findControl ("Length", 0).isEmpty());
    EXPECT_FALSE (d.findControl ("Seed").isEmpty());
    // The dash isn't ASCII, so the bytes are wrapped as UTF-8; juce::String expects plain ASCII
    // from a bare literal.
    EXPECT_EQ (d.lengthText(), juce::String (juce::CharPointer_UTF8 ("Inst \xe2\x80\x93 1")));
    // The limit chosen last wins and pushes the other. Min 4 then Max 2 pulls Min down to 2; Min 6
    // then lifts Max from 2 to 6, and both stand at 2 beats.
    d.chooseMin (4);
    d.chooseMax (2);
    EXPECT_EQ (d.minIndex, 2) << "Max below Min moves Min";
    EXPECT_EQ (d.lengthText(), juce::String (juce::CharPointer_UTF8 ("1/8 \xe2\x80\x93 1/8")));
    d.chooseMin (6);
    EXPECT_EQ (d.maxIndex, 6);
    EXPECT_DOUBLE_EQ (d.settings.randomMinBeats, 2.0);
    EXPECT_DOUBLE_EQ (d.settings.randomMaxBeats, 2.0);
}

TEST (JoinSettingsDialog, EnterKeepsThePreviewAsOneUndoStep)
{
    JoinRoll j;
    const auto before = byId (j.rig.sequence);
    // Read before opening, so the checks below cover the preview as well as Enter.
    const int depth = j.rig.sequence.getUndoDepth();
    auto& d = j.open();
    EXPECT_EQ (j.rig.sequence.getNotes().size(), 3u) << "the Smart preview: one note per voice";
    // The preview has already changed the sequence, yet adds no undo step of its own.
    EXPECT_EQ (j.rig.sequence.getUndoDepth(), depth);
    const auto previewed = byId (j.rig.sequence);
    EXPECT_TRUE (d.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    pump();
    EXPECT_EQ (j.rig->getJoinSettingsDialog(), nullptr);
    const auto after = byId (j.rig.sequence);
    ASSERT_EQ (after.size(), previewed.size());
    // Notes are paired by their place in id order and only shape and length are compared, so the
    // joined notes may carry other ids than the previewed ones.
    for (size_t i = 0; i < after.size(); ++i)
    {
        EXPECT_EQ (after[i].pitchPoints, previewed[i].pitchPoints) << i;
        EXPECT_DOUBLE_EQ (after[i].lengthBeats, previewed[i].lengthBeats);
    }
    EXPECT_EQ (j.rig.sequence.getUndoDepth(), depth + 1);
    j.rig.sequence.undo();
    // One undo goes back to the six source notes, not to the preview.
    EXPECT_EQ (byId (j.rig.sequence), before);
}

TEST (JoinSettingsDialog, EscAfterPreviewsAndReopeningGiveTheNotesBackExactly)
{
    JoinRoll j;
    const auto before = byId (j.rig.sequence);
    const int depth = j.rig.sequence.getUndoDepth();
    auto& d = j.open();
    d.settings.smartVoices = false;
    d.settings.transitionBeats = 1.0;
    // The fields were written directly, without a control being pressed, so the change has to be
    // announced by hand for the preview to follow.
    d.onChange();
    EXPECT_EQ (j.rig.sequence.getNotes().size(), 1u) << "Plain folds all six";
    d.settings.randomize = true;
    d.onChange();
    // Opening again restores first and starts from the same notes.
    auto& again = j.open();
    EXPECT_EQ (j.rig.sequence.getNotes().size(), 1u) << "the settings stayed Plain";
    // Esc with a modifier isn't taken and leaves the dialog open for the plain Esc that follows.
    EXPECT_FALSE (again.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_TRUE (again.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    pump();
    // Two openings and several previews lie in between, so an exact match shows that the second
    // opening didn't take a preview for its originals.
    EXPECT_EQ (byId (j.rig.sequence), before);
    EXPECT_EQ (j.rig.sequence.getUndoDepth(), depth);
    EXPECT_TRUE (j.rig.sequence.canRedo());
    EXPECT_FALSE (j.rig->getViewValues().joinSmart) << "Cancel keeps the chosen settings";
    EXPECT_TRUE (j.rig->getViewValues().joinRandom);
}

TEST (JoinSettingsDialog, SeedChangesTheRandomPreview)
{
    JoinRoll j;
    auto& d = j.open();
    // Plain gives a single joined note, so the front note's points hold every slide.
    d.settings.smartVoices = false;
    d.settings.randomize = true;
    d.chooseMax (4); // lengths up to half a beat, so each one shows in the slide's start
    d.onChange();
    const auto first = byId (j.rig.sequence).front().pitchPoints;
    std::vector<PitchPoint> next = first;
    // Different seeds can draw the same lengths, so up to four reseeds are allowed before the test
    // calls the preview unchanged.
    for (int tries = 0; tries < 4 && next == first; ++tries)
    {
        d.reseed();
        next = byId (j.rig.sequence).front().pitchPoints;
    }
    EXPECT_NE (next, first);
    // Passing false closes as Cancel does; the pump after it lets the close finish while the rig
    // still exists.
    j.rig->closeJoinSettingsDialog (false);
    pump();
}

TEST (JoinSettingsDialog, FewerThanTwoNotesOnlyClose)
{
    JoinRoll j;
    j.rig->getState().selection.clear();
    j.rig->getState().selection.noteIds = { j.ids[0] };
    const auto before = byId (j.rig.sequence);
    const int depth = j.rig.sequence.getUndoDepth();
    auto& d = j.open();
    // A single note can't be joined, but the dialog still opens so that its settings can be
    // edited.
    EXPECT_FALSE (d.applyEnabled);
    d.settings.transitionBeats = 2.0;
    d.onChange();
    // Enter is still handled and closes the dialog, but with nothing to apply it adds no undo
    // step.
    EXPECT_TRUE (d.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    pump();
    EXPECT_EQ (j.rig->getJoinSettingsDialog(), nullptr);
    EXPECT_EQ (byId (j.rig.sequence), before);
    EXPECT_EQ (j.rig.sequence.getUndoDepth(), depth);
    EXPECT_DOUBLE_EQ (j.rig->getViewValues().joinLength, 2.0) << "the settings stay";
}

TEST (JoinSettingsDialog, TheRollClosingMidPreviewPutsTheNotesBack)
{
    JoinRoll j;
    const auto before = byId (j.rig.sequence);
    j.open();
    // The preview must be in place, or finding the old notes afterwards would prove nothing.
    ASSERT_EQ (j.rig.sequence.getNotes().size(), 3u);
    // Only the roll is destroyed; the sequence belongs to the rig and lives on, so the restoring
    // has to happen during the roll's teardown.
    j.rig.roll.reset();
    EXPECT_EQ (byId (j.rig.sequence), before);
}

TEST (JoinSettingsDialog, TheTitleBandMovesIt)
{
    JoinRoll j;
    auto& d = j.open();
    const auto start = d.getPosition();
    // Builds a left-button event in the dialog's own coordinates from the current position and the
    // one where the press began.
    const auto event = [&d] (juce::Point<float> at, juce::Point<float> down)
    {
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, juce::ModifierKeys::leftButtonModifier, 1.0f,
                                 0.0f, 0.0f, 0.0f, 0.0f, &d, &d, juce::Time::getCurrentTime(), down, juce::Time::getCurrentTime(), 1, false);
    };
    const juce::Point<float> grip (120.0f, 20.0f), to (90.0f, 5.0f);
    d.mouseDown (event (grip, grip));
    d.mouseDrag (event (to, grip));
    d.mouseUp (event (to, grip));
    // The dialog moves by the pointer's travel from the grip: 90 - 120 = -30 and 5 - 20 = -15.
    EXPECT_EQ (d.getPosition(), start + juce::Point<int> (-30, -15));
    j.rig->closeJoinSettingsDialog (false);
    pump();
}

TEST (JoinSettingsDialog, Look)
{
    JoinRoll j;
    auto& d = j.open();
    d.settings.randomize = true;
    d.onChange();
    // The picture is there to be looked at; the test only requires that the file was written.
    EXPECT_TRUE (std::filesystem::exists (j.rig.savePng (j.rig.paint(), "join-settings.png")));
    j.rig->closeJoinSettingsDialog (false);
    pump();
}

//==================================================================================================
namespace
{
// Looks the dialog up anew at each use, so no callback keeps a pointer across a close or a
// reopening.
JoinSettingsDialog* joinOf (toolsuite::DialogSketch& s) { return s.rig->getJoinSettingsDialog(); }

// Fills in the callbacks through which the shared ToolDialogSuite drives this dialog without
// knowing its type.
toolsuite::DialogRow joinRow()
{
    toolsuite::DialogRow row;
    row.name = "join";
    row.open = [] (toolsuite::DialogSketch& s) { s.rig->openJoinSettingsDialog(); };
    row.dialog = [] (toolsuite::DialogSketch& s) -> juce::Component* { return joinOf (s); };
    row.change = [] (toolsuite::DialogSketch& s, int step)
    {
        auto* d = joinOf (s);
        // The step is used as an index without a check, so it must be 0, 1 or 2. Each step has
        // another length, and step 1 also switches to Plain.
        static constexpr double transitions[] = { 0.1, 0.25, 0.05 };
        d->settings.transitionBeats = transitions[step];
        d->settings.smartVoices = step != 1;
        d->onChange();
    };
    row.apply = [] (toolsuite::DialogSketch& s) { EXPECT_TRUE (joinOf (s)->keyPressed (juce::KeyPress (juce::KeyPress::returnKey))); };
    // The sources make way for the joined note: the note deleted is the preview's.
    row.victim = [] (toolsuite::DialogSketch& s)
    {
        const auto& ids = s.rig->getState().dialogOriginals.join.previewIds;
        // With no preview there is no note to delete, which -1 reports.
        return ids.empty() ? -1 : ids.front();
    };
    return row;
}
} // namespace

namespace toolsuite
{
// GoogleTest wants the instantiation in the namespace of the suite, hence toolsuite.
INSTANTIATE_TEST_SUITE_P (Join, ToolDialogSuite, ::testing::Values (joinRow()),
                          [] (const auto& info) { return std::string (info.param.name); });
} // namespace toolsuite

TEST (JoinSettingsDialog, EachOpeningAndEachReseedDrawsAFreshSeed)
{
    JoinRoll j;
    // A set drops duplicates, so three openings with one reseed each reach a size of 6 only if all
    // the seeds differ.
    std::set<std::uint32_t> seeds;
    for (int i = 0; i < 3; ++i)
    {
        // Nothing closes the dialog between rounds, so this also covers opening over one that is
        // still open.
        auto& d = j.open();
        seeds.insert (d.settings.seed);
        d.reseed();
        seeds.insert (d.settings.seed);
    }
    j.rig->closeJoinSettingsDialog (false);
    pump();
    EXPECT_EQ (seeds.size(), 6u) << "no fixed seed";
}
