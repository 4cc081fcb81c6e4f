/*
 * Drives the dialog with made-up mouse events instead of a window: a paint refreshes the
 * rectangles in getHitAreas(), and a helper then presses the centre of one of them. Menus and
 * entry boxes stay closed, because Answers replaces the two hooks that open them and keeps each
 * callback until the test replies. Some tests use a bare dialog and read its cues directly. Those
 * built on Host go through the roll, where an edit must also arrive in the processor's list and in
 * the snapshot read by the audio thread. Cues written directly into the dialog reach the processor
 * only with the next onChanged, so the order of writing, publishing and checking matters.
 */
#include "pianoroll/RollRig.h"

#include "pianoroll/dialogs/MidiTriggerDialog.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "settings/AppSettings.h"
#include "ui/UiScale.h"

#include "support/AllocationGuard.h"
#include "support/ComponentPictures.h"
#include "support/PostedCalls.h"
#include "support/WaitFor.h"
#include <gtest/gtest.h>

#include <cmath>
#include <optional>

// The MIDI trigger dialog on its own and hosted by the roll: its size and painted controls, the
// presses, menus and entry boxes that edit the cues, the key learn through the audio block, and the
// ruler editing the same cues.

using namespace quillotone;

namespace
{
    const juce::ModifierKeys left (juce::ModifierKeys::leftButtonModifier);
    const juce::ModifierKeys rightButton (juce::ModifierKeys::rightButtonModifier);
    const juce::ModifierKeys leftAlt (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::altModifier);

    // The interface scale for one test, put back afterwards.
    struct ScopedScale
    {
        // Both settings get the same value, so the scale holds whichever of the two
        // currentUiScaleFactor() reads: 150 gives a factor of 1.5. Create this before the dialog,
        // which takes its first size in its constructor.
        explicit ScopedScale (int percent)
        {
            auto& s = AppSettings::instance();
            before = s.uiScale;
            beforePlugin = s.uiScalePlugin;
            s.uiScale = s.uiScalePlugin = percent;
        }
        // Runs on an early return from a failed ASSERT too. AppSettings is one shared instance, so
        // without this the next test in the process would inherit the scale.
        ~ScopedScale()
        {
            auto& s = AppSettings::instance();
            s.uiScale = before;
            s.uiScalePlugin = beforePlugin;
        }
        // Kept apart because the two settings may differ before the test.
        int before, beforePlugin;
    };

    // The position is local to the component, the same space as the hit areas. It is also passed
    // as the mouse-down position, with the same time for both, so the event reads as a press that
    // has not been dragged.
    juce::MouseEvent mouseAt (juce::Component& c, juce::Point<float> p, juce::ModifierKeys mods = left, int clicks = 1)
    {
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), p, mods,
                                 juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, p, now,
                                 clicks, false);
    }

    // The menus and entry boxes the dialog opens, answered by the test.
    struct Answers
    {
        // The hooks capture this object's address. It must therefore stay where it is, uncopied,
        // and be alive whenever the dialog opens a menu or an entry box.
        explicit Answers (MidiTriggerDialog& d)
        {
            // The menu is copied, since the reference need not outlive the call. Nothing is
            // applied here: as with a real menu, the answer comes later, and the dialog may have
            // changed by then.
            d.showMenu = [this] (const juce::PopupMenu& m, std::function<void (int)> apply)
            {
                menu = m;
                pick = std::move (apply);
                ++menus;
            };
            // The callback's bool is true when the entry was accepted. It stays stored after use,
            // so a test can send several texts to one box, for example a refused one and then a
            // good one.
            d.askForText = [this] (const MidiTriggerDialog::TextRequest& r, std::function<void (bool, juce::String)> done)
            {
                request = r;
                enter = std::move (done);
                ++entries;
            };
        }
        // The id of the item with this text, searched through the submenus; 0 when absent.
        int idOf (const juce::String& text) const
        {
            // The second argument makes the iterator descend into submenus, which is where the
            // note names are. The first match wins. An entry that only opens a submenu has id 0,
            // so "Octave 10" looks absent here although it is shown. A menu must have been opened
            // before, as the optional is read unchecked.
            for (juce::PopupMenu::MenuItemIterator it (*menu, true); it.next();)
                if (it.getItem().text == text)
                    return it.getItem().itemID;
            return 0;
        }
        // Unlike idOf this also gives the enabled and ticked states. The pointer leads into the
        // stored menu, so read it before the next menu replaces that one.
        const juce::PopupMenu::Item* item (const juce::String& text) const
        {
            for (juce::PopupMenu::MenuItemIterator it (*menu, true); it.next();)
                if (it.getItem().text == text)
                    return &it.getItem();
            return nullptr;
        }
        // Id 0 is never passed on, because PopupMenu uses it for a dismissed menu. The ASSERT
        // leaves only this helper, so the calling test runs on after a failure. The callback is
        // kept, which lets a test answer a menu late.
        void choose (const juce::String& text)
        {
            const int id = idOf (text);
            ASSERT_NE (id, 0) << text;
            pick (id);
        }
        std::optional<juce::PopupMenu> menu;
        std::function<void (int)> pick;
        MidiTriggerDialog::TextRequest request;
        std::function<void (bool, juce::String)> enter;
        int menus = 0, entries = 0;
    };

    // The picture is thrown away. The call is made for its side effects: fresh hit areas and a
    // scroll position clamped to the list.
    void paint (MidiTriggerDialog& d) { (void)testenv::paintInto (d); }

    // The rectangle is taken by value because the repaint inside refills the lists it usually
    // comes from, and a reference into them could dangle. A hidden control has an empty rectangle,
    // and pressing the centre of that would hit some unrelated place, hence the check.
    void click (MidiTriggerDialog& d, juce::Rectangle<float> r, juce::ModifierKeys mods = left)
    {
        ASSERT_FALSE (r.isEmpty());
        paint (d);
        d.mouseDown (mouseAt (d, r.getCentre(), mods));
        d.mouseUp (mouseAt (d, r.getCentre()));
    }

    // A press on one of cue `index`'s controls, the list scrolled so that its row is in view.
    using HitList = std::vector<juce::Rectangle<float>> MidiTriggerDialog::HitAreas::*;
    // The list argument is a pointer to a member of HitAreas, so one helper serves note, end, sync
    // and the other columns. Rows are 62 unscaled pixels high: cue 4 at 100 % sets the scroll to
    // 248, which puts its row at the top. Near the end of the list that is too far, and the paint
    // pulls it back.
    void clickCue (MidiTriggerDialog& d, HitList list, int index, juce::ModifierKeys mods = left)
    {
        d.cueScroll = (float)index * 62.0f * currentUiScaleFactor();
        paint (d);
        const auto& rects = d.getHitAreas().*list;
        ASSERT_LT ((size_t)index, rects.size());
        click (d, rects[(size_t)index], mods);
    }

    // "+ Add Trigger", scrolled to the end of the list.
    void clickAdd (MidiTriggerDialog& d)
    {
        // Far beyond what the list can hold, so the paint clamps it to the real end. With a long
        // list at the top the button has an empty area and could not be clicked.
        d.cueScroll = 1.0e6f;
        paint (d);
        click (d, d.getHitAreas().addTrigger);
    }

    // The beat counts quarter notes, whatever the time signature. Fields that are not set here
    // keep the defaults of TriggerCue.
    TriggerCue namedCue (int note, const juce::String& name, double beat = 0.0)
    {
        TriggerCue c;
        c.note = note;
        c.name = name;
        c.beat = beat;
        return c;
    }

    // The dialog opened by the roll, with the processor behind it.
    struct Host
    {
        // The rig receives the processor's address, then the roll itself opens the dialog and
        // connects it, so edits take the same way as in the program.
        explicit Host (int width = 1000) : rig (width, 600, &processor)
        {
            rig.roll->toggleTriggerDialog();
        }
        // Closes the dialog while the roll and the processor still exist, unless the test has
        // closed it already. Calls that were posted meanwhile run here, since later they would
        // meet destroyed objects.
        ~Host()
        {
            if (rig.roll->getTriggerDialog() != nullptr)
                rig.roll->closeTriggerDialog();
            (void)testenv::runPostedCalls();
        }
        // Valid only while the dialog is open; the pointer is not checked.
        MidiTriggerDialog& dialog() { return *rig.roll->getTriggerDialog(); }
        // Declared before the rig, so it is built first and destroyed last. The rig holds a
        // pointer to it.
        QuillotoneAudioProcessor processor;
        rollrig::RollRig rig;
    };

    // What the audio thread was last handed equals the dialog's list.
    void expectPublished (QuillotoneAudioProcessor& p, const std::vector<TriggerCue>& cues)
    {
        const auto& snap = p.getTriggerBlock().publisher.cues().getCurrent();
        ASSERT_NE (snap, nullptr);
        // Stops here on a mismatch, so the loop below cannot read entries beyond the published
        // count.
        ASSERT_EQ (snap->count, (int)cues.size());
        for (size_t i = 0; i < cues.size(); ++i)
        {
            SCOPED_TRACE (i);
            const auto& e = snap->entries[i];
            const auto& c = cues[i];
            // The fields are compared one by one. The cue's name is not among them.
            EXPECT_EQ (e.note, c.note);
            EXPECT_DOUBLE_EQ (e.beat, c.beat);
            EXPECT_DOUBLE_EQ (e.endBeat, c.endBeat);
            EXPECT_DOUBLE_EQ (e.loopDur, c.loopDur);
            EXPECT_DOUBLE_EQ (e.loopBack, c.loopBack);
            EXPECT_EQ (e.sync, c.sync);
            EXPECT_EQ (e.colorIndex, c.colorIndex);
            EXPECT_EQ (e.anyKey, c.anyKey);
            EXPECT_EQ (e.allOctaves, c.allOctaves);
            EXPECT_EQ (e.enabled, c.enabled);
        }
    }
} // namespace

TEST (MidiTriggerDialog, HeightFollowsTheCuesAndTheMatrixAtEachScale)
{
    // The same unscaled heights serve both runs: 240 must come out as 240 pixels at 100 % and as
    // 360 at 150 %.
    for (const int percent : { 100, 150 })
    {
        SCOPED_TRACE (percent);
        ScopedScale scale (percent);
        const float s = currentUiScaleFactor();
        ASSERT_FLOAT_EQ (s, percent / 100.0f);
        QuillotoneAudioProcessor processor;
        MidiTriggerDialog d;
        EXPECT_EQ (d.getWidth(), juce::roundToInt (492.0f * s));
        // A fixed starting height that does not depend on cues or routes. Only updateSize() below
        // fits the dialog to its content.
        EXPECT_EQ (d.getHeight(), juce::roundToInt (374.0f * s)) << "as constructed";
        d.processor = &processor;
        struct Case
        {
            const char* what;
            int cues, routes;
            bool open;
            float height; // unscaled
        };
        // The closed sum is 240, with 62 for a cue row, 32 for the add button and 36 for the
        // closed matrix. An open matrix takes 34 per route, at most 130, plus 54: three routes
        // give 102 + 54 = 156 and a total of 360, five would need 170 and so give 130 + 54 = 184
        // and a total of 388. Sixteen rows alone are 992, which the cap cuts to 440.
        const Case cases[] = {
            { "no cues take one row", 0, 0, false, 62 + 74 + 32 + 24 + 36 + 12 },
            { "one cue", 1, 0, false, 62 + 74 + 32 + 24 + 36 + 12 },
            { "sixteen cues stop at 440", 16, 0, false, 440 },
            { "five routes open: 130 + 54", 1, 5, true, 62 + 74 + 32 + 24 + 184 + 12 },
            { "three routes open", 1, 3, true, 62 + 74 + 32 + 24 + 102 + 54 + 12 },
            { "five routes while closed", 1, 5, false, 62 + 74 + 32 + 24 + 36 + 12 },
        };
        // One dialog goes through all the cases, so each sets cues, routes and open state anew.
        // The height thus has to shrink again after a tall case as well as grow.
        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.what);
            d.cues.assign ((size_t)c.cues, namedCue (60, "c"));
            processor.getTriggerModRoutes().assign ((size_t)c.routes, TriggerModRoute{});
            processor.setTriggerModMatrixExpanded (c.open);
            d.setTopLeftPosition (7, 9);
            d.updateSize();
            EXPECT_EQ (d.getHeight(), juce::roundToInt (c.height * s));
            EXPECT_EQ (d.getWidth(), juce::roundToInt (492.0f * s));
            EXPECT_EQ (d.getPosition(), juce::Point<int> (7, 9)) << "the position is kept";
        }
    }
}

TEST (MidiTriggerDialog, BarBeatTextsFollowTheTimeSignatureAndTheStartBar)
{
    QuillotoneAudioProcessor processor;
    MidiTriggerDialog d;
    EXPECT_EQ (d.formatBarBeat (0.0), "1:1.0") << "without a processor, 4/4";
    // Bars and beats count from 1. In 4/4, beat 9.5 is two full bars (8) and 1.5 more, hence bar
    // 3, beat 2.5.
    EXPECT_EQ (d.formatBarBeat (9.5), "3:2.5");
    d.processor = &processor;
    processor.setTimeSignature (3, 4);
    EXPECT_DOUBLE_EQ (d.getBeatsPerBar(), 3.0);
    EXPECT_EQ (d.formatBarBeat (4.0), "2:2.0");
    processor.setTimeSignature (6, 8);
    // 6/8 holds 6 * 4 / 8 = 3 quarter notes, the same length as 3/4, but the text counts in
    // eighths: one quarter after the start is two eighths on, the third beat of the bar.
    EXPECT_DOUBLE_EQ (d.getBeatsPerBar(), 3.0);
    EXPECT_EQ (d.formatBarBeat (1.0), "1:3.0") << "eighths count as beats";
    processor.setTimeSignature (4, 4);
    d.playbackStartBeat = 4.0;
    // The start beat is added before the split into bars, so position 0 lies at beat 4, the first
    // beat of bar 2.
    EXPECT_EQ (d.formatBarBeat (0.0), "2:1.0");
}

TEST (MidiTriggerDialog, PaintedControlsAtBothScales)
{
    for (const int percent : { 100, 150 })
    {
        SCOPED_TRACE (percent);
        ScopedScale scale (percent);
        const float s = currentUiScaleFactor();
        MidiTriggerDialog d;
        int changes = 0;
        d.onChanged = [&] { ++changes; };
        Answers answers (d);

        // A short list: the button under the last row, no fade, rows 62s apart.
        d.cues = { namedCue (60, "Verse"), namedCue (62, "Chorus"), namedCue (64, "") };
        d.cues[1].anyKey = 1;
        // This loop-back, the sync and the disabled cue only give the saved picture more states to
        // show; the checks below do not read them.
        d.cues[0].loopBack = 2.0;
        d.cues[0].sync = 3;
        d.cues[2].enabled = 0;
        d.updateSize();
        auto picture = testenv::paintInto (d);
        testenv::savePng (picture, percent == 100 ? "trigger-dialog-100.png" : "trigger-dialog-150.png");
        // A reference to the dialog's own areas, not a copy, so a later paint changes what it
        // shows.
        const auto& h = d.getHitAreas();
        ASSERT_EQ (h.rows.size(), 3u);
        EXPECT_NEAR (h.rows[1].getY() - h.rows[0].getY(), 62.0f * s, 0.01f);
        EXPECT_FALSE (h.addTrigger.isEmpty());
        EXPECT_GT (h.addTrigger.getY(), h.rows[2].getBottom());
        // Three rows need 3 * 62 + 178 = 364 unscaled pixels, under the cap of 440, so the list
        // has nothing to scroll.
        EXPECT_TRUE (h.fade.isEmpty());
        EXPECT_EQ (h.close, (juce::Rectangle<float> (d.getWidth() - 38.0f * s, 10.0f * s, 24.0f * s, 24.0f * s)));
        EXPECT_EQ (d.cueLabel (2), "Trigger 3") << "an empty name shows its position";
        EXPECT_EQ (d.cueLabel (0), "Verse");
        // The any-key cue: no OCT box, its columns 30s further left.
        EXPECT_EQ (d.keyChipText (1), "ANY KEY");
        EXPECT_TRUE (h.oct[1].isEmpty());
        EXPECT_FALSE (h.oct[0].isEmpty());
        EXPECT_NEAR (h.start[1].getX(), 102.0f * s, 0.01f);
        EXPECT_NEAR (h.start[0].getX(), 132.0f * s, 0.01f);
        // The octave shown is the note divided by 12, counted from 0: 60 / 12 = 5 with no
        // remainder is C5. By the same rule 62 is D5, 64 is E5 and 127 is G10.
        EXPECT_EQ (d.keyChipText (0), "C5");

        // Renaming through the entry box starts from the shown name; blanks are no name.
        d.mouseDoubleClick (mouseAt (d, h.name[2].getCentre(), left, 2));
        ASSERT_EQ (answers.entries, 1);
        EXPECT_EQ (answers.request.title, "Rename Trigger");
        EXPECT_EQ (answers.request.message, "Enter a name for this trigger:");
        EXPECT_EQ (answers.request.initial, "Trigger 3");
        // The text is trimmed before it is stored. Three blanks leave an empty name, for which the
        // label falls back to the cue's position, and the second entry loses the blanks at both
        // ends.
        answers.enter (true, "   ");
        EXPECT_EQ (d.cues[2].name, "");
        answers.enter (true, "  Bass ");
        EXPECT_EQ (d.cues[2].name, "Bass");

        // Sixteen cues: capped height, no "+ Add Trigger", the fade until the end.
        d.cues.assign (16, namedCue (60, "c"));
        d.updateSize();
        EXPECT_EQ (d.getHeight(), juce::roundToInt (440.0f * s));
        paint (d);
        EXPECT_TRUE (d.getHitAreas().addTrigger.isEmpty());
        EXPECT_FALSE (d.getHitAreas().fade.isEmpty());
        const auto viewport = d.getHitAreas().viewport;
        const auto wouldBe = d.getHitAreas().rows.back().getBottom() + 10.0f;
        changes = 0;
        // The point is held at least 2 pixels above the bottom of the viewport, so the press
        // cannot land on the controls under the list.
        d.mouseDown (mouseAt (d, { viewport.getCentreX(), std::min (wouldBe, viewport.getBottom() - 2.0f) }));
        EXPECT_EQ (d.cues.size(), 16u) << "nothing to add";
        juce::MouseWheelDetails wheel{};
        wheel.deltaY = -1.0f;
        // The fade disappears only with a paint, so each turn of the wheel is followed by one. The
        // limit of 30 lets a scroll that never arrives fail in the check below instead of looping
        // forever.
        for (int i = 0; i < 30 && !d.getHitAreas().fade.isEmpty(); ++i)
        {
            d.mouseWheelMove (mouseAt (d, viewport.getCentre()), wheel);
            paint (d);
        }
        EXPECT_TRUE (d.getHitAreas().fade.isEmpty()) << "scrolled to the end";
        // The content is 16 * 62 + 32 = 1024 pixels at 100 % and 1536 at 150 %; the button's 32
        // count even while it is scrolled out of view. The furthest scroll is that length less the
        // viewport's height.
        const float contentH = 16 * 62.0f * s + 32.0f * s;
        EXPECT_NEAR (d.cueScroll, contentH - viewport.getHeight(), 0.5f) << "paint clamps the scroll";
    }
}

TEST (MidiTriggerDialog, EscapeClosesAndShiftEscapeDoesNot)
{
    MidiTriggerDialog d;
    int closes = 0;
    d.onClose = [&] { ++closes; };
    // Returning false leaves the key unused, so JUCE can offer it to other components. Plain
    // Escape returns true and calls onClose. The dialog does not destroy itself there, which is
    // why it can still be painted and clicked below.
    EXPECT_FALSE (d.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_EQ (closes, 0);
    EXPECT_TRUE (d.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_EQ (closes, 1);
    paint (d);
    d.mouseDown (mouseAt (d, d.getHitAreas().close.getCentre()));
    EXPECT_EQ (closes, 2) << "the close button";
}

TEST (MidiTriggerDialog, EditsReachTheProcessorsSnapshot)
{
    Host host;
    auto& d = host.dialog();
    auto& p = host.processor;
    auto& state = host.rig.roll->getState();
    // Only the menu and text hooks are replaced. The onChanged installed by the roll stays, and it
    // is what carries the edits to the processor.
    Answers answers (d);

    // One step of a running story, not an independent case. Each row starts from the cues, the
    // time signature and the learn state that the rows before it left, so rows cannot be reordered
    // or removed alone.
    struct Row
    {
        const char* what;
        std::function<void()> act;
        std::function<void()> check;
        // False for a step whose entry is refused; the version number must then stand still.
        bool publishes = true;
    };
    // Looks the cue up at each call, because adding one may move the whole vector. The explicit
    // return type matters: without it the lambda would return a copy.
    const auto lastCue = [&]() -> TriggerCue& { return d.cues.back(); };
    const Row rows[] = {
        { "+ Add Trigger takes the red ruler selection",
          [&]
          {
              state.rulerRange.active = true;
              state.rulerRange.start = 8.0;
              state.rulerRange.end = 16.0;
              clickAdd (d);
          },
          [&]
          {
              ASSERT_EQ (d.cues.size(), 2u);
              EXPECT_EQ (lastCue().beat, 8.0);
              EXPECT_EQ (lastCue().endBeat, 16.0);
              EXPECT_EQ (lastCue().loopDur, 8.0);
              // A new cue takes note 48 plus the number of cues already there: 48 + 1 = 49 here,
              // 48 + 4 = 52 for the fifth and 48 + 8 = 56 for the ninth. Its loop length comes
              // from the selection, 16 - 8 = 8.
              EXPECT_EQ (lastCue().note, 49);
              EXPECT_EQ (lastCue().name, "Trigger 2");
              EXPECT_EQ (d.selectedCue(), 1);
          } },
        { "without a selection, the start and Loop End",
          [&]
          {
              state.rulerRange = {};
              clickAdd (d);
          },
          [&]
          {
              EXPECT_EQ (lastCue().beat, 0.0);
              // -1 means no end of its own. The cue then follows Loop End, and its length is left
              // open in the same way.
              EXPECT_EQ (lastCue().endBeat, -1.0);
              EXPECT_EQ (lastCue().loopDur, -1.0);
          } },
        { "the fifth cue: note 52, colour 4",
          [&]
          {
              clickAdd (d);
              clickAdd (d);
          },
          [&]
          {
              ASSERT_EQ (d.cues.size(), 5u);
              EXPECT_EQ (lastCue().note, 52);
              EXPECT_EQ (lastCue().colorIndex, 4);
          } },
        { "the ninth: colour 0 again",
          [&]
          {
              for (int i = 0; i < 4; ++i)
                  clickAdd (d);
          },
          [&]
          {
              ASSERT_EQ (d.cues.size(), 9u);
              // Colours repeat after eight: the ninth cue has index 8, and 8 modulo 8 is 0.
              EXPECT_EQ (lastCue().colorIndex, 0);
              EXPECT_EQ (lastCue().note, 56);
          } },
        { "+2 Bars in 3/4 for a cue at 4",
          [&]
          {
              p.setTimeSignature (3, 4);
              // Written straight into the list, which publishes nothing. The menu choice below
              // publishes the whole list, this beat included.
              d.cues[1].beat = 4.0;
              clickCue (d, &MidiTriggerDialog::HitAreas::end, 1);
              answers.choose ("+2 Bars");
          },
          [&]
          {
              // Two bars of 3/4 are 6 beats, so the end is 4 + 6 = 10 and the length 6. The
              // processor stays in 3/4 for the following rows.
              EXPECT_EQ (d.cues[1].endBeat, 10.0);
              EXPECT_EQ (d.cues[1].loopDur, 6.0);
          } },
        { "an end of 2 for a cue at 4 is ignored",
          [&]
          {
              clickCue (d, &MidiTriggerDialog::HitAreas::end, 1);
              answers.choose ("Custom (beat)...");
              ASSERT_EQ (answers.request.title, "Set End Beat");
              EXPECT_EQ (answers.request.initial, "10.00");
              // An end must lie after the start. 2 is before 4, so the cue keeps its end of 10 and
              // no new snapshot is made.
              answers.enter (true, "2");
          },
          [&] { EXPECT_EQ (d.cues[1].endBeat, 10.0); },
          false },
        { "a start typed as text that is no number reads 0",
          [&]
          {
              clickCue (d, &MidiTriggerDialog::HitAreas::start, 1);
              ASSERT_EQ (answers.request.title, "Set Start Beat");
              EXPECT_EQ (answers.request.initial, "4.00");
              answers.enter (true, "-1");
              EXPECT_EQ (d.cues[1].beat, 4.0) << "a negative start is ignored";
              // Text without a number is read as 0. That is not negative, so it is accepted as a
              // start, and this second answer is what makes the row publish.
              answers.enter (true, "abc");
          },
          [&] { EXPECT_EQ (d.cues[1].beat, 0.0); } },
        { "sync at 32 bars wraps to Off on a left click",
          [&]
          {
              // The right button opens the menu with all values, while the left button steps to
              // the next one. 7 is the last step, so one more click returns to 0.
              clickCue (d, &MidiTriggerDialog::HitAreas::sync, 2, rightButton);
              answers.choose ("32 bars");
              ASSERT_EQ (d.cues[2].sync, 7);
              clickCue (d, &MidiTriggerDialog::HitAreas::sync, 2);
          },
          [&] { EXPECT_EQ (d.cues[2].sync, 0); } },
        { "ALL KEYS turns every octave on",
          [&]
          {
              clickCue (d, &MidiTriggerDialog::HitAreas::note, 3);
              EXPECT_EQ (answers.idOf ("Octave 10"), 0) << "submenus carry no id";
              // Notes end at 127 = 10 * 12 + 7, which is G10. G#10 would be 128 and must not be
              // offered.
              ASSERT_NE (answers.item ("G10"), nullptr) << "the last octave stops at 127";
              EXPECT_EQ (answers.item ("G#10"), nullptr);
              answers.choose ("ALL KEYS (any note)");
          },
          [&]
          {
              EXPECT_TRUE (d.cues[3].anyKey);
              EXPECT_TRUE (d.cues[3].allOctaves);
          } },
        { "a note from the menu ends any-key",
          [&]
          {
              clickCue (d, &MidiTriggerDialog::HitAreas::note, 3);
              answers.choose ("D5");
          },
          [&]
          {
              EXPECT_FALSE (d.cues[3].anyKey);
              EXPECT_EQ (d.cues[3].note, 62);
          } },
        { "mute, OCT and POLY",
          [&]
          {
              clickCue (d, &MidiTriggerDialog::HitAreas::mute, 4);
              clickCue (d, &MidiTriggerDialog::HitAreas::oct, 4);
              // MONO and POLY share one rectangle. Cutting 60 % off its left leaves the right
              // part, whose centre lies at 80 % of the width, well inside POLY.
              const auto pair = d.getHitAreas().monoPoly;
              click (d, pair.withTrimmedLeft (pair.getWidth() * 0.6f));
          },
          [&]
          {
              EXPECT_FALSE (d.cues[4].enabled);
              EXPECT_TRUE (d.cues[4].allOctaves);
              EXPECT_EQ (p.getSketchSettings().triggerPolyMode, 1);
              // The mode is kept twice, in the sketch settings and in the atomic beside the audio
              // thread's block; a click has to change both.
              EXPECT_EQ (p.getTriggerBlock().polyMode.load(), 1);
          } },
        { "deleting the cue above the learning one keeps that cue learning",
          [&]
          {
              // The right button starts the learn at once, without a menu.
              clickCue (d, &MidiTriggerDialog::HitAreas::note, 5, rightButton);
              ASSERT_EQ (p.getArmedCueLearn(), 5);
              ASSERT_EQ (d.keyChipText (5), "LISTENING...");
              d.cues[5].name = "Listener";
              clickCue (d, &MidiTriggerDialog::HitAreas::remove, 2);
          },
          [&]
          {
              // Removing cue 2 moves the later cues down by one, so the learning cue goes from 5
              // to 4. The index in the dialog and the one armed in the processor must move
              // together, or the next key would be written into the neighbour. The name proves
              // that it is still the same cue.
              EXPECT_EQ (d.learnCueIndex, 4);
              EXPECT_EQ (d.cues[4].name, "Listener");
              EXPECT_EQ (p.getArmedCueLearn(), 4);
              EXPECT_EQ (p.getPlaybackMode(), 1) << "trigger playback while a learn runs";
          } },
        { "deleting the learning cue stops the learn",
          [&] { clickCue (d, &MidiTriggerDialog::HitAreas::remove, 4); },
          [&]
          {
              // -1 means that no cue is learning. With the learn gone, the playback mode drops
              // back to 0 as well.
              EXPECT_EQ (d.learnCueIndex, -1);
              EXPECT_EQ (p.getArmedCueLearn(), -1);
              EXPECT_EQ (p.getPlaybackMode(), 0);
          } },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        // Read just before the step, so the comparison sees the publishing done by this row alone.
        const auto version = p.getTriggerStateVersion();
        row.act();
        row.check();
        if (row.publishes)
            EXPECT_GT (p.getTriggerStateVersion(), version) << "published";
        else
            EXPECT_EQ (p.getTriggerStateVersion(), version) << "an ignored entry publishes nothing";
        // Three lists must agree after each row: the dialog's, the processor's and the snapshot
        // for the audio thread. An ignored entry is held to this too.
        EXPECT_EQ (p.getTriggerCues().size(), d.cues.size());
        expectPublished (p, d.cues);
    }

    // A menu answered after its cue went touches nothing.
    const auto count = d.cues.size();
    // Opens the end menu of the last cue and then deletes that cue. Deleting opens no menu, so the
    // stored callback is still that of the end menu, and its index now lies one past the list.
    clickCue (d, &MidiTriggerDialog::HitAreas::end, (int)count - 1);
    clickCue (d, &MidiTriggerDialog::HitAreas::remove, (int)count - 1);
    // Copied after the removal, so a difference can only come from the late answer.
    const auto before = d.cues;
    answers.choose ("+16 Bars");
    ASSERT_EQ (d.cues.size(), count - 1);
    for (size_t i = 0; i < d.cues.size(); ++i)
        EXPECT_EQ (d.cues[i].endBeat, before[i].endBeat);
}

TEST (MidiTriggerDialog, TheLoopBackMenuMeasuresFromThePhraseEnd)
{
    MidiTriggerDialog d; // 4/4 without a processor
    Answers answers (d);
    d.cues = { namedCue (60, "a", 4.0) };
    d.cues[0].endBeat = 12.0;
    d.updateSize();
    clickCue (d, &MidiTriggerDialog::HitAreas::loopBack, 0);
    ASSERT_EQ (answers.menus, 1);
    // A cue with an end of its own uses it as the phrase end, and the menu's distances count back
    // from there: one beat gives 11, one bar 8 and two bars 4. The last equals the start and is
    // therefore disabled.
    EXPECT_DOUBLE_EQ (d.phraseEnd (0), 12.0);
    ASSERT_NE (answers.item ("2 Bars from End"), nullptr);
    EXPECT_FALSE (answers.item ("2 Bars from End")->isEnabled) << "12 - 8 is not after the start";
    EXPECT_TRUE (answers.item ("1 Bar from End")->isEnabled);
    answers.choose ("1 Beat from End");
    EXPECT_EQ (d.cues[0].loopBack, 11.0);
    // Ticks are set when a menu is built, so the menu has to be opened again to see the new choice
    // marked.
    clickCue (d, &MidiTriggerDialog::HitAreas::loopBack, 0);
    EXPECT_TRUE (answers.item ("1 Beat from End")->isTicked);
    answers.choose ("Bar 5");
    EXPECT_EQ (d.cues[0].loopBack, 20.0);
    clickCue (d, &MidiTriggerDialog::HitAreas::loopBack, 0);
    answers.choose ("Auto (start)");
    EXPECT_EQ (d.cues[0].loopBack, -1.0);
    clickCue (d, &MidiTriggerDialog::HitAreas::loopBack, 0);
    answers.choose ("Custom (beat)...");
    EXPECT_EQ (answers.request.title, "Set Loop Back Beat");
    EXPECT_EQ (answers.request.initial, "8.00") << "a bar after the start";
    // 3 lies before the start at 4 and is refused. 6.5 lies after it and is stored as typed,
    // between whole beats.
    answers.enter (true, "3");
    EXPECT_EQ (d.cues[0].loopBack, -1.0) << "not after the start";
    answers.enter (true, "6.5");
    EXPECT_EQ (d.cues[0].loopBack, 6.5);

    // Without an end the phrase runs a whole bar at least.
    d.cues[0].endBeat = -1.0;
    // From the start at 4, one bar of four beats gives 8.
    EXPECT_DOUBLE_EQ (d.phraseEnd (0), 8.0);
}

TEST (MidiTriggerDialog, AKeyPlayedIntoTheAudioBlockIsLearned)
{
    Host host;
    auto& d = host.dialog();
    auto& p = host.processor;
    p.prepareToPlay (48000.0, 512);
    Answers answers (d);
    d.cues = { namedCue (60, "a"), namedCue (61, "b"), namedCue (62, "c") };
    d.cues[2].anyKey = 1;
    d.updateSize();
    // The cues were replaced directly, so this call is needed to hand them to the processor; the
    // learn and the checks below compare its copy.
    d.onChanged();

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    // Reserved beforehand, so that growth of this buffer during a block is not counted as an
    // allocation of the processor.
    midi.ensureSize (4096);
    long allocations = 0;
    const auto block = [&] (int note)
    {
        buffer.clear();
        midi.clear();
        if (note >= 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8)100), 10);
        // Placed after the event was added, so the count covers only processBlock. It is read
        // before the guard ends with the block.
        testenv::ScopedAllocationGuard guard;
        p.processBlock (buffer, midi);
        allocations += guard.allocations();
    };

    // A key caught for cue 0 while its menu for cue 1 is open is dropped once cue 1 learns.
    clickCue (d, &MidiTriggerDialog::HitAreas::note, 0, rightButton);
    ASSERT_EQ (p.getArmedCueLearn(), 0);
    // Opening a menu does not stop the learn that runs for cue 0, so key 70 is still caught for
    // that cue and waits to be collected.
    clickCue (d, &MidiTriggerDialog::HitAreas::note, 1);
    block (70);
    ASSERT_EQ (p.getPendingLearnedNote(), 70);
    answers.choose ("LEARN (play a key)");
    EXPECT_EQ (d.learnCueIndex, 1);
    EXPECT_EQ (p.getArmedCueLearn(), 1);
    EXPECT_EQ (p.getPendingLearnedNote(), -1) << "the older learn's key";
    // This would deliver a waiting key. Had 70 survived the change of cue, it would turn up now in
    // one of the two notes checked below.
    p.runTriggerHousekeeping();
    EXPECT_EQ (p.getTriggerCues()[0].note, 60);
    EXPECT_EQ (p.getTriggerCues()[1].note, 61);

    // Now cue 2 (any key): the played key becomes its note.
    clickCue (d, &MidiTriggerDialog::HitAreas::note, 2, rightButton);
    // Cue 1 was still waiting. The right click moves the learn to cue 2 and does not start a
    // second one.
    ASSERT_EQ (d.learnCueIndex, 2);
    ASSERT_EQ (p.getArmedCueLearn(), 2);
    block (64);
    // The block only records the key; the cue is changed later, outside the audio block, so the
    // test has to wait. lastLearnedCue names the cue that received the key.
    ASSERT_TRUE (testenv::waitFor ([&] { return d.lastLearnedCue == 2; }));
    EXPECT_EQ (d.learnCueIndex, -1);
    EXPECT_EQ (d.cues[2].note, 64);
    EXPECT_FALSE (d.cues[2].anyKey);
    EXPECT_EQ (d.keyChipText (2), "E5");
    EXPECT_EQ (p.getTriggerCues()[2].note, 64);
    expectPublished (p, d.cues);
    EXPECT_EQ (allocations, 0) << "the audio block allocated";

    // Right-clicking the learning cue's chip stops it: neither waiting nor learned.
    clickCue (d, &MidiTriggerDialog::HitAreas::note, 0, rightButton);
    clickCue (d, &MidiTriggerDialog::HitAreas::note, 0, rightButton);
    EXPECT_EQ (d.learnCueIndex, -1);
    EXPECT_EQ (p.getArmedCueLearn(), -1);
    // The last finished learn was that of cue 2. A cancelled one must not be marked as learned.
    EXPECT_NE (d.lastLearnedCue, 0);
}

TEST (MidiTriggerDialog, WithoutAProcessorTheCopyIsEditedAndTheLearnWaits)
{
    MidiTriggerDialog d;
    int changes = 0;
    d.onChanged = [&] { ++changes; };
    d.cues = { namedCue (60, "a") };
    d.updateSize();
    // A lambda called on the spot: it paints first, as the area is empty until then, and returns a
    // copy that outlasts the repaints below.
    const auto pair = [&] { paint (d); return d.getHitAreas().monoPoly; }();
    click (d, pair.withTrimmedLeft (pair.getWidth() * 0.6f));
    EXPECT_EQ (changes, 0) << "MONO/POLY needs the processor";
    click (d, d.getHitAreas().matrixHeader);
    EXPECT_FALSE (d.isMatrixOpen());
    click (d, d.getHitAreas().loopHeld);
    EXPECT_FALSE (d.loopWhileHeld);
    clickCue (d, &MidiTriggerDialog::HitAreas::note, 0, rightButton);
    EXPECT_EQ (d.learnCueIndex, 0);
    EXPECT_EQ (d.keyChipText (0), "LISTENING...");
    // Only a processor can catch a key, so without one there is nothing to collect and the cue
    // keeps listening.
    d.collectFinishedLearn();
    EXPECT_EQ (d.learnCueIndex, 0) << "nothing ends it";
    // One change comes from the loop switch and one from starting the learn. The two clicks that
    // had no effect add none.
    EXPECT_EQ (changes, 2);
}

TEST (MidiTriggerDialog, TheRulerDragsTheDialogsCue)
{
    Host host (1200);
    auto& rig = host.rig;
    auto& d = host.dialog();
    auto& p = host.processor;
    TriggerCue cue = namedCue (60, "a", 4.0);
    cue.endBeat = 8.0;
    cue.loopDur = 4.0;
    d.cues = { cue };
    d.selectCue (0);
    d.triggerEnabled = true; // TRIGGER mode, which every edit hands back
    // Trigger mode is set in the dialog, the sketch settings and the top bar alike, so that no
    // edit hands back a different mode during the drag.
    p.getSketchSettings().playbackMode = 1;
    p.applySketchSettings();
    rig->getPanels().topBar.playbackMode = 1;
    rig.view().zoomX *= 2.0f;
    rig.view().scrollX = 0.0f;
    rig.paint();
    // Six pixels above the note area, which lies in the ruler. The paint before it brings the
    // layout up to date with the new zoom.
    const float y = (float)rig.view().noteAreaTop - 6.0f;
    const float x8 = std::round (rig.view().beatToX (8.0));
    // The press lands on the cue's end at beat 8, rounded to a whole pixel. If another gesture
    // takes it, the message names that one.
    rig.press ({ x8, y }, leftAlt);
    ASSERT_TRUE (rig->getMouse().gestures.later.triggerCueDragging) << rig->getMouse().gestures.lastTaker << " x " << x8;
    rig.dragTo ({ rig.view().beatToX (10.0), y });
    rig.release ({ rig.view().beatToX (10.0), y });
    // Positions go through pixels on their way to beats, so the result is near 10 and not exact.
    // The second check shows that the processor received the same edit.
    EXPECT_NEAR (d.cues[0].endBeat, 10.0, 0.05);
    EXPECT_NEAR (p.getTriggerCues()[0].endBeat, 10.0, 0.05);
}

TEST (MidiTriggerDialog, TooltipsAndTheHandCursorFollowTheControls)
{
    QuillotoneAudioProcessor processor;
    MidiTriggerDialog d;
    d.processor = &processor;
    // The open state and the route must be there before updateSize(), or the route row would have
    // no room and no areas to point at.
    processor.setTriggerModMatrixExpanded (true);
    processor.getTriggerModRoutes() = { MidiTriggerDialog::makeNewRoute() };
    d.cues = { namedCue (60, "a") };
    d.updateSize();
    paint (d);
    const auto& h = d.getHitAreas();
    struct Case
    {
        juce::Rectangle<float> area;
        // Only the beginning is compared, so the later lines of a tooltip can change freely.
        const char* starts;
    };
    const Case cases[] = {
        { h.note[0], "Which MIDI note fires this trigger.\nClick to pick a note." },
        { h.oct[0], "Fire from this note in EVERY octave." },
        { h.sync[0], "Keep this phrase locked to the song's bars." },
        { h.remove[0], "Delete this trigger." },
        { h.loopHeld, "Hold the key and the cue repeats until you release it." },
        { h.monoPoly, "MONO: one cue at a time - a new one replaces it." },
        { h.addTrigger, "Add a trigger.\nTIP: it takes its range from the red ruler selection" },
        { h.routeCurve[0], "The transfer curve from input to output." },
        { h.routeRemove[0], "Remove this route." },
        { h.addRoute, "Add a modulation route." },
        { h.matrixHeader, "Live modulation while triggering." },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.starts);
        ASSERT_FALSE (c.area.isEmpty());
        EXPECT_TRUE (d.tooltipAt (c.area.getCentre()).startsWith (c.starts)) << d.tooltipAt (c.area.getCentre());
    }
    // The bottom left corner belongs to no control: no tooltip here, and the normal cursor below.
    EXPECT_EQ (d.tooltipAt ({ 2.0f, (float)d.getHeight() - 2.0f }), "");

    d.mouseMove (mouseAt (d, h.start[0].getCentre()));
    EXPECT_EQ (d.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor)) << "over a cue row";
    d.mouseMove (mouseAt (d, { 2.0f, (float)d.getHeight() - 2.0f }));
    EXPECT_EQ (d.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::NormalCursor));
}
