#include "processor/QuillotoneAudioProcessor.h"
#include "support/ChildProgram.h"
#include "support/WaitFor.h"
#include "support/TestEnvironment.h"
#include "support/X11Window.h"

#include <gtest/gtest.h>

#include <functional>

#include <csignal>

namespace
{
// The standalone's saved state: its properties file with the processor state under "filterState".
juce::File settingsFile()
{
    return juce::File (juce::String (testenv::homeFolder().string())).getChildFile (".config/Quillotone/Quillotone.settings");
}

void saveSketchWithThreeNotes()
{
    QuillotoneAudioProcessor processor;
    auto& notes = processor.getLiveSequence();
    notes.addNote (74, 1.0, 1.5);
    notes.addNote (70, 3.0, 1.5);
    notes.addNote (66, 5.0, 1.5);
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    juce::PropertiesFile::Options options;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    settingsFile().getParentDirectory().createDirectory();
    juce::PropertiesFile props (settingsFile(), options);
    props.setValue ("filterState", state.toBase64Encoding());
    ASSERT_TRUE (props.save());
}

using Blob = testenv::ColourBlob;

// The notes on screen, below the header bar (whose badges are green too).
std::vector<Blob> greenBlobs (const juce::Image& image)
{
    return testenv::findNoteBlobs (image, 150, 110);
}

// Raises the window and captures until `accept` holds for the picture, up to about 4 s: other
// tests' windows share the display and a freshly started program takes a moment to paint.
template <typename Accept>
juce::Image captureUntil (testenv::X11Session& x11, unsigned long window, Accept accept)
{
    juce::Image image;
    for (int i = 0; i < 20; ++i)
    {
        x11.raise (window);
        juce::Thread::sleep (200);
        image = x11.capture (window);
        if (accept (image))
            break;
    }
    return image;
}

void save (const juce::Image& image, const juce::File& file)
{
    testenv::X11Session::savePng (image, file);
}
} // namespace

TEST (RollInStandalone, TheSavedSketchShowsItsNotesAndTheWheelZoomsAndPans)
{
    const juce::File folder (juce::String (testenv::makeTempSubfolder ("standalone-roll").string()));
    saveSketchWithThreeNotes();
    testenv::ChildProgram program (QUILLOTONE_STANDALONE_PATH, {}, folder.getChildFile ("program.log"));
    ASSERT_TRUE (program.started());
    testenv::X11Session x11;
    ASSERT_TRUE (x11.isOpen());
    ASSERT_NE (x11.waitForWindow ("Quillotone", program.processId(), 20000), 0u)
        << folder.getChildFile ("program.log").loadFileAsString();
    juce::Thread::sleep (1500); // the window takes its first size, then paints the restored sketch
    // The program takes the system's title bar once, which replaces its window: look it up again.
    const auto window = x11.waitForLargestWindowOf (program.processId(), 5000);
    ASSERT_NE (window, 0u);
    const auto bounds = x11.screenBounds (window);
    const auto first = captureUntil (x11, window, [] (const juce::Image& i) { return greenBlobs (i).size() == 3; });
    save (first, folder.getChildFile ("standalone-three-notes.png"));
    const auto before = greenBlobs (first);
    ASSERT_EQ (before.size(), 3u) << folder.getFullPathName();

    // Ctrl + wheel over the middle note widens the notes; Shift + wheel then moves them.
    // Under load another test's window can take the clicks meant for this one: a turn that
    // changed nothing is sent again (at most three times), since the picture tells.
    const auto turnUntil = [&] (const std::function<void()>& turn, const std::function<bool (const juce::Image&)>& accept)
    {
        juce::Image image;
        for (int attempt = 0; attempt < 3; ++attempt)
        {
            x11.raise (window);
            x11.movePointer (bounds.getPosition() + before[1].box.getCentre());
            juce::Thread::sleep (100);
            turn();
            image = captureUntil (x11, window, accept);
            if (accept (image))
                break;
        }
        return image;
    };
    const auto zoomedImage = turnUntil ([&] { x11.wheel (6, true); }, // about x1.4 at one X11 click per 50/256 of a wheel step
                                        [&] (const juce::Image& i) {
                                            const auto b = greenBlobs (i);
                                            return !b.empty() && b.back().box.getWidth() > before.back().box.getWidth() + 10;
                                        });
    save (zoomedImage, folder.getChildFile ("standalone-zoomed.png"));
    const auto zoomed = greenBlobs (zoomedImage);
    ASSERT_FALSE (zoomed.empty());
    EXPECT_GT (zoomed.back().box.getWidth(), before.back().box.getWidth() + 10); // the last note stays whole in view

    const auto pannedImage = turnUntil ([&] { x11.wheel (-2, false, true); }, // Shift: across the beats
                                        [&] (const juce::Image& i) {
                                            const auto b = greenBlobs (i);
                                            return !b.empty() && b.back().box.getX() < zoomed.back().box.getX() - 10;
                                        });
    save (pannedImage, folder.getChildFile ("standalone-panned.png"));
    const auto panned = greenBlobs (pannedImage);
    ASSERT_FALSE (panned.empty());
    EXPECT_LT (panned.back().box.getX(), zoomed.back().box.getX() - 10);

    program.signal (SIGTERM);
    EXPECT_EQ (program.waitForExit (testenv::waitCeilingMs), 0);
}
