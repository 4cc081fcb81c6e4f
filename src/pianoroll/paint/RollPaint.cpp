/*
 * Runs one whole paint of the roll and derives the colours it uses from the active theme and the
 * settings. paintRoll prepares the view, fills the background and collects what the passes read
 * into a RollFrame, then clears the hit zones and hands both to runPaintOrder. The frame holds
 * references and pointers into the context, the PaintSupport and locals of paintRoll, so it must
 * not be kept once paintRoll returns. What the passes leave behind, such as the request for
 * another frame, is handled after they have run.
 */
#include "pianoroll/paint/RollPaint.h"
#include "pianoroll/paint/PitchRangeOverlay.h"

#include "pianoroll/core/FramePrep.h"
#include "pianoroll/core/RollSettings.h"
#include "pianoroll/paint/GridCache.h"
#include "pianoroll/paint/PaintOrder.h"
#include "pianoroll/paint/RollColours.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "settings/AppSettings.h"
#include "settings/ThemeColours.h"

#include <cmath>
#include <optional>

namespace quillotone
{

// A theme colour of 0 means unset and keeps the default from RollFrameColours. The ruler
// background has one more step: the theme's ruler colour, then its header colour, then the
// default.
RollFrameColours currentRollColours()
{
    const auto& t = ThemeRegistry::instance().getCurrent();
    RollFrameColours c;
    const auto pick = [] (juce::uint32 v, juce::uint32 fallback) { return v != 0 ? v : fallback; };
    c.background = pick (t.background, c.background);
    c.gridLine = pick (t.getGridLine(), c.gridLine);
    c.accent = pick (t.accent, c.accent);
    c.playhead = pick (t.playheadColor, c.playhead);
    c.noteDefault = pick (t.noteDefault, c.noteDefault);
    c.rulerBg = pick (t.rulerBg, pick (t.headerBg, c.rulerBg));
    // Judged from the resolved background, so an unset theme background is measured by the
    // default. Brightness here is the strongest channel: 0xFF01030A gives 10/255, about 0.04, and
    // counts as dark.
    c.lightTheme = juce::Colour (c.background).getBrightness() > 0.5f;
    c.rulerText = c.lightTheme ? 0xFF1F2937u : 0xFFCBD5E1u;
    // The theme's default for its background, unless a value was saved for this theme.
    c.gridOpacity = ThemeRegistry::instance().getGridOpacity (AppSettings::instance().themeGridOpacity);
    return c;
}

NotePaintStyle currentNotePaintStyle (const RollState& state, float uiScale)
{
    const auto& t = ThemeRegistry::instance().getCurrent();
    const auto& settings = AppSettings::instance();
    NotePaintStyle st;
    // With no theme note colour the style's own defaults stay, and the selected fill below is
    // derived from those instead.
    if (t.noteDefault != 0)
    {
        st.noteColour = juce::Colour (t.noteDefault);
        st.base = st.noteColour;
        st.highlight = t.noteTop != 0 ? juce::Colour (t.noteTop)
                                      : (!t.noteStops.empty() ? juce::Colour (t.noteStops.front().colour) : rollBrighter (st.noteColour, 0.3f));
    }
    // Moves a channel a third of the way to 255: 0 becomes 85, 34 becomes 108 and 255 stays, so
    // the selected fill is a paler tone of the same note colour.
    const auto lift = [] (juce::uint8 c) { return (juce::uint8) (255 - (int) ((255 - c) * 2.0f / 3.0f)); };
    st.selectedFill = juce::Colour (lift (st.noteColour.getRed()), lift (st.noteColour.getGreen()), lift (st.noteColour.getBlue()),
                                    st.noteColour.getFloatAlpha() * 0.95f);
    // A gradient with fewer than three stops is not passed on, though its first stop may already
    // have served as the highlight above.
    if (t.noteStops.size() >= 3)
        st.themeStops = t.noteStops;
    st.lightTheme = isThemePerceivedLight (t);
    st.noteShading = settings.getNoteShading();
    st.bentNoteShading = settings.getBentNoteShading();
    st.shadingDepth = settings.getNoteShadingDepth();
    st.hideGhostsDuringPlayback = settings.hideGhostsDuringPlayback;
    st.assignWidthSource = settings.getAssignWidthSource();
    st.uiScale = uiScale;
    st.cleanUi = state.cleanUi;
    st.defaultLineWidthFraction = state.defaultLineWidthFraction;
    st.scanGhostDimming = settings.getScanGhostNotes(); // the roll adds whether a scan holds a source
    return st;
}

void paintRoll (juce::Graphics& g, RollContext& ctx, const PaintSupport& s)
{
    // Taken from the system clock, while the frame's own times come from the hooks' clocks. Time
    // budgets need the real start of the paint.
    const double paintStartMs = juce::Time::getMillisecondCounterHiRes();
    auto& timings = s.timings;
    PassTimer total (timings.total, timings.enabled, &timings.totalMax);
    // Held in an optional so the preparation timer can be ended by reset before the passes, while
    // the total timer lives until the function returns.
    std::optional<PassTimer> prep;
    prep.emplace (timings.sections[PaintTimings::prep], timings.enabled);
    s.probe.mark ("start");

    const auto settings = readRollSettings();
    FrameInputs in;
    in.playing = s.playing;
    in.playheadBeat = s.playheadBeat;
    in.noteDrag = ctx.state.dragMode == 3 || ctx.state.dragMode == 4;
    in.hiResSeconds = ctx.hooks.clocks.hiResMs() / 1000.0;
    in.referenceImageShown = s.referenceImage.isShown();
    if (s.hasProcessor && s.playing)
        in.extraContentEnd = s.playheadBeat;
    // Both camera settings are put into the state before prepareFrame receives the context.
    ctx.state.cameraFollowSmoothing = settings.cameraFollowSmoothing;
    ctx.state.cameraShake = settings.cameraShake;
    prepareFrame (ctx, in);

    const auto colours = currentRollColours();
    {
        // Right of the key column the grid pass paints first and covers it all (see drawGrid).
        juce::Graphics::ScopedSaveState saved (g);
        // Leaves just the key column to fill: with a 1000 pixel view and an 80 pixel column, x 80
        // to 1000 is excluded. The enclosing block restores the clip before the passes paint.
        g.excludeClipRegion ({ ctx.view.keyColumnWidth, 0, std::max (0, ctx.view.width - ctx.view.keyColumnWidth), ctx.view.height });
        g.fillAll (juce::Colour (colours.background));
    }
    s.probe.mark ("prep: fillAll(background)");
    prep.reset();
    s.probe.mark ("prep (background, scroll clamp)");

    // The help overlay's fade starts on the first frame it is open.
    const auto now = ctx.hooks.clocks.millisecondCounter();
    // The flag makes the time be taken once per opening; closing the overlay clears it, so the
    // next opening fades in afresh. The same reading becomes the frame's nowMs, so a fade begins
    // at age zero.
    if (ctx.panels.helpOverlayOpen && !ctx.state.helpOpeningRecorded)
    {
        ctx.state.helpOpeningRecorded = true;
        ctx.state.helpOpenedAt = now;
    }
    else if (!ctx.panels.helpOverlayOpen)
        ctx.state.helpOpeningRecorded = false;

    bool anotherFrame = false;
    RollFrame frame { .view = ctx.view, .model = ctx.model, .state = ctx.state, .colours = colours };
    frame.panels = &ctx.panels;
    frame.gridCache = &s.gridCache;
    frame.notesCache = &s.notesCache;
    auto noteStyle = currentNotePaintStyle (ctx.state, settings.uiScale);
    // The setting alone is not enough: without a notes pass, or without a loaded scan source,
    // dimming is turned off.
    noteStyle.scanGhostDimming = noteStyle.scanGhostDimming && s.notePass != nullptr && s.notePass->scanSourceLoaded;
    noteStyle.expression = expressionColourInputsFor (ctx.model.localNotes, &ctx.model.localCcLanes);
    if (const auto& band = ctx.state.pitchColourBand; band.on)
    {
        noteStyle.expression.pitchBandOn = true;
        noteStyle.expression.pitchBandLow = band.low;
        noteStyle.expression.pitchBandHigh = band.high;
    }
    frame.noteStyle = &noteStyle;
    frame.chopCache = &s.chopCache;
    frame.notePass = s.notePass;
    frame.timeline = s.timeline;
    frame.soloCount = s.soloCount;
    frame.selectedPoints = s.selectedPoints;
    frame.liveVoices = s.liveVoices;
    frame.timings = &timings;
    frame.probe = &s.probe;
    frame.referenceImage = &s.referenceImage;
    frame.notePops = s.notePops;
    frame.cursors = s.cursors;
    frame.toast = s.toast;
    frame.unison = s.unison;
    frame.hooks = &ctx.hooks;
    // Points at the local flag above. However many passes raise it, one repaint is requested at
    // the end.
    frame.wantsAnotherFrame = &anotherFrame;
    frame.nowMs = now;
    frame.hiResMs = ctx.hooks.clocks.hiResMs();
    frame.paintStartMs = paintStartMs;
    frame.toolHint = s.toolHint;
    frame.mouse = s.mouse;
    frame.scanLayers = ctx.processor != nullptr ? &ctx.processor->scanLayers : nullptr;
    frame.extractPreview = s.extractPreview;
    frame.scanPanel = s.scanPanel;
    frame.scanPanelBounds = s.scanPanelBounds;
    frame.voiceTrace = s.voiceTrace;
    frame.scanPaintCache = s.scanPaintCache;
    frame.scanRangeMinHz = s.scanRangeMinHz;
    frame.scanRangeMaxHz = s.scanRangeMaxHz;
    // A component without this property yields an empty value, which converts to 0, so neither
    // band edge is highlighted.
    frame.pitchBandHighlight = (int) ctx.component.getProperties()[pitchBandHighlightKey];
    frame.processor = ctx.processor;
    frame.sequence = &ctx.sequence;
    frame.colours = colours;
    frame.playheadBeat = s.playheadBeat;
    frame.playing = s.playing;
    frame.isPlugin = s.isPlugin;
    frame.hasProcessor = s.hasProcessor;
    frame.hostBypassed = s.hostBypassed;
    frame.keyboardMidiOn = s.keyboardMidiOn;
    frame.liveVoicePitch = s.liveVoicePitch;
    frame.previousVoicePitch = s.previousVoicePitch;
    frame.scanOverlayOnTop = settings.scanOverlayOnTop;
    frame.useSoftwareRenderer = settings.useSoftwareRenderer;
    frame.optionalRowVisible = ctx.view.optionalRowHeight > 0;
    frame.uiScale = settings.uiScale;
    // Read from the context being painted into, so it follows the actual target rather than a
    // setting.
    frame.physicalScale = g.getInternalContext().getPhysicalPixelScaleFactor();

    // Passes add their rectangles during the paint, so the previous frame's must go first or old
    // positions would still answer the pointer.
    ctx.zones.clear();
    runPaintOrder (g, frame, ctx.zones, s.probe);
    // Runs after the passes, so during a paint the state still holds the value copied at the end
    // of an earlier one.
    ctx.state.playbackTextEnd = ctx.panels.topBar.toolClusterEnd; // the navigation row makes room for the tool cluster
    countRollFrame (s.notesCache, ctx.view);
    if (anotherFrame)
        ctx.repaint();
}

} // namespace quillotone
