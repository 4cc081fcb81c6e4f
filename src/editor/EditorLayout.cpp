// Placing the editor's children: the header by its fit, the roll below it, the status bar.
#include "editor/QuillotoneAudioProcessorEditor.h"

#include "ui/StyleFonts.h"
#include "ui/UiScale.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "settings/AppSettings.h"

#include <cmath>

// Gathers the widths, scale and states that decide the header's form, changing nothing.
// layoutHeader passes them to fitHeader and placeHeader, and resized then stacks the other rows
// under the header. Whatever height is left goes to the roll, whose bounds in turn place the synth
// view, toast and status bar. A new input to the header's fit therefore belongs here first.
HeaderMeasures QuillotoneAudioProcessorEditor::measureHeader() const
{
    HeaderMeasures m;
    m.width = getWidth();
    m.scale = currentUiScaleFactor();
    m.fullscreenShown = hasFullscreenButton();
    m.tempo = bpmDisplay.shownTempo();
    m.scopeSetting = AppSettings::instance().headerScopeShown;
    const auto pillFont = sairaSemiBoldFont (15.0f);
    m.pillLabelWidth = pillFont.getStringWidthFloat (outputPill.getLabel());
    m.pillCompactLabelWidth = pillFont.getStringWidthFloat (outputPill.getCompactLabel());
    const auto statusFont = juraSemiBoldFont (9.0f);
    m.timelineWording = playlistShown || !processor.isPlaylistTrivial();
    // The long width follows the wording in use, so the header reserves room for "PLAYING
    // TIMELINE" only when the playlist is shown or is not trivial.
    m.statusLongWidth = statusFont.getStringWidthFloat (m.timelineWording ? "PLAYING TIMELINE" : "PLAYING");
    m.statusShortWidth = statusFont.getStringWidthFloat ("PLAYING");
    m.followOn = followButton.active != 0;
    m.revealActive = revealButton.active;
    m.brandWideRight = brandWideRight;
    m.brandNarrowRight = brandNarrowRight;
    return m;
}

// Works in two stages: fitHeader decides what is shown and in which form, then placeHeader turns
// that into rectangles. Both results are kept in members as well as applied to the controls.
void QuillotoneAudioProcessorEditor::layoutHeader()
{
    const auto m = measureHeader();
    const auto fit = fitHeader (m);
    headerLayout = fit.layout;
    headerPlacement = placeHeader (m, fit);
    const auto& p = headerPlacement;

    if (hasFullscreenButton())
        fullscreenButton.setBounds (p.fullscreen);
    settingsButton.setBounds (p.settings);
    synthTab.setBounds (p.synthTab);
    mixerNavButton.setBounds (p.mixerNav);
    playlistNavButton.setBounds (p.playlistNav);
    fileButton.setBounds (p.file);
    undoButton.setBounds (p.undo);
    redoButton.setBounds (p.redo);
    // Hidden buttons still receive bounds; visibility alone takes them out of the header.
    undoButton.setVisible (headerLayout.undoRedoShown);
    redoButton.setVisible (headerLayout.undoRedoShown);

    // Set before the bounds, so that anything the pill does on a resize already sees the right
    // form.
    outputPill.compact = headerLayout.compactPill;
    outputPill.setBounds (p.pill);
    soundButton.setBounds (p.sound);
    playButton.setBounds (p.play);
    micButton.setBounds (p.mic);
    recordButton.setBounds (p.record);
    metronomeButton.setBounds (p.metronome);
    loopButton.setBounds (p.loop);
    transportGroup = p.transportGroup;
    bpmDisplay.setBounds (p.bpm);
    followButton.setVisible (p.followShown);
    revealButton.setVisible (p.revealShown);
    followButton.setBounds (p.follow);
    revealButton.setBounds (p.reveal);

    if (headerLayout.scopeShown)
    {
        // Differences up to half a pixel are ignored: a stored 60.0 stays for a new 60.3, while
        // 61.0 is stored and repainted.
        if (std::abs (headerLayout.statusTextWidth - headerScope.storedTextWidth) > 0.5f)
        {
            headerScope.storedTextWidth = headerLayout.statusTextWidth;
            headerScope.repaint();
        }
        headerScope.setBounds (p.scope);
    }
    headerScope.setVisible (headerLayout.scopeShown);
    // Shown, the scope taps the processor and acquires every 16 ms; hidden it stops.
    if (headerScope.lastShown != headerLayout.scopeShown && headerScope.getProcessor() != nullptr)
    {
        // Remembered only once a processor is there, so a scope shown too early is started by a
        // later layout. The comparison above keeps each further resize from starting it again.
        headerScope.lastShown = headerLayout.scopeShown;
        if (headerLayout.scopeShown)
            headerScope.startScope();
        else
            headerScope.stopScope();
    }
}

// Lays out from top to bottom with two running values: top is where the next row starts and
// remaining is the height left. At scale 1 and height 800 the header leaves 48 and 752; a visible
// synth strip makes that 80 and 720. A new row must change both values by the same amount and cap
// its height at remaining, or the roll would get a wrong or negative height.
void QuillotoneAudioProcessorEditor::resized()
{
    const float s = currentUiScaleFactor();
    const int width = getWidth(), height = getHeight();

    // Step 1: every full-window overlay that exists covers the whole editor.
    if (routingDialog != nullptr)
        routingDialog->setBounds (getLocalBounds());
    if (fileActions != nullptr)
        if (auto* dialog = fileActions->getOpenDialog())
            dialog->setBounds (getLocalBounds());
    for (juce::Component* overlay : std::initializer_list<juce::Component*> {confirmDialog.get(), onboardingDialog.get(),
                                                                              quickStartOverlay.get()})
        if (overlay != nullptr)
            overlay->setBounds (getLocalBounds());

    // The size to reopen with: only a plain roll view of a reasonable size counts.
    if (activeTab == pianoRollTab && width >= 600 && height >= 400 && !fullscreenOn)
    {
        auto& sketch = processor.getSketchSettings();
        sketch.editorW = width;
        sketch.editorH = height;
    }

    // shrinkToFitDisplay waits until 2.5 s have passed since this stamp, so every layout pass,
    // even one without a change of size, puts that check off.
    loop.lastResizeMs = nowMs();
    const int headerH = (int)(48.0f * s);
    int top = std::min (height, headerH);
    int remaining = height - top;
    layoutHeader();
    // The update notice takes a full-width row under the header while it shows.
    if (updateBanner.isVisible())
    {
        const int bannerH = std::min (remaining, quillotone::UpdateBanner::heightFor (s));
        updateBanner.setBounds (0, top, width, bannerH);
        top += bannerH;
        remaining -= bannerH;
    }
    // The hosted synth's strip takes a row above the roll while a hosted synth is loaded.
    if (synthStrip != nullptr && synthStrip->isVisible())
    {
        const int stripH = std::min (remaining, (int)(32.0f * s));
        // Inset by 2 px above and below: a 32 px row holds a 28 px strip. At scale 1 the width is
        // 640 at most, and 484 in an editor 500 wide.
        synthStrip->setBounds (8, top + 2, std::max (0, std::min (width - 16, (int)(640.0f * s))), std::max (0, stripH - 4));
        top += stripH;
        remaining -= stripH;
    }
    if (voiceStrip != nullptr && voiceStrip->isVisible())
    {
        const int stripH = std::min (remaining, (int)((float)VoiceStrip::preferredHeight * s));
        voiceStrip->setBounds (0, top, width, stripH);
        top += stripH;
        remaining -= stripH;
    }

    // The playlist strip, while shown, takes a row sized for its tracks.
    if (playlistView.isVisible())
    {
        // Given the height left after the rows above, so the strip's half-share limit counts only
        // what the roll could still have.
        const int h = playlistStripHeight (playlistView.getTrackCount(), remaining, s);
        playlistView.setBounds (0, top, width, h);
        top += h;
        remaining -= h;
    }

    // The synth view, toast and status bar take their places from the roll's bounds, so this must
    // come before them.
    pianoRoll.setBounds (0, top, width, remaining);
    placeSynthView (pianoRoll.getBounds());
    toast.placeIn (pianoRoll.getBounds(), s);
    statusBar.toFront (false);
    placeStatusBar();
    // Comes after the status bar was raised, so a visible mixer panel ends up above it.
    placeMixerPanel();

    if (grips[0] != nullptr)
        grips[0]->setBounds (width - 18, height - 18, 18, 18);
    if (grips[1] != nullptr && grips[2] != nullptr)
    {
        // The edge thickness follows the scale within 5 to 9 px: scale 1 gives 6, scale 2 would
        // give 12 and is held at 9. Both edges stop 18 px short of the corner to leave it to the
        // first grip.
        const int t = juce::jlimit (5, 9, (int)std::lround (6.0f * s));
        grips[1]->setBounds (width - t, 0, t, std::max (0, height - 18));
        grips[2]->setBounds (0, height - t, std::max (0, width - 18), t);
    }
}

void QuillotoneAudioProcessorEditor::placeMixerPanel()
{
    const float s = currentUiScaleFactor();
    const auto& settings = AppSettings::instance();
    // Worked out even while the panel is hidden, so it has its place when it is shown.
    mixerPanel.setBounds (mixerPanelBounds (getWidth(), getHeight(), (int)(330.0f * s), mixerPanel.getPreferredHeight(),
                                            settings.mixerPanelX, settings.mixerPanelY, s));
    if (mixerPanel.isVisible())
        mixerPanel.toFront (false);
}

// The area is in the roll's coordinates. From the first report on, an empty area hides the bar
// instead of using the fallback place.
void QuillotoneAudioProcessorEditor::setStatusAnchor (juce::Rectangle<int> areaInRoll)
{
    statusAnchor = areaInRoll;
    statusAnchorReported = true;
    placeStatusBar();
}

void QuillotoneAudioProcessorEditor::placeStatusBar()
{
    const float s = currentUiScaleFactor();
    juce::Rectangle<int> bounds;
    if (statusAnchor.getWidth() < 1 || statusAnchor.getHeight() < 1)
    {
        // The fallback place stays until the roll reports its area; an empty area reported (the
        // expression panel open) hides the bar.
        if (statusAnchorReported)
        {
            statusBar.setVisible (false);
            return;
        }
        bounds = {100, getHeight() - (int)(24.0f * s), std::min (700, getWidth() - 120), (int)(22.0f * s)};
    }
    else
    {
        const int a = (int)(22.0f * s), b = (int)(20.0f * s);
        const auto roll = pianoRoll.getBounds();
        // The bar is a card of height a with b more above it, and it is the card that is centred
        // in the anchor. At scale 1, with the roll at y 48 and an anchor at y 700, 30 high, the
        // bar starts at 732 and its card spans 752 to 774.
        bounds = {roll.getX() + statusAnchor.getX(), roll.getY() + statusAnchor.getY() + (statusAnchor.getHeight() - a) / 2 - b,
                  std::max ((int)(100.0f * s), statusAnchor.getWidth()), a + b};
    }
    // The pills are reported relative to the roll and are moved into the editor's coordinates,
    // which the bar uses.
    const auto pills = pianoRoll.getPanels().modePillRow.translated ((float)pianoRoll.getX(), (float)pianoRoll.getY());
    statusBar.setBounds (statusBarBesidePills (bounds, pills, s));
    // The editor's middle as seen from the bar: 400 for a bar at x 100 in an editor 1000 wide. It
    // is taken after the trimming, since it depends on the bar's final x.
    statusBar.centreX = (float)getWidth() * 0.5f - (float)statusBar.getX();
    // Undoes the hiding above once a real area returns; in the fallback place the visibility stays
    // as it was.
    if (!statusAnchor.isEmpty())
        statusBar.setVisible (true);
}

juce::Rectangle<int> QuillotoneAudioProcessorEditor::statusBarBesidePills (juce::Rectangle<int> bar, juce::Rectangle<float> pills, float s)
{
    // The card is the bar's bottom 22 px (scaled); it gives way only to pills beside it in that band.
    const float cardTop = (float)bar.getBottom() - std::min ((float)bar.getHeight(), 22.0f * s);
    // Pills wholly above or below the card's band, or starting at or left of the bar's left edge,
    // leave the bar unchanged.
    if (pills.isEmpty() || pills.getBottom() <= cardTop || pills.getY() >= (float)bar.getBottom() || pills.getX() <= (float)bar.getX())
        return bar;
    // Keeps a scaled 6 px gap. For a bar from 100 to 800 at scale 1, pills at 600 cut it to 594,
    // while pills at 900 leave it at 800, as the clamp never widens it.
    const int right = (int)std::floor (pills.getX() - 6.0f * s);
    return bar.withRight (juce::jlimit (bar.getX(), bar.getRight(), right));
}

// One to six tracks count: at scale 1, one track gives the 64 px minimum, three give 96 and ten
// give 168, as six do.
int QuillotoneAudioProcessorEditor::playlistStripHeight (int tracks, int remaining, float s)
{
    const int n = juce::jlimit (1, 6, tracks);
    const int h0 = (int)((float)std::max (64, 24 * n + 24) * s);
    // Half of what is left is the limit, though not below 40: with 200 left, 168 becomes 100. The
    // last line yields even that minimum when less than 40 remains.
    const int h = juce::jlimit (40, std::max (40, remaining / 2), h0);
    return std::min (h, remaining);
}

juce::Rectangle<int> QuillotoneAudioProcessorEditor::mixerPanelBounds (int editorW, int editorH, int w, int h, int savedX,
                                                                       int savedY, float s)
{
    int x, y;
    // A negative value in either coordinate selects the default place, so the two are used only as
    // a pair.
    if (savedX >= 0 && savedY >= 0)
    {
        // A saved place is pulled back when the editor is narrower: with a width of 1000 and a
        // panel of 330, 900 becomes 670.
        x = std::min (std::max (0, editorW - w), savedX);
        y = savedY;
    }
    else
    {
        x = std::max (0, editorW - w - 56);
        y = 60 + (int)(40.0f * s);
    }
    // A panel that fits stays wholly inside. A taller one may move down until 40 px of it still
    // show: an editor 400 high and a panel of 500 allow y up to 360.
    const int ymax = editorH < h ? editorH - 40 : editorH - h;
    y = std::min (std::max (0, ymax), y);
    return {x, y, w, h};
}

// Returns before anything is laid out; the work runs later from the message queue. The safe
// pointer turns it into nothing if the editor is deleted in between.
void QuillotoneAudioProcessorEditor::postRelayout()
{
    juce::Component::SafePointer<QuillotoneAudioProcessorEditor> safe (this);
    juce::MessageManager::callAsync ([safe]
    {
        if (safe != nullptr)
        {
            safe->resized();
            safe->repaint();
        }
    });
}
