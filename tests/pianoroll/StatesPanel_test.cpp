// The States panel on the roll rig with a processor: painted into an image, pressed with
// synthesized mouse events, and the switches it starts completed through the processor's
// audio-side calls of StateSwitchAsync.

#include "pianoroll/RollRig.h"
#include "pianoroll/panels/StatesPanel.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "settings/ThemeColours.h"
#include "support/ForkedChild.h"

#include <gtest/gtest.h>

#include <functional>

using namespace quillotone;

namespace
{
    // The roll gets a pointer to the processor and panels refers into the roll, so the declaration
    // order matters: members are built from top to bottom and destroyed in reverse, which keeps
    // the processor alive for as long as the rig.
    struct StatesRoll : ::testing::Test
    {
        QuillotoneAudioProcessor processor;
        rollrig::RollRig rig {1000, 700, &processor};
        RollPanels& panels = rig->getPanels();

        StatesRoll() { panels.statesPanelOpen = true; }

        // Besides giving a picture, a paint lays out the card: the tests read the panel's
        // rectangles and chips after one. With a name the image is also saved for looking at; no
        // check depends on the saved picture.
        juce::Image paint (const char* png = nullptr)
        {
            const auto image = rig.paint();
            if (png != nullptr)
                rig.savePng (image, png);
            return image;
        }
        // Paints first so that the press meets the layout of the present state. The caller has
        // worked out p before that paint, so a point taken straight from a panel rectangle comes
        // from the paint before; chip() paints for itself.
        void click (juce::Point<float> p, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
        {
            paint();
            rig.press (p, mods);
            rig.release (p);
        }
        // Rows count from 1, as on the card, while the chips vector counts from 0. The paint comes
        // first because the chips are those of the last drawing.
        juce::Rectangle<float> chip (int row)
        {
            paint();
            const auto& chips = panels.states.chips;
            // A row outside the list gives an empty rectangle instead of reading past the vector;
            // its centre is (0, 0), so a click on it lands in the roll's corner.
            return row >= 1 && row <= (int) chips.size() ? chips[(size_t) (row - 1)].rect() : juce::Rectangle<float>();
        }
        // States made through the model, the edited notes then belonging to none of them.
        void storedStates (int count)
        {
            for (int i = 0; i < count; ++i)
            {
                // The notes pile up, so state number n holds n notes: with a count of 3, A has
                // pitch 60, B has 60 and 61, C has 60 to 62. Tests tell from the note count which
                // state is loaded.
                rig.addNote (60 + i, (double) i, 1.0);
                rig.sequence.addState ({});
            }
            // Puts the same list back with 0, the id for no current state, and hands the next id
            // through unchanged so that later states go on counting from there.
            rig.sequence.setStates (*rig.sequence.getStates(), 0, rig.sequence.getNextStateId());
            // The changes above went straight into the sequence, so the roll has to read its local
            // notes again before it is painted or pressed.
            rig->resyncFromSequence();
        }
        // Rows count from 1 and there is no range check, so the row must exist. Ids are looked up
        // here because a row's number is not its id.
        int stateId (int row) { return (*rig.sequence.getStates())[(size_t) (row - 1)].id; }
        juce::String lastStatus() { return rig.statusMessages.isEmpty() ? juce::String() : rig.statusMessages[rig.statusMessages.size() - 1]; }
    };
} // namespace

TEST_F (StatesRoll, LogOnAFreshSketchMakesStateA)
{
    rig.addNote (60, 0.0, 1.0);
    rig.addNote (64, 1.0, 2.0);
    rig->resyncFromSequence();
    // This paint is also what gives the Log button the rectangle whose centre is pressed below.
    paint ("states-empty.png");
    // One list row with the hint: 28 + 102.
    EXPECT_FLOAT_EQ (panels.states.panel.getHeight(), 130.0f);
    EXPECT_TRUE (panels.states.chips.empty());

    click (panels.states.log.getCentre());
    ASSERT_EQ (rig.sequence.getStates()->size(), 1u);
    EXPECT_EQ ((*rig.sequence.getStates())[0].name, "A");
    // Logging does not just store a copy: the new state becomes the current one, so the notes
    // being edited now belong to it.
    EXPECT_EQ (rig.sequence.getCurrentStateId(), stateId (1));
    EXPECT_EQ (lastStatus(), "Logged state A  -  keep editing, click a chip to A/B");
    paint ("states-one.png");
    ASSERT_EQ (panels.states.chips.size(), 1u);
    EXPECT_EQ (panels.states.chips[0].stateId, stateId (1));
}

TEST_F (StatesRoll, UnsavedNotesAreKeptBeforeASwitch)
{
    storedStates (3);
    // A fourth note on top of the three from the setup. No state is current, so a switch has to
    // store these notes somewhere before it replaces them.
    rig.addNote (72, 4.0, 1.0);
    rig->resyncFromSequence();
    // Taken before the click, since the click itself adds a state to the list.
    const int target = stateId (2);
    click (chip (2).getCentre());
    const auto states = rig.sequence.getStates();
    ASSERT_EQ (states->size(), 4u);
    // The kept notes go to the end under the next free letter, so rows 1 to 3 stay where they
    // were.
    EXPECT_EQ ((*states)[3].name, "D");
    EXPECT_EQ ((*states)[3].notes->size(), 4u);
    EXPECT_EQ (rig.sequence.getCurrentStateId(), target);
    EXPECT_EQ (rig->getLocalNotes().size(), 2u); // state B held the first two notes
    EXPECT_EQ (lastStatus(), "Your notes were kept as state D before switching");
    paint ("states-kept.png");
}

TEST_F (StatesRoll, EightStatesAreFull)
{
    storedStates (8);
    // Held to compare the list itself and not its contents: a new list with equal states would
    // count as a change too.
    const auto before = rig.sequence.getStates();
    // The edited notes belong to no state, so switching would need a ninth one. The switch is
    // refused as a whole: nothing is stored and the current id stays 0.
    click (chip (3).getCentre());
    EXPECT_EQ (rig.sequence.getStates(), before) << "nothing changed";
    EXPECT_EQ (rig.sequence.getCurrentStateId(), 0);
    EXPECT_EQ (rig->getStatusToast().title, "States are full");
    EXPECT_EQ (rig->getStatusToast().subtitle, "Your current notes would have nowhere to go - delete a state first.");

    click (panels.states.log.getCentre()); // greyed, still pressable: the model refuses
    EXPECT_EQ (rig.sequence.getStates(), before);
    EXPECT_EQ (rig->getStatusToast().subtitle, "8 per pattern - delete one first.");
    paint ("states-full.png");
}

TEST_F (StatesRoll, WhilePlayingTheChoiceWaitsForThePlayedSnapshot)
{
    storedStates (2);
    // Makes A current first, so that there is an edited state that must stay in place while B
    // waits.
    rig->switchToState (stateId (1), false);
    rig->setExternalPlayheadActive (true);
    const int b = stateId (2);
    click (chip (2).getCentre());
    // A press during playback sets the playing id at once, but the current id, and with it what is
    // edited, stays on A.
    EXPECT_EQ (rig.sequence.getPlayingStateId(), b);
    EXPECT_EQ (rig.sequence.getCurrentStateId(), stateId (1));
    // A tick with no report from the audio side must not complete the switch.
    rig.tick();
    EXPECT_EQ (rig.sequence.getCurrentStateId(), stateId (1)) << "pending until the engine plays it";
    paint ("states-pending.png");

    // The audio block reports the snapshot it played: the state's notes.
    processor.getStateSwitch().notePlayedSnapshot ((*rig.sequence.getStates())[1].notes.get(), false);
    // The report named B by the address of the notes its state holds. The tick after it makes B
    // current and sets the playing id back to 0, which means nothing is pending.
    rig.tick();
    EXPECT_EQ (rig.sequence.getCurrentStateId(), b);
    EXPECT_EQ (rig.sequence.getPlayingStateId(), 0);
}

TEST_F (StatesRoll, APendingStateTakesOverWithinATickOnceStopped)
{
    storedStates (2);
    rig->switchToState (stateId (1), false);
    rig->setExternalPlayheadActive (true);
    click (chip (2).getCentre());
    ASSERT_EQ (rig.sequence.getPlayingStateId(), stateId (2));
    // No played snapshot is reported in this test: with the playhead inactive, one tick is enough
    // to complete the pending switch.
    rig->setExternalPlayheadActive (false);
    rig.tick();
    EXPECT_EQ (rig.sequence.getCurrentStateId(), stateId (2));
}

TEST_F (StatesRoll, PlaylistPlaybackAndPreviewsSwitchAtOnce)
{
    storedStates (2);
    rig->switchToState (stateId (1), false);
    rig->setExternalPlayheadActive (true);
    // The playhead is active as in the pending case, and this flag alone makes the difference: the
    // click below switches without a tick or a report.
    processor.getPlaylistFlags().playlistPlayback = true;
    click (chip (2).getCentre());
    EXPECT_EQ (rig.sequence.getCurrentStateId(), stateId (2));
    // 0 shows that the switch did not pass through the pending state and left nothing for a later
    // tick to complete.
    EXPECT_EQ (rig.sequence.getPlayingStateId(), 0);
    processor.getPlaylistFlags().playlistPlayback = false;
}

TEST_F (StatesRoll, FreeTransformPausesLoggingAndSwitching)
{
    storedStates (2);
    // The transform is started on one selected note. The assert below ends the test if it did not
    // start, as the refusals would then prove nothing.
    rig->getState().selection.noteIds = {rig->getLocalNotes()[0].id};
    rig->startFreeTransform();
    ASSERT_TRUE (rig->isFreeTransformActive());
    const auto before = rig.sequence.getStates();
    // Needed before the loop, whose list reads the Log button's rectangle directly.
    paint ("states-paused.png");
    // Both ways to change the states get the same refusal: the list stays the same object, no
    // state becomes current and the toast names the keys that end the transform.
    for (auto press : {panels.states.log.getCentre(), chip (1).getCentre()})
    {
        click (press);
        EXPECT_EQ (rig.sequence.getStates(), before);
        EXPECT_EQ (rig.sequence.getCurrentStateId(), 0);
        EXPECT_EQ (rig->getStatusToast().title, "States are paused");
        EXPECT_EQ (rig->getStatusToast().subtitle, "Apply or cancel Free Transform first (Enter / Esc)");
    }
    rig->cancelFreeTransform();
}

TEST_F (StatesRoll, DeletingTheEditedStateKeepsItsNotes)
{
    rig.addNote (60, 0.0, 1.0);
    rig.addNote (62, 1.0, 1.0);
    rig->resyncFromSequence();
    // Stores the two notes as A and makes A current, so the delete below hits the state being
    // edited.
    rig->logState ({});
    click (chip (1).getCentre(), juce::ModifierKeys::rightButtonModifier);
    ASSERT_EQ (rig.shownMenus.size(), 1u);
    // Item 4 is Delete; the ids follow the menu's order of Switch now, Rename, Keep and Delete,
    // starting from 1.
    rig.chooseMenuItem (4);
    EXPECT_TRUE (rig.sequence.getStates()->empty());
    EXPECT_EQ (rig.sequence.getCurrentStateId(), 0);
    // Checked in the roll and in the sequence: losing the state must clear neither the notes on
    // screen nor those in the model.
    EXPECT_EQ (rig->getLocalNotes().size(), 2u);
    EXPECT_EQ (rig.sequence.getNoteCount(), 2);
}

TEST_F (StatesRoll, RightPressesOpenTheMenuWithoutSwitchingAndLogIgnoresThem)
{
    storedStates (2);
    click (panels.states.log.getCentre(), juce::ModifierKeys::rightButtonModifier);
    EXPECT_EQ (rig.sequence.getStates()->size(), 2u);
    EXPECT_TRUE (rig.shownMenus.empty());
    click (chip (2).getCentre(), juce::ModifierKeys::rightButtonModifier);
    // Still 0: a right press on a chip opens its menu and leaves the choice to the item picked.
    EXPECT_EQ (rig.sequence.getCurrentStateId(), 0);
    ASSERT_EQ (rig.shownMenus.size(), 1u);
    juce::StringArray items;
    // The iterator stands before the first item until next() is called. Separators are left out so
    // that the joined text holds just the entries with words.
    for (juce::PopupMenu::MenuItemIterator it (rig.shownMenus[0].menu); it.next();)
        if (!it.getItem().isSeparator)
            items.add (it.getItem().text);
    EXPECT_EQ (items.joinIntoString ("|"), "Switch now|Rename...|Keep this one (drop the others)|Delete");
    rig.chooseMenuItem (1);
    EXPECT_EQ (rig.sequence.getCurrentStateId(), stateId (2));
}

TEST_F (StatesRoll, KeepOnANonEditedStateSwitchesFirstInOneUndoStep)
{
    // Under a watchdog: the keep locks the sequence once and switches inside that lock.
    const int status = testenv::runInForkedChild (
        [this]
        {
            storedStates (3);
            rig->switchToState (stateId (3), false);
            const int a = stateId (1);
            // Measured after the setup, so that the difference counts the steps of the keep alone.
            const int depth = rig.sequence.getUndoDepth();
            click (chip (1).getCentre(), juce::ModifierKeys::rightButtonModifier);
            rig.chooseMenuItem (3);
            const auto states = rig.sequence.getStates();
            const bool kept = states->size() == 1 && (*states)[0].id == a && rig.sequence.getCurrentStateId() == a;
            const bool oneStep = rig.sequence.getUndoDepth() == depth + 1;
            // Failed expectations in a child process would not reach the parent, so the result
            // travels as the exit status. The single note proves that A was loaded: C, the state
            // edited before, held three. The condition covers all three parts, since ?: binds more
            // loosely than &&.
            return kept && oneStep && rig->getLocalNotes().size() == 1 ? 0 : 1;
        },
        20000);
    EXPECT_EQ (status, 0) << "-1: it hung";
}

TEST_F (StatesRoll, TheStateParameterSelectsARowAndTheTimingSegmentsSetTheSketch)
{
    storedStates (3);
    processor.getStateParameter().setValueNotifyingHost (0.5f);
    EXPECT_EQ (statespanel::stateIndexFromParameter (0.5f), 4);
    // Filled in by hand, so the status text is checked without painting. Row 4 lies past the three
    // states, and the text still names it by its number.
    statespanel::Reads reads;
    reads.states = rig.sequence.getStates();
    reads.hasProcessor = true;
    reads.paramValue = processor.getStateParameter().get();
    reads.selectedRow = statespanel::stateIndexFromParameter (reads.paramValue);
    EXPECT_EQ (statespanel::statusText (reads, false), "DAW automation: State 4 (the numbers below)");
    paint ("states-param.png");
    // Row 4 of three: the dot is grey and kept on the rail (looked at in the picture).
    EXPECT_FLOAT_EQ (panels.states.lastParamValue, 0.5f);

    // A segment's index is the value stored in the settings. Ending on 0 makes the last status
    // message the one for instant switching, which is checked after the loop.
    for (int i : {2, 1, 0})
    {
        click (panels.states.timing[(size_t) i].getCentre());
        EXPECT_EQ (processor.getSketchSettings().stateAutoTiming, i);
    }
    EXPECT_EQ (lastStatus(), "DAW switches land instantly (notes in progress are picked up)");
}

TEST_F (StatesRoll, HelpBoxAddsItsHeight)
{
    storedStates (2);
    paint();
    const float closed = panels.states.panel.getHeight();
    // Two rows of 28 and 102 for the rest give 158; with the help box of 78 the card reaches 236.
    EXPECT_FLOAT_EQ (closed, 28.0f * 2 + 102.0f);
    // Measured from the card's top and not from the roll's, so the check holds even if the card
    // moves as it grows.
    const float listOffset = chip (1).getY() - panels.states.panel.getY();
    click (panels.states.help.getCentre());
    EXPECT_TRUE (panels.states.helpOpen);
    paint ("states-help.png");
    EXPECT_FLOAT_EQ (panels.states.panel.getHeight(), closed + 78.0f);
    EXPECT_FLOAT_EQ (chip (1).getY() - panels.states.panel.getY(), listOffset + 78.0f) << "the list moves down by the box";
    click (panels.states.close.getCentre());
    EXPECT_FALSE (panels.statesPanelOpen);
    // Read straight after the press, with no paint() in between: closing has to empty the
    // rectangle itself.
    EXPECT_TRUE (panels.states.panel.isEmpty());
}

TEST_F (StatesRoll, DoubleClickSwitchesThenRenamesWithinTwentyFourCharacters)
{
    storedStates (2);
    const auto target = chip (2).getCentre();
    // Sent through the rig and not through click(), so the layout is the one from the paint inside
    // chip() above.
    rig.doubleClick (target);
    EXPECT_EQ (rig.sequence.getCurrentStateId(), stateId (2)) << "the first press switched";
    auto* field = rig->getStateRenameEditor();
    ASSERT_NE (field, nullptr);
    EXPECT_EQ (field->getText(), "B");
    // Over the chip as last drawn (the kept state C grows the card at the next paint).
    const auto drawn = std::find_if (panels.states.chips.begin(), panels.states.chips.end(), [&] (const auto& c) { return c.stateId == stateId (2); });
    // The chip is searched by id among those already drawn, because calling chip() would paint and
    // move the rows. The assert guards the dereference below.
    ASSERT_NE (drawn, panels.states.chips.end());
    EXPECT_TRUE (drawn->rect().contains (field->getBounds().toFloat().getCentre()));

    // Emptied first so that the length below counts the inserted text alone. insertTextAtCaret
    // passes the editor's input filter as typing does, which cuts the 25 characters to 24.
    field->setText ({});
    field->insertTextAtCaret (juce::String::repeatedString ("x", 25));
    EXPECT_EQ (field->getText().length(), 24) << "a 25th character is refused";
    field->setText ("  Verse  ");
    // True applies the text, with the spaces around it trimmed. The editor is gone afterwards, so
    // the rest fetches it again instead of using field.
    rig->endStateRename (true);
    EXPECT_EQ (rig->getStateRenameEditor(), nullptr);
    EXPECT_EQ ((*rig.sequence.getStates())[1].name, "Verse");

    // A blank name keeps the old one.
    rig.doubleClick (chip (2).getCentre());
    ASSERT_NE (rig->getStateRenameEditor(), nullptr);
    rig->getStateRenameEditor()->setText ("   ");
    rig->endStateRename (true);
    EXPECT_EQ ((*rig.sequence.getStates())[1].name, "Verse");
}

TEST (StatesThumbnail, NotesAreDrawnInsideTheImage)
{
    NoteSequence::NoteList notes (2);
    notes[0].noteNumber = 60;
    notes[0].startBeat = 0.0;
    notes[0].lengthBeats = 1.0;
    notes[1].noteNumber = 67;
    notes[1].startBeat = 2.0;
    notes[1].lengthBeats = 2.0;
    // Created cleared, so any alpha above 0 was drawn. With 56 pixels for 4 beats, a beat is about
    // 14 wide: x 5 lies in the first note, x 45 in the second (beats 2 to 4) and x 20 in the gap
    // between them.
    juce::Image image (juce::Image::ARGB, 56, 18, true);
    statespanel::renderStateThumbnail (image, notes, 4.0, juce::Colours::red);
    // The first note's bar at the left bottom, the second's at the right top; the middle stays clear.
    EXPECT_GT (image.getPixelAt (5, 14).getAlpha(), 0);
    EXPECT_GT (image.getPixelAt (45, 3).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (20, 3).getAlpha(), 0);
}

TEST_F (StatesRoll, HoverShowsAHandAndTheHintsOverWhatReacts)
{
    storedStates (1);
    // The rectangles that the pointer is moved to below come from this paint.
    paint();
    const auto move = [this] (juce::Point<float> p) { rig->mouseMove (rig.mouseAt (p)); };
    // The hints go to the status line: the roll's only tooltip is the DRAG MIDI button's.
    move (panels.states.help.getCentre());
    EXPECT_EQ (rig->getMouse().hint, statespanel::helpHint());
    EXPECT_TRUE (rig->getTooltip().isEmpty());
    EXPECT_EQ (rig->getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
    move (panels.states.timing[1].getCentre());
    EXPECT_EQ (rig->getMouse().hint, statespanel::timingHint());
    move (chip (1).getCentre());
    EXPECT_EQ (rig->getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
    EXPECT_TRUE (rig->getTooltip().isEmpty());
    // The card's empty margin: the normal cursor.
    move (panels.states.panel.getBottomLeft().translated (4.0f, -3.0f));
    EXPECT_EQ (rig->getMouseCursor(), juce::MouseCursor (juce::MouseCursor::NormalCursor));
    // The States button: the hand; beside it, in the grid, the tool's cursor again.
    const auto button = panels.quickStates.isEmpty() ? panels.sideButtons.states : panels.quickStates;
    // The button can be in one of two places; an empty rectangle here would make the moves below
    // meaningless.
    ASSERT_FALSE (button.isEmpty());
    move (button.getCentre());
    EXPECT_EQ (rig->getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
    move (button.getCentre().translated (-80.0f, 0.0f));
    EXPECT_NE (rig->getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
}

// The help circle is drawn in the accent while the pointer is over it, and grey again once the
// pointer has gone, from the card's margin, from beside the card or out of the roll.
TEST_F (StatesRoll, TheHelpCircleLightsUpUnderThePointer)
{
    storedStates (1);
    // The picture with the pointer not yet over the card, which is what each way of leaving must
    // bring back.
    const auto plain = paint();
    const auto help = panels.states.help;
    const auto ring = help.getCentre().translated (0.0f, -help.getHeight() * 0.5f + 1.0f).toInt(); // the circle's top
    const juce::Colour accent (PianoColors::accent());
    // Sum of the differences in red, green and blue: 0 for equal colours, 765 between black and
    // white.
    const auto distance = [] (juce::Colour a, juce::Colour b)
    { return std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen()) + std::abs (a.getBlue() - b.getBlue()); };
    const auto move = [this] (juce::Point<float> p) { rig->mouseMove (rig.mouseAt (p)); };
    const struct
    {
        const char* name;
        std::function<void()> leave;
    } ways[] = {
        {"to the margin", [&] { move (panels.states.panel.getBottomLeft().translated (4.0f, -3.0f)); }},
        {"beside the card", [&] { move (panels.states.panel.getTopLeft().translated (-40.0f, 20.0f)); }},
        {"out of the roll", [&] { rig->mouseExit (rig.mouseAt ({-5.0f, -5.0f})); }},
    };
    for (const auto& way : ways)
    {
        SCOPED_TRACE (way.name);
        // Back onto the circle in every round, so that each way of leaving starts from the lit
        // state.
        move (help.getCentre());
        const auto lit = paint ("states-help-hovered.png");
        // Nearer to the accent and not equal to it, so a pixel of the ring blended with its
        // background still passes. After leaving, the pixel must match the first picture exactly.
        EXPECT_LT (distance (lit.getPixelAt (ring.x, ring.y), accent), distance (plain.getPixelAt (ring.x, ring.y), accent));
        way.leave();
        EXPECT_TRUE (rig->getTooltip().isEmpty());
        EXPECT_EQ (paint().getPixelAt (ring.x, ring.y), plain.getPixelAt (ring.x, ring.y));
    }
}
