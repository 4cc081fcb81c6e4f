/*
 * Checks that equations become notes on a background worker and that just the result for the
 * current settings reaches the listener, the preview or the sequence. A request goes out on the
 * message thread, the worker computes, and its result comes back as a posted call that takes
 * effect once the message loop runs. The tests steer this order by hand: code that runs no loop
 * between two steps knows that nothing can have been delivered in between. The first group drives
 * the generator alone, the second drives it through the roll and its dialog, including a Place
 * that has to wait for its run.
 */
#include "pianoroll/RollRig.h"
#include "pianoroll/equation/EquationGenerator.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "support/PostedCalls.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

using namespace quillotone;

// The equation worker and the roll that feeds it from the message thread. No test times anything:
// each waits for the worker's counters or the delivery. Run under ThreadSanitizer by `make test-tsan`.
namespace
{
    // Every sample spends the whole visit budget of an evaluation: "d16" visits 262,142 nodes and
    // a sample stops at 200,000. Over 4096 beats that is minutes of work.
    juce::String worstCaseText()
    {
        // Each name stands for twice the one below it, so the work doubles per level while the
        // text stays short. Counting every name, plus sign and x as a node, d0 costs 1, d1 costs 5
        // and d2 costs 13, that is 2n + 3 each time. That makes 262,141 for d16, and one more for
        // the reference from y.
        juce::String text = "y = d16\nd0 = x";
        for (int k = 1; k <= 16; ++k)
            text << "\nd" << k << " = d" << (k - 1) << " + d" << (k - 1);
        return text;
    }
    equation::Settings worstCase()
    {
        equation::Settings s;
        s.equation = worstCaseText();
        // The length multiplies the cost per sample, so the run is still going when a test stops
        // it, replaces it or destroys its owner.
        s.lengthBeats = 4096.0;
        return s;
    }

    // Compares representations rather than values: a NaN equals itself when its bits agree, while
    // 0.0 and -0.0 differ. With == both cases would come out the other way.
    bool sameBits (double l, double r) { return std::memcmp (&l, &r, sizeof (double)) == 0; }
    // The ASSERT lines need a void function and leave just this helper, not the calling test. They
    // guard the indexing: with unequal sizes the loops would read past the end of the shorter
    // list.
    void expectSameResult (const equation::Result& l, const equation::Result& r)
    {
        EXPECT_EQ (l.error, r.error);
        EXPECT_EQ (l.stopped, r.stopped);
        EXPECT_TRUE (sameBits (l.yLow, r.yLow) && sameBits (l.yHigh, r.yHigh));
        ASSERT_EQ (l.notes.size(), r.notes.size());
        for (size_t i = 0; i < l.notes.size(); ++i)
        {
            const auto &a = l.notes[i], &b = r.notes[i];
            EXPECT_EQ (a.noteNumber, b.noteNumber) << i;
            EXPECT_TRUE (sameBits (a.startBeat, b.startBeat) && sameBits (a.lengthBeats, b.lengthBeats) && sameBits (a.microPitch, b.microPitch))
                << i;
            ASSERT_EQ (a.pitchPoints.size(), b.pitchPoints.size()) << i;
            for (size_t k = 0; k < a.pitchPoints.size(); ++k)
                EXPECT_TRUE (sameBits (a.pitchPoints[k].time, b.pitchPoints[k].time) && sameBits (a.pitchPoints[k].value, b.pitchPoints[k].value));
        }
    }

    // One call of the delivery callback, kept as copies because the callback receives references.
    struct Delivered
    {
        equation::Settings settings;
        equation::Result result;
    };

    juce::Image paintDialog (EquationDialog& d)
    {
        // At least 1 by 1, since a dialog without a size would otherwise give an invalid image.
        // The final true clears the pixels before painting.
        juce::Image image (juce::Image::ARGB, std::max (1, d.getWidth()), std::max (1, d.getHeight()), true);
        juce::Graphics g (image);
        d.paintEntireComponent (g, true);
        return image;
    }

    void typeInto (juce::TextEditor& field, const juce::String& text)
    {
        // The true asks for a change message, which JUCE sends asynchronously. Without the posted
        // calls below, the dialog's settings would still hold the old text when this returns.
        field.setText (text, true);
        ASSERT_TRUE (testenv::runPostedCalls (2));
    }
} // namespace

TEST (EquationGenerator, TenRequestsInARowDeliverOnlyTheLastAsTheGenerationGivesIt)
{
    std::vector<Delivered> delivered;
    // The list has no lock: it is filled from the message loop, which runs on the same thread as
    // the test.
    EquationGenerator generator ([&] (const equation::Settings& s, const equation::Result& r) { delivered.push_back ({s, r}); });
    EquationSnap snap;
    snap.scaleLockOn = true;
    // Bit n allows pitch class n counted from C: 0x95 is 1001 0101 in binary, so bits 0, 2, 4 and
    // 7 are set.
    snap.scaleMask = 0x0095; // C D E G: the grid snap moves most pitches
    equation::Settings s;
    s.equation = "sin(a*x)";
    s.snapMode = equation::snapScaleOrGrid;
    for (int i = 1; i <= 10; ++i)
    {
        // Each request differs from the one before in a, and s ends with a = 10, which is the
        // value the delivered settings are compared with below.
        s.a = i;
        generator.request (s, snap);
    }
    // Holds however fast the worker is, because no message loop has run since the first request
    // and so nothing can have been delivered.
    EXPECT_TRUE (generator.isPending());
    ASSERT_TRUE (testenv::waitFor ([&] { return !generator.isPending(); }));
    // Results of superseded requests that finished before the next came are still posted: drained.
    ASSERT_TRUE (testenv::runPostedCalls (3));
    ASSERT_EQ (delivered.size(), 1u);
    EXPECT_TRUE (delivered[0].settings == s);
    // The same settings and snap computed directly on this thread serve as the reference, so
    // running on the worker must not change a single bit.
    expectSameResult (delivered[0].result, equation::equationToNotes (s, snap));
    EXPECT_FALSE (delivered[0].result.notes.empty());
    EXPECT_EQ (generator.runsOnMessageThread(), 0);
    // Only a lower bound: how many of the ten runs begin before being superseded depends on thread
    // timing.
    EXPECT_GE (generator.runsStarted(), 1);
}

TEST (EquationGenerator, AWorstCaseRunIsStoppedByTheNextRequest)
{
    std::vector<Delivered> delivered;
    EquationGenerator generator ([&] (const equation::Settings& s, const equation::Result& r) { delivered.push_back ({s, r}); });
    generator.request (worstCase(), {});
    // The run has to be under way first. A second request that came earlier could replace the
    // first before it began, and the counts below would not be 1 stopped and 2 started.
    ASSERT_TRUE (testenv::waitFor ([&] { return generator.runsStarted() == 1; }));
    equation::Settings next;
    next.equation = "cos(x)";
    generator.request (next, {});
    ASSERT_TRUE (testenv::waitFor ([&] { return !generator.isPending(); }));
    EXPECT_EQ (generator.runsStopped(), 1);
    EXPECT_EQ (generator.runsStarted(), 2);
    ASSERT_EQ (delivered.size(), 1u);
    EXPECT_EQ (delivered[0].settings.equation, "cos(x)");
    EXPECT_FALSE (delivered[0].result.notes.empty());
}

TEST (EquationGenerator, StoppedOrDestroyedMidRunItReturnsAndDeliversNothing)
{
    // Declared outside the block so that it outlives the generator: a late delivery would still
    // have a valid counter to raise.
    int deliveries = 0;
    {
        EquationGenerator generator ([&] (const equation::Settings&, const equation::Result&) { ++deliveries; });
        generator.request (worstCase(), {});
        ASSERT_TRUE (testenv::waitFor ([&] { return generator.runsStarted() == 1; }));
        generator.stop();
        EXPECT_FALSE (generator.isPending());
        // Read straight after stop() with no waiting, so stop() may return only once the
        // interrupted run has been counted.
        EXPECT_EQ (generator.runsStopped(), 1);
        // Usable again after a stop; a result already posted when it stops is dropped (the loop
        // does not run while the test waits for the post).
        generator.request ({}, {});
        // Expects 1 although two runs have started: the run stopped above must not have posted
        // anything. The second argument replaces the default way of waiting.
        ASSERT_TRUE (testenv::waitFor ([&] { return generator.resultsPosted() == 1; }, [] { std::this_thread::yield(); }));
        generator.stop();
        generator.request (worstCase(), {});
        // Third run: the stopped worst case, the default settings, and now this one. Waiting for
        // it makes sure the destructor meets a busy worker.
        ASSERT_TRUE (testenv::waitFor ([&] { return generator.runsStarted() == 3; }));
    } // destroyed mid-run
    // Runs whatever is still queued after the destructor, so a stray delivery would show in the
    // count.
    ASSERT_TRUE (testenv::runPostedCalls (3));
    EXPECT_EQ (deliveries, 0);

    // A result posted before the generator goes finds it gone.
    auto generator = std::make_unique<EquationGenerator> ([&] (const equation::Settings&, const equation::Result&) { ++deliveries; });
    generator->request ({}, {});
    ASSERT_TRUE (testenv::waitFor ([&] { return generator->resultsPosted() == 1; }, [] { std::this_thread::yield(); }));
    // Destroyed before the loop runs again, so the posted call is still in the queue and has to
    // cope with its generator being gone.
    generator.reset();
    ASSERT_TRUE (testenv::runPostedCalls (3));
    EXPECT_EQ (deliveries, 0);
}

TEST (EquationOnRollThreads, TypingTheWorstCaseRunsNothingOnTheMessageThreadAndClosingDropsIt)
{
    // Declared before the rig, which holds a pointer to it, so it is destroyed after the rig.
    QuillotoneAudioProcessor processor;
    rollrig::RollRig rig (1000, 600, &processor);
    ASSERT_TRUE (rig->openEquationDialog());
    auto* d = rig->getEquationDialog();
    // Opening the dialog asks for a generation by itself. Letting it finish gives a preview and an
    // active overlay that closing must later clear.
    ASSERT_TRUE (testenv::waitFor ([&] { return !rig->isEquationGenerationPending(); }));
    EXPECT_FALSE (rig->getEquationPreviewNotes().empty());
    EXPECT_TRUE (processor.getNotePreviewOverlay().isActive());

    // The field counts bars of four beats, so 1024 bars are 4096 beats, the same length as
    // worstCase().
    typeInto (d->getLengthEditor(), "1024");
    ASSERT_TRUE (testenv::waitFor ([&] { return !rig->isEquationGenerationPending(); }));
    ASSERT_NE (rig->getEquationGenerator(), nullptr);
    // Taken once the run for the new length has reported, so a higher count can only come from the
    // text typed next.
    const int before = rig->getEquationGenerator()->runsStarted();
    typeInto (d->getEquationEditor(), worstCaseText());
    ASSERT_TRUE (testenv::waitFor ([&] { return rig->getEquationGenerator()->runsStarted() > before; }));
    EXPECT_EQ (rig->getEquationGenerator()->runsOnMessageThread(), 0);
    EXPECT_TRUE (rig->isEquationGenerationPending());
    // The literal holds bytes beyond ASCII, which have to be marked as UTF-8 for juce::String to
    // read them correctly.
    EXPECT_EQ (d->statusText(), juce::String (juce::CharPointer_UTF8 ("Generating\xe2\x80\xa6")));
    rig.savePng (paintDialog (*d), "equation_generating.png");

    rig->closeEquationDialog();
    EXPECT_FALSE (processor.getNotePreviewOverlay().isActive());
    EXPECT_FALSE (rig->isEquationGenerationPending());
    // The state is checked before and after this drain: the first checks show that closing clears
    // at once, the later ones that no late result brings the preview back.
    ASSERT_TRUE (testenv::runPostedCalls (3));
    EXPECT_TRUE (rig->getEquationPreviewNotes().empty());
    EXPECT_FALSE (rig->getNotePass().overlays.equationPreviewOn);
    EXPECT_FALSE (processor.getNotePreviewOverlay().isActive());
}

TEST (EquationOnRollThreads, DestroyingTheRollMidRunClearsThePreviewAndDeliversNothing)
{
    // Outlives the inner block, so its overlay can still be examined after the roll is gone.
    QuillotoneAudioProcessor processor;
    {
        rollrig::RollRig rig (1000, 600, &processor);
        ASSERT_TRUE (rig->openEquationDialog());
        // The overlay must have been on, or finding it off at the end would prove nothing.
        ASSERT_TRUE (testenv::waitFor ([&] { return processor.getNotePreviewOverlay().isActive(); }));
        typeInto (rig->getEquationDialog()->getLengthEditor(), "1024");
        ASSERT_TRUE (testenv::waitFor ([&] { return !rig->isEquationGenerationPending(); }));
        const int before = rig->getEquationGenerator()->runsStarted();
        typeInto (rig->getEquationDialog()->getEquationEditor(), worstCaseText());
        ASSERT_TRUE (testenv::waitFor ([&] { return rig->getEquationGenerator()->runsStarted() > before; }));
        // Leaving the block here destroys the roll while its worker is busy.
        ASSERT_TRUE (rig->isEquationGenerationPending());
    }
    EXPECT_FALSE (processor.getNotePreviewOverlay().isActive());
    ASSERT_TRUE (testenv::runPostedCalls (3));
    EXPECT_FALSE (processor.getNotePreviewOverlay().isActive());
}

TEST (EquationOnRollThreads, AStaleResultChangesNothing)
{
    rollrig::RollRig rig;
    ASSERT_TRUE (rig->openEquationDialog());
    auto& d = *rig->getEquationDialog();
    ASSERT_TRUE (testenv::waitFor ([&] { return !rig->isEquationGenerationPending(); }));
    // A copy, so it keeps the old preview whatever the roll does to its own list.
    const auto before = rig->getEquationPreviewNotes();
    ASSERT_FALSE (before.empty());
    rig.savePng (rig.paint(), "equation_bending_preview.png");
    // A run for "cos(x)" is asked for, then the dialog's settings move on before it reports.
    d.settings.equation = "cos(x)";
    // Sends the request with "cos(x)". The next line changes the settings without a refresh, so no
    // request exists for "x" and the result that arrives matches no current settings.
    rig->refreshEquationPreview();
    d.settings.equation = "x";
    ASSERT_TRUE (testenv::waitFor ([&] { return !rig->isEquationGenerationPending(); }));
    ASSERT_TRUE (testenv::runPostedCalls (2));
    ASSERT_EQ (rig->getEquationPreviewNotes().size(), before.size());
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ (rig->getEquationPreviewNotes()[i].pitchPoints.size(), before[i].pitchPoints.size());
    EXPECT_EQ (rig->getNotePass().overlays.equationPreviewNotes.size(), before.size());
    // Pending and generating part ways here: the worker has nothing left to do, yet the dialog has
    // no result for what it shows.
    EXPECT_TRUE (d.generating) << "the current settings still wait for their run";
}

TEST (EquationOnRollThreads, PlaceWhileARunIsPendingPlacesTheCurrentSettingsNotesAsOneUndoStep)
{
    rollrig::RollRig rig;
    rig.addNote (72, 0.0, 1.0);
    ASSERT_TRUE (rig->openEquationDialog());
    auto* d = rig->getEquationDialog();
    typeInto (d->getEquationEditor(), "sin(3x)");
    // Asked again (one note a half beat) and placed before the message loop runs: the run cannot
    // have reported.
    d->settings.notePerStep = true;
    d->settings.stepBeats = 0.5;
    rig->refreshEquationPreview();
    // Copied because the dialog, and its settings with it, is gone once the notes are placed.
    const auto settings = d->settings;
    ASSERT_TRUE (rig->isEquationGenerationPending());
    // Empty here means postponed, not failed: the ids cannot be returned before the run has
    // reported.
    EXPECT_TRUE (rig->placeEquationNotes().empty());
    EXPECT_TRUE (rig->isEquationPlacePending());
    EXPECT_TRUE (d->getPlaceButton().isHeld()) << "Place shows pressed while it waits";
    const auto heldImage = paintDialog (*d);
    rig.savePng (heldImage, "equation_place_pending.png");
    // A point three quarters of the way down the button, in the middle of its width. Both images
    // are read at this same point, so only the held state can make the colours differ.
    const auto placeCentre = d->getPlaceButton().getBounds().getCentre().translated (0, d->getPlaceButton().getHeight() / 4);
    const auto heldColour = heldImage.getPixelAt (placeCentre.x, placeCentre.y);
    d->getPlaceButton().setHeld (false);
    const auto restColour = paintDialog (*d).getPixelAt (placeCentre.x, placeCentre.y);
    EXPECT_LT (heldColour.getBrightness(), restColour.getBrightness()) << "drawn darker while held";
    // Put back after the comparison, so the waiting Place continues with the look it had.
    d->getPlaceButton().setHeld (true);
    EXPECT_EQ (rig.sequence.getNotes().size(), 1u);

    // A successful Place closes the dialog, which makes its disappearance the sign that the notes
    // are in.
    ASSERT_TRUE (testenv::waitFor ([&] { return rig->getEquationDialog() == nullptr; }));
    const auto wanted = equation::equationToNotes (settings, rig->makeEquationSnap());
    // The default length of 16 beats at half a beat per note gives 16 / 0.5 = 32.
    ASSERT_EQ (wanted.notes.size(), 32u) << wanted.error;
    ASSERT_EQ (rig.sequence.getNotes().size(), 1u + wanted.notes.size());
    EXPECT_EQ (rig->getState().selection.noteIds.size(), wanted.notes.size());
    // Counts matching pairs of placed and wanted notes. Wanted notes start at different beats, so
    // a placed note matches one at most, and a total of 32 means each found its partner. The note
    // added at the start is not selected and is skipped.
    size_t matched = 0;
    for (const auto& n : rig.sequence.getNotes())
        if (rig->getState().selection.noteIds.count (n.id) != 0)
            for (const auto& w : wanted.notes)
                matched += (n.startBeat == w.startBeat && n.noteNumber == w.noteNumber && n.lengthBeats == w.lengthBeats) ? 1 : 0;
    EXPECT_EQ (matched, wanted.notes.size());
    EXPECT_EQ (rig.statusMessages[rig.statusMessages.size() - 1],
               "Placed " + juce::String ((int) wanted.notes.size()) + " notes from y = sin(3x)");
    // One undo has to take away all 32 notes and leave the one that was there before.
    rig.sequence.undo();
    EXPECT_EQ (rig.sequence.getNotes().size(), 1u);
}

TEST (EquationOnRollThreads, EscapeDuringAPendingPlacePlacesNothingAndRemembersTheSettings)
{
    rollrig::RollRig rig;
    ASSERT_TRUE (rig->openEquationDialog());
    auto* d = rig->getEquationDialog();
    typeInto (d->getEquationEditor(), "x^2");
    // Asks again after typeInto() has run the loop, so a run is certainly pending when Place is
    // pressed.
    rig->refreshEquationPreview();
    const auto settings = d->settings;
    EXPECT_TRUE (rig->placeEquationNotes().empty());
    ASSERT_TRUE (rig->isEquationPlacePending());
    EXPECT_TRUE (rig.key (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_EQ (rig->getEquationDialog(), nullptr);
    EXPECT_FALSE (rig->isEquationPlacePending());
    // Gives the abandoned run's result its chance to arrive; a Place that was still armed would
    // add notes now.
    ASSERT_TRUE (testenv::runPostedCalls (3));
    EXPECT_TRUE (rig.sequence.getNotes().empty());
    EXPECT_TRUE (rig->hasLastEquationSettings);
    EXPECT_TRUE (rig->lastEquationSettings == settings);

    // A pending Place that finds an error keeps the dialog open and says why.
    ASSERT_TRUE (rig->openEquationDialog());
    // Fetched again, as the earlier pointer belongs to the dialog that Escape closed.
    d = rig->getEquationDialog();
    typeInto (d->getEquationEditor(), "sqrt(-1 - x^2)");
    rig->refreshEquationPreview();
    EXPECT_TRUE (rig->placeEquationNotes().empty());
    // Waits for the Place to end rather than for the dialog to go, because after an error the
    // dialog stays.
    ASSERT_TRUE (testenv::waitFor ([&] { return !rig->isEquationPlacePending(); }));
    EXPECT_EQ (rig.statusMessages[rig.statusMessages.size() - 1], "the expression has no value anywhere in this x range");
    EXPECT_NE (rig->getEquationDialog(), nullptr);
    EXPECT_FALSE (d->getPlaceButton().isHeld());
    EXPECT_TRUE (d->getPlaceButton().isActive()) << "Place keeps its lit look";
    EXPECT_TRUE (rig.sequence.getNotes().empty());
}

// The editor tells the dialog of typed text only when posted calls run; a Place pressed before that
// (a fast typist on a busy machine) places the typed equation, not the one it replaced.
TEST (EquationOnRollThreads, PlaceRightAfterTypingPlacesTheTypedEquationNotTheOneBefore)
{
    rollrig::RollRig rig;
    ASSERT_TRUE (rig->openEquationDialog());
    auto* d = rig->getEquationDialog();
    // Lets the opening run finish, so a preview of the old equation is ready and a Place that
    // ignored the typed text would have notes to put down.
    ASSERT_TRUE (testenv::waitFor ([&] { return !rig->isEquationGenerationPending(); }));
    auto wanted = d->settings;
    wanted.equation = "cos(x)";
    ASSERT_NE (d->settings.equation, wanted.equation);
    const auto expected = equation::equationToNotes (wanted, rig->makeEquationSnap());
    const auto before = equation::equationToNotes (d->settings, rig->makeEquationSnap());
    ASSERT_FALSE (expected.notes.empty()) << expected.error;
    ASSERT_FALSE (before.notes.empty()) << before.error;
    // Note number plus the first bend value, since a bending note's number alone does not tell
    // where its curve starts.
    const auto startPitch = [] (const auto& n) { return n.noteNumber + (n.pitchPoints.empty() ? 0.0 : n.pitchPoints.front().value); };
    // A gap of more than one semitone is far above the 1e-9 tolerance used below, so notes of the
    // old equation could not pass for the new ones.
    ASSERT_GT (std::abs (startPitch (expected.notes.front()) - startPitch (before.notes.front())), 1.0)
        << "the two equations must place different notes";

    // Sets the text directly instead of through typeInto(), which would run the loop and deliver
    // the change.
    d->getEquationEditor().setText (wanted.equation, true);
    ASSERT_NE (d->settings.equation, wanted.equation) << "the change is still on its way";
    d->getPlaceButton().onClick();
    ASSERT_TRUE (testenv::waitFor ([&] { return rig->getEquationDialog() == nullptr; }));
    const auto& notes = rig.sequence.getNotes();
    // The roll starts without notes, so the whole sequence must be what was placed and can be
    // compared index by index.
    ASSERT_EQ (notes.size(), expected.notes.size());
    for (size_t i = 0; i < notes.size(); ++i)
    {
        EXPECT_EQ (notes[i].startBeat, expected.notes[i].startBeat) << i;
        EXPECT_EQ (notes[i].noteNumber, expected.notes[i].noteNumber) << i;
        ASSERT_EQ (notes[i].pitchPoints.size(), expected.notes[i].pitchPoints.size()) << i;
        for (size_t k = 0; k < notes[i].pitchPoints.size(); ++k)
            EXPECT_NEAR (notes[i].pitchPoints[k].value, expected.notes[i].pitchPoints[k].value, 1e-9) << i;
    }
    EXPECT_TRUE (rig.statusMessages[rig.statusMessages.size() - 1].endsWith ("from y = cos(x)"));
}
