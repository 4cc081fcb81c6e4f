/*
 * Paints one frame of the roll by walking a fixed table of passes from the bottom layer to the
 * top. For each row it asks the row's condition, then draws the pass or calls the row's skip
 * function, and last makes the probe's mark. The functions before the table are those conditions,
 * the skip functions and thin passes that forward to callbacks carried by the frame. The frame is
 * const, yet some of them write panel state through its pointers. A condition is read only when
 * its row is reached, so later rows see what earlier ones wrote in the same frame.
 */
#include "pianoroll/paint/PaintOrder.h"
#include "pianoroll/paint/SetPitchModal.h"
#include "pianoroll/paint/LoopMarker.h"

#include "pianoroll/core/ProcessorReads.h"

#include "pianoroll/adjusttiming/AdjustTimingPanel.h"
#include "pianoroll/expression/CurveLaneButtons.h"
#include "pianoroll/expression/ExpressionPaint.h"
#include "pianoroll/freetransform/FreeTransformPaint.h"
#include "pianoroll/mouse/ToolHint.h"
#include "pianoroll/panels/BrushPanel.h"
#include "pianoroll/paint/BrushPreview.h"
#include "pianoroll/panels/DesignPanelFrame.h"
#include "pianoroll/paint/StatusToast.h"
#include "pianoroll/paint/NotificationOverlays.h"
#include "pianoroll/paint/OutputChannelOverlay.h"
#include "pianoroll/paint/QuickBarOverlays.h"
#include "pianoroll/paint/ExportButton.h"
#include "pianoroll/paint/ExtractPreviewPass.h"
#include "pianoroll/paint/GestureOverlays.h"
#include "pianoroll/paint/LinkGhosts.h"
#include "pianoroll/paint/LinkPanel.h"
#include "pianoroll/panels/MenuPanels.h"
#include "pianoroll/panels/PreferencesPanel.h"
#include "pianoroll/panels/ExportModal.h"
#include "pianoroll/panels/HelpOverlay.h"
#include "pianoroll/panels/RecordArmPanel.h"
#include "pianoroll/panels/ToolModals.h"
#include "pianoroll/tuning/TuningSnapPanel.h"
#include "pianoroll/settings/ShortcutOverlay.h"
#include "settings/ToolCatalog.h"
#include "pianoroll/panels/MidiRecordPanel.h"
#include "pianoroll/panels/StatesPanel.h"
#include "pianoroll/paint/ImagePanel.h"
#include "pianoroll/paint/ModePills.h"
#include "pianoroll/paint/QuickActionBar.h"
#include "pianoroll/paint/PitchPointLabels.h"
#include "pianoroll/paint/NoteStrikes.h"
#include "pianoroll/paint/HeaderTipPaint.h"
#include "pianoroll/paint/Runner.h"
#include "pianoroll/paint/ScrubOverlay.h"
#include "pianoroll/mouse/RollMouse.h"
#include "pianoroll/paint/RollPasses.h"
#include "pianoroll/paint/ScanLayerPass.h"
#include "pianoroll/panels/TopBarPanel.h"
#include "pianoroll/panels/TopBarTools.h"
#include "pianoroll/menus/ExpressionLanes.h"
#include "pianoroll/menus/NotePops.h"
#include "pianoroll/voice/VoiceTracePaint.h"
#include "pianoroll/paint/PitchRangeOverlay.h"
#include "pianoroll/paint/QuickDetunePaint.h"

#include <optional>

namespace quillotone
{
namespace
{
using S = PaintTimings::Section;
// The section values start at 0, so -1 can match none of them. It must not be used as an index
// into the sections array, which is why the loop tests for it before starting a timer.
constexpr int untimed = -1;

// This condition and the next are exact opposites, and both spectrogram rows call the same
// painter, so the layer is painted once a frame, either before the notes or after them. Changing
// one condition alone would paint it twice or not at all.
bool spectroUnder (const RollFrame& f) { return !f.scanOverlayOnTop; }
bool spectroOver (const RollFrame& f) { return f.scanOverlayOnTop; }
// A frame may carry no reference image. The pointer is tested first, and the pass is then skipped
// just as for a hidden image.
bool referenceImageShown (const RollFrame& f) { return f.referenceImage != nullptr && f.referenceImage->isShown(); }
// While the nav row is enabled, the collapsed flag chooses between the bar here and the popup in
// the next condition; while it is disabled, neither runs. Both read the panels pointer untested,
// so a frame handed to runPaintOrder must carry panels.
bool navRowShown (const RollFrame& f) { return f.panels->navRowEnabled && !f.panels->navRowCollapsed; }
bool navPopupShown (const RollFrame& f) { return f.panels->navRowEnabled && f.panels->navRowCollapsed; }
bool saveStampOpen (const RollFrame& f) { return f.panels->saveStampDialogOpen; }
// The Stamp tool's ghost and its chord on a root note are the roll's own painters.
void drawStampPreview (juce::Graphics& g, const RollFrame& f, HitZones&)
{
    // The hooks and the callback inside them can each be unset, so both are tested before the
    // call. The pass then draws nothing, but its row still counts as run and makes its mark.
    if (f.hooks != nullptr && f.hooks->stamp.drawPreview)
        f.hooks->stamp.drawPreview (g);
}
void drawStampRootChord (juce::Graphics& g, const RollFrame& f, HitZones&)
{
    // The chord and the pattern ghost are tested separately, so either can be set without the
    // other. They share one row, so the probe gives a single mark for the two and cannot tell
    // which of them changed the pixel.
    if (f.hooks != nullptr && f.hooks->stamp.drawRootChord)
        f.hooks->stamp.drawRootChord (g);
    // The saved pattern's ghost follows the chord on a root in the same pass.
    if (f.hooks != nullptr && f.hooks->stamp.drawPatternGhost)
        f.hooks->stamp.drawPatternGhost (g);
}
// The row runs only while the save dialog is open but is marked on every frame, so the probe's
// text lists it even when this pass was skipped.
void drawSaveStampDialog (juce::Graphics& g, const RollFrame& f, HitZones&)
{
    if (f.hooks != nullptr && f.hooks->stamp.drawSaveForm)
        f.hooks->stamp.drawSaveForm (g);
}
// The row has no condition, so a callback that is set is called on every frame. It receives only
// the graphics context, not the frame or the hit zones.
void drawStampPanel (juce::Graphics& g, const RollFrame& f, HitZones&)
{
    if (f.hooks != nullptr && f.hooks->stamp.drawPanel)
        f.hooks->stamp.drawPanel (g);
}
// Its row comes after the pitch band's, so the picker covers the band where the two meet.
void drawColorPicker (juce::Graphics& g, const RollFrame& f, HitZones&)
{
    if (f.hooks != nullptr && f.hooks->designer.draw)
        f.hooks->designer.draw (g);
}
// Painted over the notes and the playback cursor but before the piano keys, which therefore cover
// it where they overlap.
void drawPerformOverlayPass (juce::Graphics& g, const RollFrame& f, HitZones&)
{
    if (f.hooks != nullptr && f.hooks->drawPerformOverlay)
        f.hooks->drawPerformOverlay (g);
}
bool voiceTraceShown (const RollFrame& f) { return f.panels->voiceTraceShown; }
bool colourPickerOpen (const RollFrame& f) { return f.panels->colourPickerOpen; }
bool helpOpen (const RollFrame& f) { return f.panels->helpOverlayOpen; }
bool designOpen (const RollFrame& f) { return f.panels->designModalOpen; }
// The pitch-mapping band belongs to the note designer; the theme panel shows it too.
bool pitchBandShown (const RollFrame& f) { return f.panels->designModalOpen || f.panels->colourPickerOpen; }
bool exportOpen (const RollFrame& f) { return f.panels->exportModalOpen; }
bool preferencesOpen (const RollFrame& f) { return f.panels->preferencesOpen; }
// The colour of the instance this one follows, read afresh, then the linked instances' ghosts.
void drawLinkedGhostsRow (juce::Graphics& g, const RollFrame& f, HitZones& zones)
{
    // Stored before the ghosts are painted, so from here on every pass of this frame finds the
    // fresh colour. The grid and the scroll apron come earlier and would still find the previous
    // frame's value.
    f.panels->ownLinkColour = ownLinkColour (f.processor);
    linkghosts::drawLinkedGhostNotes (g, f, zones);
}
bool aiConnectOpen (const RollFrame& f) { return f.panels->aiConnectOpen; }
bool cameraOpen (const RollFrame& f) { return f.panels->cameraSettingsOpen; }
bool scanConfirmOpen (const RollFrame& f) { return f.panels->scanConfirmOpen; }
// Help takes precedence: with both open this is false, so the row clears the states panel's
// rectangles instead of drawing it. The panel's open flag is left alone, so the panel comes back
// once help closes.
bool statesShown (const RollFrame& f) { return f.panels->statesPanelOpen && !f.panels->helpOverlayOpen; }
// Outside a plugin this stays false even if the panel's flag is set, so the row clears the link
// rectangles on every frame there.
bool linkShown (const RollFrame& f) { return f.panels->linkPanelOpen && f.isPlugin; }
// A merge drag from the Link panel: armed by its press, ended by the release.
bool linkDragging (const RollFrame& f) { return f.mouse != nullptr && f.mouse->gestures.later.linkDragActive; }
bool mpeDefaultsOpen (const RollFrame& f) { return f.panels->mpeDefaultsOpen; }
bool midiSettingsOpen (const RollFrame& f) { return f.panels->midiSettingsOpen; }
bool tuningOpen (const RollFrame& f) { return f.panels->tuningPanelOpen; }
bool setPitchOpen (const RollFrame& f) { return f.panels->setPitchOpen; }
bool playbackSettingsOpen (const RollFrame& f) { return f.panels->playbackSettingsOpen; }
bool adjustTimingOpen (const RollFrame& f) { return f.panels->adjustTimingOpen; }
bool crosshairShown (const RollFrame& f) { return f.panels->crosshairShown; }
// Gates two rows, one before the piano keys and one after, because keys painted in between would
// hide whatever the first had drawn beneath them.
bool scrubSounding (const RollFrame& f) { return f.mouse != nullptr && !f.mouse->audition.scrubVoices.empty(); }

// Runs on every frame the panel is not drawn, not just on the first one after it closes, so
// repeated calls must stay harmless.
void clearStatesPanel (const RollFrame& f)
{
    f.panels->states.clearRects();
}

void clearLinkPanel (const RollFrame& f)
{
    f.panels->link.clearRects();
}

// The notices (bypass card, status toast, keyboard warning), then the shortcut list over the
// whole roll while it is open.
void drawToastAndShortcuts (juce::Graphics& g, const RollFrame& f, HitZones& zones)
{
    // The notices are painted before the tests below, so they appear whether or not the shortcut
    // list is open, and the list lies over them when it is.
    overlays::drawNoticeRow (g, f, zones);
    auto* p = f.panels;
    if (p == nullptr || p->shortcuts == nullptr || !p->shortcutsOpen)
        return;
    // Repeated on every frame while the editor flag is set, so an edit mode switched off elsewhere
    // returns at the next paint. It has to precede the drawing call, which receives the same
    // object.
    if (p->shortcutEditorOpen)
        p->shortcuts->editMode = true; // opened on its customisation face (the menus)
    // The area starts at the origin and spans the view's full width and height. Panels from later
    // rows, such as the preferences, still paint over the list.
    drawShortcutOverlay (g, juce::Rectangle<float> ((float) f.view.width, (float) f.view.height), *p->shortcuts, ToolCatalog::instance(),
                         f.uiScale, juce::Colour (f.colours.accent));
}

// Called on every frame the tuning panel is closed, so the panel finds the flag false on the first
// frame after it opens.
void resetTuningFirstFrame (const RollFrame& f)
{
    f.panels->tuningFirstFrameDone = false;
    // The list offset is left alone while the playback settings are open. This function runs on
    // each of those frames too when tuning is closed, and a plain reset would send the offset back
    // to 0 every time.
    if (!f.panels->playbackSettingsOpen)
        f.panels->sharedListOffset = 0;
}

// A row's position is its depth, so moving one changes what covers what. Rows of one section share
// a timer only while they are neighbours: the seven from drawBeatNumbers to drawCameraPath are
// timed as one. A row with a null painter draws nothing but is still marked if its mark asks for
// it. Labels are what the probe prints and can differ from the function called, as with
// drawCustomStampGhost, which calls drawStampRootChord.
const std::vector<PaintPassRow> order = {
    { "drawGrid", nullptr, PassMark::whenRun, drawGrid, S::grid },
    { "drawScrollApron", nullptr, PassMark::whenRun, drawScrollApron, untimed },
    { "drawLinkedGhostNotes", nullptr, PassMark::whenRun, drawLinkedGhostsRow, S::ghosts },
    { "drawSpectrogramLayer (under notes)", spectroUnder, PassMark::whenRun, drawSpectrogramLayer, S::spectro },
    { "reference image", referenceImageShown, PassMark::none, drawReferenceImage, S::image },
    { "drawBeatNumbers", nullptr, PassMark::whenRun, drawBeatNumbers, S::headnav },
    { "drawPlaybackBar", nullptr, PassMark::whenRun, topbar::drawTopBarPanel, S::headnav },
    { "drawTimelineBar", nullptr, PassMark::whenRun, drawTimelineBar, S::headnav },
    { "drawNavBar", navRowShown, PassMark::always, drawNavBar, S::headnav },
    { "drawLoopMarker", nullptr, PassMark::whenRun, drawLoopMarker, S::headnav },
    { "drawToolIcons", nullptr, PassMark::whenRun, topbar::drawToolIcons, S::headnav },
    { "drawCameraPath", nullptr, PassMark::whenRun, drawCameraPath, S::headnav },
    { "key shadow", nullptr, PassMark::none, drawKeyShadow, untimed },
    { "drawNotes", nullptr, PassMark::whenRun, drawNotes, S::notes },
    { "curve layer points", nullptr, PassMark::none, lanes::drawCurveLayerPass, S::notes },
    { "note pops", nullptr, PassMark::none, drawNotePopsPass, S::notes },
    { "output-channel overlay", nullptr, PassMark::none, outputchannel::drawOutputChannelPass, S::notes },
    { "drawSpectrogramLayer (over notes)", spectroOver, PassMark::whenRun, drawSpectrogramLayer, S::spectro },
    { "drawExtractPreview", nullptr, PassMark::whenRun, drawExtractPreview, untimed },
    { "top-bar shadow", nullptr, PassMark::none, drawTopBarShadow, untimed },
    { "selected note overlay", nullptr, PassMark::none, nullptr, untimed },
    { "drawLFODepthHandles", nullptr, PassMark::whenRun, drawLfoDepthHandles, S::lfo },
    { "drawSegmentButtonBar", nullptr, PassMark::whenRun, nullptr, S::control },
    { "drawQuickActionBar", nullptr, PassMark::whenRun, quickbar::drawQuickActionBar, S::control },
    { "drawHighlightRect", nullptr, PassMark::whenRun, drawHighlightRect, S::control },
    { "drawSelectionBoundingBox", nullptr, PassMark::whenRun, drawSelectionBoundingBox, S::control },
    { "drawRepeatSpan", nullptr, PassMark::whenRun, drawRepeatSpan, S::control },
    { "drawPointSelectionBoundingBox", nullptr, PassMark::whenRun, drawPointSelectionBoundingBox, S::control },
    { "drawFreeTransform", nullptr, PassMark::whenRun, freetransform::drawFreeTransform, S::control },
    { "drawQuickDetune", nullptr, PassMark::whenRun, drawQuickDetune, S::control },
    { "drawRazorLine", nullptr, PassMark::whenRun, drawRazorLine, S::control },
    { "segment hold ring", nullptr, PassMark::none, drawSegmentHoldRing, S::control },
    { "drawBrushPreview", nullptr, PassMark::whenRun, drawBrushPreview, S::control },
    { "drawTracePreview", nullptr, PassMark::whenRun, drawTracePreview, S::control },
    { "drawStampPreview", nullptr, PassMark::whenRun, drawStampPreview, S::control },
    { "drawCustomStampGhost", nullptr, PassMark::whenRun, drawStampRootChord, S::control },
    { "drawStampPanel", nullptr, PassMark::whenRun, drawStampPanel, S::control },
    { "drawBrushPanel", nullptr, PassMark::whenRun, drawBrushPanel, S::control },
    { "drawPlaybackCursor", nullptr, PassMark::whenRun, drawPlaybackCursor, S::control },
    { "drawNoteStrikes", nullptr, PassMark::whenRun, strikes::drawNoteStrikes, S::control },
    { "scrub audition over the notes", scrubSounding, PassMark::none, scrub::drawOverNotes, S::control },
    { "drawPitchPointLabels", nullptr, PassMark::whenRun, pointlabels::drawPitchPointLabels, S::control },
    { "drawSaveStampDialog", saveStampOpen, PassMark::always, drawSaveStampDialog, S::control },
    { "drawPerformOverlay", nullptr, PassMark::whenRun, drawPerformOverlayPass, S::control },
    { "drawRunner", nullptr, PassMark::whenRun, runner::drawRunner, S::control },
    { "drawScanPanel", nullptr, PassMark::whenRun, drawScanPanel, S::control },
    // Over the scan panel: the load card's cancel box takes presses before the panel does, so where
    // the two meet (a small window) the box must be the one seen.
    { "controller cursor and scan banners", nullptr, PassMark::none, overlays::drawControllerAndScanBanners, S::control },
    { "crosshair", crosshairShown, PassMark::none, overlays::drawCrosshairPass, S::control },
    { "drawPianoKeys", nullptr, PassMark::whenRun, drawPianoKeys, S::control },
    { "scrub audition over the keys", scrubSounding, PassMark::none, scrub::drawOverKeys, S::control },
    { "keys: live input, playing keys, voice markers", nullptr, PassMark::none, overlays::drawKeyMarksPass, S::control },
    { "exprShadowRetired", nullptr, PassMark::whenRun, nullptr, S::control },
    { "drawVelocityPanel", nullptr, PassMark::whenRun, drawVelocityPanel, S::expr },
    { "drawVoiceTrace", voiceTraceShown, PassMark::always, drawVoiceTracePass, S::dialogs },
    { "drawModePills", nullptr, PassMark::whenRun, modepills::drawModePills, S::dialogs },
    { "curve lane buttons", nullptr, PassMark::none, curvelanes::drawCurveLaneButtons, S::dialogs },
    { "export button", nullptr, PassMark::none, drawExportButton, S::dialogs },
    { "drawImageOverlayPanel", nullptr, PassMark::whenRun, imagepanel::drawImageOverlayPanel, S::dialogs },
    { "quick-bar buttons", nullptr, PassMark::none, quickcolumn::drawQuickBarButtons, S::dialogs },
    { "drawHeaderTip", nullptr, PassMark::whenRun, headertip::drawHeaderTip, S::dialogs },
    { "drawToolHint", nullptr, PassMark::none, drawToolHint, S::dialogs },
    // The band lies under the note designer, which it would otherwise cross.
    { "drawPitchRangeOverlay", pitchBandShown, PassMark::none, drawPitchRangeOverlayPass, S::dialogs },
    { "drawColorPicker", colourPickerOpen, PassMark::whenRun, drawColorPicker, S::dialogs },
    { "help overlay", helpOpen, PassMark::none, help::drawHelpOverlay, S::dialogs, help::clearRects },
    { "drawDesignModal", designOpen, PassMark::whenRun, designpanel::drawDesignModal, S::dialogs, designpanel::clearDesignRects },
    { "drawExportModal", exportOpen, PassMark::whenRun, exportmodal::drawExportModal, S::dialogs },
    { "bypass, toast, hold ring, keyboard warning, shortcuts, file drag", nullptr, PassMark::none, drawToastAndShortcuts, S::dialogs },
    { "drawPreferencesModal", preferencesOpen, PassMark::whenRun, prefs::drawPreferencesPanel, S::dialogs },
    { "drawAiConnectModal", aiConnectOpen, PassMark::whenRun, nullptr, S::dialogs },
    { "drawCameraModal", cameraOpen, PassMark::whenRun, menupanels::drawCameraPanel, S::dialogs },
    { "drawScanConfirmModal", scanConfirmOpen, PassMark::whenRun, nullptr, S::dialogs },
    { "drawNavPopup", navPopupShown, PassMark::whenRun, drawNavPopup, S::dialogs },
    { "drawStatesPanel", statesShown, PassMark::whenRun, statespanel::drawStatesPanel, S::dialogs, clearStatesPanel },
    { "drawLinkPanel", linkShown, PassMark::whenRun, linkpanel::drawLinkPanel, S::dialogs, clearLinkPanel },
    { "synth swap confirmation", nullptr, PassMark::none, quickcolumn::drawSynthSwapCard, S::dialogs },
    { "drawLinkDragPreview", linkDragging, PassMark::whenRun, linkghosts::drawLinkDragPreview, S::dialogs },
    { "drawRecArmPanel", nullptr, PassMark::always, recarm::drawRecArmPanel, S::dialogs },
    { "playback offset pill", nullptr, PassMark::none, quickcolumn::drawPlaybackOffsetPill, S::dialogs },
    { "drawMpeDefaultsModal", mpeDefaultsOpen, PassMark::whenRun, toolmodals::drawMpeDefaultsModal, S::dialogs },
    { "drawMpeRecordModal", midiSettingsOpen, PassMark::whenRun, midirecord::drawPanel, S::dialogs },
    { "drawTuningSnapModal", tuningOpen, PassMark::whenRun, tuningsnap::drawTuningSnapModal, S::dialogs, resetTuningFirstFrame },
    { "drawSetPitchModal", setPitchOpen, PassMark::whenRun, setpitch::drawSetPitchModal, S::dialogs },
    { "drawPlaybackSettingsModal", playbackSettingsOpen, PassMark::whenRun, toolmodals::drawPlaybackSettingsModal, S::dialogs },
    { "adjust timing panel", adjustTimingOpen, PassMark::none, adjusttiming::drawAdjustTimingPanel, S::dialogs },
};
} // namespace

const std::vector<PaintPassRow>& getPaintOrder()
{
    // The table is const and lasts as long as the program, so the reference stays valid. It is
    // filled during static initialisation, so a static initialiser in another source file cannot
    // rely on finding it ready.
    return order;
}

void runPaintOrder (juce::Graphics& g, const RollFrame& frame, HitZones& zones, PaintProbe& probe)
{
    auto* timings = frame.timings;
    const bool timed = timings != nullptr && timings->enabled;
    // Kept outside the loop so that one timer can span several rows. The last section has no
    // following row to close it; its time is stored when this is destroyed on return.
    std::optional<PassTimer> sectionTimer;
    int runningSection = untimed;

    for (const auto& row : order)
    {
        // A skipped row changes the section as well. The spectrogram section is therefore timed
        // twice a frame, and it keeps the larger result, not the sum. With a stored peak of 10 ms
        // and two short runs, it decays to 9.95 and then to about 9.90 in one frame.
        if (row.section != runningSection)
        {
            // Destroying the timer stores the finished section's time. This happens even when the
            // next row is untimed; otherwise the scroll apron, for example, would be charged to
            // the grid.
            sectionTimer.reset();
            runningSection = row.section;
            if (timed && row.section != untimed)
                sectionTimer.emplace (timings->sections[row.section], true);
        }

        // Asked once, before drawing, and the answer is kept for the whole row. If a pass closes
        // its own panel, the row is still marked as run, and its skip function is first called on
        // the next frame.
        const bool runs = row.runsWhen == nullptr || row.runsWhen (frame);
        if (runs && row.draw != nullptr)
            row.draw (g, frame, zones);
        if (!runs && row.whenSkipped != nullptr)
            row.whenSkipped (frame);

        // Made after the draw call, so the probe reads the pixel as this pass left it. The
        // section's timer is still running here, so an armed probe adds its own cost to the
        // measured time.
        if (row.mark == PassMark::always || (row.mark == PassMark::whenRun && runs))
            probe.mark (row.label);
    }
}

} // namespace quillotone
