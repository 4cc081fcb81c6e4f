#include "pianoroll/RollRig.h"
#include "pianoroll/equation/EquationDialog.h"
#include "transforms/equation/EquationGen.h"
#include "support/PostedCalls.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace quillotone;

namespace
{
    // Paints the dialog so its chip rectangles exist, as they do on screen after the first paint.
    juce::Image paintDialog (EquationDialog& d)
    {
        juce::Image image (juce::Image::ARGB, std::max (1, d.getWidth()), std::max (1, d.getHeight()), true);
        juce::Graphics g (image);
        d.paintEntireComponent (g, true);
        return image;
    }
    void clickAt (EquationDialog& d, juce::Rectangle<float> r)
    {
        ASSERT_FALSE (r.isEmpty());
        const auto p = r.getCentre();
        const auto now = juce::Time::getCurrentTime();
        const juce::MouseEvent e (juce::Desktop::getInstance().getMainMouseSource(), p, juce::ModifierKeys::leftButtonModifier, 0.0f, 0.0f,
                                  0.0f, 0.0f, 0.0f, &d, &d, now, p, now, 1, false);
        d.mouseDown (e);
        d.mouseUp (e);
        paintDialog (d);
    }
    // Typing arrives at the listeners through the message loop.
    void typeInto (juce::TextEditor& field, const juce::String& text)
    {
        field.setText (text, true);
        ASSERT_TRUE (testenv::runPostedCalls (2));
    }
    // The generation runs on the roll's worker: the preview is read once its run reported.
    bool settle (rollrig::RollRig& rig)
    {
        return testenv::waitFor ([&rig] { return !rig->isEquationGenerationPending(); });
    }
    int presetIndex (const char* name)
    {
        const auto& presets = equation::equationPresets();
        for (size_t i = 0; i < presets.size(); ++i)
            if (juce::String (presets[i].name) == name)
                return (int) i;
        return -1;
    }
    // Whether the graph holds the curve colour anywhere.
    bool graphHasCurve (EquationDialog& d)
    {
        const auto image = paintDialog (d);
        const auto r = d.getGraph().toNearestInt();
        for (int y = r.getY(); y < r.getBottom(); ++y)
            for (int x = r.getX(); x < r.getRight(); ++x)
            {
                const auto c = image.getPixelAt (x, y);
                if (c.getGreen() > 150 && c.getRed() < 90)
                    return true;
            }
        return false;
    }
} // namespace

TEST (EquationOnRoll, OpensOnceStartsAtTheLoopOrMarkerAndRemembersTheLastSettings)
{
    rollrig::RollRig rig;
    ASSERT_TRUE (rig->openEquationDialog());
    auto* first = rig->getEquationDialog();
    ASSERT_NE (first, nullptr);
    ASSERT_TRUE (rig->openEquationDialog());
    EXPECT_EQ (rig->getEquationDialog(), first) << "a second opening only brings it to the front";
    // First use: four bars and the middle visible row.
    EXPECT_DOUBLE_EQ (first->settings.lengthBeats, 16.0);
    const auto area = rig.view().getNoteArea();
    EXPECT_DOUBLE_EQ (first->settings.centre, std::clamp (rig.view().yToNoteNumber (area[1] + area[3] / 2.0f), 12, 115));
    EXPECT_GT (first->getHeight(), 300);
    EXPECT_TRUE (rig->getLocalBounds().contains (first->getBounds()));
    rig.savePng (paintDialog (*first), "equation_dialog.png");

    typeInto (first->getLengthEditor(), "2");
    EXPECT_DOUBLE_EQ (first->settings.lengthBeats, 8.0);
    rig->closeEquationDialog();
    EXPECT_EQ (rig->getEquationDialog(), nullptr);

    // A loop region wins over the remembered start and length.
    rig->getState().loopEndSet = true;
    rig->getState().loopStart = 8.0;
    rig->getState().loopEnd = 12.0;
    rig->openEquationDialog();
    auto* d = rig->getEquationDialog();
    EXPECT_EQ (d->getStartBarEditor().getText(), "3");
    EXPECT_EQ (d->getLengthEditor().getText(), "1");
    rig->closeEquationDialog();
    // Without it, the remembered length stays.
    rig->getState().loopEndSet = false;
    rig->openEquationDialog();
    EXPECT_DOUBLE_EQ (rig->getEquationDialog()->settings.lengthBeats, 4.0);
}

TEST (EquationOnRoll, FieldsTakeOnlyWhatTheyAccept)
{
    rollrig::RollRig rig;
    rig->openEquationDialog();
    auto& d = *rig->getEquationDialog();
    d.moreOpen = true;
    d.layoutControls();
    struct Case
    {
        const char* name;
        juce::TextEditor& field;
        const char* text;
        std::function<double (const equation::Settings&)> read;
        double expected;
    };
    const Case cases[] = {
        {"length 0 ignored", d.getLengthEditor(), "0", [] (const equation::Settings& s) { return s.lengthBeats; }, 16.0},
        {"length 2 bars", d.getLengthEditor(), "2", [] (const equation::Settings& s) { return s.lengthBeats; }, 8.0},
        {"mapping 0 ignored", d.getMappingEditor(), "0", [] (const equation::Settings& s) { return s.spanSemitones; }, 12.0},
        {"mapping 24", d.getMappingEditor(), "24", [] (const equation::Settings& s) { return s.spanSemitones; }, 24.0},
        {"x from 0 taken", d.getXFromEditor(), "0", [] (const equation::Settings& s) { return s.xFrom; }, 0.0},
        {"x to 9", d.getXToEditor(), "9", [] (const equation::Settings& s) { return s.xTo; }, 9.0},
        {"start bar 1", d.getStartBarEditor(), "1", [] (const equation::Settings& s) { return s.startBeat; }, 0.0},
        {"start bar 0.5 ignored", d.getStartBarEditor(), "0.5", [] (const equation::Settings& s) { return s.startBeat; }, 0.0},
        {"start bar 3", d.getStartBarEditor(), "3", [] (const equation::Settings& s) { return s.startBeat; }, 8.0},
        {"centre cleared", d.getCentreEditor(), "", [] (const equation::Settings& s) { return s.centre; }, 64.0},
        {"centre 200 ignored", d.getCentreEditor(), "200", [] (const equation::Settings& s) { return s.centre; }, 64.0},
        {"centre 60.5", d.getCentreEditor(), "60.5", [] (const equation::Settings& s) { return s.centre; }, 60.5},
        {"centre by name", d.getCentreEditor(), "C5", [] (const equation::Settings& s) { return s.centre; }, 60.0},
        {"break below 0", d.getBreakEditor(), "-3", [] (const equation::Settings& s) { return s.breakSemitones; }, 0.0},
        {"clip 30", d.getClipEditor(), "30", [] (const equation::Settings& s) { return s.clipSemitones; }, 30.0},
    };
    d.settings.centre = 64.0;
    for (const auto& c : cases)
    {
        typeInto (c.field, c.text);
        EXPECT_DOUBLE_EQ (c.read (d.settings), c.expected) << c.name;
    }
    // The x range reaches the generation: x from 0 to 9 of "x" rises across the whole length.
    typeInto (d.getEquationEditor(), "x");
    ASSERT_TRUE (settle (rig));
    ASSERT_FALSE (rig->getEquationPreviewNotes().empty());
    EXPECT_TRUE (d.errorText.isEmpty()) << d.errorText;

    // A Space in a number field plays instead of typing; pasted spaces are dropped.
    int spaces = 0;
    d.onSpace = [&] { ++spaces; };
    d.getXToEditor().setText ({}, false);
    d.getXToEditor().insertTextAtCaret (" ");
    d.getXToEditor().insertTextAtCaret ("1 2");
    ASSERT_TRUE (testenv::runPostedCalls (2));
    EXPECT_EQ (spaces, 1);
    EXPECT_EQ (d.getXToEditor().getText(), "12");
    EXPECT_DOUBLE_EQ (d.settings.xTo, 12.0);
}

TEST (EquationOnRoll, PresetChipsSlidersAndChoices)
{
    rollrig::RollRig rig;
    rig->openEquationDialog();
    auto& d = *rig->getEquationDialog();
    paintDialog (d);
    ASSERT_EQ (d.getChipRects().size(), equation::equationPresets().size());

    // "808 Kicks": written in beats, 8 beats long, one bending note per kick.
    clickAt (d, d.getChipRects()[(size_t) presetIndex ("808 Kicks")]);
    ASSERT_TRUE (settle (rig));
    EXPECT_TRUE (d.settings.xIsBeats);
    EXPECT_FALSE (d.settings.fitSpan);
    EXPECT_DOUBLE_EQ (d.settings.lengthBeats, 8.0);
    EXPECT_FALSE (d.settings.notePerStep);
    EXPECT_EQ (d.getEquationEditor().getText(), juce::String (equation::equationPresets()[(size_t) presetIndex ("808 Kicks")].equation));
    EXPECT_EQ (rig->getEquationPreviewNotes().size(), 8u) << d.errorText;
    EXPECT_TRUE (graphHasCurve (d));
    // "Sine" keeps the length and fits the span again; it uses a, so slider a shows and moves the curve.
    clickAt (d, d.getChipRects()[(size_t) presetIndex ("Sine")]);
    ASSERT_TRUE (settle (rig));
    EXPECT_DOUBLE_EQ (d.settings.lengthBeats, 8.0);
    EXPECT_TRUE (d.settings.fitSpan);
    EXPECT_TRUE (d.getSlider (0).isVisible());
    EXPECT_FALSE (d.getSlider (1).isVisible());
    const auto before = rig->getEquationPreviewNotes();
    d.getSlider (0).setValue (3.0, juce::sendNotificationSync);
    ASSERT_TRUE (settle (rig));
    EXPECT_DOUBLE_EQ (d.settings.a, 3.0);
    ASSERT_FALSE (rig->getEquationPreviewNotes().empty());
    EXPECT_NE (rig->getEquationPreviewNotes()[0].pitchPoints.size(), before[0].pitchPoints.size());
    // "Phonk Melody" places one note per step, snapped to semitones.
    clickAt (d, d.getChipRects()[(size_t) presetIndex ("Phonk Melody")]);
    EXPECT_TRUE (d.settings.notePerStep);
    EXPECT_EQ (d.settings.snapMode, equation::snapSemitone);

    // The user's snap choice wins over the Glide / Notes defaults once made.
    d.moreOpen = true;
    d.layoutControls();
    paintDialog (d);
    clickAt (d, d.getSnapChip (1));
    clickAt (d, d.getGlideChip());
    clickAt (d, d.getNotesChip());
    EXPECT_EQ (d.settings.snapMode, equation::snapSemitone);
    clickAt (d, d.getStepChip (2));
    EXPECT_DOUBLE_EQ (d.settings.stepBeats, 0.25);

    // "Beats · octaves" twice from span fitting: on, then off again with its values left.
    d.settings.fitSpan = true;
    d.settings.xIsBeats = false;
    d.settings.clipSemitones = 12.0;
    clickAt (d, d.getBeatsChip());
    clickAt (d, d.getBeatsChip());
    EXPECT_TRUE (d.settings.fitSpan);
    EXPECT_FALSE (d.settings.xIsBeats);
    EXPECT_DOUBLE_EQ (d.settings.xFrom, 0.0);
    EXPECT_DOUBLE_EQ (d.settings.semitonesPerY, 12.0);
    EXPECT_DOUBLE_EQ (d.settings.clipSemitones, 60.0);
    rig.savePng (paintDialog (d), "equation_dialog_more.png");

    // An error empties the graph and shows in red in the status line.
    typeInto (d.getEquationEditor(), "sin(");
    ASSERT_TRUE (settle (rig));
    EXPECT_EQ (d.statusText(), "the equation ends too early");
    EXPECT_FALSE (graphHasCurve (d));
}

TEST (EquationOnRoll, PlayFollowsThePlaybackAndPlaceAddsOneSelectedUndoStep)
{
    rollrig::RollRig rig;
    rig.addNote (72, 0.0, 1.0);
    ASSERT_TRUE (rig->openEquationDialog());
    auto* dialog = rig->getEquationDialog();
    bool playing = false;
    int toggles = 0;
    dialog->isPlaying = [&] { return playing; };
    dialog->onPlayToggle = [&] { ++toggles; playing = !playing; };
    dialog->getPlayButton().onClick();
    EXPECT_EQ (toggles, 1);
    for (int i = 0; i < 40 && dialog->getPlayButton().getText() != "Stop"; ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_EQ (dialog->getPlayButton().getText(), "Stop");

    // Nothing to place: the error in the status bar, the dialog stays.
    typeInto (dialog->getEquationEditor(), "sqrt(-1 - x^2)");
    ASSERT_TRUE (settle (rig));
    EXPECT_TRUE (rig->placeEquationNotes().empty());
    EXPECT_EQ (rig.statusMessages[rig.statusMessages.size() - 1], "the expression has no value anywhere in this x range");
    EXPECT_EQ (rig.sequence.getNotes().size(), 1u);
    ASSERT_NE (rig->getEquationDialog(), nullptr);

    typeInto (dialog->getEquationEditor(), "x");
    typeInto (dialog->getLengthEditor(), "1");
    paintDialog (*dialog);
    clickAt (*dialog, dialog->getNotesChip());
    ASSERT_TRUE (settle (rig));
    const auto wanted = rig->getEquationPreviewNotes().size();
    EXPECT_EQ (wanted, 8u); // one bar of half-beat steps
    EXPECT_TRUE (dialog->statusText().startsWith ("8 notes"));
    // The roll draws the preview over its notes.
    EXPECT_TRUE (rig->getNotePass().overlays.equationPreviewOn);
    EXPECT_EQ (rig->getNotePass().overlays.equationPreviewNotes.size(), wanted);
    rig.savePng (rig.paint(), "equation_preview_roll.png");
    const auto ids = rig->placeEquationNotes();
    EXPECT_FALSE (rig->getNotePass().overlays.equationPreviewOn);
    EXPECT_EQ (ids.size(), wanted);
    EXPECT_EQ (rig.sequence.getNotes().size(), 1u + wanted);
    EXPECT_EQ (rig->getEquationDialog(), nullptr); // placing closes it
    EXPECT_EQ (rig->getState().selection.noteIds.size(), wanted);
    EXPECT_EQ (rig->getState().selection.primaryNoteId, ids.front());
    EXPECT_EQ (rig.statusMessages[rig.statusMessages.size() - 1], "Placed 8 notes from y = x");
    rig.sequence.undo();
    EXPECT_EQ (rig.sequence.getNotes().size(), 1u);
    // The placed settings come back at the next opening.
    rig->openEquationDialog();
    EXPECT_TRUE (rig->getEquationDialog()->settings.notePerStep);
    EXPECT_EQ (rig->getEquationDialog()->settings.equation, "x");
    // Escape on the roll closes it without touching the notes.
    EXPECT_TRUE (rig.key (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_EQ (rig->getEquationDialog(), nullptr);
    EXPECT_EQ (rig.sequence.getNotes().size(), 1u);
}

TEST (EquationOnRoll, TheEquationFieldGrowsWithItsLinesAndTheDialogFollows)
{
    rollrig::RollRig rig (1000, 900);
    rig->openEquationDialog();
    auto& d = *rig->getEquationDialog();
    struct Case
    {
        int lines;
        float height;
    };
    int lastDialogHeight = 0;
    for (const auto& c : {Case {1, 48.0f}, Case {2, 48.0f}, Case {3, 66.0f}, Case {8, 138.0f}})
    {
        juce::StringArray lines;
        for (int i = 0; i < c.lines; ++i)
            lines.add (i == 0 ? "y = x" : "k" + juce::String (i) + " = " + juce::String (i));
        typeInto (d.getEquationEditor(), lines.joinIntoString ("\n"));
        EXPECT_FLOAT_EQ (d.equationEditorHeight(), c.height) << c.lines;
        EXPECT_EQ (d.getEquationEditor().getHeight(), juce::roundToInt (c.height)) << c.lines;
        EXPECT_GE (d.getHeight(), lastDialogHeight) << "the roll resizes the dialog as the field grows";
        lastDialogHeight = d.getHeight();
    }
    // Opening More makes room for its rows.
    const int closed = d.getHeight();
    paintDialog (d);
    clickAt (d, d.getMoreButton());
    EXPECT_TRUE (d.moreOpen);
    EXPECT_EQ (d.getHeight(), closed + 170);
    EXPECT_TRUE (d.getXFromEditor().isVisible());
    EXPECT_FALSE (d.getStepsPerYEditor().isVisible()) << "the N field only without span fitting";
    // Escape in a field cancels.
    d.getCentreEditor().keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_TRUE (testenv::waitFor ([&rig] { return rig->getEquationDialog() == nullptr; }));
}

// Glide gives one bending note; the roll outlines it in green along its curve, as it does the
// notes of one note per step, on a roll with no notes of its own too. Every sample of the curve
// clear of the dialog must have the outline's green within a few pixels of it.
TEST (EquationOnRoll, TheGlidePreviewIsOutlinedOnTheRollAlongItsCurve)
{
    rollrig::RollRig rig;
    ASSERT_TRUE (rig->openEquationDialog());
    auto* dialog = rig->getEquationDialog();
    ASSERT_NE (dialog, nullptr);
    ASSERT_FALSE (dialog->settings.notePerStep) << "Glide is the default";
    typeInto (dialog->getEquationEditor(), "sin(x)");
    ASSERT_TRUE (settle (rig));
    paintDialog (*dialog);
    EXPECT_TRUE (dialog->statusText().startsWith ("1 note")) << dialog->statusText();
    const auto notes = rig->getEquationPreviewNotes();
    ASSERT_EQ (notes.size(), 1u);
    const auto& n = notes.front();
    ASSERT_GT (n.pitchPoints.size(), 2u);
    const auto image = rig.paint();
    rig.savePng (image, "equation_glide_preview_roll.png");

    const auto& v = rig.view();
    const auto area = v.getNoteArea();
    const auto dialogBounds = dialog->getBounds().toFloat().expanded (6.0f);
    const auto isOutlineGreen = [] (juce::Colour c) { return c.getGreen() > 120 && c.getGreen() > c.getRed() + 50 && c.getGreen() > c.getBlue() + 40; };
    int checked = 0, found = 0;
    juce::String missed;
    for (int i = 1; i < 64; ++i)
    {
        const double beat = n.startBeat + n.lengthBeats * i / 64.0;
        const float x = v.beatToX (beat);
        const float y = v.pitchToY (n.exactPitch() + n.pitchOffsetAt (beat)) + v.getRowHeight() * 0.5f;
        if (x < area[0] + 4.0f || x > area[0] + area[2] - 4.0f || y < area[1] + 4.0f || y > area[1] + area[3] - 4.0f
            || dialogBounds.contains (x, y))
            continue;
        ++checked;
        bool hit = false;
        // The dashed outline runs either side of the curve, across it where the curve is steep.
        for (int dy = -8; dy <= 8 && !hit; ++dy)
            for (int dx = -8; dx <= 8 && !hit; ++dx)
                hit = isOutlineGreen (image.getPixelAt ((int) x + dx, (int) y + dy));
        if (hit)
            ++found;
        else
            missed << " (" << (int) x << ", " << (int) y << ")";
    }
    ASSERT_GT (checked, 8) << "the curve must cross the visible roll";
    EXPECT_EQ (found, checked) << "no green outline at" << missed;
}
