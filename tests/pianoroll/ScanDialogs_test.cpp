// The scan's dialogs and typed fields on the roll: the Scan Audio dialog between the chooser and
// the scan (waveform overview, section, choices, its BPM field), the source tempo field over the
// ALIGN tab's BPM box, the offset and display range alert windows, and the texts they show.
#include "pianoroll/ScanRollFixture.h"

#include "extraction/ScanLayerLook.h"
#include "pianoroll/core/RollHelpers.h"
#include "pianoroll/scan/AudioScanStart.h"
#include "pianoroll/scan/ScanFields.h"
#include "settings/AppSettings.h"
#include "settings/ThemeColours.h"
#include "support/WindowDamage.h"
#include "support/ComponentPictures.h"
#include "support/PostedCalls.h"

#include <sys/stat.h>

#include <atomic>
#include <functional>
#include <fcntl.h>
#include <future>
#include <random>
#include <unistd.h>

using namespace rollrig;
using namespace scanroll;
namespace scan = quillotone::scan;

TEST (ScanTexts, TempoGuessesTimesAndFrequencies)
{
    const std::pair<const char*, double> names[] = {
        {"Song_128bpm", 128}, {"loop 95 BPM", 95}, {"Beat 120 at 90bpm", 90}, {"Track 120", 120}, {"mix2_140", 140},
        {"Take 07", 0},       {"pad 140hz", 0},    {"take2 100 bpm", 100},    {"Song 250 BPM", 250}, {"Song 250", 0},
    };
    for (const auto& [name, bpm] : names)
        EXPECT_DOUBLE_EQ (scan::guessBpmFromFileName (name), bpm) << name;
    EXPECT_EQ (scan::scanFileBaseName ("/music/loop 95 BPM.wav"), "loop 95 BPM");
    EXPECT_EQ (scan::scanFileBaseName ("C:\\takes\\mix2_140.final.flac"), "mix2_140.final");

    EXPECT_EQ (scan::formatScanTime (65.3), "1:05.3");
    EXPECT_EQ (scan::formatScanTime (7.5), "0:07.5");
    EXPECT_EQ (scan::formatScanTime (-2.0), "0:00.0");

    EXPECT_EQ (scan::formatHzShort (22050.0), "22.05k");
    EXPECT_EQ (scan::formatHzShort (62.5), "62.5");
    EXPECT_EQ (scan::formatHzShort (80.0), "80");
    EXPECT_EQ (scan::formatHzShort (4186.0), "4.19k");
    EXPECT_EQ (scan::formatGeneralNumber (22050.0), "22050");
    EXPECT_EQ (scan::scanDisplayRangeText (80.0, 4186.0), "80-4.19k Hz");
    EXPECT_EQ (scan::scanDisplayRangeText (0.0, 0.0), "Full");
    EXPECT_EQ (scan::scanDisplayRangeText (200.0, 100.0), "Full");
}

TEST (ScanTexts, TheDisplayRangeIsCheckedAgainstTheSourcesNyquist)
{
    const double nyquist = 22050.0;
    struct Case
    {
        const char *lo, *hi;
        quillotone::ScanRangeAnswer::Kind kind;
    };
    using K = quillotone::ScanRangeAnswer;
    const Case cases[] = {
        {"1", "20000", K::apply}, {"0.5", "20000", K::refuse}, {"20", "20", K::refuse}, {"100", "22050", K::apply},
        {"100", "22050.5", K::refuse}, {"", "400", K::refuse}, {"100", "", K::refuse}, {" ", "", K::clear}, {"abc", "400", K::refuse},
    };
    for (const auto& c : cases)
        EXPECT_EQ (quillotone::readScanRange (c.lo, c.hi, nyquist, nullptr).kind, c.kind) << c.lo << " .. " << c.hi;
    EXPECT_EQ (quillotone::readScanRange ("0.5", "100", nyquist, nullptr).text, "Needs 1 Hz <= min < max <= 22050 Hz (the source's Nyquist)");
    EXPECT_EQ (quillotone::readScanRange ("0.5", "100", 11025.5, nullptr).text, "Needs 1 Hz <= min < max <= 11025.5 Hz (the source's Nyquist)");

    // On the roll: the toast names the notes in the roll's naming (60 = C5), the row text follows.
    ScannedRoll scan (false);
    scan.addEmptyLayer ("range");
    RollRig rig (1000, 700, &scan.processor);
    rig->applyScanRangeResult (true, "80", "4186", nyquist);
    const auto title = rig->getStatusToast().title;
    EXPECT_TRUE (title.startsWith ("Scan range 80.0 Hz (")) << title;
    EXPECT_TRUE (title.endsWith (") to 4186.0 Hz (C9)")) << title;
    EXPECT_TRUE (title.contains ("(D#3)") || title.contains ("(Eb3)")) << "MIDI 39: " << title;
    EXPECT_EQ (rig->getExtraction().getScanDisplayRangeText(), "80-4.19k Hz");
    rig->applyScanRangeResult (true, "", "", nyquist);
    EXPECT_EQ (rig->getExtraction().getScanDisplayRangeText(), "Full");
}

TEST (ScanWaveformOverview, EachOfTheSixHundredBucketsHoldsItsSamplesPeak)
{
    std::mt19937 random (7);
    std::uniform_real_distribution<float> amplitude (-0.9f, 0.9f);
    std::vector<float> samples (96000);
    for (auto& x : samples)
        x = amplitude (random);
    const auto file = scanfix::tempFile ("overview.wav");
    ASSERT_TRUE (scanfix::writeWav (file, samples, 48000.0));
    const auto decoded = scanfix::decode (file); // the peaks are of what the file holds
    ASSERT_EQ (decoded.size(), samples.size());
    const auto overview = scan::readWaveformOverview (file.getFullPathName());
    EXPECT_DOUBLE_EQ (overview.duration, 2.0);
    ASSERT_EQ (overview.peaks.size(), 600u);
    for (size_t b = 0; b < 600; ++b)
    {
        float peak = 0.0f;
        for (size_t i = 160 * b; i < 160 * b + 160; ++i)
            peak = std::max (peak, std::abs (decoded[i]));
        ASSERT_FLOAT_EQ (overview.peaks[b], peak) << b;
    }

    const auto text = scanfix::tempFile ("not-audio.wav");
    ASSERT_TRUE (text.replaceWithText ("hello"));
    EXPECT_TRUE (scan::readWaveformOverview (text.getFullPathName()).peaks.empty());
    EXPECT_EQ (scan::readWaveformOverview (text.getFullPathName()).duration, 0.0);
    EXPECT_TRUE (scan::readWaveformOverview (text.getParentDirectory().getFullPathName()).peaks.empty());

    // A named pipe is never opened: its reader would wait for a writer for ever.
    const auto pipe = scanfix::tempFile ("overview.fifo");
    pipe.deleteFile();
    ASSERT_EQ (::mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);
    auto read = std::async (std::launch::async, [&] { return scan::readWaveformOverview (pipe.getFullPathName()); });
    const bool returned = read.wait_for (std::chrono::seconds (10)) == std::future_status::ready;
    if (!returned) // let a blocked reader go so the test can end
        ::close (::open (pipe.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK));
    EXPECT_TRUE (returned);
    EXPECT_TRUE (read.get().peaks.empty());
    pipe.deleteFile();
}

TEST (ScanLayerColours, TheCustomGradientKeepsTheUsersStopsAcrossSwitches)
{
    SpectralAnalyzer a;
    a.setColourScheme (2);
    scan::setScanLayerThemeColours (a, true);
    EXPECT_TRUE (a.usesCustomGradient());
    EXPECT_EQ (a.gradientStops[1].argb, spectrogramColour (2, 0.5f, 1.0f, juce::Colours::transparentBlack).getARGB())
        << "the first switch seeds the stops from the scheme";
    a.gradientStops[1].argb = 0xFF123456u;
    scan::setScanLayerThemeColours (a, false);
    EXPECT_FALSE (a.usesCustomGradient());
    scan::setScanLayerThemeColours (a, true);
    EXPECT_EQ (a.gradientStops[1].argb, 0xFF123456u) << "later switches keep the user's colours";
    EXPECT_EQ (a.getColourTable()[512] & 0xFFFFFFu, 0x123456u);

    // Stops: added in order, refused at 8, inner ones move 0.01 inside their neighbours.
    EXPECT_EQ (scan::addGradientStop (a, 0.2f), 1);
    for (const float t : {0.3f, 0.6f, 0.7f, 0.8f})
        scan::addGradientStop (a, t);
    EXPECT_EQ (a.getGradientStopCount(), 8);
    EXPECT_EQ (scan::addGradientStop (a, 0.9f), -1);
    scan::moveGradientStop (a, 1, 0.99f);
    EXPECT_FLOAT_EQ (a.gradientStops[1].position, 0.29f);
    scan::moveGradientStop (a, 0, 0.5f);
    EXPECT_FLOAT_EQ (a.gradientStops[0].position, 0.0f);
    EXPECT_FALSE (scan::removeGradientStop (a, 0));
    EXPECT_FALSE (scan::removeGradientStop (a, 7));
    EXPECT_TRUE (scan::removeGradientStop (a, 3));
    EXPECT_EQ (a.getGradientStopCount(), 7);
}

namespace
{
    juce::File twoSecondFile (const juce::String& name)
    {
        const auto file = scanfix::tempFile (name);
        std::vector<float> x (88200);
        for (size_t i = 0; i < x.size(); ++i)
            x[i] = 0.5f * (float)std::sin (2.0 * juce::MathConstants<double>::pi * 440.0 * (double)i / 44100.0) * (float)(i % 44100) / 44100.0f;
        return scanfix::writeWav (file, x, 44100.0) ? file : juce::File();
    }

    bool waitForOverview (RollRig& rig)
    {
        return testenv::pumpUntil ([&] { return rig->getExtraction().scanAudioDialog().hasOverview(); }, 20000);
    }

    void type (juce::TextEditor& field, const juce::String& text)
    {
        for (auto c : text)
            field.keyPressed (juce::KeyPress (c, {}, c));
    }
} // namespace

TEST (ScanAudioDialog, ItOpensForAFileChoosesASectionAndScansWithItsChoices)
{
    ScannedRoll scan (false);
    RollRig rig (1200, 800, &scan.processor);
    const auto file = twoSecondFile ("loop 95 BPM.wav");
    ASSERT_TRUE (file.existsAsFile());
    rig->beginAudioScan (file);
    auto& x = rig->getExtraction();
    auto& dialog = x.scanAudioDialog();
    ASSERT_TRUE (rig->getPanels().scanConfirmOpen);
    ASSERT_NE (x.scanBpmEditor(), nullptr);
    EXPECT_EQ (x.scanBpmEditor()->getText(), "95") << "the tempo in the name";
    EXPECT_TRUE (dialog.matchTempo);
    EXPECT_EQ (dialog.detail, 4) << "no active layer: 512";
    rig.savePng (rig.paint(), "scan-audio-reading.png");
    ASSERT_TRUE (waitForOverview (rig));
    EXPECT_NEAR (dialog.section.fileSeconds, 2.0, 1e-9);
    EXPECT_EQ (dialog.section.end, dialog.section.fileSeconds) << "the section starts as the whole file";
    const auto image = rig.paint();
    rig.savePng (image, "scan-audio-dialog.png");
    const auto& r = dialog.rects;
    EXPECT_TRUE (r.match.isEmpty()) << "no match row outside the standalone program";
    EXPECT_EQ (x.scanBpmEditor()->getBounds(), dialog.bpmFieldBounds);
    EXPECT_EQ (r.dialog.getHeight(), 62.0f + 276.0f + 4.0f * 44.0f);

    // Replace active without an active layer: New layer stays chosen.
    click (rig, r.addAs[1]);
    EXPECT_TRUE (dialog.addAsNewLayer);
    click (rig, r.channels[2]);
    click (rig, r.details[3]);
    EXPECT_EQ (dialog.channel, 2);
    EXPECT_EQ (dialog.detail, 2);

    // Drags: the start edge cannot pass the end minus 0.1 s.
    const auto strip = r.strip;
    const auto xAt = [&] (double t) { return strip.getX() + (float)(t / 2.0) * strip.getWidth(); };
    rig.dragGesture ({xAt (0.0) + 2.0f, strip.getCentreY()}, {strip.getRight() + 40.0f, strip.getCentreY()});
    EXPECT_NEAR (dialog.section.end - dialog.section.start, 0.1, 1e-9);
    EXPECT_EQ (rig->getExtraction().scanAudioCursor ({xAt (dialog.section.start), strip.getCentreY()}), juce::MouseCursor::LeftRightResizeCursor);
    // A double-click in the strip gives the whole file back; the middle moves the section.
    rig.press (strip.getCentre(), juce::ModifierKeys::leftButtonModifier, 2);
    rig.release (strip.getCentre());
    EXPECT_EQ (dialog.section.start, 0.0);
    EXPECT_EQ (dialog.section.end, 2.0);
    dialog.section.end = 1.0;
    rig.press ({xAt (1.5), strip.getCentreY()}); // right of the section, nearer its end: the end jumps there
    rig.release ({xAt (1.5), strip.getCentreY()});
    EXPECT_NEAR (dialog.section.end, 1.5, 0.01);
    EXPECT_EQ (dialog.section.start, 0.0);
    const double length = dialog.section.end - dialog.section.start;
    rig.dragGesture ({xAt (0.5), strip.getCentreY()}, {xAt (0.7), strip.getCentreY()});
    EXPECT_NEAR (dialog.section.start, 0.2, 0.01);
    EXPECT_NEAR (dialog.section.end - dialog.section.start, length, 1e-9) << "the middle moves the whole section";
    EXPECT_EQ (rig->getExtraction().scanAudioCursor ({xAt (1.0), strip.getCentreY()}), juce::MouseCursor::DraggingHandCursor);

    // The whole-file rule.
    dialog.section.start = 0.0;
    dialog.section.end = 2.0 - 0.005;
    EXPECT_EQ (dialog.sectionForScan(), (std::pair {-1.0, -1.0}));
    dialog.section.start = 0.02;
    dialog.section.end = 2.0;
    EXPECT_EQ (dialog.sectionForScan(), (std::pair {0.02, 2.0}));
    EXPECT_EQ (dialog.layerName(), "loop 95 BPM.wav [0:00.0-0:02.0]");

    // Return and Escape typed into the field close nothing.
    auto* field = x.scanBpmEditor();
    field->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    field->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    ASSERT_TRUE (testenv::runPostedCalls (2)); // the field's posted keys and what they post
    EXPECT_TRUE (rig->getPanels().scanConfirmOpen);
    field->setText ("", false);
    type (*field, "128.55555");
    EXPECT_EQ (field->getText(), "128.55") << "six characters of digits and dots";

    // Scan: the layer is added with the dialog's choices; the field goes later, posted.
    juce::Component::SafePointer<juce::Component> fieldWatch (field);
    click (rig, r.scan);
    EXPECT_FALSE (rig->getPanels().scanConfirmOpen);
    ASSERT_EQ (scan.processor.scanLayers.layers.size(), 1u);
    const auto& layer = *scan.processor.scanLayers.layers.front();
    EXPECT_EQ (layer.name, "loop 95 BPM.wav [0:00.0-0:02.0]");
    EXPECT_EQ (layer.analyser->fields.channelChoice, 2);
    EXPECT_EQ (layer.analyser->fields.detail, 2);
    EXPECT_DOUBLE_EQ (layer.analyser->fields.sourceBpm.load(), 128.55);
    EXPECT_DOUBLE_EQ (scan.processor.getTempoBpm(), 120.0) << "the match has no effect outside the standalone program";
    EXPECT_EQ (x.scanBpmEditor(), nullptr);
    EXPECT_TRUE (testenv::pumpUntil ([&] { return fieldWatch == nullptr; }, 2000)) << "deleted after the press, on the message loop";
    ASSERT_TRUE (scanfix::waitForLoad (*layer.analyser));
}

TEST (ScanAudioDialog, TheStandaloneMatchesTheTempoAndReplaceTakesTheActiveLayersPlace)
{
    ScannedRoll scan (false);
    RollRig rig (1200, 800, &scan.processor);
    rig->getExtraction().standaloneForTests = true;
    const auto file = twoSecondFile ("Song_128bpm.wav");
    rig->beginAudioScan (file);
    auto& dialog = rig->getExtraction().scanAudioDialog();
    rig.paint();
    EXPECT_FALSE (dialog.rects.match.isEmpty());
    EXPECT_EQ (dialog.rects.dialog.getHeight(), 62.0f + 276.0f + 5.0f * 44.0f);
    click (rig, dialog.rects.scan);
    EXPECT_DOUBLE_EQ (scan.processor.getTempoBpm(), 128.0);
    ASSERT_EQ (scan.processor.scanLayers.layers.size(), 1u);
    EXPECT_EQ (scan.processor.scanLayers.layers.front()->name, "Song_128bpm.wav") << "not read yet: the whole file";
    const int first = scan.processor.scanLayers.getActiveLayerId();

    // Replace active: the new file takes the active layer's place; the match switch off keeps the tempo.
    rig->beginAudioScan (twoSecondFile ("Track 100.wav"));
    rig.paint();
    click (rig, dialog.rects.match);
    EXPECT_FALSE (dialog.matchTempo);
    click (rig, dialog.rects.addAs[1]);
    EXPECT_FALSE (dialog.addAsNewLayer);
    rig.savePng (rig.paint(), "scan-audio-standalone.png");
    click (rig, dialog.rects.scan);
    ASSERT_EQ (scan.processor.scanLayers.layers.size(), 1u);
    EXPECT_NE (scan.processor.scanLayers.getActiveLayerId(), first);
    EXPECT_DOUBLE_EQ (scan.processor.getTempoBpm(), 128.0);

    // A press outside the dialog cancels; a later overview of an older request is dropped.
    rig->beginAudioScan (file);
    rig.paint();
    const auto stale = dialog.request;
    rig->beginAudioScan (file);
    EXPECT_FALSE (dialog.acceptOverview (stale, std::vector<float> (600, 0.5f), 9.0));
    rig.press ({5.0f, 5.0f});
    rig.release ({5.0f, 5.0f});
    EXPECT_FALSE (rig->getPanels().scanConfirmOpen);
    EXPECT_EQ (scan.processor.scanLayers.layers.size(), 1u);
    for (auto& l : scan.processor.scanLayers.layers)
        scanfix::waitForLoad (*l->analyser);
}

TEST (ScanSourceBpmField, ReturnSetsTheTempoAndReloadsOnceEscapeKeepsIt)
{
    ScannedRoll scan;
    ASSERT_TRUE (scan.ready);
    auto analyser = scan.processor.scanLayers.getActiveAnalyser();
    std::atomic<int> loads {0};
    analyser->analysisDoneHook = [&] { ++loads; };
    RollRig rig (1000, 700, &scan.processor);
    AppSettings::instance().setScanPanelTab (quillotone::scan::tabAlign);
    auto& x = rig->getExtraction();
    click (rig, panelAfterPaint (rig).rects.bpm);
    auto* field = x.sourceBpmEditor();
    ASSERT_NE (field, nullptr);
    EXPECT_TRUE (field->getText().isEmpty()) << "a layer without a tempo opens empty";
    type (*field, "12a0");
    EXPECT_EQ (field->getText(), "120") << "a letter is refused";
    field->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    ASSERT_TRUE (testenv::pumpUntil ([&] { return x.sourceBpmEditor() == nullptr; }, 2000));
    EXPECT_DOUBLE_EQ (analyser->fields.sourceBpm.load(), 120.0);
    x.closeSourceBpmField (true); // the focus loss that follows finds nothing
    ASSERT_TRUE (testenv::pumpUntil ([&] { return loads.load() >= 1 && !analyser->isLoadingSource(); }, 60000));
    ASSERT_TRUE (testenv::runPostedCalls (2)); // a second reload, posted, would have started by now
    EXPECT_FALSE (analyser->isLoadingSource()) << "no second reload";
    EXPECT_EQ (loads.load(), 1) << "one reload";

    click (rig, panelAfterPaint (rig).rects.bpm);
    field = x.sourceBpmEditor();
    ASSERT_NE (field, nullptr);
    EXPECT_EQ (field->getText(), "120.0");
    type (*field, "9999999");
    EXPECT_EQ (field->getText().length(), 6) << "a seventh character is refused";
    field->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    ASSERT_TRUE (testenv::pumpUntil ([&] { return x.sourceBpmEditor() == nullptr; }, 2000));
    EXPECT_DOUBLE_EQ (analyser->fields.sourceBpm.load(), 120.0);
    EXPECT_FALSE (analyser->isLoadingSource());
    analyser->analysisDoneHook = nullptr;
}

// The dialog's frame from its kept picture (the dim folded into the picture under the dialog, the
// rest of the roll dimmed around it) against the plain composition, dim over the whole roll and
// the dialog drawn in place, over a busy roll: the dialog within two levels, its outline included,
// the roll around it equal. A second frame from the same picture is the same again.
TEST (ScanAudioDialog, TheKeptPicturesFrameMatchesDimmingThenDrawingInPlace)
{
    juce::Image roll (juce::Image::ARGB, 1000, 800, true);
    {
        juce::Graphics g (roll);
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xFF0B1220u), 0.0f, 0.0f, juce::Colour (0xFF334155u), 1000.0f, 800.0f, false));
        g.fillAll();
        std::mt19937 random (7);
        std::uniform_int_distribution<int> x (0, 960), y (0, 780), hue (0, 359);
        for (int i = 0; i < 400; ++i)
        {
            g.setColour (juce::Colour::fromHSV ((float) hue (random) / 360.0f, 0.8f, 1.0f, 1.0f));
            g.fillRoundedRectangle ((float) x (random), (float) y (random), 40.0f, 12.0f, 3.0f);
        }
    }
    quillotone::ScanSectionStrip section;
    scan::ScanAudioDialog dialog (section);
    dialog.reset ("/music/loop 95 BPM.wav", 0);
    std::vector<float> peaks (600);
    for (size_t i = 0; i < peaks.size(); ++i)
        peaks[i] = 0.5f + 0.5f * (float) std::sin ((double) i * 0.05);
    ASSERT_TRUE (dialog.acceptOverview (dialog.nextRequest(), peaks, 180.0));
    section.start = 20.0;
    section.end = 120.0;
    scan::ScanAudioScene scene;
    scene.area = {0.0f, 0.0f, 1000.0f, 800.0f};
    scene.standalone = true;

    struct Case
    {
        const char* what;
        float scale;
        juce::Rectangle<float> area;
    };
    const Case cases[] = {
        {"scale 1", 1.0f, {0.0f, 0.0f, 1000.0f, 800.0f}},
        {"scale 1.25, the roll offset", 1.25f, {3.0f, 5.0f, 990.0f, 790.0f}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        scene.scale = c.scale;
        scene.area = c.area;
        auto kept = roll.createCopy(), plain = roll.createCopy();
        {
            juce::Graphics g (plain);
            dialog.paintInPlace (g, scene);
        }
        {
            juce::Graphics g (kept);
            dialog.paint (g, scene);
        }
        ASSERT_FALSE (dialog.rects.dialog.isEmpty());
        const auto around = dialog.rects.dialog.expanded (3.0f);
        int worst = 0, differingOutside = 0;
        for (int py = 0; py < kept.getHeight(); ++py)
            for (int px = 0; px < kept.getWidth(); ++px)
            {
                const auto a = kept.getPixelAt (px, py), b = plain.getPixelAt (px, py);
                const int d = std::max ({std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()),
                                         std::abs (a.getBlue() - b.getBlue()), std::abs (a.getAlpha() - b.getAlpha())});
                worst = std::max (worst, d);
                differingOutside += d > 0 && !around.contains ((float) px, (float) py) ? 1 : 0;
            }
        // Compositing the dim-and-dialog picture rounds twice where drawing in place rounds once.
        EXPECT_LE (worst, 2) << "within two levels, the outline too";
        EXPECT_EQ (differingOutside, 0) << "the roll around the dialog is dimmed alike";
        if (c.scale == 1.0f)
        {
            testenv::savePng (kept, "scan-dialog-kept.png");
            testenv::savePng (plain, "scan-dialog-in-place.png");
        }

        // Drawn again from the picture it kept: the same pixels.
        auto again = roll.createCopy();
        {
            juce::Graphics g (again);
            dialog.paint (g, scene);
        }
        EXPECT_TRUE (testenv::samePixels (kept, again));
    }
}

namespace
{
    // How two pictures of one size differ: the largest difference of a channel, and how many
    // pixels differ inside and outside an area (device pixels of the pictures).
    struct PictureDiff
    {
        int worst = 0, inside = 0, outside = 0;
    };
    PictureDiff compare (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area = {})
    {
        PictureDiff d;
        if (a.getBounds() != b.getBounds())
            return {255, 0, a.getWidth() * a.getHeight()};
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
            {
                const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
                const int v = std::max ({std::abs (p.getRed() - q.getRed()), std::abs (p.getGreen() - q.getGreen()), std::abs (p.getBlue() - q.getBlue())});
                d.worst = std::max (d.worst, v);
                if (v > 0)
                    ++(area.contains (x, y) ? d.inside : d.outside);
            }
        return d;
    }

    // Paints the window's damage, then again while the roll asks for another frame (as a notes
    // layer does while it sharpens over frames); returns the first frame's damage.
    juce::RectangleList<int> paintUntilStill (testenv::WindowDamage& window)
    {
        auto first = window.paintDamage();
        for (int frames = 0; frames < 10000 && !window.pending.isEmpty(); ++frames)
            window.paintDamage();
        return first;
    }

    // The window's frame as if the dialog had just opened: the kept frame dropped, all of it drawn.
    juce::Image freshWindowFrame (RollRig& rig)
    {
        auto& window = rig.inWindow();
        rig->getExtraction().scanDialogFrame().release();
        window.damageAll();
        paintUntilStill (window);
        return window.screen.createCopy();
    }

    // A busy roll under the open dialog (standalone, so the match row shows), its overview read.
    bool openOverBusyRoll (RollRig& rig)
    {
        for (int i = 0; i < 80; ++i)
            rig.addNote (40 + (i * 7) % 40, 0.5 * i, 1.5);
        rig->getExtraction().standaloneForTests = true;
        rig->beginAudioScan (twoSecondFile ("loop 95 BPM.wav"));
        return waitForOverview (rig);
    }

    // That roll shown as in a window, with the dialog's kept frame.
    struct DialogInWindow
    {
        ScannedRoll scan {false};
        RollRig rig {1200, 800, &scan.processor};
        const bool open = openOverBusyRoll (rig);
        testenv::WindowDamage& window = rig.inWindow();
        scan::ScanDialogFrame& frame = rig->getExtraction().scanDialogFrame();
    };
} // namespace

// In the window, a change of the dialog's own (a choice, a drag step, the reset) repaints only the
// part of the dialog that changed, draws only that part, over the dimmed roll kept under it, and
// nothing behind the modal; the window then shows what a frame drawn afresh would.
TEST (ScanAudioDialogFrame, ADialogChangeDrawsOnlyItsPartAndShowsWhatAFreshFrameWould)
{
    DialogInWindow shown;
    ASSERT_TRUE (shown.open);
    auto& [processor, rig, open, window, frame] = shown;
    auto& dialog = rig->getExtraction().scanAudioDialog();
    window.paintDamage();
    ASSERT_GE (frame.counts.behindPaints, 1) << "the first frame draws the roll behind";
    EXPECT_EQ (frame.counts.lastBehind.getBounds(), rig->getLocalBounds());
    paintUntilStill (window);
    rig.savePng (window.screen, "scan-frame-first.png");
    EXPECT_LE (compare (window.screen, rig.paint()).worst, 2) << "as the roll's own picture, drawn with the dialog's kept picture";

    const auto strip = dialog.rects.strip;
    const auto xAt = [&] (double t) { return strip.getX() + (float) (t / dialog.section.fileSeconds) * strip.getWidth(); };
    const float y = strip.getCentreY();
    struct Change
    {
        const char* what;
        scan::ScanDialogPart part;
        std::function<void()> act;
    };
    const Change changes[] = {
        {"a channel", scan::partChannel, [&] { click (rig, dialog.rects.channels[dialog.channel == 2 ? 0 : 2]); }},
        {"a detail, with its hint", scan::partDetail, [&] { click (rig, dialog.rects.details[scan::detailSegmentFor (dialog.detail) == 4 ? 1 : 4]); }},
        {"the match switch", scan::partMatch, [&] { click (rig, dialog.rects.match); }},
        {"the press on the section's end and a drag step", scan::partSection,
         [&]
         {
             rig.press ({xAt (dialog.section.end) - 1.0f, y});
             rig.dragTo ({xAt (1.3), y});
         }},
        {"the next drag step, and the release", scan::partSection,
         [&]
         {
             rig.dragTo ({xAt (0.8), y});
             rig.release ({xAt (0.8), y});
         }},
        {"the double-click that gives the whole file back", scan::partSection, [&] { rig.doubleClick (strip.getCentre()); }},
    };
    // On a screen of one device pixel a roll pixel, and of 1.25 (the part's edges inside pixels).
    for (const float device : {1.0f, 1.25f})
    {
        SCOPED_TRACE (juce::String ("device scale ") + juce::String (device));
        window.setDeviceScale (device);
        paintUntilStill (window);
        // The roll's own first frame at a new device scale is not the one it settles on (its notes
        // a pixel off); the roll as it settles there, before the dialog's changes.
        freshWindowFrame (rig);
        for (const auto& c : changes)
        {
            SCOPED_TRACE (c.what);
            const auto before = window.screen.createCopy();
            const auto counts = frame.counts;
            c.act();
            const auto damage = paintUntilStill (window);
            const auto part = dialog.partAreas()[c.part];
            EXPECT_EQ (frame.counts.behindPaints, counts.behindPaints) << "nothing behind the modal drawn again";
            EXPECT_EQ (frame.counts.dialogPaints, counts.dialogPaints + 1);
            EXPECT_FALSE (damage.isEmpty());
            EXPECT_TRUE (part.contains (damage.getBounds())) << "the window repainted only the part: " << damage.getBounds().toString();
            const auto seen = compare (before, window.screen, (part.toFloat() * device).getSmallestIntegerContainer());
            EXPECT_EQ (seen.outside, 0) << "no pixel outside the part changed";
            EXPECT_GT (seen.inside, 0) << "the change shows";
            const auto shown = window.screen.createCopy();
            EXPECT_EQ (compare (shown, freshWindowFrame (rig)).worst, 0) << "what a frame drawn afresh shows";
        }
        rig.savePng (window.screen, device == 1.0f ? "scan-frame-after-changes.png" : "scan-frame-after-changes-125.png");
    }
}

// The kept frame serves a repaint of the window while nothing behind the modal changed, and is
// drawn again, where and only where something behind it changed: the roll's own repaints, and a
// theme, interface scale, size or device scale change, whoever repaints for it.
TEST (ScanAudioDialogFrame, TheKeptFrameIsDrawnAgainWhereSomethingBehindTheModalChanged)
{
    DialogInWindow shown;
    ASSERT_TRUE (shown.open);
    auto& [processor, rig, open, window, frame] = shown;
    paintUntilStill (window);
    const int theme = ThemeRegistry::instance().current;
    auto& settings = AppSettings::instance();
    const int uiScale = settings.uiScale, uiScalePlugin = settings.uiScalePlugin;

    // An expose: the whole window from the kept frame, nothing drawn.
    {
        const auto before = window.screen.createCopy();
        const auto counts = frame.counts;
        window.damageAll();
        paintUntilStill (window);
        EXPECT_EQ (frame.counts.behindPaints, counts.behindPaints);
        EXPECT_EQ (frame.counts.dialogPaints, counts.dialogPaints);
        EXPECT_TRUE (testenv::samePixels (before, window.screen));
    }

    const juce::Rectangle<int> corner (30, 20, 140, 70);
    struct Behind
    {
        const char* what;
        std::function<void()> act;
        bool whole; // else only `corner`
        bool shows; // the window's picture changes outside the dialog
    };
    const Behind cases[] = {
        {"the roll repaints a part of itself", [&] { rig->repaint (corner); }, false, false},
        {"the roll scrolls and repaints", [&] { rig.view().scrollX += 300.0f; rig->repaint(); }, true, true},
        {"the roll zooms and repaints", [&] { rig.view().zoomX *= 1.25f; rig->repaint(); }, true, true},
        {"a theme change the window repaints for", [&] { ThemeRegistry::instance().setCurrent (theme == 1 ? 2 : 1); window.damageAll(); }, true, true},
        {"an interface scale change the window repaints for", [&]
         {
             settings.uiScale = settings.uiScalePlugin = 125;
             window.damageAll();
         }, true, true},
        {"a resize", [&] { window.setSize (1100, 760); }, true, true},
        {"the window on a screen of twice the density", [&] { window.setDeviceScale (2.0f); }, true, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto before = window.screen.createCopy();
        const auto counts = frame.counts;
        c.act();
        window.paintDamage();
        EXPECT_EQ (frame.counts.behindPaints, counts.behindPaints + 1) << "the roll behind drawn again";
        EXPECT_EQ (frame.counts.lastBehind.getBounds(), c.whole ? rig->getLocalBounds() : corner);
        paintUntilStill (window); // the frames the roll asks for while it sharpens
        if (c.shows)
        {
            const auto around = (rig->getExtraction().scanAudioDialog().rects.dialog * window.device).getSmallestIntegerContainer();
            EXPECT_GT (compare (before, window.screen, around).outside, 0) << "the change shows around the dialog";
        }
        const auto shown = window.screen.createCopy();
        EXPECT_EQ (compare (shown, freshWindowFrame (rig)).worst, 0) << "what a frame drawn afresh shows";
    }
    rig.savePng (window.screen, "scan-frame-after-behind-changes.png");
    ThemeRegistry::instance().setCurrent (theme);
    settings.uiScale = uiScale;
    settings.uiScalePlugin = uiScalePlugin;
}

// Moving the pointer over the open dialog changes its pointer shape and draws nothing.
TEST (ScanAudioDialogFrame, MovingThePointerOverTheDialogDrawsNothing)
{
    DialogInWindow shown;
    ASSERT_TRUE (shown.open);
    auto& [processor, rig, open, window, frame] = shown;
    const auto& r = rig->getExtraction().scanAudioDialog().rects;
    paintUntilStill (window);
    const auto counts = frame.counts;
    for (const auto p : {r.strip.getCentre(), r.scan.getCentre(), r.channels[1].getCentre(), r.dialog.getCentre(), juce::Point<float> (8.0f, 8.0f)})
        rig->mouseMove (rig.mouseAt (p));
    const auto damage = window.paintDamage();
    EXPECT_EQ (frame.counts.behindPaints, counts.behindPaints) << damage.getBounds().toString();
    EXPECT_EQ (frame.counts.dialogPaints, counts.dialogPaints);
}

// A repaint the roll asks for while it paints (a layer sharpening over frames, a fade) is a change
// behind the modal: the next frame draws the roll again, it is not copied from the kept frame.
TEST (ScanAudioDialogFrame, ARepaintAskedForWhileTheRollPaintsIsDrawnInTheNextFrame)
{
    struct Roll : juce::Component
    {
        quillotone::ScanSectionStrip section;
        scan::ScanAudioDialog dialog {section};
        scan::ScanDialogFrame frame;
        int behindPaints = 0, framesToAskFor = 2;
        void paint (juce::Graphics& g) override
        {
            scan::ScanAudioScene scene;
            scene.area = getLocalBounds().toFloat();
            const auto behind = [this] (juce::Graphics& b)
            {
                ++behindPaints;
                b.fillAll (juce::Colour::fromHSV ((float) behindPaints * 0.3f, 0.8f, 0.9f, 1.0f));
                if (framesToAskFor-- > 0)
                    repaint();
            };
            if (frame.servesThisPaint())
                frame.paint (g, dialog, scene, behind);
            else
            {
                behind (g);
                dialog.paint (g, scene);
            }
        }
    } roll;
    roll.setSize (900, 700);
    roll.dialog.reset ("/music/take.wav", 4);
    testenv::WindowDamage window (roll);
    roll.frame.attach (roll);
    window.paintDamage();
    EXPECT_EQ (roll.behindPaints, 1);
    for (int frame = 2; frame <= 4 && !window.pending.isEmpty(); ++frame)
        window.paintDamage();
    EXPECT_EQ (roll.behindPaints, 3) << "each frame asked for drawn, and no more";
    const auto corner = window.screen.getPixelAt (5, 5);
    const auto expected = juce::Colour::fromHSV (0.9f, 0.8f, 0.9f, 1.0f);
    // The last colour, under the dim.
    juce::Image reference (juce::Image::ARGB, 1, 1, true);
    {
        juce::Graphics g (reference);
        g.fillAll (expected);
        g.fillAll (juce::Colour (scan::scanDialogDim));
    }
    EXPECT_TRUE (nearColour (corner, reference.getPixelAt (0, 0), 1)) << corner.toString() << " against " << reference.getPixelAt (0, 0).toString();

    // A change of the dialog that no repaint asked for, met by a frame clipped elsewhere (as the
    // typed field's focus repaints the field alone): the window is asked for the changed part.
    roll.dialog.channel = 2;
    roll.frame.ownChildArea = roll.dialog.bpmFieldBounds; // as the roll marks its field's bounds
    roll.repaint (roll.dialog.bpmFieldBounds);
    window.paintDamage();
    EXPECT_EQ (window.pending.getBounds(), roll.dialog.partAreas()[scan::partChannel]);
    const auto before = window.screen.createCopy();
    window.paintDamage();
    EXPECT_EQ (roll.behindPaints, 3) << "nothing behind drawn for it";
    EXPECT_FALSE (testenv::samePixels (before, window.screen)) << "the channel row shown";
    roll.frame.detach();
}
