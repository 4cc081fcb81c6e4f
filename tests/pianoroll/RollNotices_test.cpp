/*
 * Calls the roll's per-tick methods by hand and reads back the notice's state, the painted pixels,
 * the menus shown and the notes. The notice fades by the number of calls, so its tests simply
 * loop; the right press and the segment hold go by the rig's clocks, so those tests first move the
 * time and then call the check that acts on it. HeldRoll and SegmentRoll prepare a painted roll
 * with one note for the two kinds of hold. HeldRoll also changes the shared application settings
 * and puts them back when it is destroyed.
 */
#include "pianoroll/RollRig.h"

#include "pianoroll/mouse/RollMouse.h"
#include "pianoroll/paint/StatusToast.h"
#include "settings/AppSettings.h"

#include <gtest/gtest.h>

#include <iostream>

// The roll's notice and the timed checks the editor's tick runs on the roll: the fade, the held
// right presses and the segment hold, with the rig's clocks moved by hand.

using namespace quillotone;

TEST (RollNotices, ANoticeFadesOverOneHundredAndEightyTwoTicks)
{
    rollrig::RollRig rig (1200, 700);
    // A reference to the roll's own notice, so the checks below see each later change without
    // fetching it again.
    const auto& t = rig->getStatusToast();
    EXPECT_FALSE (t.visible);
    rig->fadeStatusToast(); // nothing to fade
    EXPECT_FLOAT_EQ (t.rise, 0.0f);

    rig->showStatusToast ("First", "one");
    EXPECT_TRUE (t.visible);
    EXPECT_FLOAT_EQ (t.alpha, 1.0f);
    int shownTicks = 0;
    // The limit of 400 ends the loop even if the notice never hides; the count below then fails
    // instead of the test hanging.
    for (int tick = 1; tick <= 400 && t.visible; ++tick)
    {
        rig->fadeStatusToast();
        if (t.visible)
        {
            ++shownTicks;
            // The notice climbs 0.4 px a tick, so it stands at 40 px after 100 ticks. The
            // tolerance takes up the rounding of repeated float additions.
            EXPECT_NEAR (t.rise, 0.4f * (float) tick, 1e-3f);
        }
    }
    EXPECT_EQ (shownTicks, 181) << "drawn for 181 further ticks, hidden on the 182nd";
    EXPECT_FLOAT_EQ (t.alpha, 0.0f);

    // A second notice while one fades starts again at full opacity and height 0, with its texts.
    rig->showStatusToast ("First", "one");
    // Fifty ticks leave the notice visible and about 20 px up, so the next one has to reset both
    // opacity and height.
    for (int i = 0; i < 50; ++i)
        rig->fadeStatusToast();
    rig->showPitchModeNotice();
    EXPECT_FLOAT_EQ (t.alpha, 1.0f);
    EXPECT_FLOAT_EQ (t.rise, 0.0f);
    EXPECT_EQ (t.title, "Switch to Pitch mode to place notes");
    EXPECT_EQ (t.subtitle, "Press Alt+1 or click the Pitch lane button");

    // The five fixed notices, each with its own texts; the owner hears every one.
    std::vector<juce::String> heard;
    // Hooked up only now, so the notices shown earlier in the test are not among the five counted
    // at the end.
    rig->getKeys().showToast = [&] (const juce::String& title, const juce::String&) { heard.push_back (title); };
    const struct
    {
        void (PianoRollEditor::*post)();
        const char *title, *subtitle;
    } notices[] = {
        {&PianoRollEditor::showStuckNotesNotice, "Stuck notes detected", "Press ESC to kill all notes"},
        {&PianoRollEditor::showPolyphonyNotice, "Max polyphony reached (15 voices)", "Some notes may be cut off -- reduce overlapping notes at the playhead"},
        {&PianoRollEditor::showOutputDisabledNotice, "Output is disabled", "Click AUTO or TRIGGER to turn it back on"},
        {&PianoRollEditor::showDawStoppedNotice, "Stopped your DAW", "Space is set to PLUGIN - press Space again to play Quillotone"},
        {&PianoRollEditor::showPitchModeNotice, "Switch to Pitch mode to place notes", "Press Alt+1 or click the Pitch lane button"},
    };
    // No fade runs between the posts: each notice must replace the texts of one that is still
    // fully visible.
    for (const auto& n : notices)
    {
        ((*rig).*n.post)();
        EXPECT_EQ (t.title, n.title);
        EXPECT_EQ (t.subtitle, n.subtitle);
    }
    EXPECT_EQ (heard.size(), 5u);
}

TEST (RollNotices, TheNoticeIsADarkBoxWithWhiteLinesInTheMiddle)
{
    rollrig::RollRig rig (1200, 700);
    // Painted before the notice exists, as the reference for both the darkening and the complete
    // disappearance checked below.
    const auto before = rig.paint();
    rig->showStatusToast ("Could not read notes from broken.mid", "The file ends inside a track");
    const auto image = rig.paint();
    std::cout << "snapshot: " << rig.savePng (image, "notice.png").string() << "\n";
    const auto box = toastpaint::layoutFor (rig->getStatusToast(), 1200.0f, 700.0f, 1.0f).box;
    EXPECT_NEAR (box.getCentreX(), 600.0f, 0.5f);
    EXPECT_NEAR (box.getCentreY(), 350.0f, 0.5f);
    EXPECT_NEAR (box.getWidth(), 560.0f, 0.5f) << "520 inside, 20 each side";
    EXPECT_NEAR (box.getHeight(), 78.0f, 0.5f);

    // Inside the box, away from the text: darker than the grid was there.
    const juce::Point<int> quiet ((int) box.getX() + 12, (int) box.getCentreY());
    // The sample lies 12 px in from the left edge, within the 20 px side margin, so no letter can
    // cover it.
    EXPECT_LT (image.getPixelAt (quiet.x, quiet.y).getBrightness(), before.getPixelAt (quiet.x, quiet.y).getBrightness() + 1e-3f);
    EXPECT_LT (image.getPixelAt (quiet.x, quiet.y).getBrightness(), 0.12f);
    // White text on the title's line.
    const auto title = toastpaint::layoutFor (rig->getStatusToast(), 1200.0f, 700.0f, 1.0f).title;
    // Counts near-white pixels over the whole title area, because where a single letter's strokes
    // fall depends on the font.
    int bright = 0;
    for (int x = (int) title.getX(); x < (int) title.getRight(); ++x)
        for (int y = (int) title.getY(); y < (int) title.getBottom(); ++y)
            bright += image.getPixelAt (x, y).getBrightness() > 0.9f ? 1 : 0;
    EXPECT_GT (bright, 40);

    // Risen by its drift, and gone once faded out.
    for (int i = 0; i < 100; ++i)
        rig->fadeStatusToast();
    // 100 ticks at 0.4 px raise the centre by 40 px, from 350 to 310.
    EXPECT_NEAR (toastpaint::layoutFor (rig->getStatusToast(), 1200.0f, 700.0f, 1.0f).box.getCentreY(), 310.0f, 0.01f);
    // With these the total is 200 ticks, past the 182nd on which the notice hides, so the pixel
    // must match the first image exactly.
    for (int i = 0; i < 100; ++i)
        rig->fadeStatusToast();
    const auto after = rig.paint();
    EXPECT_EQ (after.getPixelAt (quiet.x, quiet.y), before.getPixelAt (quiet.x, quiet.y));

    // A long line is kept within the roll: inner width at most the roll's width - 40.
    RollToast wide;
    wide.title = juce::String::repeatedString ("wide ", 80);
    // The inner width is capped at 400 - 40 = 360, and the two 20 px sides bring the box back to
    // 400.
    EXPECT_NEAR (toastpaint::layoutFor (wide, 400.0f, 300.0f, 1.0f).box.getWidth(), 400.0f - 40.0f + 40.0f, 0.5f);
    // Here the cap would leave only 100 - 40 = 60, but the inner width does not go below 160. The
    // box is then 200 wide, more than the roll itself.
    EXPECT_NEAR (toastpaint::layoutFor (wide, 100.0f, 300.0f, 1.0f).box.getWidth(), 160.0f + 40.0f, 0.5f);
}

namespace
{
    // A roll in the mode where a right press held still opens the note's menu.
    struct HeldRoll
    {
        HeldRoll()
        {
            AppSettings::instance().rightClickMode = 1;
            note = rig.addNote (72, 2.0, 2.0);
            rig->resyncFromSequence();
            rig.paint();
        }
        // The settings object is shared by the whole process, so without this the mode would carry
        // over into the tests that run afterwards.
        ~HeldRoll() { AppSettings::instance().rightClickMode = modeBefore; }
        // Member initialisers run before the constructor's body, so this reads the old mode before
        // the body overwrites it. Setting the mode in an initialiser placed above this one would
        // lose the old value.
        int modeBefore = AppSettings::instance().rightClickMode;
        rollrig::RollRig rig {1200, 700};
        int note = -1;
    };

    juce::StringArray itemTexts (const juce::PopupMenu& menu)
    {
        juce::StringArray texts;
        // The true makes the iterator go into submenus too. Entries without text, such as
        // separators, are left out of the list.
        for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
            if (it.getItem().text.isNotEmpty())
                texts.add (it.getItem().text);
        return texts;
    }
} // namespace

TEST (RollNotices, AHeldRightPressOpensTheNoteMenuAtTwoHundredAndFiftyMilliseconds)
{
    HeldRoll h;
    auto& rig = h.rig;
    const auto p = rig.at (3.0, 72);
    rig.press (p, juce::ModifierKeys::rightButtonModifier);
    // The check is called at 249 ms and again at 250, which pins the limit to the millisecond and
    // shows that reaching it is enough.
    rig.advance (249);
    rig->openHeldPressMenus();
    EXPECT_TRUE (rig.shownMenus.empty()) << "not at 249 ms";
    rig.advance (1);
    rig->openHeldPressMenus();
    ASSERT_EQ (rig.shownMenus.size(), 1u) << "at 250 ms, before the release";
    EXPECT_GT (itemTexts (rig.shownMenus.back().menu).size(), 3);
    // The button is still down and the time is still past the limit, so only a record that the
    // menu was already opened prevents a second one.
    rig->openHeldPressMenus();
    EXPECT_EQ (rig.shownMenus.size(), 1u) << "once";
    rig.release (p);
    EXPECT_EQ (rig.shownMenus.size(), 1u) << "the release does nothing more";
    EXPECT_EQ (rig.sequence.getNoteCount(), 1) << "and deletes nothing";

    // A quick right click in this mode still deletes the note.
    rig.shownMenus.clear();
    rig.press (p, juce::ModifierKeys::rightButtonModifier);
    // 100 ms is short of the limit, so the check opens nothing and the release is left to act as a
    // click.
    rig.advance (100);
    rig->openHeldPressMenus();
    rig.release (p);
    EXPECT_TRUE (rig.shownMenus.empty());
    EXPECT_EQ (rig.sequence.getNoteCount(), 0);
}

TEST (RollNotices, AHeldRecordWithoutANoteIsLeftAlone)
{
    HeldRoll h;
    auto& right = h.rig->getMouse().gestures.right;
    // Both records are written directly as active holds with -1 in place of a note. After 5000 ms
    // they are long past the limit, yet the check must neither open a menu nor clear or alter
    // them.
    right.noteHold = {true, -1, -1, 10.0f, 20.0f, 0};
    right.pointHold = {true, -1, 2, 10.0f, 20.0f, 0};
    h.rig.advance (5000);
    h.rig->openHeldPressMenus();
    EXPECT_TRUE (h.rig.shownMenus.empty());
    EXPECT_TRUE (right.noteHold.active);
    EXPECT_EQ (right.noteHold.x, 10.0f);
    EXPECT_TRUE (right.pointHold.active);
    EXPECT_EQ (right.pointHold.pointIndex, 2);
}

TEST (RollNotices, AHeldPressWaitsOnTheMonotonicClockNotTheWallClock)
{
    HeldRoll h;
    auto& rig = h.rig;
    const auto p = rig.at (3.0, 72);
    rig.press (p, juce::ModifierKeys::rightButtonModifier);
    // Only the wall clock moves here. A hold measured on it would be 3,600,000 ms old and would
    // open the menu at once.
    rig.clocks.wallMs += 3'600'000; // the system clock jumps an hour
    rig->openHeldPressMenus();
    EXPECT_TRUE (rig.shownMenus.empty());
    rig.clocks.wallMs -= 7'200'000; // and back two
    // The wall clock now stands an hour before the press, so a wait measured on it would be
    // negative. The 250 ms on the high-resolution clock alone must open the menu.
    rig.clocks.hiResMs += 250.0;
    rig->openHeldPressMenus();
    EXPECT_EQ (rig.shownMenus.size(), 1u);
    rig.release (p);
}

namespace
{
    // A selected note whose curve rises to +2 at its middle; the press is on its second segment.
    struct SegmentRoll
    {
        SegmentRoll()
        {
            note = rig.addNote (72, 1.0, 2.0);
            rig.sequence.setPitchPoints (note, {{0.0, 0.0}, {0.5, 2.0}, {1.0, 0.0}});
            rig->resyncFromSequence();
            // Selected through the state instead of by a click, so no gesture has run before the
            // press under test. The id set and the primary id are separate fields and are kept in
            // step by hand.
            rig->getState().selection.noteIds = {note};
            rig->getState().selection.primaryNoteId = note;
            rig->getState().pitchSnapOn = false; // a 3 px drag bends by a fraction of a row
            rig.paint();
            // The note spans beats 1.0 to 3.0, so its middle point is at beat 2.0 and beat 2.5 is
            // halfway down the second segment, from +2 to 0. That gives 72 + 1 = row 73.
            press = rig.at (2.5, 73); // the note follows its curve: +1 there
        }
        // Reads the sequence, not the roll's copies, and returns a snapshot that later edits leave
        // unchanged.
        NoteData now() { return *rig.sequence.findNote (note); }
        rollrig::RollRig rig {1200, 700};
        int note = -1;
        juce::Point<float> press;
    };
} // namespace

TEST (RollNotices, ASegmentHeldStillForThirteenHundredMillisecondsMovesTheWholeNote)
{
    SegmentRoll s;
    auto& rig = s.rig;
    const auto& g = rig->getMouse().gestures;
    const auto original = s.now();
    rig.press (s.press);
    ASSERT_TRUE (g.segmentHoldActive) << "the press holds the segment; tool " << rig->getState().currentTool << " mode " << (int) g.dragMode
                                      << " move " << g.moveActive << " pending " << g.pendingClickNoteId << " segPress " << g.segmentPressNoteId;
    rig.dragTo (s.press + juce::Point<float> (0.0f, -3.0f)); // within 3 px: a bend, the hold goes on
    const auto bent = s.now();
    bool bends = false;
    // Compares only the points both curves have, since a bend may change their number.
    for (size_t i = 0; i < std::min (bent.pitchPoints.size(), original.pitchPoints.size()); ++i)
        bends = bends || bent.pitchPoints[i].value != original.pitchPoints[i].value;
    EXPECT_TRUE (bends) << "the small drag bends the segment";
    rig.advance (1299);
    rig->checkSegmentHold();
    EXPECT_TRUE (g.segmentHoldActive) << "still bending at 1299 ms";
    // A check that comes too early must leave the bent curve as it is.
    EXPECT_EQ (s.now().pitchPoints.size(), bent.pitchPoints.size());

    // The groove changes while the press is held; the hold's undo puts the press's groove back into
    // the sequence, and the roll follows it.
    const auto grooveAtPress = rig.sequence.getRunningGroove();
    // Flips the active flag and sets another division, so that a groove left unrestored shows up
    // in the comparisons below. The ASSERT after it makes sure the change really reached the roll.
    rig->setGrooveSettings (!grooveAtPress.active, 0.37, 0.5, 0.25, 0.0, 8);
    ASSERT_EQ (rig->getGrooveSettings().division, 8);
    rig.advance (1);
    // At 1300 ms the check ends the hold and takes the bend back, while the button stays down and
    // the gesture goes on as a move.
    rig->checkSegmentHold();
    EXPECT_FALSE (g.segmentHoldActive);
    EXPECT_EQ (rig.sequence.getRunningGroove().division, grooveAtPress.division);
    // The sequence and the roll each hold groove settings. Restoring only the sequence's would
    // leave the roll at division 8, so both are compared.
    EXPECT_EQ (rig->getGrooveSettings().division, grooveAtPress.division) << "the roll's groove is the sequence's again";
    EXPECT_FLOAT_EQ (rig->getGrooveSettings().swing, grooveAtPress.swing);
    EXPECT_EQ (rig->getGrooveSettings().running, grooveAtPress.active);
    const auto back = s.now();
    ASSERT_EQ (back.pitchPoints.size(), original.pitchPoints.size());
    for (size_t i = 0; i < back.pitchPoints.size(); ++i)
        EXPECT_DOUBLE_EQ (back.pitchPoints[i].value, original.pitchPoints[i].value) << "the curve as it was at the press";

    // The drag now moves the whole note; one undo takes the move back.
    rig->getState().pitchSnapOn = true;
    // Two beats right of the press at 2.5 and on the same row, so the start should go from 1.0 to
    // about 3.0 with pitch and curve unchanged.
    const auto later = rig.at (4.5, 73);
    rig.dragTo (later);
    rig.release (later);
    const auto moved = s.now();
    EXPECT_NEAR (moved.startBeat, original.startBeat + 2.0, 0.26);
    EXPECT_EQ (moved.noteNumber, original.noteNumber);
    for (size_t i = 0; i < moved.pitchPoints.size(); ++i)
        EXPECT_DOUBLE_EQ (moved.pitchPoints[i].value, original.pitchPoints[i].value);
    // A single undo must reach the state before the press: the bend that the hold took back may
    // not remain as a step of its own.
    rig.sequence.undo();
    EXPECT_DOUBLE_EQ (s.now().startBeat, original.startBeat);
    EXPECT_DOUBLE_EQ (s.now().pitchPoints[1].value, original.pitchPoints[1].value);
}

TEST (RollNotices, AMoveOfFourPixelsBeforeTheHoldKeepsTheBend)
{
    SegmentRoll s;
    auto& rig = s.rig;
    const auto& g = rig->getMouse().gestures;
    const auto original = s.now();
    rig.press (s.press);
    // One pixel past the 3 px limit, which ends the hold for good: the later wait of 1500 ms,
    // longer than the 1300 needed, must not turn the bend into a move.
    rig.dragTo (s.press + juce::Point<float> (0.0f, -4.0f));
    EXPECT_FALSE (g.segmentHoldActive) << "past 3 px the hold stops";
    rig.dragTo (s.press + juce::Point<float> (0.0f, -30.0f));
    rig.advance (1500);
    rig->checkSegmentHold();
    rig.dragTo (s.press + juce::Point<float> (0.0f, -30.0f));
    rig.release (s.press + juce::Point<float> (0.0f, -30.0f));
    const auto after = s.now();
    EXPECT_DOUBLE_EQ (after.startBeat, original.startBeat) << "never a move";
    bool changed = false;
    for (size_t i = 0; i < std::min (after.pitchPoints.size(), original.pitchPoints.size()); ++i)
        changed = changed || after.pitchPoints[i].value != original.pitchPoints[i].value;
    // A bend may add or remove points as well as change their values, so either difference counts
    // as the bend having stayed.
    EXPECT_TRUE (changed || after.pitchPoints.size() != original.pitchPoints.size()) << "the bend stays";
}
