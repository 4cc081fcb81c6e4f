/*
 * Draws the trigger setup panel and keeps it in step with the processor. Painting rebuilds the
 * table of hit rectangles, and hover, tooltips and the wheel work from what was last painted, so
 * layout and hit testing share one source. A timer refreshes the start position, picks up finished
 * learns and repaints, which animates the playing rows and the learn pulse. The cues shown are the
 * dialog's own copy, and edits to them are announced through onChanged. Without a processor it
 * still draws, using defaults and its own route list.
 */
#include "pianoroll/dialogs/MidiTriggerDialog.h"
#include "pianoroll/dialogs/TriggerDialogMarks.h"

#include "pianoroll/core/PitchNames.h"
#include "pianoroll/paint/RollColours.h"
#include "pianoroll/settings/RollServices.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "settings/ThemeColours.h"
#include "ui/StyleDrawing.h"
#include "ui/StyleFonts.h"
#include "ui/UiScale.h"

#include <algorithm>
#include <cmath>

namespace quillotone
{
    using namespace triggermarks;

    namespace
    {
        using C = juce::Colour;
        using R = juce::Rectangle<float>;

        constexpr const char* popOutIcon = "M21 13v6a2 2 0 0 1-2 2H5a2 2 0 0 1-2-2V5a2 2 0 0 1 2-2h6 M21 3 12 12 M15 3h6v6";
        constexpr const char* dockIcon = "M21 13v6a2 2 0 0 1-2 2H5a2 2 0 0 1-2-2V5a2 2 0 0 1 2-2h6 M21 3 12 12 M12 6v6h6";
        constexpr const char* footerHint = "Note-On = Start  |  Note-Off = Stop  |  Drag markers to set range";
        // Indexed by a cue's sync value, which paintCueRow clamps to 0..7; a longer list needs
        // that limit raised with it.
        const char* const syncChipTexts[] = { "Off", "2 beat", "1 bar", "2 bar", "4 bar", "8 bar", "16 bar", "32 bar" };

        C textColour() { return C (0xFFFFFFFFu); }
        C accentColour() { return C (PianoColors::accent()); }

        void text (juce::Graphics& g, const juce::String& t, R r, juce::Justification j = juce::Justification::centred)
        {
            g.drawText (t, r, j, true);
        }

        // At most this many pixels outside the rectangle still count.
        bool hitWithin (const R& r, juce::Point<float> p, float slack)
        {
            // Empty rectangles stand for controls that were not drawn. Without the test, one at
            // the origin grown by a slack of 4 would catch a press at (2, 2).
            return !r.isEmpty() && r.expanded (slack).contains (p);
        }

        // The first match wins, and -1 means none. For the cue lists the position found is also
        // the cue's index, because paintCueRow adds one entry per cue to them.
        int hitIndex (const std::vector<R>& list, juce::Point<float> p, float slack = 0.0f)
        {
            for (size_t i = 0; i < list.size(); ++i)
                if (hitWithin (list[i], p, slack))
                    return (int)i;
            return -1;
        }
    } // namespace

    MidiTriggerDialog::MidiTriggerDialog()
    {
        tips.setLookAndFeel (&tipLook);
        const float s = currentUiScaleFactor();
        setSize (juce::roundToInt (492.0f * s), juce::roundToInt (374.0f * s));
        setWantsKeyboardFocus (true);
        // About 15 ticks a second, enough for the pulse and the playing rows to look live.
        startTimer (66);
    }

    // The timer stops first so that no tick reaches a half-closed dialog, and the curve editor
    // closes while the callbacks are still set. The tooltips let go of tipLook before the members
    // are destroyed, since JUCE expects a look-and-feel to have no users left when it goes.
    MidiTriggerDialog::~MidiTriggerDialog()
    {
        stopTimer();
        closeCurveEditor();
        tips.setLookAndFeel (nullptr);
        onClose = onPopOut = onChanged = nullptr;
        getSelectionRange = nullptr;
    }

    bool MidiTriggerDialog::isMatrixOpen() const
    {
        return processor != nullptr && processor->isTriggerModMatrixExpanded();
    }

    // Callers can edit the result without checking for a processor: the changes then land in the
    // dialog's own list. With one, the reference is to the processor's live routes, not to a copy.
    std::vector<TriggerModRoute>& MidiTriggerDialog::routes()
    {
        return processor != nullptr ? processor->getTriggerModRoutes() : ownRoutes;
    }

    // In unscaled units; callers multiply by the UI scale. Closed it is 36. Open, three routes
    // give 102 + 54 = 156, while four would need 136 for the list, are held at 130 and give 184;
    // the rest is reached by scrolling.
    float MidiTriggerDialog::matrixHeight() const
    {
        if (!isMatrixOpen())
            return 36.0f;
        const auto count = (float)processor->getTriggerModRoutes().size();
        return std::min (130.0f, count * 34.0f) + 24.0f + 30.0f;
    }

    // Adds up in unscaled units what paint lays out: 74 above the list, the rows, 32 for the add
    // button, the matrix, 24 for the footer and 12 spare. An empty list still gets one row's
    // space. One cue with the matrix closed gives 240; five would give 488 and stop at 440,
    // leaving the list to scroll.
    void MidiTriggerDialog::updateSize()
    {
        const float s = currentUiScaleFactor();
        const float rows = (float)std::max<size_t> (1, cues.size()) * 62.0f;
        const float h = std::min (440.0f, rows + 74.0f + 32.0f + 24.0f + matrixHeight() + 12.0f);
        setSize (juce::roundToInt (492.0f * s), juce::roundToInt (h * s));
    }

    double MidiTriggerDialog::getBeatsPerBar() const
    {
        if (processor == nullptr)
            return 4.0;
        const auto [num, den] = processor->getTimeSignature();
        // Measured in quarter notes: 6/8 gives 6 * 4 / 8 = 3. An unusable denominator falls back
        // to 4.
        return den > 0 ? num * 4.0 / den : 4.0;
    }

    // Counts bars and beats from 1, with a beat being the signature's own note value. In 6/8 with
    // a start of 0, beat 4 lies in the second bar (3 quarters long), one quarter or two eighths
    // in, so it reads "2:3.0".
    juce::String MidiTriggerDialog::formatBarBeat (double beat) const
    {
        const double bpb = getBeatsPerBar();
        double unit = 1.0;
        if (processor != nullptr)
        {
            const int den = processor->getTimeSignature().second;
            unit = den > 0 ? 4.0 / den : 1.0;
        }
        const double p = beat + playbackStartBeat;
        // Rounding down rather than towards zero keeps positions before the start in order: -1 in
        // 4/4 lands in bar -1 and reads "0:4.0".
        const double bar = std::floor (p / bpb);
        return juce::String ((int)bar + 1) + ":" + juce::String ((p - bar * bpb) / unit + 1.0, 1);
    }

    juce::String MidiTriggerDialog::noteName (int note, bool pitchClassOnly) const
    {
        if (processor != nullptr)
        {
            const auto& spelling = processor->getNoteSpelling();
            return pitchClassOnly ? formatNoteNameFromSpelling (spelling, note) : formatNoteNameInKey (spelling, note, 0);
        }
        static const char* const sharps[] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
        // The second modulo brings negative notes back into the table: -1 becomes 11, "B".
        const juce::String pc (sharps[((note % 12) + 12) % 12]);
        return pitchClassOnly ? pc : pc + juce::String (note / 12);
    }

    // Unnamed cues are numbered from 1, so index 0 reads "Trigger 1". The number follows the
    // position in the list, so it changes when an earlier cue goes.
    juce::String MidiTriggerDialog::cueLabel (int index) const
    {
        if (!cueValid (index))
            return {};
        const auto& name = cues[(size_t)index].name;
        return name.isEmpty() ? "Trigger " + juce::String (index + 1) : name;
    }

    juce::String MidiTriggerDialog::keyChipText (int index) const
    {
        if (!cueValid (index))
            return {};
        const auto& cue = cues[(size_t)index];
        // Listening is tested before the any-key case, so the chip shows the wait whatever the cue
        // was set to.
        if (learnCueIndex == index)
            return "LISTENING...";
        if (cue.anyKey)
            return "ANY KEY";
        // A cue that fires in all octaves shows just the pitch class, since an octave number would
        // mislead.
        return noteName (cue.note, cue.allOctaves != 0);
    }

    bool MidiTriggerDialog::isCuePlaying (int cue) const
    {
        // The mask has 32 bits, and shifting by more than 31 is undefined, hence the range test.
        // Cue 3 is bit value 8.
        return cue >= 0 && cue < 32 && (playingMask & (1u << cue)) != 0;
    }

    //==============================================================================================
    void MidiTriggerDialog::drawSwitchPill (juce::Graphics& g, R r, bool on, bool hovered, C accent) const
    {
        r = r.translated (0.5f, 0.5f);
        // The floor at zero stops a very small pill from getting a negative size.
        r = r.withSizeKeepingCentre (std::max (0.0f, r.getWidth() - 1.0f), std::max (0.0f, r.getHeight() - 1.0f));
        g.setColour (on ? accent.withAlpha ((juce::uint8)0x29) : C (hovered ? 0xFF19202Eu : 0xFF141A26u));
        g.fillRoundedRectangle (r, 4.0f);
        g.setColour (on ? accent.withAlpha ((juce::uint8)0xA6) : C (hovered ? 0xFF33405Au : 0xFF243040u));
        g.drawRoundedRectangle (r, 4.0f, on ? 1.1f : 0.8f);
    }

    void MidiTriggerDialog::paint (juce::Graphics& g)
    {
        const float s = currentUiScaleFactor();
        const float W = (float)getWidth(), H = (float)getHeight();
        const float L = 14.0f * s, listW = W - 28.0f * s;
        const C accent = accentColour();
        const C muted = VoiceStyle::mutedTextColour();
        // Must come before any drawing: the per-cue lists are appended to, and leftovers from the
        // last paint would shift their indexes. It also leaves controls that are not drawn this
        // time empty, so they cannot be hit.
        hits = {};

        if (processor != nullptr)
        {
            // Rebuilt from nothing, so a cue that has stopped loses its bit. A slot whose mirror
            // cannot be read is passed over for this paint, and two slots playing the same cue set
            // the same bit.
            playingMask = 0;
            auto& playback = processor->getTriggerBlock().playback;
            for (int i = 0; i < TriggerPlayback::numSlots; ++i)
            {
                TriggerSlotCopy copy;
                if (playback.readMirror (i, copy) && copy.active && copy.cue >= 0 && copy.cue < 32)
                    playingMask |= 1u << copy.cue;
            }
        }

        // 1. Background.
        g.setGradientFill (juce::ColourGradient (C (0xFF0A0D15u), 0.0f, 0.0f, C (0xFF11161Fu), 0.0f, H, false));
        g.fillRoundedRectangle (0.0f, 0.0f, W, H, 2.0f);
        g.setColour (C (0xFF2A3548u));
        g.drawRoundedRectangle (0.5f, 0.5f, W - 1.0f, H - 1.0f, 2.0f, 1.0f);
        g.setColour (C (0x10FFFFFFu));
        g.fillRect (2.0f, 0.0f, W - 4.0f, 1.0f);

        // 2. Title; 3. the grip while docked.
        g.setColour (textColour());
        g.setFont (juraSemiBoldFont (16.0f));
        text (g, "MIDI Trigger Setup", { L, 10.0f * s, W - 56.0f * s, 24.0f * s }, juce::Justification::centredLeft);
        if (!poppedOut)
        {
            g.setColour (C (0x28FFFFFFu));
            const float d = 2.5f * s;
            for (int r = 0; r < 2; ++r)
                for (int c = -1; c <= 1; ++c)
                    g.fillEllipse (W / 2.0f + (7.0f * c - 1.0f) * s - d / 2.0f, (12.0f + 5.0f * r) * s - d / 2.0f, d, d);
        }

        // 4. Close and pop buttons.
        hits.close = { W - 38.0f * s, 10.0f * s, 24.0f * s, 24.0f * s };
        hits.pop = { W - 66.0f * s, 10.0f * s, 24.0f * s, 24.0f * s };
        drawCloseIcon (g, hits.close, hits.close.contains (hover));
        drawIconButton (g, poppedOut ? dockIcon : popOutIcon, hits.pop, hits.pop.contains (hover));

        // 5. The switch row.
        g.setColour (C (0xFF94A3B8u));
        g.setFont (juraMediumFont (11.0f));
        text (g, "Loop While Held", { L, 36.0f * s, 130.0f * s, 22.0f * s }, juce::Justification::centredLeft);
        text (g, "Tie At Loop", { 204.0f * s, 36.0f * s, 80.0f * s, 22.0f * s }, juce::Justification::centredLeft);
        hits.loopHeld = { 144.0f * s, 37.0f * s, 46.0f * s, 20.0f * s };
        hits.tieAtLoop = { 284.0f * s, 37.0f * s, 46.0f * s, 20.0f * s };
        hits.monoPoly = { W - 114.0f * s, 37.0f * s, 100.0f * s, 20.0f * s };
        g.setFont (juraSemiBoldFont (9.5f));
        const auto drawSwitch = [&] (R r, bool on, const juce::String& label)
        {
            drawSwitchPill (g, r, on, r.contains (hover), accent);
            g.setColour (on ? textColour() : muted);
            text (g, label, r);
        };
        drawSwitch (hits.loopHeld, loopWhileHeld, loopWhileHeld ? "ON" : "OFF");
        drawSwitch (hits.tieAtLoop, tieAtLoop, tieAtLoop ? "ON" : "OFF");
        // Only the value 1 shows as POLY; other values, or no processor, show MONO.
        const bool poly = processor != nullptr && processor->getSketchSettings().triggerPolyMode == 1;
        // A copy, because removeFromLeft cuts it in two for drawing while hits.monoPoly stays
        // whole as a single target.
        auto pair = hits.monoPoly;
        drawSwitch (pair.removeFromLeft (50.0f * s).reduced (1.0f), !poly, "MONO");
        drawSwitch (pair.reduced (1.0f), poly, "POLY");

        // 6. Caption; 7. the cue list.
        VoiceStyle::drawSectionLabel (g, R (L, 60.0f * s, listW, 12.0f * s).toNearestInt(), "TRIGGERS", s);
        const float T = 74.0f * s, M = matrixHeight() * s;
        // The list gets what is left between the switch row and the matrix with its footer. At
        // scale 1, a height of 374 with the matrix closed leaves 374 - 36 - 24 - 74 = 240.
        hits.viewport = { L, T, listW, std::max (0.0f, H - M - 24.0f * s - T) };
        const float viewH = hits.viewport.getHeight();
        const float contentH = (float)cues.size() * 62.0f * s + 32.0f * s;
        // Clamped at each paint because the content can shrink under a stored offset, and the
        // wheel handler leaves the upper limit to this line. Five cues need 342; in a view of 240
        // the offset stops at 102.
        cueScroll = juce::jlimit (0.0f, std::max (0.0f, contentH - viewH), cueScroll);
        {
            juce::Graphics::ScopedSaveState clip (g);
            // Keeps half-scrolled rows from painting over the switches and the matrix. The
            // recorded rectangles are not clipped, so code that tests them also has to check the
            // viewport.
            g.reduceClipRegion (hits.viewport.toNearestInt());
            for (size_t i = 0; i < cues.size(); ++i)
                paintCueRow (g, (int)i, T + 62.0f * s * (float)i - cueScroll, s, isCuePlaying ((int)i));

            // 8. "+ Add Trigger" under the last row while there is room for one more.
            if (cues.size() < (size_t)maxCues)
            {
                const float y = T + 62.0f * s * (float)cues.size() - cueScroll + 4.0f * s - 2.0f * s;
                hits.addTrigger = { L + (listW - 112.0f * s) / 2.0f, y, 112.0f * s, 24.0f * s };
                g.setColour (accent.withAlpha (hits.addTrigger.contains (hover) ? 0.22f : 0.12f));
                g.fillRoundedRectangle (hits.addTrigger, 4.0f * s);
                g.setColour (accent);
                g.drawRoundedRectangle (hits.addTrigger.reduced (0.5f), 4.0f * s, 1.0f);
                g.setFont (juraSemiBoldFont (11.0f));
                text (g, "+ Add Trigger", hits.addTrigger);
            }
        }
        // 9. The fade while more lies below.
        if (cueScroll < contentH - viewH - 0.5f)
        {
            const float y = hits.viewport.getBottom() - 16.0f * s;
            hits.fade = { L, y, listW, 16.0f * s };
            g.setGradientFill (juce::ColourGradient (C (0x000A0E18u), 0.0f, y, C (0xFF0A0E18u), 0.0f, hits.viewport.getBottom(), false));
            g.fillRect (R (L, y, listW, 16.0f * s));
        }

        // 10. The matrix panel; 11. the footer.
        paintMatrix (g, s, H - M - 24.0f * s);
        g.setColour (C (0xFF64748Bu));
        g.setFont (juraMediumFont (10.0f));
        text (g, footerHint, { L, H - 18.0f * s, listW, 14.0f * s });
    }

    // Appends exactly one rectangle to each per-cue list it fills, so entry i belongs to cue i. It
    // runs for rows scrolled out of sight as well, since skipping them would break that match. A
    // row is 60 high within a step of 62, which leaves the gap between rows.
    void MidiTriggerDialog::paintCueRow (juce::Graphics& g, int index, float y, float s, bool playing)
    {
        const auto& cue = cues[(size_t)index];
        const float W = (float)getWidth(), L = 14.0f * s, listW = W - 28.0f * s;
        const C accent = accentColour(), colour = triggerCueColour (cue.colorIndex);
        const C muted = VoiceStyle::mutedTextColour();
        const bool learning = learnCueIndex == index, isSelected = selected == index;
        const R row (L, y, listW, 60.0f * s);
        const bool hovered = row.contains (hover);
        hits.rows.push_back (row);

        const bool lit = hovered || isSelected || learning || playing;
        g.setGradientFill (juce::ColourGradient (C (lit ? 0xFF121722u : 0xFF0F141Du), 0.0f, y,
                                                 C (lit ? 0xFF19202Eu : 0xFF141A26u), 0.0f, y + 60.0f * s, false));
        g.fillRoundedRectangle (row, 4.0f * s);
        // The first state that applies wins: a cue that is both selected and playing gets its own
        // colour, and learning overrides both.
        const C outline = learning ? C (0xFFEF4444u).withAlpha (0.7f)
                        : playing  ? colour.withAlpha (0.7f)
                        : isSelected ? accent.withAlpha (0.7f)
                                     : C (hovered ? 0xFF33405Au : 0xFF243040u);
        g.setColour (outline);
        g.drawRoundedRectangle (row.reduced (0.5f), 4.0f * s, (isSelected || learning || playing) ? 1.2f : 1.0f);

        // Line 1: mute dot, name, learn status, delete.
        const float y1 = y + 3.0f * s;
        const R dot (24.0f * s, y1 + 4.0f * s, 16.0f * s, 16.0f * s);
        hits.mute.push_back (dot);
        g.setColour (cue.enabled ? colour : C (0xFF475569u));
        g.fillEllipse (dot);
        if (cue.enabled)
        {
            drawTick (g, dot, textColour());
        }
        const R nameR (46.0f * s, y1, 180.0f * s, 24.0f * s);
        hits.name.push_back (nameR);
        g.setColour (playing ? colour : cue.enabled ? textColour() : C (0xFF94A3B8u));
        g.setFont (juraSemiBoldFont (12.0f));
        text (g, cueLabel (index), nameR, juce::Justification::centredLeft);

        const R learnR (W - 134.0f * s, y1 + s, 60.0f * s, 22.0f * s);
        // Recorded even when no text is drawn here, so the spot keeps its tooltip.
        hits.learn.push_back (learnR);
        if (learning)
        {
            g.setColour (C (0xFFEF4444u).withAlpha (0.14f));
            g.fillRoundedRectangle (learnR, 3.0f * s);
            g.setColour (C (0xFFEF4444u));
            g.setFont (juraSemiBoldFont (10.0f));
            text (g, "WAITING", learnR);
        }
        else if (lastLearnedCue == index)
        {
            g.setColour (C (0xFF22C55Eu));
            g.setFont (juraSemiBoldFont (9.0f));
            text (g, "Learned", learnR);
        }
        const R del (W - 56.0f * s, y1 + 2.0f * s, 22.0f * s, 20.0f * s);
        hits.remove.push_back (del);
        drawCross (g, del, C (0xFFEF4444u).withAlpha (del.contains (hover) ? 0.95f : 0.55f), 8.0f * s);

        // Line 2: captions and chips.
        const float capY = y + 27.0f * s, chipY = y + 38.0f * s, chipH = 20.0f * s;
        const auto caption = [&] (const juce::String& t, float x, float w, C c, bool medium)
        {
            g.setColour (c);
            g.setFont (medium ? juraMediumFont (10.0f) : juraSemiBoldFont (8.5f));
            text (g, t, R (x, capY, w, 11.0f * s), juce::Justification::centredLeft);
        };
        const auto chipText = [&] (const juce::String& t, R r, C c, juce::Font f)
        {
            g.setColour (c);
            g.setFont (f);
            text (g, t, r);
        };

        const R keyChip (22.0f * s, chipY, 74.0f * s, chipH);
        hits.note.push_back (keyChip);
        caption ("KEY", 22.0f * s, 74.0f * s, muted, false);
        if (learning)
        {
            // The sine is mapped to 0..1 and then to an alpha of 0.1 to 0.2. At 0.006 radians per
            // millisecond a pulse takes about 1.05 seconds.
            const double t = juce::Time::getMillisecondCounter();
            const float alpha = (float)((std::sin (t * 0.006) * 0.5 + 0.5) * 0.1 + 0.1);
            g.setColour (C (0xFFEF4444u).withAlpha (alpha));
            g.fillRoundedRectangle (keyChip, 3.0f * s);
            g.setColour (C (0xFFEF4444u));
            g.drawRoundedRectangle (keyChip.reduced (0.5f), 3.0f * s, 1.0f);
            chipText (keyChipText (index), keyChip, C (0xFFEF4444u), juraSemiBoldFont (9.5f));
        }
        else if (cue.anyKey)
        {
            g.setColour (colour.withAlpha (0.25f));
            g.fillRoundedRectangle (keyChip, 3.0f * s);
            g.setColour (colour);
            g.drawRoundedRectangle (keyChip.reduced (0.5f), 3.0f * s, 1.0f);
            chipText (keyChipText (index), keyChip, textColour(), juraSemiBoldFont (11.0f));
        }
        else
        {
            VoiceStyle::drawFieldBox (g, keyChip, playing ? colour : C (0xFF243040u));
            if (playing)
            {
                g.setColour (colour);
                g.drawRoundedRectangle (keyChip.reduced (0.5f), 3.0f * s, 1.0f);
            }
            chipText (keyChipText (index), keyChip, playing ? textColour() : C (0xFF94A3B8u),
                      juraSemiBoldFont (12.0f));
        }

        // Left edge of the START chip; the following chips step by 72. With the octave box they
        // begin at 132, 204, 276 and 348, and without it at 102, 174, 246 and 318, closing the
        // space it would have used.
        float x = 132.0f * s;
        if (!cue.anyKey)
        {
            caption ("OCT", 102.0f * s, 28.0f * s, C (0xFF64748Bu), true);
            const R box (107.0f * s, chipY + 1.0f * s, 18.0f * s, 18.0f * s);
            hits.oct.push_back (box);
            VoiceStyle::drawButtonBox (g, box, cue.allOctaves != 0, box.contains (hover), accent);
            if (cue.allOctaves)
                drawTick (g, box, textColour());
        }
        else
        {
            // An empty placeholder keeps this list level with the others; without it the octave
            // box of the next cue would be found under this cue's index.
            hits.oct.push_back ({});
            x = 102.0f * s;
        }

        const juce::Font chipFont = juraMediumFont (11.0f);
        const R startChip (x, chipY, 66.0f * s, chipH);
        caption ("START", x, 66.0f * s, muted, false);
        VoiceStyle::drawFieldBox (g, startChip, C (0xFF243040u));
        chipText (formatBarBeat (cue.beat), startChip, textColour(), chipFont);
        hits.start.push_back (startChip);

        x += 72.0f * s;
        const R endChip (x, chipY, 66.0f * s, chipH);
        caption ("END", x, 66.0f * s, muted, false);
        VoiceStyle::drawFieldBox (g, endChip, C (0xFF243040u));
        // A negative end means "follow the loop end"; 0 is a real position and is shown as one.
        chipText (cue.endBeat < 0.0 ? juce::String ("Loop End") : formatBarBeat (cue.endBeat), endChip, textColour(), chipFont);
        hits.end.push_back (endChip);

        x += 72.0f * s;
        const R backChip (x, chipY, 66.0f * s, chipH);
        // Same convention as the end: negative stands for Auto, so 0 counts as set.
        const bool backSet = cue.loopBack >= 0.0;
        caption ("LOOP BACK", x, 66.0f * s, backSet ? accent : C (0xFF475569u), true);
        VoiceStyle::drawFieldBox (g, backChip, C (0xFF243040u));
        if (backSet)
        {
            g.setColour (accent);
            g.drawRoundedRectangle (backChip.reduced (0.5f), 3.0f * s, 1.0f);
        }
        chipText (backSet ? formatBarBeat (cue.loopBack) : juce::String ("Auto"), backChip,
                  backSet ? textColour().withAlpha (0.85f) : C (0xFF64748Bu), chipFont);
        hits.loopBack.push_back (backChip);

        x += 72.0f * s;
        const R syncChip (x, chipY, 50.0f * s, chipH);
        // Guards the text lookup below; a stored 9 is shown as the last entry, without changing
        // the cue.
        const int sync = juce::jlimit (0, 7, cue.sync);
        caption ("SYNC", x, 50.0f * s, sync >= 1 ? accent : C (0xFF475569u), true);
        VoiceStyle::drawFieldBox (g, syncChip, C (0xFF243040u));
        if (sync >= 1)
        {
            g.setColour (accent);
            g.drawRoundedRectangle (syncChip.reduced (0.5f), 3.0f * s, 1.0f);
        }
        chipText (syncChipTexts[sync], syncChip, sync >= 1 ? textColour() : C (0xFF94A3B8u), chipFont);
        hits.sync.push_back (syncChip);
    }

    //==============================================================================================
    juce::String MidiTriggerDialog::tooltipAt (juce::Point<float> p) const
    {
        // Pairs a hit list with its text. The pointers refer to lists inside hits, so the tables
        // are built for the call and not kept.
        struct Tip
        {
            const std::vector<R>* list;
            const char* text;
        };
        const Tip cueTips[] = {
            { &hits.note, "Which MIDI note fires this trigger.\nClick to pick a note.  Right-click: LEARN - play a key and it assigns itself.\nTIP: ANY KEY fires from every note - right for a single one-shot cue." },
            { &hits.oct, "Fire from this note in EVERY octave.\nOff, only the exact note fires." },
            { &hits.start, "Where this cue starts playing.\nClick to type a bar:beat, or drag its marker in the ruler." },
            { &hits.end, "Where this cue stops.\nLoop End follows the pattern's own loop marker." },
            { &hits.loopBack, "Where a held loop jumps back to - which need not be the start.\nAuto returns to Start.\nTIP: put it after the attack to loop a sustain without re-striking it." },
            { &hits.sync, "Keep this phrase locked to the song's bars.\n\nOff:  every trigger starts the phrase from its top.\nSynced:  the phrase runs with the bar grid and the key GATES it - trigger mid-bar and you drop in mid-phrase, always in time.\n\nTIP: match the sync length to the phrase length (4-bar phrase - 4 bars). Click cycles, right-click lists." },
            { &hits.mute, "Mute or unmute this trigger." },
            { &hits.learn, "Listen for the next note you play and assign it." },
            { &hits.remove, "Delete this trigger." },
        };
        // Cue rectangles may lie beyond the visible list, under the title or the matrix; without
        // this test their tips would appear there.
        const bool inList = hits.viewport.contains (p);
        for (const auto& t : cueTips)
            if (inList && hitIndex (*t.list, p) >= 0)
                return juce::String::fromUTF8 (t.text);
        if (hits.loopHeld.contains (p))
            return "Hold the key and the cue repeats until you release it.";
        if (hits.monoPoly.contains (p))
            return "MONO: one cue at a time - a new one replaces it.\nPOLY: cues overlap, each with its own playhead.";
        if (inList && hits.addTrigger.contains (p))
            return "Add a trigger.\nTIP: it takes its range from the red ruler selection if there is one, otherwise from the selected notes.";
        const Tip routeTips[] = {
            { &hits.routeSource, "What drives this route.\nVelocity is the trigger key's strike; MPE and controllers are streams you move while the phrase plays.\nTIP: Learn listens for the next control you touch." },
            { &hits.routeTarget, "What the source moves - pitch, pressure, slide, a CC, or velocity - across every voice the route covers." },
            { &hits.routeCurve, "The transfer curve from input to output.\nClick to shape it.\nThe green dot rides the LIVE input, so you can see exactly where you are on the curve while playing." },
            { &hits.routeMode, "Ovr REPLACES what the notes drew with the incoming value.\nAdd BENDS around the drawn value from the anchor point, so the sketch stays and your hand leans on it." },
            { &hits.routeAnchor, "Add mode's rest point.\nLowest: input only ever pushes up.\nHighest: input only ever pulls down.\nMiddle: bends both ways around the sketch." },
            { &hits.routeRemove, "Remove this route." },
        };
        for (const auto& t : routeTips)
            if (hitIndex (*t.list, p) >= 0)
                return t.text;
        if (hits.addRoute.contains (p))
            return "Add a modulation route.\nA source you play drives a playback parameter through a shapeable curve, live, while phrases run.";
        if (hits.matrixHeader.contains (p))
            return "Live modulation while triggering.\nRoute wheels, pressure, slide or the trigger key's velocity onto pitch, pressure, slide or any CC - on top of what the sketch already plays.";
        return {};
    }

    juce::String MidiTriggerDialog::getTooltip()
    {
        // Uses the current mouse position rather than the stored hover, which does not follow the
        // pointer during a drag.
        return tooltipAt (getMouseXYRelative().toFloat());
    }

    //==============================================================================================
    void MidiTriggerDialog::mouseMove (const juce::MouseEvent& e)
    {
        hover = e.position;
        const bool hand = hits.close.contains (hover) || hits.loopHeld.contains (hover) || hits.tieAtLoop.contains (hover) ||
                          hits.monoPoly.contains (hover) ||
                          (hits.viewport.contains (hover) && (hits.addTrigger.contains (hover) || hitIndex (hits.rows, hover) >= 0));
        setMouseCursor (hand ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
        // Highlights are decided while painting, from hover, so a move has to trigger a repaint to
        // show them.
        repaint();
    }

    void MidiTriggerDialog::mouseExit (const juce::MouseEvent&)
    {
        // A point left of the drawn controls, so nothing stays highlighted after the pointer
        // leaves.
        hover = { -1.0f, -1.0f };
        repaint();
    }

    void MidiTriggerDialog::mouseDrag (const juce::MouseEvent& e)
    {
        // One drag runs at a time, with moving the window first. The null constrainer lets the
        // window go anywhere; for an anchor just the horizontal position counts, and Shift is
        // passed along.
        if (draggingWindow)
            dragger.dragComponent (this, e, nullptr);
        else if (anchorDragRoute >= 0)
            setAnchorAt (anchorDragRoute, e.position.x, e.mods.isShiftDown());
    }

    void MidiTriggerDialog::mouseUp (const juce::MouseEvent& e)
    {
        draggingWindow = false;
        anchorDragRoute = -1;
        // Hover and cursor stood still during the drag, so they are brought up to date for the
        // place of release.
        mouseMove (e);
    }

    void MidiTriggerDialog::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& w)
    {
        const float s = currentUiScaleFactor();
        if (hits.viewport.contains (e.position))
        {
            // Only the lower bound is applied here; paint clamps the upper one, where the content
            // height is known. A positive deltaY moves towards the top.
            cueScroll = std::max (0.0f, cueScroll - w.deltaY * 80.0f * s);
            repaint();
            return;
        }
        if (isMatrixOpen() && e.position.y >= hits.matrixHeader.getBottom())
        {
            const float listH = (float)routes().size() * 34.0f * s;
            // Uses the same 34 per route and 130 limit as matrixHeight, and the three must agree.
            // Five routes need 170, so at scale 1 the offset runs from 0 to 40; a list that fits
            // leaves the wheel without effect.
            if (listH > 130.0f * s)
            {
                routeScroll = juce::jlimit (0.0f, listH - 130.0f * s, routeScroll - w.deltaY * 60.0f * s);
                repaint();
            }
        }
    }

    bool MidiTriggerDialog::keyPressed (const juce::KeyPress& key)
    {
        const auto mods = key.getModifiers();
        // Plain Escape only: with Shift, Ctrl or Alt held the key is not taken and can go on to
        // the parent.
        if (key.getKeyCode() == juce::KeyPress::escapeKey && !mods.isShiftDown() && !mods.isCtrlDown() && !mods.isAltDown())
        {
            if (onClose)
                onClose();
            return true; // taken even without a listener
        }
        return false;
    }

    void MidiTriggerDialog::cuesChanged()
    {
        // repaint() just marks the area for later drawing, so changes made by the onChanged
        // listener still show, although it runs second here.
        repaint();
        if (onChanged)
            onChanged();
    }

    void MidiTriggerDialog::edited()
    {
        if (onChanged)
            onChanged();
        repaint();
    }

    //==============================================================================================
    void MidiTriggerDialog::collectFinishedLearn()
    {
        if (processor == nullptr || learnCueIndex < 0)
            return;
        // A caught key becomes the processor's cue first; the copy follows it below.
        if (processor->getPendingLearnedNote() >= 0)
            processor->runTriggerHousekeeping();
        // Still armed means no key has arrived yet, so the cue keeps waiting until a later tick.
        if (processor->getArmedCueLearn() >= 0)
            return;
        const int index = learnCueIndex;
        lastLearnedCue = index;
        // Cleared before edited() runs, so a listener sees the learn as finished and the next tick
        // does not collect it again.
        learnCueIndex = -1;
        const auto& source = processor->getTriggerCues();
        // The dialog's copy and the processor's list can differ in length, so the index is checked
        // against both. Just the note and the any-key flag are copied, leaving the cue's other
        // fields in the dialog as they are.
        if (cueValid (index) && index < (int)source.size())
        {
            cues[(size_t)index].note = source[(size_t)index].note;
            cues[(size_t)index].anyKey = source[(size_t)index].anyKey;
        }
        edited();
    }

    void MidiTriggerDialog::timerCallback()
    {
        if (processor == nullptr)
            return;
        // The loop's start bar counts from 1: bar 3 in 4/4 gives (3 - 1) * 4 = 8 beats.
        // formatBarBeat adds this, so cue positions read as bars of the whole pattern.
        playbackStartBeat = (processor->getSketchSettings().loopStartBar - 1.0) * getBeatsPerBar();
        collectFinishedLearn();
        collectLearnedController();
        repaint(); // the pulse, the playing rows and the live dots follow the audio
    }
} // namespace quillotone
