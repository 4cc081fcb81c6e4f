#include "pianoroll/StandaloneRig.h"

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

void save (const juce::Image& image, const juce::File& file)
{
    testenv::X11Session::savePng (image, file);
}
} // namespace

TEST (RollInStandalone, TheSavedSketchShowsItsNotesAndTheWheelZoomsAndPans)
{
    saveSketchWithThreeNotes();
    standalone::RunningProgram run ("standalone-roll");
    ASSERT_TRUE (run.start()) << run.log.loadFileAsString();
    const auto& folder = run.folder;
    const auto first = run.captureUntil ([] (const juce::Image& i) { return greenBlobs (i).size() == 3; });
    save (first, folder.getChildFile ("standalone-three-notes.png"));
    const auto before = greenBlobs (first);
    ASSERT_EQ (before.size(), 3u) << folder.getFullPathName();

    // Ctrl + wheel over the middle note widens the notes; Shift + wheel then moves them. Each turn
    // goes in once the pointer is seen over the note, and is handled before the picture is read.
    ASSERT_TRUE (run.moveTo (run.bounds.getPosition() + before[1].box.getCentre()));
    run.x11.wheel (6, true); // about x1.4 at one X11 click per 50/256 of a wheel step
    EXPECT_TRUE (run.handled());
    const auto zoomedImage = run.captureUntil ([&] (const juce::Image& i) {
        const auto b = greenBlobs (i);
        return !b.empty() && b.back().box.getWidth() > before.back().box.getWidth() + 10;
    });
    save (zoomedImage, folder.getChildFile ("standalone-zoomed.png"));
    const auto zoomed = greenBlobs (zoomedImage);
    ASSERT_FALSE (zoomed.empty());
    EXPECT_GT (zoomed.back().box.getWidth(), before.back().box.getWidth() + 10); // the last note stays whole in view

    run.x11.wheel (-2, false, true); // Shift: across the beats
    EXPECT_TRUE (run.handled());
    const auto pannedImage = run.captureUntil ([&] (const juce::Image& i) {
        const auto b = greenBlobs (i);
        return !b.empty() && b.back().box.getX() < zoomed.back().box.getX() - 10;
    });
    save (pannedImage, folder.getChildFile ("standalone-panned.png"));
    const auto panned = greenBlobs (pannedImage);
    ASSERT_FALSE (panned.empty());
    EXPECT_LT (panned.back().box.getX(), zoomed.back().box.getX() - 10);

    run.program->signal (SIGTERM);
    EXPECT_EQ (run.program->waitForExit (testenv::waitCeilingMs), 0) << run.log.loadFileAsString();
}
