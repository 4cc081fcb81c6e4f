// The Set Pitch panel on the roll rig: opened on points or notes, painted once, then driven by
// presses on the rectangles the paint recorded and by keys in its fields.

#include "editor/Scale100.h"
#include "pianoroll/HitFixtures.h"
#include "pianoroll/RollRig.h"
#include "pianoroll/menus/PitchText.h"
#include "pianoroll/menus/SetPitchPanel.h"
#include "pianoroll/panels/ToolModals.h"
#include "settings/AppSettings.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace quillotone;

namespace
{
    using hitfix::point;

    // Each test gets its own roll. The two references point into the roll that the rig holds, so
    // the rig has to stay the first member. A test opens the panel, paints, and only then clicks,
    // since the controls' rectangles are looked up in the roll's hit zones.
    struct SetPitchRoll : ::testing::Test
    {
        rollrig::RollRig rig {1000, 700};
        RollPanels& panels = rig->getPanels();
        SetPitchPanel& panel = rig->getSetPitchPanel();

        juce::Rectangle<float> rect (int control) { return toolmodals::controlRect (rig->getHitZones(), toolmodals::setPitchIndex, control); }
        // Painting after the release renews the recorded rectangles, so the next lookup by control
        // matches the state this click has led to.
        void click (juce::Point<float> p)
        {
            rig.press (p);
            rig.release (p);
            rig.paint();
        }
        void click (int control) { click (rect (control).getCentre()); }
        // A note with a curve of three points and a micro-pitch.
        int curvedNote()
        {
            // A point's pitch is note number plus micro-pitch plus the point's value, so the
            // middle point stands at 62 + 0.25 + 1.5 = 63.75. The expectations in the tests below
            // are worked out from these numbers.
            const int id = rig.addNote (62, 1.0, 2.0);
            rig.sequence.setMicroPitch (id, 0.25);
            rig.sequence.setPitchPoints (id, {point (0.0, 0.0), point (0.5, 1.5), point (1.0, -1.0)});
            rig->resyncFromSequence();
            return id;
        }
        // Returns a copy, so a note read before an edit can be compared with the one after it. The
        // id must exist, because the lookup's result is dereferenced unchecked.
        NoteData note (int id) { return *rig.sequence.findNote (id); }
        // ASSERT_NE returns from the function it stands in, which therefore has to be void. It
        // ends this helper alone, and the calling test runs on.
        static void typeInto (juce::TextEditor* field, const juce::String& text)
        {
            ASSERT_NE (field, nullptr);
            field->setText (text, juce::dontSendNotification);
        }
        // A key in a field; the field hands Return and Escape on through a posted message, so the
        // test waits until the panel has closed (false when it stays open).
        bool keyInField (juce::TextEditor* field, int keyCode)
        {
            // A key the field does not take gives false at once, without waiting.
            return field->keyPressed (juce::KeyPress (keyCode)) && testenv::waitFor ([this] { return !panels.setPitchOpen; });
        }
    };
} // namespace

TEST_F (SetPitchRoll, OpenedOnNothingShowsC5AndApplyRecordsOneStepThatChangesNothing)
{
    const int id = curvedNote();
    const auto before = note (id);
    // No points and no notes: the panel falls back to its default target, and the curved note is
    // there to show that Apply leaves it alone.
    rig->openSetPitchPanel ({}, {});
    const auto image = rig.paint();
    rig.savePng (image, "set-pitch-empty.png");
    ASSERT_TRUE (panels.setPitchOpen);
    EXPECT_TRUE (rig->isAnyModalOpen());
    EXPECT_EQ (panel.noteField->getText(), "C5");
    // 261.63 is pitch 60 at a reference of 440, so C5 is the name of note 60 here and C4 that of
    // 48.
    EXPECT_EQ (panel.frequencyField->getText(), "261.63");
    EXPECT_EQ (panel.referenceField->getText(), "440.0");
    EXPECT_TRUE (panel.noteField->isVisible());
    EXPECT_FALSE (panel.frequencyField->isVisible()) << "only the field of the mode shows";

    // Read after the panel has opened, so that the difference belongs to Apply alone.
    const int depth = rig.sequence.getUndoDepth();
    click (toolmodals::applyButton);
    EXPECT_FALSE (panels.setPitchOpen);
    EXPECT_EQ (rig.sequence.getUndoDepth(), depth + 1) << "Apply always records its step";
    EXPECT_EQ (note (id).pitchPoints, before.pitchPoints);
    EXPECT_EQ (note (id).noteNumber, before.noteNumber);
}

// What Apply makes of a typed target, by mode, text and reference.
TEST_F (SetPitchRoll, ApplySetsPointsAndNotesToTheTypedTarget)
{
    struct Case
    {
        const char* what;
        bool onPoint; // the curved note's middle point, else a plain note 60 as a note
        int mode;
        const char* text;
        const char* reference;
        // The expected pitch in semitones. 440 Hz lies 12 * log2(440 / 432), about 0.32, above 69
        // when A4 is 432; 14080 Hz is five octaves above 440, so 69 + 60 = 129.
        double target;
    };
    const Case cases[] = {
        {"440 Hz at A4 = 440", true, 1, "440", "440.0", 69.0},
        {"440 Hz at A4 = 432", true, 1, "440", "432", 69.0 + 12.0 * std::log2 (440.0 / 432.0)},
        {"a name with cents", true, 0, "C4 +40", "440.0", 48.4},
        {"a name with flat", true, 0, " eb5 ", "440.0", 63.0},
        {"a plain note with cents", false, 0, "C5 +37", "440.0", 60.37},
        {"a plain note above the range", false, 1, "14080", "440.0", 129.0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Notes pile up over the loop, but each case edits and reads back the id it has just
        // added.
        const int id = c.onPoint ? curvedNote() : rig.addNote (60, 5.0, 1.0);
        rig->resyncFromSequence();
        const auto before = note (id);
        if (c.onPoint)
            rig->openSetPitchPanel ({{id, 1}}, {});
        else
            rig->openSetPitchPanel ({}, {id});
        rig.paint();
        // Note mode is reached without a click. The cases that follow a frequency case therefore
        // also show that a newly opened panel is back in mode 0.
        if (c.mode == 1)
            click (toolmodals::frequencyTab);
        EXPECT_EQ (panels.setPitchMode, c.mode);
        typeInto (c.mode == 1 ? panel.frequencyField.get() : panel.noteField.get(), c.text);
        typeInto (panel.referenceField.get(), c.reference);
        const int depth = rig.sequence.getUndoDepth();
        click (toolmodals::applyButton);
        EXPECT_FALSE (panels.setPitchOpen);
        EXPECT_EQ (rig.sequence.getUndoDepth(), depth + 1);
        const auto after = note (id);
        if (c.onPoint)
        {
            ASSERT_EQ (after.pitchPoints.size(), 3u);
            EXPECT_DOUBLE_EQ (after.pitchPoints[1].time, 0.5) << "the point keeps its time";
            // The point stores its offset from the note's own pitch: a target of 69 is written as
            // 69 - 62.25 = 6.75.
            EXPECT_NEAR (after.pitchPoints[1].value, c.target - (62.0 + 0.25), 1e-9);
            EXPECT_EQ (after.pitchPoints[0].value, before.pitchPoints[0].value) << "the other points stay";
            EXPECT_EQ (after.pitchPoints[2].value, before.pitchPoints[2].value);
        }
        else
        {
            // A plain note takes the nearest number up to 127 and keeps the rest as micro-pitch
            // within half a semitone: 60.37 becomes 60 and 0.37, while 129 becomes 127 and, from a
            // remainder of 2, 0.5.
            const int number = std::min (127, (int) std::lround (c.target));
            EXPECT_EQ (after.noteNumber, number);
            EXPECT_NEAR (after.microPitch, std::clamp (c.target - number, -0.5, 0.5), 1e-9);
            EXPECT_DOUBLE_EQ (after.startBeat, before.startBeat);
        }
        EXPECT_NEAR (rig->getState().tuningReferenceHz, juce::String (c.reference).getDoubleValue(), 1e-9) << "the reference applied is stored";
        rig->getState().tuningReferenceHz = 440.0;
    }
}

TEST_F (SetPitchRoll, ANoteWithACurveBecomesFlatAtTheTarget)
{
    const int id = curvedNote();
    const int plain = rig.addNote (70, 4.0, 1.0);
    rig->resyncFromSequence();
    // One note with a curve and one without, so that a single Apply has to treat both kinds.
    rig->openSetPitchPanel ({}, {plain, id});
    rig.paint();
    EXPECT_NEAR (panel.current, 62.25, 1e-9) << "the smallest id's first point";
    typeInto (panel.noteField.get(), "G5");
    ASSERT_TRUE (keyInField (panel.noteField.get(), juce::KeyPress::returnKey)) << "Return in the note field applies";
    // All three points get 67 - 62.25 = 4.75, which flattens the curve. The plain note has no
    // points to move, so its number changes instead.
    for (const auto& p : note (id).pitchPoints)
        EXPECT_NEAR (p.value, 67.0 - 62.25, 1e-9);
    EXPECT_EQ (note (plain).noteNumber, 67);
    EXPECT_NEAR (note (plain).microPitch, 0.0, 1e-9);
}

TEST_F (SetPitchRoll, AnInvalidTargetClosesAndChangesNothingAndCancelDropsTheReference)
{
    const int id = curvedNote();
    const auto before = note (id);
    // Read once and compared after the three bad names and the zero frequency, so a step recorded
    // by any of the four would show.
    const int depth = rig.sequence.getUndoDepth();
    for (const juce::String text : {"H7", "", "x5"})
    {
        SCOPED_TRACE (text);
        rig->openSetPitchPanel ({{id, 1}}, {});
        rig.paint();
        // Checked in every round, so it also shows that the bad text before it left the point at
        // 63.75.
        EXPECT_NEAR (panel.current, 62.25 + 1.5, 1e-9);
        typeInto (panel.noteField.get(), text);
        EXPECT_TRUE (keyInField (panel.noteField.get(), juce::KeyPress::returnKey));
    }
    // A frequency of zero in the frequency mode closes as well.
    rig->openSetPitchPanel ({{id, 1}}, {});
    rig.paint();
    click (toolmodals::frequencyTab);
    typeInto (panel.frequencyField.get(), "0");
    EXPECT_TRUE (keyInField (panel.frequencyField.get(), juce::KeyPress::returnKey));
    EXPECT_EQ (rig.sequence.getUndoDepth(), depth);
    EXPECT_EQ (note (id).pitchPoints, before.pitchPoints);

    // A reference typed and then cancelled is not kept; one that is not a number is not taken.
    for (const auto& [reference, how, stored] : {std::tuple {"432", toolmodals::cancelButton, 440.0}, std::tuple {"4x2", toolmodals::applyButton, 440.0},
                                                  std::tuple {"-5", toolmodals::applyButton, 440.0}, std::tuple {"415.3", toolmodals::applyButton, 415.3}})
    {
        SCOPED_TRACE (reference);
        // Starting from 440 makes a stored 440 mean that the typed reference was dropped. Of the
        // four, only 415.3 with Apply gets through.
        rig->getState().tuningReferenceHz = 440.0;
        rig->openSetPitchPanel ({{id, 1}}, {});
        rig.paint();
        typeInto (panel.referenceField.get(), reference);
        click (how);
        EXPECT_FALSE (panels.setPitchOpen);
        EXPECT_DOUBLE_EQ (rig->getState().tuningReferenceHz, stored);
    }
}

TEST_F (SetPitchRoll, ItTakesEveryPressAndItsFieldsGoWhenItCloses)
{
    const int id = curvedNote();
    // Counted before opening, because the panel adds its three text fields to the roll as child
    // components and has to take them away again.
    const int children = rig->getNumChildComponents();
    rig->openSetPitchPanel ({{id, 1}}, {});
    rig.paint();
    EXPECT_EQ (rig->getNumChildComponents(), children + 3);
    // A SafePointer turns null when its component is deleted, so it can be asked after the panel
    // has closed, when a raw pointer would dangle. Leaving the roll and being deleted are checked
    // apart, since the deletion may come later through the message loop.
    juce::Component::SafePointer<juce::TextEditor> field (panel.noteField.get());

    // The segments switch the input and the field shown.
    click (toolmodals::frequencyTab);
    EXPECT_EQ (panels.setPitchMode, 1);
    EXPECT_TRUE (panel.frequencyField->isVisible());
    EXPECT_FALSE (panel.noteField->isVisible());
    click (toolmodals::noteTab);
    EXPECT_EQ (panels.setPitchMode, 0);
    // On the panel away from its buttons nothing happens; on a note outside it the panel closes
    // and the note is not selected.
    const auto body = rect (toolmodals::body);
    // At scale 100 this is the gap between the note field, which ends at 188 + 28 = 216, and the
    // reference field, which starts at 254.
    click ({body.getX() + 30.0f, body.getY() + 240.0f});
    EXPECT_TRUE (panels.setPitchOpen);
    rig->getState().selection.noteIds.clear();
    // Only the x of that spot is kept; the y is put 30 px under the panel, so the press is sure to
    // miss it.
    click (rig.at (1.2, 62).withY (body.getBottom() + 30.0f));
    EXPECT_FALSE (panels.setPitchOpen);
    EXPECT_EQ (rig->getMouse().gestures.lastTaker, 15);
    EXPECT_TRUE (rig->getState().selection.noteIds.empty());
    EXPECT_EQ (rig->getNumChildComponents(), children) << "the fields leave the roll at once";
    EXPECT_TRUE (testenv::waitFor ([&] { return field == nullptr; })) << "and are deleted";
    EXPECT_EQ (panel.noteField, nullptr);
    EXPECT_TRUE (panel.points.empty());

    // Escape on the roll closes it too, and so does Escape in a field.
    rig->openSetPitchPanel ({{id, 1}}, {});
    rig.paint();
    // A key given to the roll itself closes the panel before the call returns, so nothing is
    // waited for here, unlike with a key in a field.
    EXPECT_TRUE (rig.key (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (panels.setPitchOpen);
    EXPECT_EQ (rig->getNumChildComponents(), children);
    rig->openSetPitchPanel ({{id, 1}}, {});
    rig.paint();
    EXPECT_TRUE (keyInField (panel.referenceField.get(), juce::KeyPress::escapeKey));
}

// The button under the pointer is drawn lit; away from the buttons nothing is.
TEST_F (SetPitchRoll, ThePointerLightsTheButtonUnderIt)
{
    rig->openSetPitchPanel ({}, {});
    // Taken before the pointer moves, as the unlit picture to compare with.
    const auto before = rig.paint();
    const auto apply = rect (toolmodals::applyButton);
    rig->mouseMove (rig.mouseAt (apply.getCentre()));
    EXPECT_EQ (panel.hovered, (int) toolmodals::applyButton);
    const auto lit = rig.paint();
    rig.savePng (lit, "set-pitch-apply-hovered.png");
    // Both images are read at this one place, 3 px below the button's top edge. The check asks for
    // a difference and not for a direction.
    const auto probe = apply.getTopLeft() + juce::Point<float> (20.0f, 3.0f);
    EXPECT_NE (rollrig::pixel (before, probe.x, probe.y), rollrig::pixel (lit, probe.x, probe.y)) << "the lit Apply is lighter at its top";
    rig->mouseMove (rig.mouseAt (rect (toolmodals::body).getTopLeft() + juce::Point<float> (30.0f, 240.0f)));
    // -1 stands for no button under the pointer.
    EXPECT_EQ (panel.hovered, -1);
}

TEST_F (SetPitchRoll, TheRecordedRectanglesFollowTheLayoutAtEachScale)
{
    const edtest::Scale100 outsidePlugin; // put back afterwards
    for (const int scale : {100, 200})
    {
        SCOPED_TRACE (scale);
        // Both scales get the same value, so the result does not depend on which of the two the
        // roll reads.
        outsidePlugin.s.uiScale = outsidePlugin.s.uiScalePlugin = scale;
        rig->openSetPitchPanel ({}, {});
        const auto image = rig.paint();
        rig.savePng (image, ("set-pitch-" + juce::String (scale) + ".png").toRawUTF8());
        const float s = (float) scale / 100.0f;
        const auto roll = rig->getLocalBounds().toFloat();
        // The panel is a 340-unit square in the middle of the roll. On a 1000 by 700 roll its
        // corner is at (330, 180) at scale 100 and at (160, 10) at 200, where it still fits.
        const auto panelRect = juce::Rectangle<float> (340.0f * s, 340.0f * s).withCentre (roll.getCentre());
        // Turns layout units inside the panel into roll coordinates. The close button at scale 200
        // starts at x = 160 + 298 * 2 = 756 and is 52 px wide.
        const auto at = [&] (float x, float y, float w, float h) { return juce::Rectangle<float> (panelRect.getX() + x * s, panelRect.getY() + y * s, w * s, h * s); };
        EXPECT_EQ (rect (toolmodals::body), panelRect);
        EXPECT_EQ (rect (toolmodals::closeButton), at (298, 14, 26, 26));
        EXPECT_EQ (rect (toolmodals::noteTab), at (20, 136, 146, 28));
        EXPECT_EQ (rect (toolmodals::frequencyTab), at (174, 136, 146, 28));
        EXPECT_EQ (rect (toolmodals::cancelButton), at (20, 292, 145, 32));
        EXPECT_EQ (rect (toolmodals::applyButton), at (175, 292, 145, 32));
        // Component bounds are whole pixels, so the expected rectangle is rounded, while the
        // painted controls are compared as floats.
        EXPECT_EQ (panel.noteField->getBounds(), at (20, 188, 300, 28).toNearestInt());
        EXPECT_EQ (panel.referenceField->getBounds(), at (20, 254, 80, 24).toNearestInt());
        // Closed before the next round, so the panel is opened afresh under the new scale.
        rig->closeSetPitchPanel();
    }
}

TEST (SetPitchText, TheHintFollowsTheModeAndTheGrid)
{
    EXPECT_EQ (setpitch::hintText (1, 12), "e.g. 440.0, 261.63");
    // The second argument is the number of steps in an octave; 0 and 12 give the same hint.
    EXPECT_EQ (setpitch::hintText (0, 12), "e.g. G#5, C4 +40, Eb3 -20");
    EXPECT_EQ (setpitch::hintText (0, 0), "e.g. G#5, C4 +40, Eb3 -20");
    // In 31 steps the grid pitches nearest 64 and 62 are steps 10 and 5 above 60: the first name is
    // a step below the one nearest 64.
    const double step = 12.0 / 31.0;
    // A step is about 0.387 semitones, so step 9 is near 63.48 and step 5 near 61.94. Only the
    // second name carries the +10.
    EXPECT_EQ (setpitch::hintText (0, 31), "e.g. " + pitchtext::formatPitchName (60.0 + 9 * step, 31) + ", " + pitchtext::formatPitchName (60.0 + 5 * step, 31)
                                               + " +10  (31-EDO names; C4 +40 works too)");
    // Nine semitones below the reference: 440 * 2^(-9/12), the value the empty panel shows rounded
    // to 261.63.
    EXPECT_NEAR (setpitch::frequencyOf (60.0, 440.0), 261.6256, 1e-4);
}
