/*
 * Each test sets up state, runs the roll or one of its overlay functions, then checks stored
 * state, return values, or pixels counted in a painted image. Painting is a step in the control
 * flow: the rectangles of pills, cards and boxes in the panels are filled or emptied by a paint,
 * so a test paints after changing state and before it reads or clicks a rectangle. Scan layers
 * live in the processor's list, which the roll and the test share, and their audio comes from
 * short sine files in one temp folder. Loading runs beside the test, so those tests wait for it or
 * hold it before looking.
 */
#include "pianoroll/RollRig.h"

#include "extraction/ScanLayerList.h"
#include "extraction/ScanFixtures.h"
#include "extraction/ScanLayerLook.h"
#include "extraction/SyntheticAudio.h"
#include "pianoroll/core/RollSettings.h"
#include "pianoroll/keys/RollKeys.h"
#include "pianoroll/paint/NotificationOverlays.h"
#include "pianoroll/paint/QuickBarOverlays.h"
#include "pianoroll/scan/AudioScanStart.h"
#include "pianoroll/scan/RollExtraction.h"
#include "pianoroll/scan/ScanPanel.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "settings/AppSettings.h"
#include "support/PostedCalls.h"
#include "support/WaitFor.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>


// The roll's scan layers as the roll adds them, and the notices, pointer aids and controls it
// paints over its notes, painted into images with the rig's fake clocks.

using namespace quillotone;
using rollrig::RollRig;

namespace
{
    // The folder is shared by the tests and stays after a run, so each test gives its sine file a
    // name of its own. Creating a folder that already exists changes nothing.
    juce::File tempFolder()
    {
        auto f = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("roll-overlays");
        f.createDirectory();
        return f;
    }

    // Writes a mono 16-bit WAV at 44.1 kHz. The old file is deleted first because a
    // FileOutputStream opened on an existing file continues at its end, which would leave the
    // previous run's audio in front.
    juce::File writeSine (const juce::String& name, double hz, double seconds = 1.0)
    {
        const auto file = tempFolder().getChildFile (name);
        file.deleteFile();
        const auto samples = synth::sine (hz, seconds, 44100.0);
        // The writer owns the stream. Its destructor runs as the function returns and finishes the
        // WAV header, so the caller gets a complete file on disk.
        std::unique_ptr<juce::AudioFormatWriter> w (
            juce::WavAudioFormat().createWriterFor (new juce::FileOutputStream (file), 44100.0, 1, 16, {}, 0));
        const float* channels[] = { samples.data() };
        w->writeFromFloatArrays (channels, 1, (int) samples.size());
        return file;
    }

    // ownsFile hands the file over with the request: a refused request then deletes it, as the
    // ninth layer shows. replace asks for the active layer to be swapped out instead of one more
    // being added.
    scan::ScanLayerRequest requestFor (const juce::File& file, bool ownsFile = false, bool replace = false)
    {
        scan::ScanLayerRequest r;
        r.path = file.getFullPathName();
        r.ownsFile = ownsFile;
        r.replaceActive = replace;
        return r;
    }

    // Counts the pixels in the area that lie near the colour. The area is clipped to the image
    // first, and an empty overlap gives 0. Right and bottom edges are exclusive, so a 90 by 18
    // area can count 1620 at most. Antialiased text and edges vary, so callers compare with a low
    // threshold or with 0, not with an exact count.
    int countColour (const juce::Image& image, juce::Rectangle<int> area, juce::Colour c, int tolerance = 40)
    {
        int n = 0;
        area = area.getIntersection (image.getBounds());
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                n += rollrig::nearColour (image.getPixelAt (x, y), c, tolerance) ? 1 : 0;
        return n;
    }
} // namespace

TEST (RollScanLayers, TheRollAddsUpToEightLayersAndSaysSoAtTheNinth)
{
    QuillotoneAudioProcessor processor;
    RollRig rig (1000, 600, &processor);
    auto& layers = processor.scanLayers;
    // The tab is an app-wide setting that outlives a single rig, so it needs a known start before
    // the checks that it stays at 0 and then moves to 1.
    AppSettings::instance().setScanPanelTab (0);

    // No file, no layer, no notice.
    EXPECT_FALSE (rig->addSpectralLayer (requestFor (juce::File())));
    // A folder exists on disk but is not a file, so it is turned down just like the empty path
    // above.
    EXPECT_FALSE (rig->addSpectralLayer (requestFor (tempFolder())));
    EXPECT_TRUE (layers.layers.empty());
    EXPECT_FALSE (rig->getStatusToast().visible);
    EXPECT_EQ (AppSettings::instance().getScanPanelTab(), 0);

    const auto wav = writeSine ("a440.wav", 440.0);
    ASSERT_TRUE (rig->addSpectralLayer (requestFor (wav)));
    EXPECT_EQ (AppSettings::instance().getScanPanelTab(), 1); // the first layer opens the layer tab
    ASSERT_NE (layers.getActiveScanLayer(), nullptr);
    EXPECT_EQ (layers.getActiveScanLayer()->analyser->colourScheme, 0);
    // Moved off the layer tab so that a later layer switching back to 1 would show.
    AppSettings::instance().setScanPanelTab (2);
    // Starts at 1 because one layer is already in the list. The same file may be added again and
    // again; each request makes its own layer.
    for (int i = 1; i < ScanLayerList::kMaxLayers; ++i)
        ASSERT_TRUE (rig->addSpectralLayer (requestFor (wav)));
    EXPECT_EQ (AppSettings::instance().getScanPanelTab(), 2); // only the first one does
    ASSERT_EQ ((int) layers.layers.size(), ScanLayerList::kMaxLayers);

    // A ninth: refused with the toast, and a render made for it is deleted.
    const auto render = wav.getSiblingFile ("render-copy.wav");
    // The refused request owns its file and deletes it, so it gets a copy and the sine stays for
    // the other layers.
    ASSERT_TRUE (wav.copyFileTo (render));
    EXPECT_FALSE (rig->addSpectralLayer (requestFor (render, true)));
    EXPECT_EQ ((int) layers.layers.size(), ScanLayerList::kMaxLayers);
    EXPECT_EQ (rig->getStatusToast().title, "Scan layers are full");
    EXPECT_EQ (rig->getStatusToast().subtitle, "Delete one of the 8 layers, then try again");
    EXPECT_FALSE (render.existsAsFile());

    // Replacing the active one is still allowed.
    const auto other = writeSine ("a220.wav", 220.0);
    // The id is taken before the replacement. The new layer comes in under an id of its own, so
    // the list stays at its limit while the old id no longer finds anything.
    const int before = layers.getActiveLayerId();
    ASSERT_TRUE (rig->addSpectralLayer (requestFor (other, false, true)));
    EXPECT_EQ ((int) layers.layers.size(), ScanLayerList::kMaxLayers);
    EXPECT_EQ (layers.findLayer (before), nullptr);
    EXPECT_EQ (layers.getActiveScanLayer()->path, other.getFullPathName());
    for (const auto& l : layers.layers)
        l->analyser->stop();
}

TEST (RollScanLayers, SwitchingTheActiveLayerDropsThePreviousLayersExtraction)
{
    QuillotoneAudioProcessor processor;
    RollRig rig (1000, 600, &processor);
    auto& layers = processor.scanLayers;
    const auto wav = writeSine ("b440.wav", 440.0);
    ASSERT_TRUE (rig->addSpectralLayer (requestFor (wav)));
    // Reading the active id right after each add works because a newly added layer becomes the
    // active one. The second layer is therefore active when the previews below begin.
    const int first = layers.getActiveLayerId();
    ASSERT_TRUE (rig->addSpectralLayer (requestFor (wav)));
    const int second = layers.getActiveLayerId();

    NoteData n;
    n.noteNumber = 69;
    n.lengthBeats = 1.0;
    auto& extraction = rig->getExtraction();
    // Puts a one-note preview up without analysing any audio: it begins a posted extraction and
    // hands the value that returns straight back with the note.
    auto preview = [&] { extraction.showPostedNotes (extraction.beginPostedExtraction(), { n }); };

    // The same layer still active keeps its preview.
    preview();
    ASSERT_TRUE (extraction.hasPreview());
    rig->syncActiveScanLayer();
    EXPECT_TRUE (extraction.hasPreview());

    // Another layer made active cancels it.
    ASSERT_TRUE (layers.selectLayer (first));
    // Selecting changes the list alone. The sync is the step that notices the different active
    // layer and drops the preview made for the old one.
    rig->syncActiveScanLayer();
    EXPECT_FALSE (extraction.hasPreview());

    // The A/B toggle swaps the last two visible layers and syncs the same way.
    preview();
    ASSERT_TRUE (rig->toggleScanLayerCompare());
    EXPECT_TRUE (layers.getActiveLayerId() == first || layers.getActiveLayerId() == second);
    // Which of the two layers comes up first is left open. What counts is that a second toggle
    // lands on the other one.
    const int shown = layers.getActiveLayerId();
    ASSERT_TRUE (rig->toggleScanLayerCompare());
    EXPECT_NE (layers.getActiveLayerId(), shown);
    EXPECT_FALSE (extraction.hasPreview());
    for (const auto& l : layers.layers)
        l->analyser->stop();
}

// A picture finished after the roll is gone posts a repaint that finds no roll (ASan reports a
// stale one).
TEST (RollScanLayers, APictureReadyAfterTheRollIsGoneDoesNothing)
{
    QuillotoneAudioProcessor processor;
    const auto wav = writeSine ("c440.wav", 440.0, 0.5);
    // Held outside the inner scope so that the analyser outlives the roll, and with it the repaint
    // its finished picture has posted.
    std::shared_ptr<SpectralAnalyzer> analyser;
    {
        RollRig rig (1000, 600, &processor);
        ASSERT_TRUE (rig->addSpectralLayer (requestFor (wav)));
        analyser = processor.scanLayers.getActiveScanLayer()->analyser;
        // The picture's listener has posted its repaint; the loop has not run it yet.
        // Looked at without running the loop, so the posted repaint waits for it.
        ASSERT_TRUE (testenv::waitFor ([&] { return analyser->getLatestSnapshot() != nullptr && !analyser->isLoadingSource(); },
                                       [] { juce::Thread::sleep (2); }));
    }
    // The message loop runs here for the first time since the picture was ready, with the roll
    // already destroyed. Running it inside the scope above would deliver the repaint to a living
    // roll and test nothing.
    EXPECT_TRUE (testenv::runPostedCalls (2));
    analyser->stop();
}

TEST (ScanLayerLook, OrderSoloAndGradientStopsFollowTheirLimits)
{
    ScanLayerList list;
    const int a = (int) list.appendLayer ("a", nullptr, 0, "", false).id;
    const int b = (int) list.appendLayer ("b", nullptr, 0, "", false).id;
    const int c = (int) list.appendLayer ("c", nullptr, 0, "", false).id;
    // Joins the layer names in list order, which starts as "abc". Moving a by 5 is limited to
    // index 2 and swaps it with c, giving "cba"; shifting the others along would have given "bca".
    // Moving b by -5 then swaps it with c at index 0, giving "bca".
    auto order = [&] { juce::String s; for (auto& l : list.layers) s << l->name; return s; };
    // The layer is already first, so the limited target is its own place and the move reports that
    // nothing changed.
    EXPECT_FALSE (scan::moveLayer (list, a, -1));
    EXPECT_TRUE (scan::moveLayer (list, a, 5)); // limited to the last place: the two swap
    EXPECT_EQ (order(), "cba");
    EXPECT_FALSE (scan::moveLayer (list, 999, 1));
    // The A/B pair names its layers by id: a move or a hidden layer leaves it as it was.
    list.compareA = a;
    list.compareB = b;
    EXPECT_TRUE (scan::moveLayer (list, b, -5)); // limited to the first place
    EXPECT_EQ (order(), "bca");
    scan::setLayerVisible (list, a, false);
    EXPECT_FALSE (list.findLayer (a)->visible);
    EXPECT_EQ (list.compareA, a);
    EXPECT_EQ (list.compareB, b);
    scan::setLayerVisible (list, a, true);

    // Soloing a hidden layer also shows it. Ending the solo clears the solo flags but does not
    // hide the layer again, as the last check of this block confirms.
    list.findLayer (b)->visible = false;
    scan::setSoloLayer (list, b, true);
    EXPECT_TRUE (list.findLayer (b)->solo);
    EXPECT_TRUE (list.findLayer (b)->visible);
    EXPECT_FALSE (list.findLayer (c)->solo);
    scan::setSoloLayer (list, b, false);
    for (auto& l : list.layers)
        EXPECT_FALSE (l->solo) << l->name;
    EXPECT_TRUE (list.findLayer (b)->visible);

    // Inner stops keep 0.01 away from their neighbours: 0.995 becomes 0.99 below the stop at 1.
    // The two end stops are fixed, so moving the last one to 0.3 leaves it at 1, and neither end
    // can be removed.
    SpectralAnalyzer an; // stops 0, 0.5, 1
    scan::moveGradientStop (an, 1, 0.995f);
    EXPECT_FLOAT_EQ (an.gradientStops[1].position, 0.99f);
    scan::moveGradientStop (an, 2, 0.3f);
    EXPECT_FLOAT_EQ (an.gradientStops[2].position, 1.0f);
    EXPECT_FALSE (scan::removeGradientStop (an, 0));
    EXPECT_FALSE (scan::removeGradientStop (an, 2));
    // The return value is the new stop's index. A stop asked for at 0 cannot take the first stop's
    // place, so it lands at index 1, position 0.01.
    EXPECT_EQ (scan::addGradientStop (an, 0.0f), 1);
    EXPECT_FLOAT_EQ (an.gradientStops[1].position, 0.01f);
    // Adding at the same 0.5 each time must keep working until the limit. The assert also ends the
    // loop if an add is refused early, since the count would then stop growing and the loop would
    // not end.
    while (an.getGradientStopCount() < scan::kMaxGradientStops)
        ASSERT_GE (scan::addGradientStop (an, 0.5f), 0);
    EXPECT_EQ (scan::addGradientStop (an, 0.4f), -1);
    EXPECT_EQ (an.getGradientStopCount(), scan::kMaxGradientStops);
    // A lone stop is the last one: pinned at 1.
    an.gradientStops = { { 0.4f, 0xFF000000u } };
    scan::moveGradientStop (an, 0, 0.2f);
    EXPECT_FLOAT_EQ (an.gradientStops[0].position, 1.0f);

    // Scheme numbers out of range are limited, not refused: -3 reads as 0 and 7 reads as 4.
    for (auto [scheme, name] : { std::pair { -3, "Inferno" }, { 0, "Inferno" }, { 2, "Viridis" }, { 4, "Green" }, { 7, "Green" } })
        EXPECT_EQ (scan::colourSchemeName (scheme), name) << scheme;

    // No load running: the cancel request leaves the flag alone.
    EXPECT_FALSE (scan::requestScanCancel (an));
    EXPECT_FALSE (an.fields.loadCancel.load());
}

TEST (RollOverlays, BypassCardAndKeyboardWarningKeepTheirLimits)
{
    // The card keeps a width of 120 even when the area is narrower, so at 20 it is wider than the
    // space it is laid out for. The wide area below must give it at least 280.
    for (float width : { 20.0f, 60.0f, 136.0f })
        EXPECT_EQ (overlays::hostBypassCardBounds ({ 0.0f, 0.0f, width, 300.0f }, 1.0f).getWidth(), 120.0f) << width;
    EXPECT_GE (overlays::hostBypassCardBounds ({ 0.0f, 0.0f, 900.0f, 300.0f }, 1.0f).getWidth(), 280.0f);

    RollRig rig (1000, 600);
    rig->getKeys().keyboardMidiOn = true;
    auto image = rig.paint();
    // Taken as a copy, because the paint under the help overlay empties the stored rectangle and
    // the old place is still needed for the pixel count and the press.
    const auto pill = rig->getPanels().keyboardWarning;
    ASSERT_FALSE (pill.isEmpty());
    EXPECT_GT (countColour (image, pill.getSmallestIntegerContainer(), juce::Colour (0xFFFBBF24u)), 20);
    rig.savePng (image, "keyboard-warning.png");

    // Under the help overlay neither the pill nor its rectangle.
    rig->getPanels().helpOverlayOpen = true;
    image = rig.paint();
    EXPECT_TRUE (rig->getPanels().keyboardWarning.isEmpty());
    // The tolerance is tighter than above, so that other colours the help overlay paints here are
    // less likely to count as amber.
    EXPECT_EQ (countColour (image, pill.getSmallestIntegerContainer(), juce::Colour (0xFFFBBF24u), 16), 0);
    // And a press where it was does not open the keyboard dialog.
    rig.press (pill.getCentre());
    rig.release (pill.getCentre());
    EXPECT_EQ (rig->getKeyboardMidiDialog(), nullptr);
}

TEST (RollOverlays, TheCrosshairIsDashedForTheCutToolOnly)
{
    RollRig rig (1000, 600);
    const auto& view = rig.view();
    // The fraction checks that a pointer between pixels still gives a line that lights column 500.
    const juce::Point<float> at (500.4f, 300.0f);
    for (bool cut : { false, true })
    {
        // The image starts fully transparent, so any alpha found later comes from the crosshair.
        juce::Image image (juce::Image::ARGB, 1000, 600, true);
        {
            juce::Graphics g (image);
            overlays::paintCrosshair (g, view, at, cut);
        }
        int lit = 0, total = 0;
        // Walks down the vertical line; total is counted in the loop header, once per row. With 5
        // on and 4 off about 5/9 of the rows, or 56 percent, are lit, which is why the cut case
        // must fall between 40 and 70 percent while the plain line lights every row.
        for (int y = view.noteAreaTop + 2; y < 590; ++y, ++total)
            lit += image.getPixelAt (500, y).getAlpha() > 100 ? 1 : 0;
        if (cut)
        {
            EXPECT_GT (lit, total * 4 / 10);
            EXPECT_LT (lit, total * 7 / 10); // 5 on, 4 off
            // The two samples lie 4 pixels apart. Four pixels of gap span a distance of 3 at most,
            // so the samples cannot both miss a dash, wherever the pattern starts.
            EXPECT_TRUE (rollrig::nearColour (image.getPixelAt (510, 300), juce::Colour (0xFFFBBF24u), 60)
                         || rollrig::nearColour (image.getPixelAt (506, 300), juce::Colour (0xFFFBBF24u), 60));
        }
        else
            EXPECT_EQ (lit, total);
        rig.savePng (image, cut ? "crosshair-cut.png" : "crosshair.png");
    }
    // A pointer over the key column draws no vertical line.
    juce::Image image (juce::Image::ARGB, 1000, 600, true);
    {
        juce::Graphics g (image);
        overlays::paintCrosshair (g, view, { 10.0f, 300.0f }, false);
    }
    EXPECT_EQ (image.getPixelAt (10, 400).getAlpha(), 0);
    EXPECT_GT (image.getPixelAt (400, 300).getAlpha(), 0);
}

TEST (RollOverlays, KeyMarksShowTheVoiceAndEachInputVoice)
{
    RollRig rig (1000, 600);
    auto& view = rig.view();
    // pitchToY gives the top of a pitch's row, so half a row height is added to reach its centre.
    const float rowCentre = view.pitchToY (64.0) + view.getRowHeight() * 0.5f;
    // Pitch 64 has to be on screen, since a mark outside the visible rows is not counted as drawn.
    ASSERT_GT (rowCentre, (float) view.noteAreaTop);
    // Returns the image and passes the number of marks out through drawn. A juce::Image shares its
    // pixels when copied, so the returned one holds what was painted.
    auto paint = [&] (const overlays::KeyMarks& m, int& drawn) {
        juce::Image image (juce::Image::ARGB, 1000, 600, true);
        juce::Graphics g (image);
        drawn = overlays::paintKeyMarks (g, view, m);
        return image;
    };
    overlays::KeyMarks m;
    m.voicePitch = 64.0f;
    m.previousVoicePitch = 64.02f; // too close: no grey dot
    int drawn = 0;
    auto image = paint (m, drawn);
    EXPECT_EQ (drawn, 1);
    const float edge = (float) view.keyColumnWidth;
    EXPECT_TRUE (rollrig::nearColour (image.getPixelAt ((int) edge - 10, (int) rowCentre), juce::Colour (0xFF22C55Eu)));
    const float previousY = view.pitchToY (62.0) + view.getRowHeight() * 0.5f;
    // Two semitones from the voice instead of 0.02, so the previous pitch now gets its own dot.
    m.previousVoicePitch = 62.0f;
    image = paint (m, drawn);
    EXPECT_GT (image.getPixelAt ((int) edge - 9, (int) previousY).getAlpha(), 0);

    {
        // Over the roll as it paints, to look at.
        auto roll = rig.paint();
        juce::Graphics g (roll);
        overlays::paintKeyMarks (g, view, m);
        rig.savePng (roll, "key-marks.png");
    }

    overlays::KeyMarks inputs;
    // Each set bit switches on the input voice of that index: bits 0 and 2 here. Both are on, but
    // pitch 1 lies outside the visible rows, so the count is 1.
    inputs.inputVoiceMask = 0b101;
    inputs.inputVoicePitches[0] = 60.0f;
    inputs.inputVoicePitches[2] = 1.0f; // far below the visible rows
    image = paint (inputs, drawn);
    EXPECT_EQ (drawn, 1);
}

TEST (RollOverlays, QuickColumnRecCardAndOffsetPill)
{
    // Standalone: help right below states, no link slot; in a plug-in the link slot comes between.
    const auto standalone = quickcolumn::layoutColumn (900.0f, 300.0f, 1.0f, false);
    EXPECT_EQ (standalone.help.getY(), standalone.states.getY() + 28.0f);
    EXPECT_TRUE (standalone.link.isEmpty());
    const auto plugin = quickcolumn::layoutColumn (900.0f, 300.0f, 1.0f, true);
    EXPECT_EQ (plugin.link.getY(), plugin.states.getY() + 28.0f);
    EXPECT_EQ (plugin.help.getY(), plugin.link.getY() + 28.0f);

    // The minus is the Unicode sign, given as UTF-8 bytes. The literal is split after \x92 because
    // a hex escape takes in every hex digit that follows and would swallow the 12.
    EXPECT_EQ (quickcolumn::playbackOffsetText (-12), juce::String::fromUTF8 ("PLAYBACK \xe2\x88\x92" "12 ms"));
    EXPECT_EQ (quickcolumn::playbackOffsetText (7), "PLAYBACK +7 ms");
    EXPECT_TRUE (quickcolumn::playbackOffsetText (0).isEmpty());

    {
        RollRig standaloneRig (1000, 600); // no processor: not a plug-in
        standaloneRig.paint();
        const auto& p = standaloneRig->getPanels();
        EXPECT_TRUE (p.quickLink.isEmpty());
        EXPECT_EQ (p.quickHelp.getY(), p.quickStates.getBottom() + 4.0f);
        EXPECT_TRUE (p.quickRetired.isEmpty());
    }

    QuillotoneAudioProcessor processor; // a plug-in as the tests make it
    RollRig rig (1000, 600, &processor);
    auto& panels = rig->getPanels();
    // The place where the offset pill is painted, just inside the top left of the note area. The
    // same area is counted with offset 0 as a baseline and again with -12.
    const auto pillArea = juce::Rectangle<int> (rig.view().keyColumnWidth + 8, rig.view().noteAreaTop + 6, 90, 18);
    const juce::Colour amber (0xFFF59E0Bu);
    processor.getSketchSettings().playOffsetMs = 0;
    auto image = rig.paint();
    EXPECT_EQ (countColour (image, pillArea, amber, 30), 0);
    EXPECT_EQ (panels.quickLink.getY(), panels.quickStates.getBottom() + 4.0f);
    EXPECT_EQ (panels.quickHelp.getY(), panels.quickLink.getBottom() + 4.0f);
    rig.savePng (image, "quick-column.png");
    processor.getSketchSettings().playOffsetMs = -12;
    image = rig.paint();
    EXPECT_GT (countColour (image, pillArea, amber, 30), 20);
    rig.savePng (image, "offset-pill.png");

    // Not armed: no card, and no CC lanes panel even when asked for.
    panels.ccLanesPanelOpen = true;
    rig.paint();
    EXPECT_TRUE (panels.recArmCard.isEmpty());
    EXPECT_TRUE (panels.ccLanesPanel.isEmpty());
    EXPECT_TRUE (panels.ccLanesRows.empty());
    // Closed again so that the click on the card further down has to open it; left open, the same
    // click would close it.
    panels.ccLanesPanelOpen = false;

    processor.getTriggerBlock().record.armed.store (true);
    image = rig.paint();
    // A copy, so the checks and the click keep using the place from this paint.
    const auto card = panels.recArmCard;
    ASSERT_FALSE (card.isEmpty());
    EXPECT_GE (card.getWidth(), 186.0f);
    EXPECT_NEAR (card.getRight(), 1000.0f - 52.0f, 0.5f);
    EXPECT_GT (countColour (image, card.getSmallestIntegerContainer(), juce::Colour (0xFFEF4444u)), 20);
    rig.savePng (image, "rec-armed.png");
    // A click on the card switches the CC lanes panel.
    rig.press (card.getCentre());
    rig.release (card.getCentre());
    EXPECT_TRUE (panels.ccLanesPanelOpen);
    // The panel's open flag is still set at this point. Disarming alone is enough for the next
    // paint to empty the card's rectangle.
    processor.getTriggerBlock().record.armed.store (false);
    rig.paint();
    EXPECT_TRUE (panels.recArmCard.isEmpty());
}

TEST (RollOverlays, TheSwapCardStoresItsButtons)
{
    RollRig rig (1000, 600);
    auto& panels = rig->getPanels();
    rig.paint();
    EXPECT_TRUE (panels.synthSwapConfirm.isEmpty());
    panels.synthSwapOpen = true;
    panels.synthSwapOwner = "Ada";
    auto image = rig.paint();
    EXPECT_EQ (panels.synthSwapCard.getHeight(), 240.0f);
    // The buttons are laid out from the card's right edge: confirm ends 22 inside it and cancel
    // ends 12 before confirm begins.
    EXPECT_EQ (panels.synthSwapConfirm.getRight(), panels.synthSwapCard.getRight() - 22.0f);
    EXPECT_EQ (panels.synthSwapCancel.getRight(), panels.synthSwapConfirm.getX() - 12.0f);
    EXPECT_EQ (quickcolumn::swapTitle (false, "Ada"), "Swap to Ada's Synth");
    rig.savePng (image, "synth-swap.png");
    panels.synthSwapRestore = true;
    rig.paint();
    EXPECT_EQ (panels.synthSwapCard.getHeight(), 190.0f);
}

// The scan load's card, while a load is held at its start, and its cancel box.
TEST (RollOverlays, TheScanCardsCancelBoxStopsTheLoad)
{
    QuillotoneAudioProcessor processor;
    RollRig rig (1600, 800, &processor); // wide enough that the scan panel leaves the card free
    // Must exist before the layer is added, since adding starts the load, which could otherwise be
    // over before the test gets to paint it.
    scanfix::HeldScanLoads hold;
    const auto wav = writeSine ("d440.wav", 440.0);
    ASSERT_TRUE (rig->addSpectralLayer (requestFor (wav)));
    auto analyser = processor.scanLayers.getActiveScanLayer()->analyser;
    ASSERT_TRUE (hold.waitUntilHeld());
    ASSERT_TRUE (analyser->isLoadingSource());

    auto image = rig.paint();
    const auto box = rig->getPanels().scanLoadCancel;
    ASSERT_FALSE (box.isEmpty());
    const auto centre = overlays::noteAreaOf (rig.view()).getCentre();
    // The box is 16 square, centred on the note area's height, and runs from 124 to 140 right of
    // its middle.
    EXPECT_EQ (box, juce::Rectangle<float> (centre.x + 124.0f, centre.y - 8.0f, 16.0f, 16.0f));
    // Samples 3 pixels inside the box's left edge at half height. The box is a copy, so the same
    // spot can be read again once the card has gone.
    const auto boxPixel = [&] (const juce::Image& i) { return i.getPixelAt ((int) box.getX() + 3, (int) box.getCentreY()).getBrightness(); };
    const float lit = boxPixel (image);
    EXPECT_GT (lit, 0.3f);
    rig.savePng (image, "scan-progress.png");

    EXPECT_FALSE (analyser->fields.loadCancel.load());
    rig.press (box.getCentre());
    rig.release (box.getCentre());
    EXPECT_TRUE (analyser->fields.loadCancel.load());
    // The load is still held and so still running, which makes the request return true. On an idle
    // analyser it returns false.
    EXPECT_TRUE (scan::requestScanCancel (*analyser)) << "a second request reports the first";
    // The cancel flag is just a request that the load has to see for itself. While held it cannot,
    // so the hold has to go before the wait or the wait would time out.
    hold.release();
    EXPECT_TRUE (testenv::waitFor ([&] { return !analyser->isLoadingSource(); }, testenv::waitCeilingMs));
    image = rig.paint();
    EXPECT_TRUE (rig->getPanels().scanLoadCancel.isEmpty());
    EXPECT_LT (boxPixel (image), lit - 0.15f);
    analyser->stop();
}

TEST (RollOverlays, AHeldSegmentsTwoPointsAreRinged)
{
    RollRig rig (1000, 600);
    const int id = rig.addNote (64, 2.0, 2.0);
    auto notes = rig.sequence.getNotes();
    ASSERT_EQ (notes.size(), 1u);
    // Each point is a time as a fraction of the note's length and an offset in semitones. For the
    // note at beat 2 with length 2 and pitch 64, point 1 falls on beat 3 at 66 and point 2 on beat
    // 4 at 64, the places sampled below.
    notes[0].pitchPoints = { { 0.0, 0.0 }, { 0.5, 2.0 }, { 1.0, 0.0 } };
    rig.sequence.setNotesRenumbered (notes);
    rig->resyncFromSequence();
    // Storing the notes renumbers them, so the id from addNote may no longer fit. The valid one is
    // read from the roll's model, after the resync has brought the changed note into it.
    const int heldId = rig->getModel().localNotes.front().id;
    (void) id;
    auto& g = rig->getMouse().gestures;
    g.segmentHoldActive = false;
    auto image = rig.paint();
    const auto second = rig.at (3.0, 66.0);
    // The colour where the first ring's right edge will be, taken without a hold for the
    // comparison at the end.
    const auto without = image.getPixelAt ((int) second.x + 6, (int) second.y);

    g.segmentHoldActive = true;
    g.segmentHold.noteId = heldId;
    g.segmentHold.first = 1; // points 1 and 2
    g.segmentHold.progress = 0.0f;
    image = rig.paint();
    // The marks are painted a second time onto a transparent image, where the note and grid cannot
    // be mistaken for a ring.
    juce::Image marks (juce::Image::ARGB, 1000, 600, true);
    int marked = 0;
    {
        juce::Graphics mg (marks);
        RollFrame frame { .view = rig->getView(), .model = rig->getModel(), .state = rig->getState(), .colours = {} };
        // The held segment is read through the frame's mouse pointer, so it has to be set before
        // the marks are painted.
        frame.mouse = &rig->getMouse();
        marked = overlays::paintHeldSegmentMarks (mg, frame);
    }
    EXPECT_EQ (marked, 2);
    const auto third = rig.at (4.0, 64.0);
    EXPECT_GT (marks.getPixelAt ((int) second.x + 6, (int) second.y).getAlpha(), 100); // the ring's right edge
    EXPECT_GT (marks.getPixelAt ((int) third.x - 6, (int) third.y).getAlpha(), 100);
    EXPECT_EQ (marks.getPixelAt ((int) rig.at (2.0, 64.0).x, (int) rig.at (2.0, 64.0).y).getAlpha(), 0); // point 0 not marked
    EXPECT_NE (image.getPixelAt ((int) second.x + 6, (int) second.y), without); // and the roll draws them
    g.segmentHoldActive = false;
}

// The host-bypass card as the roll paints it from the flag it is given, and the scan failure card
// while the active layer's last load ran out of memory.
TEST (RollOverlays, TheBypassAndScanFailureCardsFollowTheirFlags)
{
    QuillotoneAudioProcessor processor;
    RollRig rig (1600, 800, &processor);
    const auto area = overlays::noteAreaOf (rig.view());
    // Worked out with the same scale setting and function as the card itself, then rounded
    // outwards so that no edge pixel is left out.
    const auto card = overlays::hostBypassCardBounds (area, readRollSettings().uiScale).getSmallestIntegerContainer();
    const juce::Colour title (0xFFFF6666u);
    // The roll keeps a pointer to this flag and looks at it on each paint, so changing the value
    // is enough to show or hide the card.
    std::atomic<bool> bypassed { false };
    rig->setHostBypassFlag (&bypassed);
    auto image = rig.paint();
    EXPECT_EQ (countColour (image, card, title, 30), 0);
    bypassed = true;
    image = rig.paint();
    EXPECT_GT (countColour (image, card, title, 30), 40);
    // The rest of the note area is darkened too.
    const auto corner = image.getPixelAt ((int) area.getX() + 4, (int) area.getBottom() - 4);
    EXPECT_LT (corner.getBrightness(), 0.15f);
    rig.savePng (image, "host-bypass.png");
    // Takes the card away before the scan card is checked in the same area. It also matters for
    // lifetime: the flag is declared after the rig and destroyed before it, so the roll must not
    // keep the pointer.
    rig->setHostBypassFlag (nullptr);

    const auto wav = writeSine ("e440.wav", 440.0, 0.5);
    ASSERT_TRUE (rig->addSpectralLayer (requestFor (wav)));
    auto analyser = processor.scanLayers.getActiveScanLayer()->analyser;
    // The load must be over first, or its progress card would be painted in the strip that serves
    // as the baseline.
    ASSERT_TRUE (testenv::waitFor ([&] { return !analyser->isLoadingSource(); }, testenv::waitCeilingMs));
    const auto centre = area.getCentre();
    // The strip for the failure text: 300 wide around the middle, from 20 above the centre to 2
    // below it.
    const auto failure = juce::Rectangle<float> (centre.x - 150.0f, centre.y - 20.0f, 300.0f, 22.0f).getSmallestIntegerContainer();
    const juce::Colour text (0xFFFCA5A5u);
    image = rig.paint();
    EXPECT_EQ (countColour (image, failure, text, 30), 0);
    // Set by hand after a load that went through, so the card can be tested without using up
    // memory.
    analyser->fields.loadFailed = true;
    image = rig.paint();
    EXPECT_GT (countColour (image, failure, text, 30), 30);
    EXPECT_TRUE (rig->getPanels().scanLoadCancel.isEmpty()) << "no cancel box on the failure card";
    rig.savePng (image, "scan-failed.png");
    analyser->stop();
}
