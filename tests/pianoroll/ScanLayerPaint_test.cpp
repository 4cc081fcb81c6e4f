// The scan layers as the roll paints them: the active layer's picture over its beats and its start
// handle, whose painted rectangle is the one the press grabs; the trace's glowing line while it is
// drawn.
#include "pianoroll/RollRig.h"
#include "extraction/ScanFixtures.h"
#include "pianoroll/paint/ExtractPreviewPass.h"
#include "pianoroll/paint/ScanLayerPass.h"
#include "pianoroll/scan/RollExtraction.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "pianoroll/paint/RollPaint.h"
#include "support/ComponentPictures.h"
#include "support/MessagePump.h"
#include "support/WaitFor.h"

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
    // Its top sits just above the layer's typical top row (the tone, A4) when that lies below the
    // note area's top.
    const int topRow = rig->getExtraction().paintCache().voiceTopRow;
    EXPECT_NEAR (topRow * 0.25 + 21.0, 69.0, 1.0) << topRow;
    const float h = v.getRowHeight();
    const float preferred = (float) (108.0 - (topRow * 0.25 + 21.0)) * h + v.noteNumberToY (108) + h * 0.5f;
    EXPECT_FLOAT_EQ (handle.getY(), std::max (v.getNoteArea()[1], std::min ((float) v.height - 18.0f, preferred - 20.0f)));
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
    const float belowHandle = (mouse.scanAnchorHandle.getBottom() + (float) v.height) * 0.5f;
    EXPECT_NE (pixel (during, guideX, belowHandle), pixel (before, guideX, belowHandle)) << "the guide line runs down the roll";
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

// A line drawn a semitone under the tone: the preview shows what the ridge follower made of it
// (the tone's row), not the pointer's line, and the release inserts exactly that note. The cursor
// goes back to the tool's own.
TEST (ScanLayerPaint, TheTracePreviewShowsTheRidgeItFollowsAndTheReleaseInsertsIt)
{
    ScannedRoll scan (2.0);
    ASSERT_TRUE (scan.ready);
    RollRig rig (1000, 600, &scan.processor);
    auto& mouse = rig->getMouse();
    mouse.traceMode = true;
    rig->getState().currentTool = 4;
    const auto from = rig.at (2.5, 68), to = rig.at (3.5, 68);
    const float midX = (from.x + to.x) * 0.5f;
    const float ridgeY = rig.at (3.0, 69).y, pointerY = from.y;
    ASSERT_GE (std::abs (ridgeY - pointerY), 8.0f) << "rows far enough apart to tell the lines apart";
    const auto before = rig.paint();

    rig.press (from);
    for (int k = 1; k <= 8; ++k)
        rig.dragTo (from + (to - from) * ((float) k / 8.0f));
    const auto& candidates = mouse.gestures.trace.candidates;
    ASSERT_FALSE (candidates.empty()) << "the ridge follower answered during the drag";
    EXPECT_EQ (candidates.front().pitch, 69);
    const auto during = rig.paint();
    rig.savePng (during, "trace-ridge-preview.png");
    EXPECT_TRUE (nearColour (pixel (during, midX, ridgeY), accentColour(), 40)) << "the glow on the tone's row";
    EXPECT_EQ (pixel (during, midX, pointerY), pixel (before, midX, pointerY)) << "nothing along the pointer's own line";

    const auto shown = candidates;
    rig.release (to);
    ASSERT_EQ (rig.sequence.getNoteCount(), 1);
    const auto note = rig.sequence.getNotes().front();
    EXPECT_EQ (note.noteNumber, 69) << "the note the preview showed";
    EXPECT_NEAR (note.startBeat, shown.front().start, 0.25 + 1e-9) << "pulled at most a grid step";
    EXPECT_TRUE (rig->getMouseCursor() == rig->getCursors().cursorForTool (4)) << "the Brush's own cursor again";
}

namespace
{
    // Layers of the same loaded tone added to one processor (each with its own analyser).
    bool addToneLayers (QuillotoneAudioProcessor& processor, int count)
    {
        const auto file = scanfix::tempFile ("scan-paint-many.wav");
        std::vector<float> tone (22050);
        for (size_t i = 0; i < tone.size(); ++i)
            tone[i] = 0.4f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 440.0 * (double) i / 22050.0);
        if (!scanfix::writeWav (file, tone, 22050.0))
            return false;
        for (int k = 0; k < count; ++k)
        {
            auto analyser = std::make_shared<SpectralAnalyzer>();
            processor.scanLayers.appendLayer ("tone " + std::to_string (k), analyser, 0, file.getFullPathName(), false);
            if (!scanfix::load (*analyser, file, 120.0, 0.0))
                return false;
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds (60);
            while (!analyser->getColourView().valid && std::chrono::steady_clock::now() < end)
                std::this_thread::sleep_for (std::chrono::milliseconds (5));
            if (!analyser->getColourView().valid)
                return false;
        }
        return true;
    }
} // namespace

TEST (ScanLayerPaint, SoloHidesAndReleasesTheOthersAndTheFineBudgetIsShared)
{
    QuillotoneAudioProcessor processor;
    ASSERT_TRUE (addToneLayers (processor, 10));
    processor.scanLayers.selectLayer ((int) processor.scanLayers.layers.front()->id);
    RollRig rig (1000, 600, &processor);
    rig.paint();
    const auto& cache = rig->getExtraction().paintCache();
    // Every layer asks for a fine picture while the budget lasts: the active one always, then the
    // others in list order.
    const auto area = rig.view().getNoteArea();
    const long long pixels = (long long) juce::roundToInt (area[2]) * juce::roundToInt (area[3]);
    const int others = (int) std::min<long long> (9, (scanpaint::fineBudgetPixels - pixels) / pixels);
    EXPECT_EQ (cache.fineRequested, 1 + others);
    EXPECT_EQ (cache.fineDrawn + cache.coarseDrawn, 10);
    EXPECT_EQ (cache.released, 0);
    // At 1920 x 1080 the budget keeps room for seven more beside the active layer.
    EXPECT_EQ ((scanpaint::fineBudgetPixels - 1920LL * 1080) / (1920LL * 1080), 7);

    processor.scanLayers.layers[3]->solo = true;
    rig.paint();
    EXPECT_EQ (cache.released, 9) << "the nine others hidden and given back";
    EXPECT_EQ (cache.fineDrawn + cache.coarseDrawn, 1);
    processor.scanLayers.clear();
}

// Three layers' fine pictures at three opacities: blended into one picture they paint as the
// layers drawn one by one do (a display range over every frequency sends them that way), and an
// opacity changed afterwards is seen on the next paint, not hidden behind the kept blend.
TEST (ScanLayerPaint, LayersBlendedTogetherPaintAsTheyDoOneByOne)
{
    QuillotoneAudioProcessor processor;
    ASSERT_TRUE (addToneLayers (processor, 3));
    processor.scanLayers.selectLayer ((int) processor.scanLayers.layers.front()->id);
    const float opacities[] { 0.35f, 0.8f, 0.55f };
    for (size_t k = 0; k < 3; ++k)
        processor.scanLayers.layers[k]->opacity = opacities[k];
    RollRig rig (1000, 600, &processor);
    auto& v = rig.view();
    v.zoomY = 6.0f;
    v.zoomX = 4.0f;
    v.scrollY = (float) (127 - 69) - (300.0f - (float) v.noteAreaTop) / v.getRowHeight(); // the tone's row mid-view
    const auto& cache = rig->getExtraction().paintCache();
    ASSERT_TRUE (testenv::waitFor ([&] { rig.paint(); return cache.fineDrawn == 3; }, [] { testenv::pumpFor (5); }));
    auto& plumbing = rig->getPlumbing();
    const auto oneByOne = [&] {
        plumbing.scanRangeMinHz = 1.0;
        plumbing.scanRangeMaxHz = 40000.0;
        const auto shot = rig.paint();
        plumbing.scanRangeMinHz = plumbing.scanRangeMaxHz = 0.0;
        return shot;
    };
    // Over the grid left of the scan panel (whose range field tells the two apart).
    const auto a = v.getNoteArea();
    const int left = (int) a[0], top = (int) a[1] + 1, right = 450, bottom = (int) (a[1] + a[3]) - 1;
    const auto largestDifference = [&] (const juce::Image& a, const juce::Image& b)
    {
        int worst = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
            {
                const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
                worst = std::max ({ worst, std::abs (p.getRed() - q.getRed()), std::abs (p.getGreen() - q.getGreen()),
                                    std::abs (p.getBlue() - q.getBlue()) });
            }
        return worst;
    };
    for (const float secondOpacity : { 0.8f, 0.15f })
    {
        SCOPED_TRACE (secondOpacity);
        processor.scanLayers.layers[1]->opacity = secondOpacity;
        const auto blended = rig.paint();
        ASSERT_EQ (cache.fineDrawn, 3);
        const auto reference = oneByOne();
        ASSERT_EQ (cache.fineDrawn, 3);
        rig.savePng (blended, secondOpacity > 0.5f ? "layers-blended.png" : "layers-blended-second-faint.png");
        rig.savePng (reference, secondOpacity > 0.5f ? "layers-one-by-one.png" : "layers-one-by-one-second-faint.png");
        EXPECT_LE (largestDifference (blended, reference), 3) << "rounding of the blends only";
    }
    // The faint second layer shows: the two blends differ where the tone is.
    processor.scanLayers.layers[1]->opacity = 0.8f;
    const auto strong = rig.paint();
    processor.scanLayers.layers[1]->opacity = 0.15f;
    EXPECT_GT (largestDifference (strong, rig.paint()), 10);
    processor.scanLayers.clear();
}

TEST (ScanLayerPaint, TheDisplayRangeClipsOnlyAnOrderedBand)
{
    ScannedRoll scan (0.0);
    ASSERT_TRUE (scan.ready);
    scan.analyser->fineView = false; // the coarse picture, drawn at once
    RollRig rig (1000, 600, &scan.processor);
    auto& v = rig.view();
    v.zoomY = 1.5f; // most of the keyboard in view
    const auto layerPixels = [&] (int fromNote, int toNote)
    {
        const auto shot = rig.paint();
        int lit = 0;
        const int x = (int) v.beatToX (1.0);
        for (int n = fromNote; n <= toNote; ++n)
        {
            const auto c = shot.getPixelAt (x, (int) (v.noteNumberToY (n) + v.getRowHeight() * 0.5f));
            lit += c.getBrightness() > 0.4f ? 1 : 0;
        }
        return lit;
    };
    // The tone (A4, note 69) shows; 100..200 Hz (notes 43..55) leaves it out, 200..100 clips nothing.
    auto& plumbing = rig->getPlumbing();
    const int open = layerPixels (66, 72);
    ASSERT_GT (open, 0) << "the tone's rows";
    plumbing.scanRangeMinHz = 100.0;
    plumbing.scanRangeMaxHz = 200.0;
    EXPECT_EQ (layerPixels (66, 72), 0);
    rig.savePng (rig.paint(), "scan-range-100-200.png");
    plumbing.scanRangeMinHz = 200.0;
    plumbing.scanRangeMaxHz = 100.0;
    EXPECT_EQ (layerPixels (66, 72), open);
}

TEST (ScanLayerPaint, TheVoiceTopRowIsTheNinetiethPercentileOfTheStrongColumnsTops)
{
    SpectralAnalysisSnapshot snap;
    snap.columns = 20;
    snap.rows = 348;
    snap.grid.assign ((size_t) snap.columns * (size_t) snap.rows, 0.0f);
    snap.columnPeak.assign ((size_t) snap.columns, 1.0f);
    for (int c = 0; c < snap.columns; ++c)
        snap.grid[(size_t) c * 348 + (size_t) (100 + c)] = 0.7f; // tops 100 .. 119
    snap.columnPeak[19] = 0.1f;                                  // a quiet column does not count
    EXPECT_EQ (scanpaint::voiceTopRowOf (snap), 100 + 16);        // index floor (18 x 9 / 10) of 100..118
    std::fill (snap.grid.begin(), snap.grid.end(), 0.5f);
    EXPECT_EQ (scanpaint::voiceTopRowOf (snap), -1) << "nothing strong";
}

// An extraction preview note too small for its rounded body and ring is drawn plain, in the ring's
// colour. Either side of the switch a note covers about the same area with about the same amount
// of colour, so zooming across it does not make the preview jump; a plain bend is an upright dash.
TEST (ScanLayerPaint, ExtractPreviewNotesLookAlikeEitherSideOfThePlainSwitch)
{
    NoteSequence sequence;
    PianoRollEditor roll (sequence, nullptr);
    roll.setSize (800, 400);
    auto& v = roll.getView();
    const RollFrameColours colours;
    RollFrame frame { .view = v, .model = roll.getModel(), .state = roll.getState(), .colours = colours };

    // One note at beat 2 whose body is `widthPx` wide, painted alone on black.
    struct Look
    {
        double ink = 0.0;   // summed brightness over the note's neighbourhood
        int columns = 0;    // columns holding any of it
        juce::Image image;
    };
    const auto paintNote = [&] (float widthPx, bool bent) {
        std::vector<NoteData> preview (1);
        auto& n = preview[0];
        n.noteNumber = 64;
        n.startBeat = 2.0;
        n.lengthBeats = widthPx / v.getPixelsPerBeat();
        if (bent)
            for (int p = 0; p < 3; ++p)
            {
                PitchPoint pt;
                pt.time = p / 2.0;
                pt.value = p == 1 ? 0.8 : 0.0;
                n.pitchPoints.push_back (pt);
            }
        frame.extractPreview = &preview;
        Look look;
        look.image = juce::Image (juce::Image::RGB, 800, 400, true);
        {
            juce::Graphics g (look.image);
            HitZones zones;
            drawExtractPreview (g, frame, zones);
        }
        const int x0 = (int) v.beatToX (2.0) - 4, y0 = (int) v.pitchToY (64.0) - (int) v.getRowHeight();
        for (int x = x0; x < x0 + 16; ++x)
        {
            bool any = false;
            for (int y = y0; y < y0 + 3 * (int) v.getRowHeight(); ++y)
            {
                const float b = look.image.getPixelAt (x, y).getBrightness();
                look.ink += b;
                any = any || b > 0.05f;
            }
            look.columns += any ? 1 : 0;
        }
        return look;
    };

    const auto full = paintNote (3.1f, false), plain = paintNote (2.9f, false);
    const auto closeUp = [&] (const juce::Image& image) {
        const juce::Rectangle<int> box ((int) v.beatToX (2.0) - 6, (int) v.pitchToY (64.0) - 6, 16, (int) v.getRowHeight() + 12);
        return image.getClippedImage (box).rescaled (box.getWidth() * 12, box.getHeight() * 12, juce::Graphics::lowResamplingQuality);
    };
    testenv::savePng (closeUp (full.image), "preview-full.png");
    testenv::savePng (closeUp (plain.image), "preview-plain.png");
    ASSERT_GT (full.ink, 0.0);
    EXPECT_NEAR (plain.ink / full.ink, 1.0, 0.25) << "about the same colour either side";
    EXPECT_LE (std::abs (plain.columns - full.columns), 1) << "about the same width";

    const auto flat = paintNote (2.9f, false), bend = paintNote (2.9f, true);
    testenv::savePng (closeUp (bend.image), "preview-plain-bent.png");
    EXPECT_GT (bend.ink, flat.ink * 1.2) << "the bend's dash shows on the plain body";
}
