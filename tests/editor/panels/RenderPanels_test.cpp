/*
 * Checks the panels by painting them into off-screen images and sampling pixels, and by calling
 * their mouse handlers directly with made-up events. Hooks such as the drag, save and folder
 * callbacks are replaced by recorders, so a test can count what a gesture caused. The plain tests
 * build a single panel, while the fixture tests build a whole editor on a processor and follow its
 * modal frames. Work that finishes later, such as a render or a started process, is awaited by
 * pumping messages with a time limit. Painted images and scratch files go to one folder under the
 * system's temp directory and stay there between runs.
 */
#include "ui/StandardCursors.h"
// The render's panels as painted and pressed: the progress bar's ends, the result panel's drag zone
// plain and hovered, its header and statistics, drags out only from the zone and once per press,
// SHOW IN FOLDER through the opener without a shell, the frames hiding the plug-in's editor, and
// the scan entry refusing a render that the full layer list would refuse afterwards.
#include "editor/QuillotoneAudioProcessorEditor.h"
#include "editor/FakeWindowing.h"
#include "editor/Scale100.h"
#include "editor/panels/RevealInFolder.h"
#include "editor/panels/ScanEntryComp.h"
#include "extraction/ScanLayerList.h"
#include "processor/InstrumentSelection.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "settings/AppSettings.h"
#include "settings/ThemeColours.h"

#include "support/MessagePump.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace quillotone;

namespace
{
    // Creating a folder that already exists does no harm, so callers can write at once. Nothing
    // empties it, so a test that waits for a file to appear has to remove the old one first.
    juce::File panelFolder()
    {
        auto f = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("render-panels-test");
        f.createDirectory();
        return f;
    }

    // Returns the painted image for pixel checks and also leaves it as a PNG to look at.
    juce::Image paintOf (juce::Component& c, const juce::String& png)
    {
        juce::Image image (juce::Image::ARGB, c.getWidth(), c.getHeight(), true);
        {
            juce::Graphics g (image);
            // An opaque backdrop gives translucent parts a fixed colour to blend with, so sampled
            // pixels don't depend on an empty image.
            g.fillAll (juce::Colour (0xFF101010));
            c.paintEntireComponent (g, true);
        }
        juce::FileOutputStream out (panelFolder().getChildFile (png));
        // A FileOutputStream opens an existing file at its end. Without the rewind and the
        // truncate, a second run would append its PNG after the first, or leave a longer old tail
        // behind.
        out.setPosition (0);
        out.truncate();
        juce::PNGImageFormat().writeImageToStream (image, out);
        return image;
    }

    // Channels within a few steps of each other (antialiasing and gradients blend a little).
    bool near (juce::Colour a, juce::Colour b, int tolerance = 6)
    {
        // The channels are bytes promoted to int before the subtraction, so 10 - 20 gives -10 and
        // doesn't wrap. A difference equal to the tolerance passes, and alpha isn't compared.
        return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
               && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
    }

    // Both points are in the component's own coordinates. The drag distance is measured from
    // downAt to at, so a press or a plain move passes the same point twice. The event carries no
    // button flags and says the mouse wasn't dragged.
    juce::MouseEvent mouse (juce::Component& c, juce::Point<float> at, juce::Point<float> downAt)
    {
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c,
                                 juce::Time::getCurrentTime(), downAt, juce::Time::getCurrentTime(), 1, false);
    }

    // The hooks capture this, so an instance must stay where it was built for as long as its panel
    // can call them.
    struct ResultPanel
    {
        juce::File file;
        std::unique_ptr<AudioExportResultComp> panel;
        int drags = 0, saves = 0;
        std::vector<juce::File> opened;

        explicit ResultPanel (const juce::String& statistics = "120 MIDI events   peak -3.2 dBFS")
        {
            file = panelFolder().getChildFile ("Quillotone_render_test.wav");
            // The panel needs a real file on disk, because a missing one isn't dragged. Instances
            // share this path: building a second one rewrites the first one's file.
            file.replaceWithText ("RIFF");
            panel = std::make_unique<AudioExportResultComp> (file, "12.3s", "2.1 MB", "24-bit 48kHz WAV", statistics);
            panel->dragFileOut = [this] (const juce::File& f)
            {
                EXPECT_EQ (f, file);
                ++drags;
            };
            panel->onSaveAs = [this] { ++saves; };
            panel->openFolder = [this] (const juce::File& folder) { opened.push_back (folder); };
        }

        // A press at one point, the pointer moved to another, then the release.
        void pressAndMove (juce::Point<float> from, juce::Point<float> to, bool release = true)
        {
            // All three events carry the same press point, so the panel measures the movement from
            // where the gesture began. With release false the press stays open and the caller can
            // drag on, then must send the mouseUp itself.
            panel->mouseDown (mouse (*panel, from, from));
            panel->mouseDrag (mouse (*panel, to, from));
            if (release)
                panel->mouseUp (mouse (*panel, to, from));
        }
    };

    // Members are built from top to bottom and destroyed in reverse, so the scale and the
    // windowing are in place before the processor and the editor exist.
    struct RenderPanelsTest : ::testing::Test
    {
        edtest::Scale100 scale;
        FakeWindowing windowing;
        QuillotoneAudioProcessor processor;
        std::unique_ptr<QuillotoneAudioProcessorEditor> editor;
        std::vector<std::pair<juce::String, juce::String>> boxes;

        void SetUp() override
        {
            // Set before the editor is built, so its constructor already finds this value in the
            // shared settings.
            AppSettings::instance().showSynthQuickStart = false;
            editor = std::make_unique<QuillotoneAudioProcessorEditor> (processor);
            editor->setSize (1400, 850);
            // Boxes are recorded instead of opened, so no dialog can hold up a test.
            editor->showInfoBox = [this] (const juce::String& t, const juce::String& m) { boxes.emplace_back (t, m); };
            editor->showWarningBox = [this] (const juce::String& t, const juce::String& m) { boxes.emplace_back (t, m); };
            editor->startAudioExport = nullptr;
        }
        void TearDown() override
        {
            // The editor holds on to the processor, so it has to go first. The predicate never
            // becomes true, so the pump runs its full 50 ms and delivers messages still queued
            // while the processor is alive.
            editor = nullptr;
            testenv::pumpUntil ([] { return false; }, 50);
        }
    };
} // namespace

TEST (ExportProgressPaint, TheBarIsAPillAtTheStartAndFillsTheTrackAtTheEnd)
{
    // The panel shares this value with the test, which stores a new fraction and paints again
    // instead of running a render.
    auto progress = std::make_shared<std::atomic<float>> (0.0f);
    ExportProgressComp panel (progress, false);
    // The pixel positions below only make sense at this size, so a changed size stops the test
    // here.
    ASSERT_EQ (panel.getWidth(), 360);
    ASSERT_EQ (panel.getHeight(), 62);
    const juce::Colour green (0xFF22C55E), track (0xFF0B1322);

    auto image = paintOf (panel, "progress-0.png");
    EXPECT_TRUE (panel.titleText().endsWith (" - 0%")) << panel.titleText();
    EXPECT_TRUE (panel.titleText().startsWith ("Rendering offline - "));
    EXPECT_TRUE (near (image.getPixelAt (16, 30), green)) << "a 13-px pill at 0";
    EXPECT_TRUE (near (image.getPixelAt (28, 30), track)) << "the track beyond it";

    progress->store (1.0f);
    image = paintOf (panel, "progress-100.png");
    EXPECT_TRUE (panel.titleText().endsWith (" - 100%"));
    EXPECT_TRUE (near (image.getPixelAt (180, 30), green));
    EXPECT_TRUE (near (image.getPixelAt (343, 30), green)) << "the whole track";

    progress->store (0.5f);
    ExportProgressComp scan (progress, true);
    EXPECT_EQ (scan.titleText(), "Rendering for Scan - 50%");
    // The samples lie 10 px either side of the middle, 360 / 2 = 180, so at one half the fill has
    // to end between 170 and 190.
    image = paintOf (scan, "progress-50.png");
    EXPECT_TRUE (near (image.getPixelAt (170, 30), green));
    EXPECT_TRUE (near (image.getPixelAt (190, 30), track));
}

TEST (AudioExportResultPaint, TheDragZoneLightsUpWhileHoveredAndTheHeaderJoinsItsFacts)
{
    ResultPanel r;
    auto& panel = *r.panel;
    ASSERT_EQ (panel.getWidth(), 380);
    ASSERT_EQ (panel.getHeight(), 190);
    // The bytes c2 b7 are the UTF-8 form of the middle dot, so the text has to go through
    // fromUTF8. The space after each b7 also ends the hex escape.
    EXPECT_EQ (panel.headerText(), juce::String::fromUTF8 ("12.3s \xc2\xb7 2.1 MB \xc2\xb7 24-bit 48kHz WAV"));

    auto plain = paintOf (panel, "result-plain.png");
    EXPECT_TRUE (near (plain.getPixelAt (0, 72), juce::Colour (0xFF334155), 10)) << "the plain outline";
    EXPECT_FALSE (panel.isDragZoneHovered());

    panel.mouseMove (mouse (panel, {190.0f, 60.0f}, {190.0f, 60.0f}));
    EXPECT_TRUE (panel.isDragZoneHovered());
    EXPECT_EQ (panel.getMouseCursor(), standardCursor (juce::MouseCursor::DraggingHandCursor));
    auto hovered = paintOf (panel, "result-hovered.png");
    // The accent is read from the theme instead of written out, and the tolerance is wide because
    // a thin outline blends with what lies around it.
    EXPECT_TRUE (near (hovered.getPixelAt (0, 72), juce::Colour (PianoColors::accent()), 24)) << "the accent outline";
    EXPECT_NE (hovered.getPixelAt (190, 50), plain.getPixelAt (190, 50)) << "the zone's fill follows the hover";

    panel.mouseMove (mouse (panel, {40.0f, 175.0f}, {40.0f, 175.0f}));
    EXPECT_FALSE (panel.isDragZoneHovered());
    EXPECT_EQ (panel.getHoveredButton(), 1);
    EXPECT_EQ (panel.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
    // Leaving the panel has to clear the hovered button: 1 is the button under (40, 175), 0 means
    // none.
    panel.mouseExit (mouse (panel, {-5.0f, 175.0f}, {-5.0f, 175.0f}));
    EXPECT_EQ (panel.getHoveredButton(), 0);

    ResultPanel silent ("0 MIDI events   peak SILENT");
    paintOf (*silent.panel, "result-silent.png");
    EXPECT_TRUE (silent.panel->getStatistics().endsWith ("peak SILENT"));
}

TEST (AudioExportResultMouse, OnlyAPressInTheZoneDragsTheFileOnceItMovedFivePixels)
{
    ResultPanel r;
    auto& panel = *r.panel;
    // Taken from the panel's own bounds, so the presses still hit the buttons if the layout moves.
    const auto saveAt = panel.getSaveAsBounds().getCentre().toFloat();
    const auto showAt = panel.getShowInFolderBounds().getCentre().toFloat();

    // The pointer is released 60 px above the button and the save still counts once: where the
    // press began decides, not where it ends.
    r.pressAndMove (saveAt, saveAt.translated (0.0f, -60.0f));
    EXPECT_EQ (r.saves, 1);
    r.pressAndMove (showAt, showAt.translated (0.0f, -60.0f));
    ASSERT_EQ (r.opened.size(), 1u);
    EXPECT_EQ (r.opened[0], r.file.getParentDirectory()) << "the render's folder";
    EXPECT_EQ (r.drags, 0) << "the buttons never drag";

    const juce::Point<float> zone (100.0f, 60.0f);
    r.pressAndMove (zone, zone.translated (4.0f, 0.0f));
    EXPECT_EQ (r.drags, 0) << "4 px";
    // 3 across and 4 down is a straight-line distance of 5, so the threshold is inclusive and
    // isn't measured per axis. The press is left open for the next drag.
    r.pressAndMove (zone, zone.translated (3.0f, 4.0f), false);
    EXPECT_EQ (r.drags, 1) << "5 px";
    // About 41 px from the press, far past the threshold, yet the count stays at 1 until a release
    // starts things afresh.
    panel.mouseDrag (mouse (panel, zone.translated (40.0f, 10.0f), zone));
    EXPECT_EQ (r.drags, 1) << "one drag per press";
    panel.mouseUp (mouse (panel, zone.translated (40.0f, 10.0f), zone));
    r.pressAndMove (zone, zone.translated (0.0f, 12.0f));
    EXPECT_EQ (r.drags, 2) << "the next press drags again";

    // A 12 px drag worked just before, so only the missing file can explain that the count stays
    // at 2.
    r.file.deleteFile();
    r.pressAndMove (zone, zone.translated (0.0f, 12.0f));
    EXPECT_EQ (r.drags, 2) << "no drag of a file that is gone";
}

// The opener gets the folder as one argument: a folder name that a shell would run stays a name.
TEST (RevealInFolder, TheOpenerGetsTheFolderAsItsOneArgument)
{
    const auto root = panelFolder().getChildFile ("reveal");
    // A record left by an earlier run would end the wait below at once with old content.
    root.deleteRecursively();
    const auto folder = root.getChildFile ("odd $(touch pwned) `touch pwned2`; name");
    ASSERT_TRUE (folder.createDirectory());
    const auto render = folder.getChildFile ("Quillotone_render_x.wav");
    render.replaceWithText ("RIFF");
    const auto record = root.getChildFile ("opened.txt");
    const auto script = root.getChildFile ("opener.sh");
    // The script writes its argument count and first argument to a .part file, then renames it, so
    // opened.txt never appears half written. The explicit "\n" matters: a carriage return after
    // /bin/sh would break the script's first line.
    script.replaceWithText ("#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > \"" + record.getFullPathName() + ".part\"\nmv \""
                            + record.getFullPathName() + ".part\" \"" + record.getFullPathName() + "\"\n",
                            false, false, "\n");
    ASSERT_TRUE (script.setExecutePermission (true));
    ::setenv ("QUILLOTONE_FOLDER_OPENER", script.getFullPathName().toRawUTF8(), 1);
    const bool started = revealInFolder (render);
    ::unsetenv ("QUILLOTONE_FOLDER_OPENER");
    ASSERT_TRUE (started);
    // The opener runs as a separate process, so its record may come after revealInFolder has
    // returned.
    ASSERT_TRUE (testenv::pumpUntil ([&] { return record.existsAsFile(); }, 10000));
    EXPECT_EQ (record.loadFileAsString(), "1|" + folder.getFullPathName());
    // Had a shell expanded the folder name, touch would have left this file in the directory it
    // ran in.
    EXPECT_FALSE (juce::File::getCurrentWorkingDirectory().getChildFile ("pwned").exists());
    EXPECT_FALSE (folder.getParentDirectory().getChildFile ("pwned").exists());
    EXPECT_FALSE (revealInFolder (root.getChildFile ("missing/none.wav"))) << "no folder, nothing opened";
}

// The frames over the editor hide the plug-in's native editor while any of them is open.
TEST_F (RenderPanelsTest, TheFramesHideThePluginsEditorUntilTheLastCloses)
{
    auto& hosted = editor->getHostedPanel();
    processor.setRequestedInstrumentKind (instrumentKindSynth);
    EXPECT_FALSE (hosted.isHiddenForModal());
    editor->openScanEntry();
    ASSERT_NE (editor->getScanAudioModal(), nullptr);
    EXPECT_TRUE (hosted.isHiddenForModal());
    // Resolving closes the frame within the call, so the checks below need no pumping.
    editor->getScanAudioModal()->resolve (false);
    EXPECT_EQ (editor->getScanAudioModal(), nullptr);
    EXPECT_FALSE (hosted.isHiddenForModal());

    // A render: the progress frame, then the result frame; hidden throughout, back after Close.
    processor.getLiveSequence().addNote (69, 0.0, 1.0);
    // The note goes in at the processor and takes a moment to reach the roll's local notes, so the
    // export waits until it is there.
    ASSERT_TRUE (testenv::pumpUntil ([&] { return editor->getPianoRoll().getLocalNotes().size() == 1; }, 3000));
    editor->exportSettings.rangeMode = 0;
    editor->exportSettings.tailSeconds = 0.0;
    editor->exportAudioFromRoll();
    EXPECT_TRUE (hosted.isHiddenForModal());
    // Waiting for both conditions skips the gap between the end of the render and the opening of
    // the result frame.
    ASSERT_TRUE (testenv::pumpUntil ([&] { return !editor->isRenderBusy() && editor->getAudioResultModal() != nullptr; }, 60000));
    EXPECT_TRUE (hosted.isHiddenForModal());
    editor->getAudioResultModal()->resolve (false);
    EXPECT_FALSE (hosted.isHiddenForModal());
}

// RENDER CURRENT TRACK with the layer list full and New layer chosen is refused before it renders.
TEST_F (RenderPanelsTest, AFullLayerListRefusesTheScanRenderBeforeItStarts)
{
    processor.setRequestedInstrumentKind (instrumentKindSynth);
    for (int i = 0; i < ScanLayerList::kMaxLayers; ++i)
    {
        auto layer = std::make_unique<ScanLayer>();
        layer->id = processor.scanLayers.nextId++;
        layer->name = "layer " + juce::String (i);
        processor.scanLayers.layers.push_back (std::move (layer));
    }
    editor->openScanEntry();
    // A missing frame or a body of another type both end as null, which the assertion below
    // reports instead of a crash.
    auto* entry = editor->getScanAudioModal() != nullptr ? dynamic_cast<ScanEntryComp*> (editor->getScanAudioModal()->getBody()) : nullptr;
    ASSERT_NE (entry, nullptr);
    EXPECT_TRUE (entry->getReplaceButton().isEnabled()) << "there are layers to replace";
    entry->getNewLayerButton().onClick();
    // This click closes the entry, so the entry pointer isn't used after it.
    entry->getRenderButton().onClick();
    EXPECT_EQ (editor->getScanAudioModal(), nullptr) << "the entry closes first";
    EXPECT_EQ (editor->getRenderProgressModal(), nullptr) << "nothing renders";
    EXPECT_FALSE (editor->isRenderBusy());
    EXPECT_EQ (editor->getToast().getTitle(), "Scan layers are full");
    // The text spells out 8, so changing kMaxLayers means changing this expectation too.
    EXPECT_EQ (editor->getToast().getSubtitle(), "Delete one of the 8 layers, then render");
    EXPECT_EQ (processor.scanLayers.layers.size(), (size_t) ScanLayerList::kMaxLayers);
    processor.scanLayers.layers.clear();
}

// A drop passes on the first file with an audio extension, by the name after the last separator.
TEST (ScanEntryDrop, TheFirstAudioFileOfADropIsPassedOn)
{
    // The entry is given the addresses of both variables, so they are declared before it and
    // outlive it.
    int range = 1;
    bool replace = false;
    ScanEntryComp entry (true, true, false, &range, &replace);
    std::vector<juce::File> passed;
    entry.onFileDropped = [&] (const juce::File& f) { passed.push_back (f); };
    // The second path has .wav only in a folder's name, which must not count. The next check shows
    // that upper-case extensions do.
    EXPECT_FALSE (entry.isInterestedInFileDrag ({"/tmp/a.txt", "/tmp/x.wav/readme"}));
    EXPECT_TRUE (entry.isInterestedInFileDrag ({"/tmp/a.txt", "/tmp/B.AIF"}));
    entry.fileDragEnter ({"/tmp/b.mp3"}, 10, 190);
    const auto lit = paintOf (entry, "scan-entry-dragged.png");
    EXPECT_TRUE (near (lit.getPixelAt (0, 200), juce::Colour (PianoColors::accent()), 60)) << "the drop zone lights up";
    entry.filesDropped ({"/tmp/a.txt", "/tmp/b.mp3", "/tmp/c.wav"}, 10, 190);
    ASSERT_EQ (passed.size(), 1u);
    EXPECT_EQ (passed[0].getFileName(), "b.mp3");
    // The drop itself ends the dragged state, since no fileDragExit is sent here.
    EXPECT_FALSE (entry.isDragOver());
}

// The roll's export card hides the plug-in's editor while it is open, whichever way it opened.
TEST_F (RenderPanelsTest, TheExportCardHidesThePluginsEditorWhileOpen)
{
    auto& hosted = editor->getHostedPanel();
    auto& panels = editor->getPianoRoll().getPanels();
    // The menu's Export item; then the roll's own state set as its button and key set it.
    for (int opening = 0; opening < 2; ++opening)
    {
        SCOPED_TRACE (opening == 0 ? "menu" : "roll");
        if (opening == 0)
            editor->fileMenuResult (23);
        else
            panels.exportModalOpen = true;
        ASSERT_TRUE (panels.exportModalOpen);
        // The open flag is plain data on the roll's panels. This call makes the editor compare it
        // with its own state and hide or show the hosted panel to match.
        editor->followExportModal();
        EXPECT_TRUE (hosted.isHiddenForModal());
        EXPECT_TRUE (editor->isExportModalCovering());
        // A render frame closing meanwhile does not bring the editor back over the card.
        editor->openScanEntry();
        // Closing one frame mustn't simply unhide the hosted panel, because the card is a second
        // reason to keep it hidden.
        editor->getScanAudioModal()->resolve (false);
        EXPECT_TRUE (hosted.isHiddenForModal());
        panels.exportModalOpen = false;
        editor->followExportModal();
        EXPECT_FALSE (hosted.isHiddenForModal());
        // A second call with nothing changed must leave the closed state as it is.
        editor->followExportModal();
        EXPECT_FALSE (editor->isExportModalCovering());
    }
}
