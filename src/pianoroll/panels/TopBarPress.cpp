/*
 * Turns presses, drags and releases over the top bar, tool strip, marker band, ruler and key
 * column into changes of the roll. The free functions see the roll only through RollPointer, and
 * the RollPointerAdapter methods below answer from the shared context: view, state, panels and
 * hooks. A true result means the event is taken, while false lets the caller try its next handler.
 * Presses leave flags and note numbers in the gesture and audition state, which later events of
 * the same gesture depend on.
 */
#include "pianoroll/panels/TopBarPress.h"

#include "pianoroll/core/GridSnap.h"
#include "pianoroll/core/ProcessorReads.h"
#include "pianoroll/core/RollContext.h"
#include "pianoroll/core/RollGeometry.h"
#include "pianoroll/core/TopBarRects.h"
#include "pianoroll/mouse/RollPointerAdapter.h"
#include "pianoroll/mouse/Strokes.h"
#include "pianoroll/PianoRollEditor.h"
#include "pianoroll/dialogs/NoteRowSettings.h"
#include "pianoroll/tuning/ActiveTuning.h"

#include <cmath>
#include "pianoroll/panels/TopBarTools.h"
#include "ui/UiScale.h"

namespace quillotone::topbarpress
{
    namespace
    {
        // Both edges count as inside.
        bool within (juce::Rectangle<float> r, float x, float y)
        {
            // With inclusive edges an empty rectangle would still match a pointer exactly on its
            // corner, so it is refused first.
            return !r.isEmpty() && x >= r.getX() && x <= r.getRight() && y >= r.getY() && y <= r.getBottom();
        }
    } // namespace

    bool onToolStrip (const RollPointer& r, const PointerEvent& e) { return within (r.toolStripBounds(), e.x, e.y); }

    // Returns the index of the first button under the pointer, or -1. Since both edges count, a
    // point on an edge shared by two buttons goes to the lower index.
    int toolButtonAt (const RollPointer& r, const PointerEvent& e)
    {
        for (int i = 0; i < 7; ++i)
            if (within (r.toolButtonBounds (i), e.x, e.y))
                return i;
        return -1;
    }

    // The tool strip lies within the bar's height but is left out here, so its presses stay free
    // for toolButtonPress. The x position is otherwise not tested.
    bool topBarRegion (RollPointer& r, const PointerEvent& e)
    {
        return e.y >= 0.0f && e.y < r.topBarBounds().getBottom() && !onToolStrip (r, e);
    }

    bool topBarPress (RollPointer& r, const PointerEvent& e)
    {
        for (int i = 0; i < (int) TopBarElement::count; ++i)
        {
            // The rectangles are those recorded when the bar was last drawn, so a press hits what
            // the user sees. An element with an empty rectangle can't be hit, and where two
            // overlap the lower enum value wins.
            const auto b = r.topBarElementBounds (i);
            if (!b.isEmpty() && b.contains (e.x, e.y))
            {
                r.applyTopBarElement (i);
                return true;
            }
        }
        return true; // an empty part of the bar takes the press too
    }

    // The band is the top 14 pixels of the note area. It has no right limit, so callers get true
    // for any x from the area's left edge on.
    bool inMarkerBand (const RollPointer& r, const PointerEvent& e)
    {
        const auto area = r.noteArea();
        return e.y >= area.getY() && e.y < area.getY() + 14.0f && e.x >= area.getX();
    }

    bool toolButtonPress (RollPointer& r, const PointerEvent& e)
    {
        const int button = toolButtonAt (r, e);
        if (button >= 0)
        {
            r.selectTool (button);
            return true;
        }
        if (inMarkerBand (r, e))
        {
            const double end = r.endFlagBeat();
            // The reach is strict: with the start flag at x = 200, a press at 212 is near and one
            // at 213 is not. The end flag counts only when its beat is above 0.
            const bool nearStart = std::abs (e.x - r.beatToX (r.songStartBeat())) < 13.0f;
            const bool nearEnd = end > 0.0 && std::abs (e.x - r.beatToX (end)) < 13.0f;
            if (nearStart || nearEnd)
                r.gestures().later.movedOntoRuler = true;
        }
        return false; // the walk goes on
    }

    bool rightDoubleClickStroke (RollPointer& r, const PointerEvent& e)
    {
        auto& g = r.gestures();
        // Both pending clicks are dropped before the stroke starts, so neither is carried into the
        // erase gesture.
        g.right.clearPending();
        g.pendingClickNoteId = -1;
        strokes::startGhostStroke (r, e.x, e.y);
        r.setPointerCursor (juce::MouseCursor::CrosshairCursor); // the erase cursor
        return true;
    }

    bool rulerPress (RollPointer& r, const PointerEvent& e)
    {
        // The first argument is the phase of the gesture: 0 for the press, 1 for a drag, 2 for the
        // release.
        if (r.rulerGesture (0, e))
            return true;
        // Without the roll's ruler state: the cursor only.
        const double beat = r.xToBeat (e.x);
        // Alt places the cursor freely, otherwise the beat is snapped. The clamp comes last, so a
        // press left of the song's origin, say at beat -0.3, gives 0.
        r.setPasteCursorBeat (std::max (0.0, e.alt ? beat : r.snapBeat (beat)));
        r.repaintRoll();
        return true;
    }

    // Reached only while one of the ruler's drags is armed: that drag owns the event.
    bool rulerDrag (RollPointer& r, const PointerEvent& e)
    {
        r.rulerGesture (1, e);
        return true;
    }
    bool rulerArmedDrag (RollPointer& r, const PointerEvent& e) { return rulerDrag (r, e); }
    bool rulerRelease (RollPointer& r, const PointerEvent& e) { return r.rulerGesture (2, e); }

    bool keyColumnEdgePress (RollPointer& r, const PointerEvent& e)
    {
        if (!e.left)
            return false;
        if (e.clicks >= 2)
        {
            // A double click goes back to the automatic width. The flag is cleared so that the
            // second press doesn't leave a resize armed, and 0 is stored in place of a width in
            // pixels.
            r.gestures().later.keyColumnResizing = false;
            r.storeKeyColumnWidth (0);
            r.setAutomaticKeyColumnWidth();
        }
        else
            r.gestures().later.keyColumnResizing = true;
        r.repaintRoll();
        return true;
    }

    // The grab zone is the 6 pixels left of the note area: with the area at x = 80 it runs from 74
    // up to, but not including, 80.
    bool overKeyColumnEdge (const RollPointer& r, const PointerEvent& e)
    {
        const auto area = r.noteArea();
        return e.x >= area.getX() - 6.0f && e.x < area.getX() && e.y >= area.getY() && e.y < area.getBottom();
    }

    bool keyColumnDrag (RollPointer& r, const PointerEvent& e)
    {
        // The column starts at x = 0, so the pointer's x is the width itself, held to 28..240: x =
        // 300 gives 240. Only the view changes here; nothing is stored.
        r.setKeyColumnWidth (juce::jlimit (28, 240, juce::roundToInt (e.x)));
        r.repaintRoll();
        return true;
    }

    bool keyColumnRightPress (RollPointer& r, const PointerEvent& e)
    {
        const int note = r.yToNoteNumber (e.y);
        // A row outside the MIDI range opens nothing, yet the press is still taken.
        if (note >= 0 && note <= 127)
            r.openNoteRowSettings (note, e.y);
        return true;
    }

    bool keyAuditionPress (RollPointer& r, const PointerEvent& e)
    {
        const int note = juce::jlimit (0, 127, r.yToNoteNumber (e.y));
        auto& audition = r.audition();
        if (!audition.isAttached())
            return true;
        // The keys sound at a fixed velocity of 100, not the previews' own.
        constexpr int channel = PointerAudition::auditionChannel;
        // The sounding key must be released before its number is overwritten below, or its
        // note-off could no longer be addressed and it would hang.
        if (audition.auditionNote >= 0)
            audition.send (juce::MidiMessage::noteOff (channel, audition.auditionNote & 127, (juce::uint8) 0));
        audition.auditionNote = audition.auditionLastPitch = note;
        r.gestures().later.pianoKeyAuditionNote = note; // a drag along the keys slides from here
        // The bend goes out ahead of the note-on so the key starts in tune. It is clamped to the
        // 14-bit wheel range and is sent even when key previews are off.
        audition.send (juce::MidiMessage::pitchWheel (channel, juce::jlimit (0, 16383, r.rowTuningBend (note))));
        if (audition.isPreviewContextEnabled (PointerAudition::pianoKeys))
            audition.send (juce::MidiMessage::noteOn (channel, note, (juce::uint8) 100));
        r.repaintRoll();
        return true;
    }
} // namespace quillotone::topbarpress

namespace quillotone
{
    juce::Rectangle<float> RollPointerAdapter::topBarBounds() const
    {
        return { 0.0f, 0.0f, (float) ctx.view.width, (float) ctx.view.navBarHeight };
    }

    float RollPointerAdapter::uiScale() const { return currentUiScaleFactor(); }

    juce::Rectangle<float> RollPointerAdapter::toolStripBounds() const
    {
        // Seven buttons of 36 scaled pixels and six gaps of 5 unscaled ones, ending 6 pixels from
        // the right. At scale 1 and width 1000 the strip runs from 712 to 994.
        const float s = uiScale(), right = (float) ctx.view.width - 6.0f;
        const float left = right - 7.0f * 36.0f * s - 6.0f * 5.0f, h = 24.0f * s;
        return { left, ((float) ctx.view.navBarHeight - h) * 0.5f, right - left, h };
    }

    juce::Rectangle<float> RollPointerAdapter::toolButtonBounds (int index) const
    {
        if (index < 0 || index >= 7)
            return {};
        // The row is laid out afresh on each call, unlike the other bar elements, whose recorded
        // rectangles are read back.
        const auto layout = topbar::toolRowLayout (ctx.view, ctx.state, uiScale(), isPluginInstance (ctx.processor));
        return topbar::toolButtonBounds (layout, index);
    }

    void RollPointerAdapter::selectTool (int toolMode)
    {
        ctx.state.currentTool = toolMode;
        // The hook is optional, so it is tested before the call.
        if (ctx.hooks.showToolCursor)
            ctx.hooks.showToolCursor();
        ctx.repaint();
    }

    juce::Rectangle<float> RollPointerAdapter::topBarElementBounds (int element) const
    {
        if (element < 0 || element >= (int) TopBarElement::count)
            return {};
        return ctx.panels.topBar[(TopBarElement) element];
    }

    double RollPointerAdapter::endFlagBeat() const
    {
        return topbarpress::endFlagBeat (ctx);
    }

    // While looping the song starts at the loop's start flag.
    double RollPointerAdapter::songStartBeat() const { return !ctx.state.unbounded ? ctx.state.loopStart : 0.0; }

    void RollPointerAdapter::setPasteCursorBeat (double beat) { ctx.state.playMarkerBeat = beat; }

    void RollPointerAdapter::setAutomaticKeyColumnWidth()
    {
        // Automatic: wide enough for the custom rows' names.
        if (auto* roll = dynamic_cast<PianoRollEditor*> (&ctx.component))
            rowsettings::updateKeyColumnWidth (*roll);
        else
            ctx.view.updateKeyColumnWidth ({}, 0);
    }

    void RollPointerAdapter::setKeyColumnWidth (int pixels) { ctx.view.keyColumnWidth = pixels; }

    // Gives the pitch wheel value that tunes one key's row. Without a PianoRollEditor there is no
    // tuning to read, and 8192, the wheel's centre, leaves the key unbent.
    int RollPointerAdapter::rowTuningBend (int noteNumber) const
    {
        auto* roll = dynamic_cast<PianoRollEditor*> (&ctx.component);
        if (roll == nullptr)
            return 8192;
        const auto& tuning = roll->getTimelinePaint().keyTuning;
        if (!ctx.view.isEdoMode())
        {
            // In twelve-tone mode the bass pitch class at the playhead helps choose the root, and
            // the bend is then worked out for the key against that root.
            const int bass = findBassPitchClassAt (roll->getModel().localNotes, roll->getPlayheadBeat(), -1,
                                                   tuning.referenceOffsetSemitones);
            return twelveToneAuditionBend (ctx.state, twelveToneAuditionRoot (ctx.state, bass, noteNumber), noteNumber,
                                           roll->getBendUnitsPerSemitone());
        }
        // On an equal division the degrees count from the harmony at the current beat: the scale key
        // when it fixes the root, else the lowest note sounding there.
        const PitchGrid grid { ctx.view.edoDivisions, 60.0 };
        // Stays -1 when no root is found, as when no note sounds at the playhead.
        int degreeRoot = -1;
        // The double remainder brings any scale root into 0..11, because % keeps the sign in C++:
        // -1 becomes 11 and 14 becomes 2.
        if (ctx.state.tuningRootSource == 1)
            degreeRoot = edoDegreeOfPitchClass (grid, ((ctx.state.scaleRoot % 12) + 12) % 12);
        else
        {
            const double beat = roll->getPlayheadBeat();
            const auto& notes = roll->getModel().localNotes;
            if (findBassPitchClassAt (notes, beat, -1, tuning.referenceOffsetSemitones) >= 0)
                degreeRoot = edoRootDegreeAt (notes, beat, grid, -1, tuning.referenceOffsetSemitones,
                                              ctx.state.hasActiveTuning ? &ctx.state.activeTuning : nullptr, false);
        }
        return edoKeyTuningBend (tuning, ctx.view.edoDivisions, noteNumber, degreeRoot, roll->getBendUnitsPerSemitone());
    }

    void RollPointerAdapter::showAuditionCursor (bool sounding)
    {
        if (auto* roll = dynamic_cast<PianoRollEditor*> (&ctx.component))
            roll->setMouseCursor (roll->getCursors().getAuditionCursor (sounding));
    }

    void RollPointerAdapter::openNoteRowSettings (int noteNumber, float y)
    {
        if (auto* roll = dynamic_cast<PianoRollEditor*> (&ctx.component))
            roll->openNoteRowSettings (noteNumber, y);
    }
} // namespace quillotone
