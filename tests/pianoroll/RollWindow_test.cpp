#include "pianoroll/RecordSettingsGuard.h"
#include "pianoroll/PianoRollEditor.h"
#include "pianoroll/dialogs/MidiTriggerDialog.h"
#include "pianoroll/dialogs/TriggerPopoutWindow.h"
#include "support/WaitFor.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "settings/AppSettings.h"
#include "support/TestEnvironment.h"
#include "support/X11Window.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <unistd.h>

namespace
{
void pump (int ms)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
}

// The roll in a real top-level window on the test display.
struct RollWindow
{
    NoteSequence sequence;
    QuillotoneAudioProcessor* processor;
    std::unique_ptr<PianoRollEditor> roll;
    std::unique_ptr<juce::DocumentWindow> window;
    testenv::X11Session x11;
    unsigned long xWindow = 0;

    explicit RollWindow (const char* title, QuillotoneAudioProcessor* p = nullptr) : processor (p)
    {
        // The same scale whatever an earlier test of this process left (a processor made here
        // counts the process as a plug-in, which has its own scale).
        AppSettings::instance().uiScale = AppSettings::instance().uiScalePlugin = 100;
        roll = std::make_unique<PianoRollEditor> (sequence, processor);
        roll->setSize (1000, 600);
        window = std::make_unique<juce::DocumentWindow> (title, juce::Colours::black, 0, true);
        window->setUsingNativeTitleBar (true);
        window->setContentNonOwned (roll.get(), true);
        window->setTopLeftPosition (40, 40);
        window->setVisible (true);
        xWindow = x11.waitForWindow (title, ::getpid(), 5000, [] { pump (20); });
        handled();
    }

    // Waits until the window has handled every input sent so far (false at the ceiling).
    bool handled() { return x11.waitUntilHandled (xWindow, testenv::waitCeilingMs, [] { pump (10); }); }

    // The pointer moved to a point of the roll and seen there.
    bool moveTo (juce::Point<float> inRoll)
    {
        x11.movePointer (screenPointOf (inRoll));
        return handled();
    }

    // Waits until a press now cannot pair with the last one into a double click.
    static void waitPastDoubleClickTime()
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) juce::MouseEvent::getDoubleClickTimeout() + 100;
        testenv::waitFor ([end] { return juce::Time::getMillisecondCounter() >= end; }, [] { pump (10); });
    }

    ~RollWindow()
    {
        window->clearContentComponent();
        window.reset();
        roll.reset();
    }

    juce::Image capture()
    {
        window->toFront (false); // other tests' windows share the display
        x11.raise (xWindow);
        // Input first, then the paints it asked for; the second exchange returns once the server
        // has drawn them, as the window's requests are served in order.
        handled();
        if (auto* peer = window->getPeer())
            peer->performAnyPendingRepaintsNow();
        handled();
        return x11.capture (xWindow);
    }

    // Captures until `accept` holds for the picture (the display is shared and may lag), up to 3 s.
    template <typename Accept>
    juce::Image captureUntil (Accept accept)
    {
        auto image = capture();
        for (int i = 0; i < 20 && !accept (image); ++i)
        {
            w().repaint();
            image = capture();
        }
        return image;
    }
    juce::Component& w() { return *roll; }

    juce::Point<int> screenPointOf (juce::Point<float> inRoll)
    {
        return roll->localPointToGlobal (inRoll).roundToInt();
    }
};

using Blob = testenv::ColourBlob;

// The notes on screen (the default note colours, large enough to be a note).
std::vector<Blob> noteBlobs (const juce::Image& image)
{
    // Below the top bar, the navigation strip and the loop flags under the ruler, whose lit parts
    // share the notes' green, and off the button column on the right (the lit lane button, the
    // export button), which lights too.
    auto blobs = testenv::findNoteBlobs (image, 40, 104);
    blobs.erase (std::remove_if (blobs.begin(), blobs.end(), [&] (const auto& b) { return b.box.getX() > image.getWidth() - 70; }),
                 blobs.end());
    return blobs;
}

void savePng (const juce::Image& image, const char* name)
{
    const juce::File file ((testenv::makeTempSubfolder ("rollwin") / name).string());
    juce::FileOutputStream out (file);
    juce::PNGImageFormat().writeImageToStream (image, out);
}
// What the editor's loop does: the transport position handed to the roll on each tick. The timer
// also plays the audio blocks the device would.
struct EditorLoop : juce::Timer
{
    QuillotoneAudioProcessor& p;
    PianoRollEditor& roll;
    juce::AudioBuffer<float> buffer { 2, 512 };
    juce::MidiBuffer midi;
    EditorLoop (QuillotoneAudioProcessor& proc, PianoRollEditor& r) : p (proc), roll (r) {}
    void timerCallback() override
    {
        for (int i = 0; i < 3; ++i)
        {
            midi.clear();
            p.processBlock (buffer, midi);
        }
        roll.setExternalPlayheadActive (p.isInternalTransportPlaying());
        roll.setExternalPlayhead (p.getInternalPosition());
    }
};
} // namespace

TEST (RollWindow, ThreeNotesShowAndTheWheelZoomsAndPansThem)
{
    RollWindow w ("Quillotone roll window test");
    ASSERT_TRUE (w.x11.isOpen());
    ASSERT_NE (w.xWindow, 0u);
    w.sequence.addNote (74, 2.0, 2.0);
    w.sequence.addNote (70, 6.0, 2.0);
    w.sequence.addNote (66, 10.0, 2.0);
    w.roll->resyncFromSequence();
    w.roll->repaint();

    const auto first = w.captureUntil ([] (const juce::Image& i) { return noteBlobs (i).size() == 3; });
    savePng (first, "window-three-notes.png");
    const auto before = noteBlobs (first);
    ASSERT_EQ (before.size(), 3u);

    // Ctrl + wheel up over the middle note widens every note.
    const auto& v = w.roll->getView();
    const auto widened = [&] (const juce::Image& i) {
        const auto b = noteBlobs (i);
        return b.size() == 3 && b[1].box.getWidth() > before[1].box.getWidth() + 10;
    };
    w.moveTo ({ v.beatToX (7.0), v.noteNumberToY (70) + 5.0f });
    w.x11.wheel (6, true); // about x1.4 at one X11 click per 50/256 of a wheel step
    w.handled(); // the rest of the wheel's clicks
    const auto zoomedImage = w.captureUntil (widened);
    savePng (zoomedImage, "window-zoomed.png");
    const auto zoomed = noteBlobs (zoomedImage);
    ASSERT_EQ (zoomed.size(), 3u);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_GT (zoomed[i].box.getWidth(), before[i].box.getWidth() + 10) << i;

    // Shift with the wheel down moves them left, keeping their widths.
    const auto movedLeft = [&] (const juce::Image& i) {
        const auto b = noteBlobs (i);
        return !b.empty() && b.back().box.getX() < zoomed.back().box.getX() - 10;
    };
    w.moveTo ({ v.beatToX (7.0), v.noteNumberToY (70) + 5.0f });
    w.x11.wheel (-2, false, true); // Shift: across the beats
    w.handled();
    const auto panned = w.captureUntil (movedLeft);
    savePng (panned, "window-panned.png");
    const auto moved = noteBlobs (panned);
    ASSERT_FALSE (moved.empty());
    EXPECT_LT (moved.back().box.getX(), zoomed.back().box.getX() - 10);
    EXPECT_NEAR (moved.back().box.getWidth(), zoomed.back().box.getWidth(), 3);
}

TEST (RollWindow, FollowingThePlayingTransportMovesTheView)
{
    QuillotoneAudioProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    RollWindow w ("Quillotone roll follow test", &processor);
    ASSERT_NE (w.xWindow, 0u);
    w.roll->setFollowMode (1);

    EditorLoop loop (processor, *w.roll);

    const float start = w.roll->getView().scrollX;
    const auto before = w.capture();
    processor.setLoopWrapRange (0.0, 1000.0); // no wrap at the empty sketch's end
    processor.setInternalPosition (40.0);
    processor.startInternalTransport();
    loop.startTimer (33);
    // Beat 40 starts far right of the first view, so the view has followed once it shows the line.
    const auto showsPlayhead = [&] {
        const float x = w.roll->getView().beatToX (w.roll->getPlayheadBeat());
        return x > (float) w.roll->getView().keyColumnWidth && x < (float) w.roll->getWidth();
    };
    // Past 40 only once the loop has run blocks and handed the roll its playhead: the roll alone reads
    // the waiting 40 from the processor, and would fall back to its own 0 at the stop below.
    testenv::waitFor ([&] { return processor.getInternalPosition() > 40.0 && w.roll->getPlayheadBeat() > 40.0 && showsPlayhead(); },
                      [] { pump (20); });
    loop.stopTimer();
    processor.stopInternalTransport();
    EXPECT_NE (w.roll->getView().scrollX, start);
    EXPECT_GT (w.roll->getPlayheadBeat(), 39.0);
    EXPECT_TRUE (showsPlayhead());
    const auto after = w.capture();
    savePng (after, "window-following.png");
    // The window shows it: the ruler's numbers and the grid moved under the centred playhead.
    int changed = 0;
    for (int y = 30; y < 120; y += 2)
        for (int x = 60; x < std::min (before.getWidth(), after.getWidth()); x += 3)
            changed += before.getPixelAt (x, y) != after.getPixelAt (x, y) ? 1 : 0;
    EXPECT_GT (changed, 100);
}

TEST (RollWindow, AClickDrawsANoteAClickSelectsItAndADragMovesIt)
{
    RollWindow w ("Quillotone roll pointer test");
    ASSERT_TRUE (w.x11.isOpen());
    ASSERT_NE (w.xWindow, 0u);
    auto& v = w.roll->getView();
    v.scrollY = (float) (127 - 60) - v.getVisibleRows() * 0.5f; // MIDI 60 in the middle
    v.scrollX = 0.0f;
    w.roll->repaint();
    w.capture(); // one frame, so the zones exist

    const auto cell = [&v] (double beat, int note) { return juce::Point<float> (v.beatToX (beat), v.noteNumberToY (note) + v.getRowHeight() * 0.5f); };
    w.moveTo (cell (2.1, 60));
    w.x11.click();
    w.handled();
    const auto drawn = w.capture();
    savePng (drawn, "window-drawn.png");
    ASSERT_EQ (w.sequence.getNoteCount(), 1);
    const auto note = w.sequence.getNotes().front();
    EXPECT_EQ (note.noteNumber, 60);
    EXPECT_DOUBLE_EQ (note.startBeat, 2.0);
    const auto blobs = noteBlobs (drawn);
    ASSERT_EQ (blobs.size(), 1u);
    EXPECT_TRUE (blobs[0].box.expanded (2).contains (w.roll->localPointToGlobal (cell (2.3, 60)).roundToInt()
                                                     - w.x11.screenBounds (w.xWindow).getPosition()));

    // A click on it keeps it the selected, current note and changes nothing (presses come apart by
    // more than the double-click time, which would otherwise make them one double click).
    w.roll->getState().selection.clear();
    RollWindow::waitPastDoubleClickTime();
    w.moveTo (cell (2.4, 60));
    w.x11.click();
    w.handled();
    EXPECT_EQ (w.roll->getState().selection.primaryNoteId, note.id);
    EXPECT_EQ (w.sequence.getUndoDepth(), 1);

    // Dragged one beat right in several motion events.
    RollWindow::waitPastDoubleClickTime();
    w.x11.buttonDown();
    for (int k = 1; k <= 6; ++k)
        w.moveTo (cell (2.4 + k / 6.0, 60));
    w.x11.buttonUp();
    const auto moved = w.capture();
    savePng (moved, "window-moved.png");
    ASSERT_EQ (w.sequence.getNoteCount(), 1);
    EXPECT_DOUBLE_EQ (w.sequence.getNotes().front().startBeat, 3.0);
    EXPECT_EQ (w.sequence.getNotes().front().noteNumber, 60);
    EXPECT_EQ (w.sequence.getUndoDepth(), 2) << "drawing and moving: one step each";
    const auto after = noteBlobs (moved);
    ASSERT_EQ (after.size(), 1u);
    EXPECT_GT (after[0].box.getX(), blobs[0].box.getX() + (int) (v.getPixelsPerBeat() * 0.8f));

    // Its end edge dragged one beat further in several motion events makes it longer.
    RollWindow::waitPastDoubleClickTime();
    const double length = w.sequence.getNotes().front().lengthBeats;
    const auto edge = cell (3.0 + length, 60) + juce::Point<float> (-2.0f, 0.0f);
    w.moveTo (edge);
    w.x11.buttonDown();
    for (int k = 1; k <= 5; ++k)
        w.moveTo (edge + juce::Point<float> (v.getPixelsPerBeat() * (float) k / 5.0f, 0.0f));
    w.x11.buttonUp();
    const auto longer = w.capture();
    savePng (longer, "window-longer.png");
    EXPECT_DOUBLE_EQ (w.sequence.getNotes().front().lengthBeats, length + 1.0);
    EXPECT_DOUBLE_EQ (w.sequence.getNotes().front().startBeat, 3.0);
    const auto grown = noteBlobs (longer);
    ASSERT_EQ (grown.size(), 1u);
    EXPECT_GT (grown[0].box.getWidth(), after[0].box.getWidth() + (int) (v.getPixelsPerBeat() * 0.8f));
}

TEST (RollWindow, ACtrlShiftAltClickWritesThePaintProbe)
{
    RollWindow w ("Quillotone roll probe test");
    ASSERT_NE (w.xWindow, 0u);
    w.sequence.addNote (70, 4.0, 2.0);
    w.roll->resyncFromSequence();
    w.roll->repaint();
    w.capture();
    const auto& v = w.roll->getView();
    const auto file = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory)
                          .getChildFile ("Quillotone")
                          .getChildFile ("paint_probe.txt");
    file.deleteFile();
    w.roll->getMouse().probeHooks.copyToClipboard = [] (const juce::String&) {}; // leave the display's clipboard alone

    w.moveTo ({v.beatToX (5.0), v.noteNumberToY (70) + v.getRowHeight() * 0.5f});
    w.x11.modifierKeys (true, true, true, true);
    w.handled();
    w.x11.click();
    w.handled();
    w.x11.modifierKeys (false, true, true, true);
    w.handled();
    ASSERT_TRUE (file.existsAsFile());
    const auto text = file.loadFileAsString();
    EXPECT_TRUE (text.contains ("drawNotes"));
    EXPECT_TRUE (text.contains ("drawGrid"));
    EXPECT_EQ (w.sequence.getNoteCount(), 1) << "the probe press edits nothing";
}

// The Perform tool while the internal transport loops two bars: a real press held on the roll arms
// the capture, each wrap commits the pass as one note, the window shows it at its next paint, and
// the release ends the take.
TEST (RollWindow, APerformCaptureCommitsOneNotePerLoopWrapAndTheWindowShowsIt)
{
    QuillotoneAudioProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    processor.setTempoBpm (240.0); // two bars pass in two seconds
    RollWindow w ("Quillotone roll perform test", &processor);
    ASSERT_NE (w.xWindow, 0u);
    // Reduction off: each pass keeps every sample it captured.
    rollrig::RecordSettingsGuard keep;
    keep.s.recordSimplifyMode = 2;
    keep.s.recordCaptureLFOs = false;
    w.roll->setFollowMode (0);
    w.roll->setTool (6);
    const float rowY = w.roll->getView().noteNumberToY (72) + w.roll->getView().getRowHeight() * 0.5f;
    w.roll->getPlumbing().pointer = [rowY] { return juce::Point<float> (300.0f, rowY); };

    EditorLoop loop (processor, *w.roll);

    const auto before = w.capture();
    const auto blobsBefore = noteBlobs (before).size();
    processor.setLoopWrapRange (0.0, 8.0);
    processor.setInternalPosition (0.0);
    processor.startInternalTransport();
    loop.startTimer (10);
    w.moveTo ({ 300.0f, rowY });
    w.x11.buttonDown();
    testenv::waitFor ([&] { return w.roll->getState().performCapturing; }, [] { pump (10); });
    ASSERT_TRUE (w.roll->getState().performCapturing) << "the press armed the capture and the next tick started it";

    const auto waitForNotes = [&w] (int count)
    {
        testenv::waitFor ([&] { return w.sequence.getNoteCount() >= count; }, [] { pump (20); });
        return w.sequence.getNoteCount();
    };
    EXPECT_EQ (waitForNotes (1), 1) << "the first wrap commits the first pass";
    const auto firstNote = w.sequence.getNotes();
    const auto shown = w.captureUntil ([&] (const juce::Image& image) { return noteBlobs (image).size() > blobsBefore; });
    savePng (shown, "window-perform-capture.png");
    EXPECT_GT (noteBlobs (shown).size(), blobsBefore) << "the committed note is painted";

    EXPECT_EQ (waitForNotes (2), 2) << "the next wrap commits the next pass";
    w.x11.buttonUp();
    testenv::waitFor ([&] { return !w.roll->getState().performCapturing; }, [] { pump (10); });
    EXPECT_FALSE (w.roll->getState().performCapturing) << "the release ends the take";
    loop.stopTimer();
    processor.stopInternalTransport();
    ASSERT_FALSE (firstNote.empty());
    EXPECT_NEAR (firstNote[0].noteNumber, 72, 1);
    EXPECT_GE (firstNote[0].pitchPoints.size(), 3u) << "the pass's samples became its curve";
    EXPECT_LE (w.sequence.getNoteCount(), 3);
}

TEST (RollWindow, ThePoppedOutTriggerDialogIsATopLevelWindowAndItsCloseDocks)
{
    QuillotoneAudioProcessor processor;
    RollWindow w ("roll with trigger dialog", &processor);
    ASSERT_NE (w.xWindow, 0u);
    w.roll->toggleTriggerDialog();
    auto* dialog = w.roll->getTriggerDialog();
    ASSERT_NE (dialog, nullptr);
    const auto docked = dialog->getBounds();
    dialog->onPopOut();
    ASSERT_NE (w.roll->getTriggerPopoutWindow(), nullptr);

    const auto popout = w.x11.waitForWindow ("MIDI Triggers - Quillotone", ::getpid(), testenv::waitCeilingMs, [] { pump (20); });
    ASSERT_NE (popout, 0u) << "no top-level window with the title";
    EXPECT_NE (popout, w.xWindow);
    const auto mapped = [&] (unsigned long id)
    {
        const auto all = w.x11.mappedWindowsOf (::getpid());
        return std::find (all.begin(), all.end(), id) != all.end();
    };
    ASSERT_TRUE (testenv::waitFor ([&] { return mapped (popout); }, [] { pump (20); }));
    const auto bounds = w.x11.screenBounds (popout);
    EXPECT_GE (bounds.getWidth(), dialog->getWidth()) << "the window fits the dialog";

    // Its close button docks the dialog back where it was; the window goes from the screen.
    w.roll->getTriggerPopoutWindow()->closeButtonPressed();
    EXPECT_EQ (w.roll->getTriggerPopoutWindow(), nullptr);
    EXPECT_EQ (dialog->getParentComponent(), w.roll.get());
    EXPECT_EQ (dialog->getBounds(), docked);
    EXPECT_TRUE (testenv::waitFor ([&] { return !mapped (popout); }, [] { pump (20); })) << "the window stays on screen";
    w.roll->closeTriggerDialog();
}
