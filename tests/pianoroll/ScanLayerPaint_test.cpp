// The scan layers as the roll paints them: the active layer's picture over its beats and its start
// handle, whose painted rectangle is the one the press grabs; the trace's glowing line while it is
// drawn.
#include "pianoroll/RollRig.h"
#include "extraction/ScanFixtures.h"
#include "pianoroll/paint/ScanLayerPass.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "pianoroll/paint/RollPaint.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>

using namespace rollrig;
using namespace quillotone;

namespace
{
    // A processor with one loaded, analysed layer of a one-second tone at 120 BPM (two beats).
    struct ScannedRoll
    {
        QuillotoneAudioProcessor processor;
        std::shared_ptr<SpectralAnalyzer> analyser = std::make_shared<SpectralAnalyzer>();
        bool ready = false;

        explicit ScannedRoll (double offsetBeats)
        {
            const auto file = scanfix::tempFile ("scan-paint.wav");
            std::vector<float> tone (22050);
            for (size_t i = 0; i < tone.size(); ++i)
                tone[i] = 0.4f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 440.0 * (double) i / 22050.0);
            if (!scanfix::writeWav (file, tone, 22050.0))
                return;
            auto& layer = processor.scanLayers.appendLayer ("tone", analyser, 0, file.getFullPathName(), false);
            processor.scanLayers.selectLayer ((int) layer.id);
            ready = scanfix::load (*analyser, file, 120.0, offsetBeats) && waitForPicture();
        }
        ~ScannedRoll() { processor.scanLayers.clear(); }

        bool waitForPicture()
        {
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds (60);
            while (!analyser->getColourView().valid && std::chrono::steady_clock::now() < end)
                std::this_thread::sleep_for (std::chrono::milliseconds (5));
            return analyser->getColourView().valid;
        }
    };

    juce::Colour accentColour() { return juce::Colour (currentRollColours().accent); }
} // namespace

TEST (ScanLayerPaint, TheStartHandleIsDrawnAtTheLayersStartAndThePressGrabsWhatWasDrawn)
{
    ScannedRoll scan (2.0);
    ASSERT_TRUE (scan.ready);
    RollRig rig (1000, 600, &scan.processor);
    auto& v = rig.view();
    auto& mouse = rig->getMouse();
    const auto before = rig.paint();
    rig.savePng (before, "scan-handle.png");

    const auto handle = mouse.scanAnchorHandle;
    ASSERT_FALSE (handle.isEmpty()) << "the painter records where it drew the handle";
    // The handle sits where the layer's picture starts.
    const double pictureStart = scan.analyser->getColourView().startBeat;
    EXPECT_NEAR (pictureStart, 2.0, 0.1);
    EXPECT_NEAR (handle.getCentreX(), v.beatToX (pictureStart), 0.5f);
    EXPECT_FLOAT_EQ (handle.getY(), v.getNoteArea()[1]);
    EXPECT_FLOAT_EQ (handle.getWidth(), 14.0f);
    EXPECT_FLOAT_EQ (handle.getHeight(), 18.0f);
    EXPECT_TRUE (nearColour (pixel (before, handle.getX() + 3.0f, handle.getY() + 6.0f), accentColour(), 48));
    EXPECT_FALSE (nearColour (pixel (before, handle.getX() - 30.0f, handle.getY() + 6.0f), accentColour(), 48))
        << "beside the handle the grid shows";

    // Dragging it two beats: the handle and a guide below it follow while dragging.
    const juce::Point<float> grab (handle.getCentreX(), handle.getCentreY());
    const float twoBeats = 2.0f * v.getPixelsPerBeat();
    rig.press (grab);
    rig.dragTo (grab.translated (twoBeats, 0.0f));
    const auto during = rig.paint();
    rig.savePng (during, "scan-handle-dragged.png");
    EXPECT_NEAR (mouse.scanAnchorHandle.getCentreX(), v.beatToX (pictureStart + 2.0), 0.5f);
    const float guideX = std::floor (mouse.scanAnchorHandle.getCentreX());
    EXPECT_NE (pixel (during, guideX, 400.0f), pixel (before, guideX, 400.0f)) << "the guide line runs down the roll";
    rig.release (grab.translated (twoBeats, 0.0f));
    EXPECT_DOUBLE_EQ (scan.analyser->getBeatOffset(), 4.0);
    EXPECT_EQ (rig.sequence.getNoteCount(), 0) << "the press moved the scan and drew nothing";
    ASSERT_TRUE (scanfix::waitForLoad (*scan.analyser));
}

TEST (ScanLayerPaint, NoHandleWithoutAShownActiveLayer)
{
    struct Case
    {
        const char* name;
        std::function<void (ScannedRoll&)> setUp;
    };
    const Case cases[] = {
        {"no layers", [] (ScannedRoll& s) { s.processor.scanLayers.clear(); }},
        {"hidden layer", [] (ScannedRoll& s) { s.processor.scanLayers.getActiveScanLayer()->visible = false; }},
        {"another layer soloed", [] (ScannedRoll& s)
         {
             auto& other = s.processor.scanLayers.appendLayer ("other", std::make_shared<SpectralAnalyzer>(), 0, {}, false);
             other.solo = true;
         }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ScannedRoll scan (2.0);
        ASSERT_TRUE (scan.ready);
        c.setUp (scan);
        RollRig rig (1000, 600, &scan.processor);
        rig.paint();
        EXPECT_TRUE (rig->getMouse().scanAnchorHandle.isEmpty());
        // Where the handle would be, the Pencil draws.
        const juce::Point<float> spot (rig.view().beatToX (2.0), rig.view().getNoteArea()[1] + 9.0f);
        rig.press (spot);
        rig.release (spot);
        EXPECT_EQ (rig.sequence.getNoteCount(), 1);
    }
}

TEST (ScanLayerPaint, ATraceShowsItsLineWhileDrawnAndNothingAfter)
{
    ScannedRoll scan (2.0);
    ASSERT_TRUE (scan.ready);
    RollRig rig (1000, 600, &scan.processor);
    auto& mouse = rig->getMouse();
    mouse.traceMode = true;
    const auto from = rig.at (2.5, 66), to = rig.at (3.5, 66);
    const auto mid = (from + to) * 0.5f;
    const auto before = rig.paint();

    rig.press (from);
    for (int k = 1; k <= 8; ++k)
        rig.dragTo (from + (to - from) * ((float) k / 8.0f));
    ASSERT_TRUE (mouse.gestures.trace.active);
    const auto during = rig.paint();
    rig.savePng (during, "trace-preview.png");
    EXPECT_TRUE (nearColour (pixel (during, mid.x, mid.y), accentColour(), 40)) << "the traced line glows in the accent";
    EXPECT_FALSE (nearColour (pixel (before, mid.x, mid.y), accentColour(), 40));
    EXPECT_EQ (pixel (during, mid.x, mid.y - 20.0f), pixel (before, mid.x, mid.y - 20.0f)) << "only along the line";

    rig.release (to);
    EXPECT_FALSE (mouse.gestures.trace.active);
    // The stroke became a note; without it the roll looks as before: the glow is gone.
    EXPECT_EQ (rig.sequence.getNoteCount(), 1);
    rig.sequence.undo();
    rig->resyncFromSequence();
    const auto after = rig.paint();
    EXPECT_EQ (pixel (after, mid.x, mid.y), pixel (before, mid.x, mid.y));
}
