#include "pianoroll/RollRig.h"

#include "pianoroll/menus/NoteEdits.h"
#include "pianoroll/menus/NoteMenu.h"
#include "pianoroll/menus/PitchText.h"

#include <gtest/gtest.h>

using namespace quillotone;
namespace pt = quillotone::pitchtext;

TEST (PitchText, TwelveToneNamesWithCents)
{
    const std::pair<double, const char*> cases[] = {{60.0, "C5"}, {63.25, "D#5 +25\xc2\xa2"}, {59.8, "C5 -20\xc2\xa2"},
                                                    {60.004, "C5"}, {69.0, "A5"}, {0.0, "C0"}};
    for (const auto& [pitch, text] : cases)
        EXPECT_EQ (pt::formatPitchName (pitch, 12), juce::String::fromUTF8 (text)) << pitch;
    EXPECT_EQ (pt::formatPitchName (60.0, 0), "C5");
}

TEST (PitchText, ReadersForBothGrids)
{
    const std::pair<const char*, double> twelve[] = {{"C5", 60.0}, {"d#5", 63.0}, {"D#5", 63.0}, {"C4 +40", 48.4}, {"Eb3 -20", 38.8},
                                                     {"G#5", 68.0}, {"C", 60.0}, {"A-1 +0", -3.0}};
    for (const auto& [text, pitch] : twelve)
    {
        const auto read = pt::parseNoteName (text);
        ASSERT_TRUE (read.has_value()) << text;
        EXPECT_NEAR (*read, pitch, 1e-9) << text;
    }
    for (const char* bad : {"", "H5", "hello", "   "})
        EXPECT_FALSE (pt::parseNoteName (bad).has_value()) << bad;

    // The division's own names: 12-tone text always goes to the other reader.
    EXPECT_LT (pt::parseEdoNoteName ("C4 +40", 12), 0.0);
    EXPECT_NEAR (pt::parseEdoNoteName ("C4 +40", 31), 48.4, 1e-9);
    EXPECT_NEAR (pt::parsePitch ("C4 +40", 31).value_or (-100.0), 48.4, 1e-9);
    EXPECT_NEAR (pt::parseEdoNoteName ("C0 -500", 24), 0.0, 1e-9);
    EXPECT_NEAR (pt::parseEdoNoteName ("G10 +900", 24), 127.99, 1e-9);
    EXPECT_LT (pt::parseEdoNoteName ("CB5", 24), 0.0);
    // Every name the division gives reads back as its pitch.
    for (double p = 48.0; p <= 72.0; p += 0.5)
        EXPECT_NEAR (pt::parseEdoNoteName (pt::formatPitchName (p, 24), 24), p, 1e-9) << pt::formatPitchName (p, 24);
}

TEST (PitchText, NoteNamesAsTyped)
{
    // Upper or lower case, one octave digit (5 without one), cents after a sign, the cent sign
    // ignored, anything else after the name ignored; a "b" flattens after every letter, B too.
    const std::pair<const char*, double> cases[] = {
        {"  eb4  ", 51.0},  {"C#", 61.0},       {"G-1", -5.0},      {"Cb3", 35.0},     {"A4+50\xc2\xa2", 57.5},
        {"A4 -25", 56.75},  {"A4x", 57.0},      {"B-1", -1.0},      {"Bb4", 58.0},     {"Bb", 70.0},
        {"B", 71.0},        {"B#", 72.0},       {"C", 60.0},        {"A", 69.0},       {"C-1", -12.0},
        {"Fb", 64.0},       {"C5 up", 60.0},    {"Bbx", 71.0},      {"bb-1 +50", -1.5}, {"c12", 12.0},
        {"D5 +1.5\xc2\xa2", 62.015}, {"E-", 64.0},
    };
    for (const auto& [text, pitch] : cases)
    {
        const auto read = pt::parseNoteName (juce::String::fromUTF8 (text));
        ASSERT_TRUE (read.has_value()) << text;
        EXPECT_NEAR (*read, pitch, 1e-9) << text;
    }
    for (const char* none : {"H4", "", "#4", "4C", "-C"})
        EXPECT_FALSE (pt::parseNoteName (none).has_value()) << none;

    // The reader of both grids passes "B-1" on as a value too.
    EXPECT_TRUE (pt::parsePitch ("B-1", 12).has_value());
}

TEST (PitchText, SetPitchHints)
{
    EXPECT_EQ (pt::setPitchHint (12), "(e.g. G#5, C4 +40, Eb3 -20).");
    EXPECT_EQ (pt::setPitchHint (1), "(e.g. G#5, C4 +40, Eb3 -20).");
    EXPECT_EQ (pt::setPitchHint (24), "(this grid's names, e.g. vE5, or C4 +40).");
}

TEST (PitchText, QuarterToneNamesWorkedByHand)
{
    // 24 steps: the fifth is 14 steps, so a sharp is 7 * 14 - 4 * 24 = 2 steps (a semitone) and an
    // arrow is one step. An arrow costs less than a sharp, so a step above C is ^C and the semitone
    // is C#; E sits 8 steps up, so the step below it is vE. Off the grid: cents from the nearest
    // step, halfway rounding away from zero.
    const std::pair<double, const char*> cases[] = {{60.0, "C5"},   {60.5, "^C5"},      {61.0, "C#5"},    {63.5, "vE5"},
                                                    {64.0, "E5"},   {60.25, "^C5 -25"}, {60.1, "C5 +10"}, {48.5, "^C4"}};
    for (const auto& [pitch, text] : cases)
        EXPECT_EQ (pt::formatPitchName (pitch, 24), juce::String (text)) << pitch;
}

namespace
{
    struct SetPitchRoll
    {
        SetPitchRoll()
        {
            plain = rig.addNote (60, 1.0, 1.0);
            curved = rig.addNote (64, 2.0, 1.0);
            rig.sequence.setPitchPoints (curved, {{0.0, 0.0}, {1.0, 2.0}});
            rig->resyncFromSequence();
            rig->getState().selection.noteIds = {plain, curved};
            rig->getMenus().confirmDialog = [this] (const ConfirmRequest& r) { requests.push_back (r); };
        }
        NoteData note (int id) { return *rig.sequence.findNote (id); }

        rollrig::RollRig rig;
        int plain = -1, curved = -1;
        std::vector<ConfirmRequest> requests;
    };
} // namespace

TEST (SetPitch, ThePromptAndWhatItSets)
{
    SetPitchRoll roll;
    auto t = menus::menuTargetOf (*roll.rig);
    menus::handleNoteMenuResult (t, roll.plain, menus::setPitch);
    ASSERT_EQ (roll.requests.size(), 1u);
    const auto& r = roll.requests[0];
    EXPECT_EQ (r.title, "Set Pitch");
    EXPECT_EQ (r.message, "Target pitch for all points in 2 notes (e.g. G#5, C4 +40, Eb3 -20).");
    EXPECT_EQ (r.fieldLabel, "Note + cents");
    EXPECT_EQ (r.initialText, "C5");
    EXPECT_EQ (r.confirmText, "Set");

    const int depth = roll.rig.sequence.getUndoDepth();
    r.onConfirm ("C4 +40");
    EXPECT_EQ (roll.rig.sequence.getUndoDepth(), depth + 1);
    EXPECT_EQ (roll.note (roll.plain).noteNumber, 48);
    EXPECT_NEAR (roll.note (roll.plain).microPitch, 0.4, 1e-9);
    // The curved note keeps its number; each point gets the value that puts it at the target.
    const auto curved = roll.note (roll.curved);
    EXPECT_EQ (curved.noteNumber, 64);
    ASSERT_EQ (curved.pitchPoints.size(), 2u);
    for (const auto& p : curved.pitchPoints)
        EXPECT_NEAR (p.value, 48.4 - 64.0, 1e-9);

    // Halfway rounds away from zero and leaves -0.5.
    auto t2 = menus::menuTargetOf (*roll.rig);
    edits::applySetPitchToNotes (t2, {roll.plain}, "C5 +50");
    EXPECT_EQ (roll.note (roll.plain).noteNumber, 61);
    EXPECT_NEAR (roll.note (roll.plain).microPitch, -0.5, 1e-9);

    // Bad text changes nothing and pushes no undo step.
    const auto before = roll.rig.sequence.getNotes();
    const int steps = roll.rig.sequence.getUndoDepth();
    EXPECT_FALSE (edits::applySetPitchToNotes (t2, {roll.plain, roll.curved}, "nonsense"));
    EXPECT_EQ (roll.rig.sequence.getNotes(), before);
    EXPECT_EQ (roll.rig.sequence.getUndoDepth(), steps);
}

TEST (SetPitch, TheEdoHintNamesItsGrid)
{
    SetPitchRoll roll;
    roll.rig.view().edoDivisions = 24;
    ASSERT_TRUE (roll.rig.view().isEdoMode());
    auto t = menus::menuTargetOf (*roll.rig);
    edits::openSetPitchPrompt (t);
    ASSERT_EQ (roll.requests.size(), 1u);
    // A quarter-tone grid: a step below E5 is E lowered by one arrow.
    EXPECT_TRUE (roll.requests[0].message.contains ("(this grid's names, e.g. vE5, or C4 +40).")) << roll.requests[0].message;
}

namespace
{
    struct StretchRoll
    {
        StretchRoll()
        {
            a = rig.addNote (60, 2.0, 1.0);
            b = rig.addNote (62, 4.0, 0.015);
            rig->resyncFromSequence();
            rig->getState().selection.noteIds = {a, b};
        }
        bool stretch (double src, double dst)
        {
            auto t = menus::menuTargetOf (*rig);
            return edits::stretchSelectionByTempo (t, src, dst);
        }
        NoteData note (int id) { return *rig.sequence.findNote (id); }
        rollrig::RollRig rig;
        int a = -1, b = -1;
    };
} // namespace

TEST (TimeStretch, FactorIsSourceOverTargetFromTheEarliestStart)
{
    StretchRoll roll;
    const int depth = roll.rig.sequence.getUndoDepth();
    EXPECT_TRUE (roll.stretch (120, 60));
    EXPECT_EQ (roll.rig.sequence.getUndoDepth(), depth + 1);
    EXPECT_DOUBLE_EQ (roll.note (roll.a).startBeat, 2.0);
    EXPECT_DOUBLE_EQ (roll.note (roll.a).lengthBeats, 2.0);
    EXPECT_DOUBLE_EQ (roll.note (roll.b).startBeat, 6.0);

    StretchRoll half;
    EXPECT_TRUE (half.stretch (60, 120));
    EXPECT_DOUBLE_EQ (half.note (half.b).startBeat, 3.0);
    EXPECT_DOUBLE_EQ (half.note (half.b).lengthBeats, NoteData::kMinLengthBeats);

    StretchRoll limits;
    const auto before = limits.rig.sequence.getNotes();
    EXPECT_FALSE (limits.stretch (9.9, 60));
    EXPECT_FALSE (limits.stretch (120, 1000));
    EXPECT_EQ (limits.rig.sequence.getNotes(), before);
    EXPECT_TRUE (limits.stretch (10, 999));
    EXPECT_TRUE (limits.stretch (999, 10));
}

TEST (TimeStretch, CCPointsUnderTheNotesFollowAndStaySorted)
{
    StretchRoll roll;
    const int lane = roll.rig.sequence.addCCLane (1, "Mod", 0);
    roll.rig.sequence.setCCLanePoints (lane, {{2.5, 0.1}, {3.5, 0.2}, {4.0, 0.3}, {5.0, 0.9}});
    roll.rig->getKeys().lanes.panelOpen = true;
    roll.rig->getKeys().lanes.shownKind = RollLanes::cc;
    roll.rig->getKeys().lanes.shownCCLane = lane;
    roll.rig->getMenus().ccPointsFollowNotes = true;
    EXPECT_TRUE (roll.stretch (120, 60));
    const auto moved = roll.rig.sequence.findCCLane (lane)->points;
    ASSERT_EQ (moved.size(), 4u);
    // 2.5 lies under the first note and 4.0 under the second; 3.5 and 5.0 under none.
    std::vector<double> times;
    for (const auto& p : moved)
        times.push_back (p.time);
    EXPECT_EQ (times, (std::vector<double> {3.0, 3.5, 5.0, 6.0}));
}
