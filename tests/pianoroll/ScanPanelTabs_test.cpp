// The scan panel's LAYERS, LOOK, NOTES and ALIGN tabs on the roll: painted into an image at scale 1
// and 2, pressed, dragged and wheeled through the roll's own handlers, and what each control
// writes into the layer list, the active analyser and the settings.
#include "pianoroll/ScanRollFixture.h"

#include "extraction/ScanLayerLook.h"
#include "extraction/SpectrogramColours.h"
#include "pianoroll/core/RollSettings.h"
#include "pianoroll/scan/ScanFields.h"
#include "settings/AppSettings.h"

using namespace rollrig;
using namespace scanroll;
namespace scan = quillotone::scan;

namespace
{
    // The interface scale in percent, for one test (the rig sets 100 when it is made).
    struct ScaleGuard
    {
        int before, beforePlugin;
        explicit ScaleGuard (int percent) : before (AppSettings::instance().uiScale), beforePlugin (AppSettings::instance().uiScalePlugin)
        {
            AppSettings::instance().uiScale = AppSettings::instance().uiScalePlugin = percent;
        }
        ~ScaleGuard()
        {
            AppSettings::instance().uiScale = before;
            AppSettings::instance().uiScalePlugin = beforePlugin;
        }
    };

    std::vector<int> layerOrder (const ScanLayerList& list)
    {
        std::vector<int> ids;
        for (const auto& l : list.layers)
            ids.push_back ((int)l->id);
        return ids;
    }

    juce::Image crop (const juce::Image& image, juce::Rectangle<float> r) { return image.getClippedImage (r.toNearestInt()).createCopy(); }

    bool sameImage (const juce::Image& a, const juce::Image& b)
    {
        if (a.getWidth() != b.getWidth() || a.getHeight() != b.getHeight())
            return false;
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;
        return true;
    }
} // namespace

TEST (ScanPanelLayers, FiveLayersScrollByTheWheelAndEachRowButtonActsOnItsLayer)
{
    ScannedRoll scan (false);
    for (int i = 1; i <= 5; ++i)
        scan.addEmptyLayer ("layer " + juce::String (i));
    RollRig rig (1000, 700, &scan.processor);
    AppSettings::instance().setScanPanelTab (scan::tabLayers);
    auto& list = scan.processor.scanLayers;
    auto& panel = panelAfterPaint (rig);
    ASSERT_TRUE (panel.isShown());
    EXPECT_EQ (panel.rowLayerIds[0], (int)list.layers.back()->id) << "the topmost scan is the first row";
    EXPECT_TRUE (panel.rects.layerRows[4].row.isEmpty()) << "four rows at a time";
    EXPECT_EQ (panel.overflowLine, juce::String::charToString (0x25BE) + " 1");
    rig.savePng (rig.paint(), "scan-layers-top.png");

    // The wheel over the list steps it by one row, through the roll's wheel.
    const auto listCentre = rig->getPanels().scanPanel.layerList.getCentre();
    ASSERT_FALSE (rig->getPanels().scanPanel.layerList.isEmpty());
    rig.wheel (listCentre, -0.5f);
    panelAfterPaint (rig);
    EXPECT_EQ (rig->getPanels().scanPanel.layerListFirstRow, 1);
    EXPECT_EQ (panel.overflowLine, juce::String::charToString (0x25B4) + " 1  ");
    rig.wheel (listCentre, -0.5f);
    EXPECT_EQ (rig->getPanels().scanPanel.layerListFirstRow, 1) << "never past count - 4";
    rig.savePng (rig.paint(), "scan-layers-scrolled.png");

    // The end triangles change nothing: up on the topmost layer, down on the bottom one.
    const auto order = layerOrder (list);
    rig->getPanels().scanPanel.layerListFirstRow = 0;
    click (rig, panelAfterPaint (rig).rects.layerRows[0].up);
    EXPECT_EQ (layerOrder (list), order);
    rig->getPanels().scanPanel.layerListFirstRow = 1;
    click (rig, panelAfterPaint (rig).rects.layerRows[4].down);
    EXPECT_EQ (layerOrder (list), order);
    // Down on the second row moves that layer one place towards the list's start.
    click (rig, panelAfterPaint (rig).rects.layerRows[1].down);
    EXPECT_EQ (layerOrder (list), (std::vector<int> {order[0], order[1], order[3], order[2], order[4]}));

    // The eye hides, the row makes a layer active, solo makes it active and visible.
    rig->getPanels().scanPanel.layerListFirstRow = 0;
    const int second = panelAfterPaint (rig).rowLayerIds[1];
    click (rig, panel.rects.layerRows[1].eye);
    EXPECT_FALSE (list.findLayer (second)->visible);
    click (rig, panelAfterPaint (rig).rects.layerRows[1].solo);
    EXPECT_TRUE (list.findLayer (second)->solo && list.findLayer (second)->visible);
    EXPECT_EQ (list.getActiveLayerId(), second);
    click (rig, panelAfterPaint (rig).rects.layerRows[2].row.withTrimmedLeft (60.0f).withWidth (20.0f));
    EXPECT_EQ (list.getActiveLayerId(), panel.rowLayerIds[2]);

    // The opacity slider follows the drag.
    const auto slider = panelAfterPaint (rig).rects.layerRows[0].opacity;
    rig.dragGesture (slider.getCentre(), {slider.getX() + slider.getWidth() * 0.25f, slider.getCentreY()});
    EXPECT_NEAR (list.findLayer (panel.rowLayerIds[0])->opacity, 0.25f, 0.03f);
}

TEST (ScanPanelLayers, TheSwatchCyclesSchemesItsMenuTogglesTheGradientAndRemovingTheLastLayerClearsTheMonitorFlag)
{
    ScannedRoll scan (false);
    auto& layer = scan.addEmptyLayer ("only");
    RollRig rig (1000, 700, &scan.processor);
    AppSettings::instance().setScanPanelTab (scan::tabLayers);
    auto& panel = panelAfterPaint (rig);
    auto& a = *layer.analyser;
    EXPECT_TRUE (panel.rects.compare.isEmpty()) << "A|B is inert with one layer";

    // Right-click on the swatch: the colour menu; "Use custom gradient" turns the gradient on.
    click (rig, panel.rects.layerRows[0].swatch, juce::ModifierKeys::rightButtonModifier);
    ASSERT_FALSE (rig.shownMenus.empty());
    juce::StringArray texts;
    for (const auto& e : quillotone::menus::readPopupMenu (rig.shownMenus.back().menu))
        texts.add ((e.ticked ? "*" : "") + e.text);
    EXPECT_EQ (texts.joinIntoString ("|"), "*Inferno|Ice|Viridis|Mono|Green||Use custom gradient|Custom gradient: low colour...|"
                                           "Custom gradient: mid colour...|Custom gradient: high colour...|Copy custom gradient to all layers");
    rig.chooseMenuItem (104);
    EXPECT_TRUE (a.usesCustomGradient());

    // Five swatch clicks: back to the first scheme, the custom gradient dropped on the way.
    for (int i = 0; i < 5; ++i)
        click (rig, panelAfterPaint (rig).rects.layerRows[0].swatch);
    EXPECT_EQ (a.colourScheme, 0);
    EXPECT_FALSE (a.usesCustomGradient());

    // "x" on the layer a preview came from discards the preview; the last layer takes the monitor flag.
    auto& flow = rig->getExtraction().flow();
    flow.previewNotes.push_back ({});
    flow.previewLayerId = (int)layer.id;
    scan.processor.scanMonitorOnly.store (true);
    click (rig, panelAfterPaint (rig).rects.layerRows[0].remove);
    EXPECT_TRUE (flow.previewNotes.empty()) << "the preview went with its layer";
    EXPECT_TRUE (scan.processor.scanLayers.layers.empty());
    EXPECT_FALSE (scan.processor.scanMonitorOnly.load()) << "the instruments are heard again";
    EXPECT_FALSE (panelAfterPaint (rig).isShown());
}

TEST (ScanPanelLook, SlidersCurvePointsAndStopsWriteTheActiveAnalyser)
{
    ScannedRoll scan (false);
    auto& a = *scan.addEmptyLayer ("look").analyser;
    RollRig rig (1000, 760, &scan.processor);
    AppSettings::instance().setScanPanelTab (scan::tabLook);
    auto& panel = panelAfterPaint (rig);
    const float simpleBoxOffset = panel.rects.curveBox.getY() - panel.viewport.getY();
    EXPECT_EQ (panel.rects.stopCount, 3) << "three markers before the first click";
    {
        rig.savePng (rig.paint(), "scan-look.png");
        // CUSTOM starts from the simple curve: its points sit where the simple curve's were, the sliders go.
        const auto pointsInBox = [&]
        {
            std::vector<juce::Point<float>> at;
            for (int i = 0; i < panel.rects.curvePointCount; ++i)
                at.push_back (panel.rects.curvePoints[(size_t)i].getCentre() - panel.rects.curveBox.getPosition());
            return at;
        };
        const auto before = pointsInBox();
        ASSERT_GE (before.size(), 2u);
        const auto stripBefore = crop (rig.paint(), panel.rects.strip);
        click (rig, panel.rects.custom);
        EXPECT_TRUE (a.customCurveOn);
        const auto after = rig.paint();
        EXPECT_EQ (pointsInBox(), before) << "nothing moves until a point is dragged";
        EXPECT_TRUE (sameImage (stripBefore, crop (after, panel.rects.strip))) << "nor do the colours";
        EXPECT_TRUE (panel.rects.threshold.isEmpty());
        EXPECT_NEAR (simpleBoxOffset - (panel.rects.curveBox.getY() - panel.viewport.getY()), 68.0f, 0.5f) << "the tab is 68 shorter";
        rig.savePng (after, "scan-look-custom.png");
    }

    // An inner point dragged more than 18 out of the box goes; the end points keep x 0 and 1.
    const int before = (int)a.customCurve.size();
    ASSERT_GE (before, 3);
    const auto box = panel.rects.curveBox;
    // The highest inner point (one on the baseline would be the colour strip's, which is tested first).
    const auto inner = panel.rects.curvePoints[(size_t)panel.rects.curvePointCount - 2].getCentre();
    rig.dragGesture (inner, {inner.x, box.getY() - 30.0f});
    EXPECT_EQ ((int)a.customCurve.size(), before - 1);
    const auto last = panelAfterPaint (rig).rects.curvePoints[(size_t)panel.rects.curvePointCount - 1].getCentre();
    rig.dragGesture (last, {box.getX() + box.getWidth() * 0.5f, box.getY() - 40.0f});
    EXPECT_EQ ((int)a.customCurve.size(), before - 1) << "an end point never goes";
    EXPECT_FLOAT_EQ (a.customCurve.back().x, 1.0f);
    EXPECT_FLOAT_EQ (a.customCurve.front().x, 0.0f);

    // Threshold while CUSTOM: shown again only with SIMPLE; the slider turns the custom curve off.
    click (rig, panelAfterPaint (rig).rects.simple);
    EXPECT_FALSE (a.customCurveOn);
    click (rig, panelAfterPaint (rig).rects.custom);
    a.customCurveOn = true;
    click (rig, panelAfterPaint (rig).rects.simple);
    const auto threshold = panelAfterPaint (rig).rects.threshold;
    a.customCurveOn = true; // as if CUSTOM were chosen after this paint
    rig.press ({threshold.getX() + threshold.getWidth() * 0.5f, threshold.getCentreY()});
    rig.release ({threshold.getX() + threshold.getWidth() * 0.5f, threshold.getCentreY()});
    EXPECT_FALSE (a.customCurveOn);
    EXPECT_NEAR (a.thresholdDb, -45.0f, 1.0f);

    // A stop pressed and moved 3 or less opens its picker; moved further, it moves.
    int picked = -1, pickedLayer = -1;
    rig->getExtraction().onOpenPicker = [&] (std::unique_ptr<juce::Component>, juce::Rectangle<int>) {};
    const auto stripBefore = panelAfterPaint (rig).rects.stops[1].getCentre();
    rig.press (stripBefore);
    rig.dragTo (stripBefore + juce::Point<float> (3.0f, 0.0f));
    const auto* selector = dynamic_cast<scan::GradientStopSelector*> (rig->getExtraction().lastStopPicker.getComponent());
    EXPECT_EQ (selector, nullptr);
    rig.release (stripBefore + juce::Point<float> (3.0f, 0.0f));
    EXPECT_TRUE (a.usesCustomGradient()) << "the first stop press switches to the custom gradient";
    EXPECT_FLOAT_EQ (a.gradientStops[1].position, 0.5f) << "3 pixels are no move";
    (void)picked;
    (void)pickedLayer;
    const auto stop = panelAfterPaint (rig).rects.stops[1].getCentre();
    rig.dragGesture (stop, stop + juce::Point<float> (40.0f, 0.0f));
    EXPECT_GT (a.gradientStops[1].position, 0.55f);
}

TEST (ScanPanelLook, AStopPressWithoutAMoveOpensThePickerThatWritesItsStop)
{
    ScannedRoll scan (false);
    auto& layer = scan.addEmptyLayer ("stops");
    RollRig rig (1000, 760, &scan.processor);
    AppSettings::instance().setScanPanelTab (scan::tabLook);
    std::unique_ptr<juce::Component> kept;
    rig->getExtraction().onOpenPicker = [&] (std::unique_ptr<juce::Component> c, juce::Rectangle<int>) { kept = std::move (c); };
    // The last stop sits on the strip's right edge: its press lands just inside the strip.
    const auto stop = panelAfterPaint (rig).rects.stops[2].getCentre() - juce::Point<float> (3.0f, 0.0f);
    rig.press (stop);
    rig.dragTo (stop + juce::Point<float> (2.0f, 0.0f));
    rig.release (stop + juce::Point<float> (2.0f, 0.0f));
    auto* selector = dynamic_cast<scan::GradientStopSelector*> (kept.get());
    ASSERT_NE (selector, nullptr) << "a press moved 3 or less opens the picker";
    EXPECT_EQ (selector->getWidth(), 260);
    selector->setCurrentColour (juce::Colour (0xFF3366CCu)); // the selector tells its listeners later
    EXPECT_TRUE (testenv::pumpUntil ([&] { return layer.analyser->gradientStops[2].argb == 0xFF3366CCu; }, 2000));
    // The picker of a stop that was removed writes into the last one left.
    auto& a = *layer.analyser;
    scan::addGradientStop (a, 0.25f); // four stops now: the picker's index 2 is an inner one
    ASSERT_EQ (a.getGradientStopCount(), 4);
    scan::removeGradientStop (a, 2);
    scan::removeGradientStop (a, 1);
    ASSERT_EQ (a.getGradientStopCount(), 2);
    selector->setCurrentColour (juce::Colour (0xFF00FF00u));
    EXPECT_TRUE (testenv::pumpUntil ([&] { return a.gradientStops.back().argb == 0xFF00FF00u; }, 2000));
    rig.savePng (rig.paint(), "scan-look-custom-gradient.png");
}

TEST (ScanPanelNotesAlign, StepsStopAtTheirLimitsAndTheSettingsFollowThePresses)
{
    ScannedRoll scan (false);
    auto& a = *scan.addEmptyLayer ("align").analyser;
    RollRig rig (1000, 700, &scan.processor);
    AppSettings::instance().setScanPanelTab (scan::tabAlign);
    auto& panel = panelAfterPaint (rig);
    rig.savePng (rig.paint(), "scan-align.png");
    for (int i = 0; i < 6; ++i)
        click (rig, panelAfterPaint (rig).rects.octaveUp);
    EXPECT_EQ (a.octaveShift, 4);
    EXPECT_EQ (scan::formatOctaveShift (a.octaveShift), "+4");
    for (int i = 0; i < 10; ++i)
        click (rig, panelAfterPaint (rig).rects.octaveDown);
    EXPECT_EQ (scan::formatOctaveShift (a.octaveShift), "-4");
    for (int i = 0; i < 25; ++i)
        click (rig, panelAfterPaint (rig).rects.tuneUp);
    EXPECT_FLOAT_EQ (a.fields.tuningReference, 460.0f);
    for (int i = 0; i < 45; ++i)
        click (rig, panelAfterPaint (rig).rects.tuneDown);
    EXPECT_FLOAT_EQ (a.fields.tuningReference, 420.0f);
    juce::StringArray channels;
    for (int i = 0; i < 3; ++i)
    {
        click (rig, panelAfterPaint (rig).rects.channel);
        channels.add (scan::channelName (a.fields.channelChoice));
    }
    EXPECT_EQ (channels.joinIntoString (","), "Left,Right,Mono");

    // Stretch without a tempo says why and stays off.
    const bool stretchBefore = a.fields.stretchToBpm.load();
    click (rig, panelAfterPaint (rig).rects.stretch);
    EXPECT_EQ (a.fields.stretchToBpm.load(), stretchBefore) << "no tempo: nothing changes";
    EXPECT_EQ (rig->getStatusToast().title, "No source BPM");
    const bool snap = rig->getState().scanAnchorSnap;
    click (rig, panelAfterPaint (rig).rects.snapAnchor);
    EXPECT_NE (rig->getState().scanAnchorSnap, snap);
    EXPECT_EQ (AppSettings::instance().getScanAnchorSnap(), rig->getState().scanAnchorSnap);

    for (const auto& [beats, text] : {std::pair {0.0004, "0"}, std::pair {-1.5, "-1.50 b"}, std::pair {0.002, "0.00 b"}, std::pair {0.0, "0"}})
        EXPECT_EQ (scan::formatOffsetBeats (beats), text) << beats;
    for (const auto& [bpm, text] : {std::pair {0.0, "--"}, std::pair {-1.0, "--"}, std::pair {92.5, "92.5"}, std::pair {120.0, "120.0"}})
        EXPECT_EQ (scan::formatSourceBpm (bpm), text) << bpm;
    a.fields.stretchToBpm.store (true);
    a.fields.sourceBpm.store (0.0);
    panelAfterPaint (rig);
    const auto stretchCentre = panel.rects.stretch.getCentre();
    const auto on = rig.paint().getPixelAt ((int)stretchCentre.x + 8, (int)stretchCentre.y);
    a.fields.stretchToBpm.store (false);
    EXPECT_EQ (rig.paint().getPixelAt ((int)stretchCentre.x + 8, (int)stretchCentre.y), on) << "a BPM of 0 shows the stretch off";

    // NOTES: placement, dimming and the trace sliders.
    click (rig, panelAfterPaint (rig).rects.tabs[scan::tabNotes]);
    click (rig, panelAfterPaint (rig).rects.aboveNotes);
    EXPECT_TRUE (AppSettings::instance().getScanOverlayOnTop());
    click (rig, panelAfterPaint (rig).rects.behindNotes);
    EXPECT_FALSE (AppSettings::instance().getScanOverlayOnTop());
    const bool ghosts = AppSettings::instance().getScanGhostNotes();
    click (rig, panelAfterPaint (rig).rects.dimNotes);
    EXPECT_NE (AppSettings::instance().getScanGhostNotes(), ghosts);
    const auto q = panelAfterPaint (rig).rects.traceQuantize;
    rig.dragGesture ({q.getX() + 2.0f, q.getCentreY()}, {q.getX() + q.getWidth() * 0.75f, q.getCentreY()});
    EXPECT_NEAR (rig->getExtraction().traceQuantize, 0.75, 0.02);
    rig.savePng (rig.paint(), "scan-notes.png");
}

TEST (ScanPanelTabs, EveryTabPaintsAtScaleTwoAndItsControlsKeepInsideThePanel)
{
    ScannedRoll scan (false);
    scan.addEmptyLayer ("first");
    scan.addEmptyLayer ("second");
    RollRig rig (1800, 1300, &scan.processor);
    ScaleGuard big (200);
    for (const int tab : {scan::tabLayers, scan::tabLook, scan::tabNotes, scan::tabAlign})
    {
        AppSettings::instance().setScanPanelTab (tab);
        const auto image = rig.paint();
        const auto& panel = rig->getExtraction().panel();
        ASSERT_TRUE (panel.isShown());
        EXPECT_NEAR (panel.bounds.getWidth(), 640.0f, 0.5f);
        rig.savePng (image, (juce::String ("scan-tab-") + juce::String (tab) + "-x2.png").toRawUTF8());
        const juce::Rectangle<float> first[] = {panel.rects.layerRows[0].remove, panel.rects.eachFrame, panel.rects.behindNotes, panel.rects.bpm};
        EXPECT_FALSE (first[tab].isEmpty()) << "the tab's first control is on screen: " << tab;
        EXPECT_GE (first[tab].getX(), panel.bounds.getX());
        EXPECT_LE (first[tab].getRight(), panel.bounds.getRight() + 0.5f);
    }
    EXPECT_FALSE (rig->getExtraction().panel().rects.compare.isEmpty()) << "A|B compares two visible layers";
}

TEST (ScanPanelHints, SettingsAnswerInsideTheBodyAndTheFrameAnywhere)
{
    ScannedRoll scan (false);
    scan.addEmptyLayer ("hints");
    RollRig rig (1000, 760, &scan.processor);
    AppSettings::instance().setScanPanelTab (scan::tabLook);
    auto& panel = panelAfterPaint (rig);
    const auto scene = rig->getExtraction().panelScene();
    auto h = panel.hintAt (scene, panel.rects.curveBox.getCentre());
    EXPECT_EQ (h.title, "Level curve");
    EXPECT_TRUE (h.body.contains ("frame's peak"));
    EXPECT_EQ (panel.hintAt (scene, panel.rects.tabs[0].getCentre()).title, "Layers");
    EXPECT_EQ (panel.hintAt (scene, panel.rects.trace.getCentre()).title, "Trace");
    h = panel.hintAt (scene, panel.rects.threshold.getCentre());
    EXPECT_TRUE (h.title.isEmpty()) << "a slider has no hint";
    EXPECT_TRUE (h.clickable);
}

// A resting pointer over the panel: the status bar names the control, the hand shows over a
// control that answers, and the control's card (title, body, tip) appears below the panel once its
// delay is over; leaving the panel takes both away.
TEST (ScanPanelHints, TheHoverPutsTheHintInTheStatusBarAndItsCardBelowThePanel)
{
    ScannedRoll scan (false);
    scan.addEmptyLayer ("hover");
    RollRig rig (1000, 760, &scan.processor);
    AppSettings::instance().setScanPanelTab (scan::tabLayers);
    auto& panel = panelAfterPaint (rig);
    auto& extraction = rig->getExtraction();
    const auto look = panel.rects.tabs[scan::tabLook].getCentre();

    rig->mouseMove (rig.mouseAt (look));
    EXPECT_EQ (rig->getMouse().hint,
               "Look  |  How the picture reads: level reference, the level curve and colour strip, detail.");
    EXPECT_EQ (rig->getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
    EXPECT_EQ (extraction.panelCard().text3, "TIP: Drag the curve points; right-click a stop to remove it.");
    EXPECT_TRUE (rig.paint().isValid());
    EXPECT_TRUE (extraction.paintedCard().isEmpty()) << "not before its delay";

    rig.advance (499);
    EXPECT_TRUE (rig.paint().isValid());
    EXPECT_TRUE (extraction.paintedCard().isEmpty()) << "still within its delay";
    rig.advance (2);
    const auto shot = rig.paint();
    ASSERT_FALSE (extraction.paintedCard().isEmpty()) << "shown once the delay is over";
    rig.savePng (shot, "scan-hover-card.png");
    const auto card = extraction.paintedCard();
    EXPECT_NEAR (card.getX(), panel.bounds.getX(), 0.5f);
    EXPECT_TRUE (card.getY() >= panel.bounds.getBottom() || card.getBottom() <= panel.bounds.getY())
        << "below the panel, or above it when it does not fit below: " << card.toString() << " " << panel.bounds.toString();
    EXPECT_LT (shot.getPixelAt ((int) card.getX() + 4, (int) card.getBottom() - 4).getBrightness(), 0.2f) << "the card's dark fill";

    // Over the panel but no control: the panel's own line, the card left as it was.
    const juce::Point<float> title (panel.bounds.getX() + 40.0f, panel.bounds.getY() + 8.0f);
    rig->mouseMove (rig.mouseAt (title));
    EXPECT_EQ (rig->getMouse().hint, "Scan  |  Right-click: hide settings or lock the panel");
    EXPECT_TRUE (extraction.panelCard().shown());

    // Off the panel: the hint and the card go.
    const auto away = panel.bounds.getX() > 200.0f ? juce::Point<float> (panel.bounds.getX() - 100.0f, panel.bounds.getCentreY())
                                                   : juce::Point<float> (panel.bounds.getRight() + 100.0f, panel.bounds.getCentreY());
    rig->mouseMove (rig.mouseAt (away));
    EXPECT_FALSE (rig->getMouse().hint.startsWith ("Scan  |") || rig->getMouse().hint.startsWith ("Look  |")) << rig->getMouse().hint;
    EXPECT_FALSE (extraction.panelCard().shown());
    rig.paint();
    EXPECT_TRUE (extraction.paintedCard().isEmpty());

    // A collapsed panel answers nothing.
    panel.collapsed = true;
    rig->mouseMove (rig.mouseAt (look));
    EXPECT_FALSE (rig->getMouse().hint.startsWith ("Look  |"));
    panel.collapsed = false;
}
