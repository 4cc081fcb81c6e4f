/*
 * Lays out and paints the card that lists a sequence's states, along with its side button and hint
 * texts. A paint takes its readings from the sequence and processor first, sizes the card from the
 * number of states, then cuts the content from top to bottom. The rectangles it cuts for buttons
 * and chips are stored in the roll's panel data, where the click and rename code finds them, so
 * picture and hit areas come from the same pass. Thumbnails live there too and are rendered again
 * only when their notes or size change.
 */
#include "pianoroll/panels/StatesPanel.h"

#include "pianoroll/core/RollGeometry.h"
#include "pianoroll/core/ViewScroll.h"
#include "pianoroll/mouse/RollMouse.h"
#include "pianoroll/paint/NotificationOverlays.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "settings/ThemeColours.h"
#include "ui/StyleDrawing.h"
#include "ui/StyleFonts.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <set>

namespace quillotone::statespanel
{
    namespace
    {
        using Rect = juce::Rectangle<float>;
        const juce::Colour muted (0xFF94A3B8), slate (0xFF475569), dim (0xFF64748B), amber (0xFFF59E0B);
        const juce::Colour chipFill (0xFF0D1320), chipLine (0xFF243044);

        // Draws both hands as one path bent at the centre, so they join smoothly. For a radius of
        // 10 one hand ends 6 above the centre, the other 4.5 to the right and 3 below.
        void clockPath (juce::Graphics& g, juce::Point<float> c, float r, float thickness, juce::Colour colour)
        {
            g.setColour (colour);
            g.drawEllipse (c.x - r, c.y - r, 2.0f * r, 2.0f * r, thickness);
            juce::Path hands;
            hands.startNewSubPath (c.x, c.y - 0.6f * r);
            hands.lineTo (c);
            hands.lineTo (c.x + 0.45f * r, c.y + 0.3f * r);
            g.strokePath (hands, juce::PathStrokeType (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        }

        // Scales the three colour channels and keeps alpha. The limit prevents a wrap in the 8-bit
        // cast: 200 times 0.78125 gives 156, and a product of 300 stays at 255.
        juce::Colour scaled (juce::Colour c, float k)
        {
            return juce::Colour ((juce::uint8) juce::jlimit (0.0f, 255.0f, c.getRed() * k), (juce::uint8) juce::jlimit (0.0f, 255.0f, c.getGreen() * k),
                                 (juce::uint8) juce::jlimit (0.0f, 255.0f, c.getBlue() * k), c.getAlpha());
        }

        // The latest note end in beats, which need not belong to the last note: one from 0 to 8
        // outlasts one from 4 to 5. An empty list gives 0.
        template <typename List>
        double totalLength (const List& notes)
        {
            double total = 0.0;
            for (const NoteData& n : notes)
                total = std::max (total, n.startBeat + n.lengthBeats);
            return total;
        }

        bool hasCurve (const NoteData& n) { return !n.pitchPoints.empty() || !n.pitchLfos.empty(); }

        // Works in two passes: the first finds the pitch range including bends, the second draws
        // the notes scaled to it. A template, because stored states and the roll's local notes use
        // different list types.
        template <typename List>
        void render (juce::Image& target, const List& notes, double totalBeats, juce::Colour colour)
        {
            const int w = target.getWidth(), h = target.getHeight();
            target.clear (target.getBounds());
            juce::Graphics g (target);
            // The limits start crossed over, so the first note sets both.
            double lo = 127.0, hi = 0.0;
            bool any = false;
            for (const NoteData& n : notes)
            {
                any = true;
                lo = std::min (lo, (double) n.noteNumber);
                hi = std::max (hi, (double) n.noteNumber);
                // A curve can leave the note's own pitch, so it is sampled at 49 evenly spaced
                // points, both ends included, to widen the range.
                if (hasCurve (n))
                    for (int i = 0; i <= 48; ++i)
                    {
                        const double p = n.noteNumber + n.pitchOffsetAtFraction (i / 48.0);
                        lo = std::min (lo, p);
                        hi = std::max (hi, p);
                    }
            }
            if (!any)
                lo = hi = 60.0;
            // The extra 1 gives the outer pitches half a row of space each. At least 4 rows are
            // assumed, so a single repeated pitch is not blown up to the full height.
            const double range = std::max (hi - lo + 1.0, 4.0);
            const float inner = (float) h - 4.0f, span = (float) w - 4.0f;
            // An image 18 high has 14 usable pixels: 4 rows give bars of 3.5, while 12 rows would
            // give 1.17 and are raised to 1.5.
            const float rowH = juce::jlimit (1.5f, 4.0f, (float) (inner / range));
            // The floor of a quarter beat keeps the divisions below away from zero.
            const double total = std::max (totalBeats, 0.25);
            // Higher pitches get smaller y values, within a 2 pixel margin. With inner 14, lo 60
            // and range 4, pitch 60 lands at 14.25 and pitch 63 at 3.75.
            const auto yOf = [&] (double pitch) { return inner + 2.0f - (float) ((pitch - lo + 0.5) / range) * inner; };
            g.setColour (colour);
            for (const NoteData& n : notes)
            {
                const float x0 = (float) (n.startBeat / total) * span + 2.0f;
                // Very short notes keep a visible width of 1.5 pixels.
                const float width = std::max ((float) (n.lengthBeats / total) * span, 1.5f);
                if (!hasCurve (n))
                {
                    const float y = yOf (n.noteNumber);
                    g.fillRoundedRectangle (x0, y - rowH * 0.5f, width, rowH, 1.0f);
                    continue;
                }
                // The number of line segments follows the drawn width, and LFOs get three times
                // the density because they swing faster than plain bends. A width of 20 gives 10
                // or 30 segments. The minimum of 4 also keeps m from being zero in the divisions
                // below.
                int m = (int) (width * (n.pitchLfos.empty() ? 0.5f : 1.5f));
                if (m < 5)
                    m = 4;
                juce::Path line;
                for (int i = 0; i <= m; ++i)
                {
                    const double t = juce::jlimit (0.0, 1.0, (double) i / m);
                    const juce::Point<float> p (x0 + (float) i / (float) m * width, yOf (n.noteNumber + n.pitchOffsetAtFraction (t)));
                    if (i == 0)
                        line.startNewSubPath (p);
                    else
                        line.lineTo (p);
                }
                // Stroking with the bar height makes curved notes as thick as flat ones.
                g.strokePath (line, juce::PathStrokeType (rowH, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
            }
        }

        // Cached under the address of the state's notes list, so a state that gets another list
        // gets another entry. The returned reference points into the panel's cache.
        juce::Image& thumbnailFor (RollPanels::StatesPanelRects& p, const NoteSequence::SequenceState& st, int w, int h, juce::Colour accent)
        {
            auto& entry = p.thumbnails[st.notes.get()];
            // An entry just created by the lookup has no valid image and is therefore rendered on
            // this same path.
            if (!entry.image.isValid() || entry.width != w || entry.image.getHeight() != h)
            {
                entry.image = juce::Image (juce::Image::ARGB, w, h, true);
                entry.width = w;
                // A state without a notes list keeps the blank, transparent image.
                if (st.notes != nullptr)
                    render (entry.image, *st.notes, totalLength (*st.notes), accent.withAlpha (0.85f));
            }
            return entry.image;
        }

        // The notes being edited change in place, so an address cannot reveal a change; the
        // sequence version the model last saw does. One slot is enough, as one state at a time is
        // the current one.
        juce::Image& editedThumbnail (RollPanels::StatesPanelRects& p, const RollFrame& f, int w, int h, juce::Colour accent)
        {
            const auto version = f.model.seenSequenceVersion;
            if (!p.editedThumbnail.isValid() || p.editedVersion != version || p.editedWidth != w || p.editedThumbnail.getHeight() != h)
            {
                p.editedThumbnail = juce::Image (juce::Image::ARGB, w, h, true);
                p.editedVersion = version;
                p.editedWidth = w;
                render (p.editedThumbnail, f.model.localNotes, totalLength (f.model.localNotes), accent);
            }
            return p.editedThumbnail;
        }

        // The half pixel inset keeps a line of thickness 1 entirely inside r.
        void outline (juce::Graphics& g, Rect r, float corner, juce::Colour c, float thickness = 1.0f)
        {
            g.setColour (c);
            g.drawRoundedRectangle (r.reduced (0.5f), corner, thickness);
        }

        // Ids start at 1, so 0 or less stands for no state. The result points into the list and is
        // valid only while the caller holds that list.
        const NoteSequence::SequenceState* findState (const NoteSequence::StateList* list, int id)
        {
            if (list == nullptr || id < 1)
                return nullptr;
            for (const auto& st : *list)
                if (st.id == id)
                    return &st;
            return nullptr;
        }
    } // namespace

    // Turns the parameter's 0 to 1 into a row, where 0 is Off: 0.125 gives 1, 0.3 gives 2 (from
    // 2.4) and 1.0 gives 8. A value that is not finite counts as Off, since rounding it has no
    // defined result.
    int stateIndexFromParameter (float value) noexcept
    {
        if (!std::isfinite (value))
            return 0;
        return (int) juce::jlimit (0L, 8L, std::lround ((double) value * 8.0));
    }

    // Takes the readings once per paint, so that the status line, rail and chips agree with each
    // other. Without a sequence or processor the matching fields keep their defaults.
    Reads read (const RollFrame& f)
    {
        Reads r;
        if (f.sequence != nullptr)
        {
            r.states = f.sequence->getStates();
            r.currentId = f.sequence->getCurrentStateId();
            r.pendingId = f.sequence->getPlayingStateId();
        }
        if (f.processor != nullptr)
        {
            r.hasProcessor = true;
            r.paramValue = f.processor->getStateParameter().get();
            r.selectedRow = stateIndexFromParameter (r.paramValue);
            // Loaded atomically to match the store in setStateSwitchTiming, and limited to the
            // three timings that have a segment.
            r.timing = juce::jlimit (0, 2, std::atomic_ref<int> (f.processor->getSketchSettings().stateAutoTiming).load());
        }
        return r;
    }

    // The height must match what drawStatesPanel cuts off. The 102 is padding 20, header 18,
    // status 14, switch row 16, gaps 22 and footer 12; an open help box adds 72 plus a gap of 6.
    // Three states at scale 1 need 84 + 102 = 186, or 264 with help.
    Rect panelBounds (const RollFrame& f, int stateCount, bool helpOpen)
    {
        const float s = f.uiScale;
        // An empty list still takes one row, for the hint shown in its place.
        const int rows = std::max (1, stateCount);
        const float w = 300.0f * s, h = (28.0f * (float) rows + 102.0f + (helpOpen ? 78.0f : 0.0f)) * s;
        const auto grid = getGridArea (f.view, s).toFloat();
        const float quickBarTop = getQuickBarTopY (f.view, f.state, s, f.isPlugin);
        const float noteTop = overlays::noteAreaOf (f.view).getY();
        // The card sits 10 above the quick bar but never starts higher than 8 below the top of the
        // note area. With the bar at 500 and a height of 186 it starts at 314 - 10 = 304; in a low
        // window it reaches down over the bar instead.
        const float y = std::max (quickBarTop - h - 10.0f * s, noteTop + 8.0f * s);
        return {grid.getRight() - 8.0f * s - w, y, w, h};
    }

    // A pending switch takes precedence over the note about automation, which in turn replaces the
    // general hint.
    juce::String statusText (const Reads& r, bool playing)
    {
        juce::String text = "Click a state to switch";
        if (r.hasProcessor && r.selectedRow > 0)
            text = "DAW automation: State " + juce::String (r.selectedRow) + " (the numbers below)";
        if (const auto* pending = findState (r.states.get(), r.pendingId))
        {
            // The DAW timing applies only while automation selects a row. Otherwise the switch
            // counts as the user's own click, which waits for the loop.
            const int t = r.hasProcessor && r.selectedRow > 0 ? r.timing : 2;
            const char* suffix = !playing ? " when playback starts" : t == 0 ? " now" : t == 1 ? " at the next bar" : " at the next loop";
            text = "Switching to " + juce::String (pending->name) + suffix;
        }
        return text;
    }

    // The face runs from the pressed colour at the top to the button colour at the bottom. The
    // thin line along the top edge is dark on bright buttons and light on dark ones, and is inset
    // by the corner radius to stay off the rounding.
    void drawSideButtonFace (juce::Graphics& g, Rect r)
    {
        const juce::Colour button (PianoColors::buttonColour (0xFF0A0E18));
        g.setGradientFill (juce::ColourGradient (juce::Colour (PianoColors::buttonPressedColour (0xFF050810)), r.getX(), r.getY(), button, r.getX(),
                                                 r.getBottom(), false));
        g.fillRoundedRectangle (r, 2.5f);
        g.setColour (button.getBrightness() > 0.5f ? juce::Colour::fromRGBA (0, 0, 0, 16) : juce::Colour::fromRGBA (255, 255, 255, 21));
        g.fillRect (r.getX() + 2.5f, r.getY(), r.getWidth() - 5.0f, 1.0f);
        g.setColour (juce::Colour (PianoColors::buttonOutlineColour (0xFF475569)));
        g.drawRoundedRectangle (r, 2.5f, 0.8f);
    }

    // Picks the icon colour from the brightness of the button colour actually in use, so it keeps
    // its contrast when the theme supplies its own.
    juce::Colour sideButtonIconColour()
    {
        const juce::Colour button (PianoColors::buttonColour (PianoColors::isLight() ? 0xFFE2E8F0 : 0xFF0A0E18));
        return juce::Colour (button.getBrightness() > 0.5f ? 0xFF1E293B : 0xFFB0BEC5);
    }

    // An empty rectangle draws nothing. While the panel is open the clock takes the play colour.
    void drawStatesButton (juce::Graphics& g, Rect r, bool panelOpen, float s)
    {
        if (r.getWidth() <= 0.0f || r.getHeight() <= 0.0f)
            return;
        drawSideButtonFace (g, r);
        clockPath (g, r.getCentre(), 6.5f * s, 1.6f * s, panelOpen ? juce::Colour (PianoColors::playColour()) : sideButtonIconColour());
    }

    // Paints the card and, in the same pass, refills the rectangles that handleStatesPanelClick
    // and beginStateRename read. Each removeFromTop or removeFromRight shortens what is left, so
    // the order of these calls is the layout.
    void drawStatesPanel (juce::Graphics& g, const RollFrame& f, HitZones&)
    {
        if (f.panels == nullptr)
            return;
        auto& p = f.panels->states;
        // Old rectangles go first: chips are appended below and would otherwise pile up from paint
        // to paint.
        p.clearRects();
        const float s = f.uiScale;
        const auto r = read (f);
        // A plain pointer into the list that r holds; r lives to the end of the paint, and so do
        // the references to states taken below.
        const auto* list = r.states.get();
        const int n = list != nullptr ? (int) list->size() : 0;
        const juce::Colour accent (f.colours.accent), play (PianoColors::playColour());

        const auto card = panelBounds (f, n, p.helpOpen);
        p.panel = card;
        g.setColour (juce::Colours::black.withAlpha (0.25f));
        g.fillRoundedRectangle (card.getX() - 1.5f, card.getY() + 0.5f, card.getWidth() + 3.0f, card.getHeight() + 3.0f, 7.0f * s);
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xF80E1220), card.getX(), card.getY(), juce::Colour (0xF8060A12), card.getX(),
                                                 card.getBottom(), false));
        g.fillRoundedRectangle (card, 6.0f * s);
        outline (g, card, 6.0f * s, juce::Colour (0xFF334155));

        auto content = card.withTrimmedLeft (12.0f * s).withTrimmedRight (12.0f * s).withTrimmedTop (10.0f * s).withTrimmedBottom (10.0f * s);

        // Header: close box, "+ LOG", clock and title.
        auto header = content.removeFromTop (18.0f * s);
        p.close = header.removeFromRight (18.0f * s);
        g.setColour (muted);
        g.setFont (juraSemiBoldFont (13.0f));
        g.drawText ("x", p.close, juce::Justification::centred, false);
        header.removeFromRight (6.0f * s);
        p.log = header.removeFromRight (64.0f * s);
        // A full list only greys the button. Its rectangle is stored all the same, so a click
        // still reaches logState, which explains the refusal.
        const bool full = n >= maxStates;
        const auto logPath = chamferedPanelPath (p.log.reduced (0.5f), 4.0f, 6.0f);
        const juce::Colour logTop = full ? juce::Colour (0xE0101820) : play, logBottom = full ? juce::Colour (0xF0040810) : scaled (play, 0.78125f);
        g.setGradientFill (juce::ColourGradient (logTop, p.log.getX(), p.log.getY(), logBottom, p.log.getX(), p.log.getBottom(), false));
        g.fillPath (logPath);
        g.setColour (full ? juce::Colour (0xFF2A3444) : scaled (play, 0.6896551f));
        g.strokePath (logPath, juce::PathStrokeType (0.8f));
        // The label turns dark on a bright play colour and white on a dark one.
        g.setColour (full ? slate : play.getBrightness() > 0.55f ? juce::Colour (0xFF0A0E1A) : juce::Colours::white);
        g.setFont (sairaSemiBoldFont (9.5f));
        g.drawText ("+ LOG", p.log, juce::Justification::centred, false);
        clockPath (g, {header.getX() + 8.0f * s, header.getCentreY()}, 6.0f * s, 1.5f * s, accent);
        // The clock ends 14 units from the left (centre 8, radius 6), so the title at 21 keeps a
        // gap of 7.
        header.removeFromLeft (16.0f * s + 5.0f * s);
        g.setColour (juce::Colours::white);
        g.setFont (sairaSemiBoldFont (12.0f));
        g.drawText ("STATES", header, juce::Justification::centredLeft, true);

        // Status line.
        content.removeFromTop (4.0f * s);
        const auto status = content.removeFromTop (14.0f * s);
        // Uses the same lookup as statusText, so the amber colour and the "Switching to" text
        // appear together.
        g.setColour (findState (list, r.pendingId) != nullptr ? amber : muted);
        g.setFont (juraMediumFont (10.5f));
        g.drawText (statusText (r, f.playing), status, juce::Justification::centredLeft, true);

        // DAW switch row.
        content.removeFromTop (6.0f * s);
        // The label, the help slot and a gap come off first and the timings share the rest: at
        // scale 1, 276 - 70 - 16 - 4 = 186, or 62 each.
        auto row = content.removeFromTop (16.0f * s);
        g.setColour (muted);
        g.setFont (juraMediumFont (10.0f));
        g.drawText ("DAW switch", row.removeFromLeft (70.0f * s), juce::Justification::centredLeft, true);
        const auto slot = row.removeFromRight (16.0f * s);
        p.help = Rect (14.0f * s, 14.0f * s).withCentre (slot.getCentre());
        const bool helpLit = p.helpOpen || p.helpHovered;
        g.setColour (helpLit ? accent : slate);
        g.drawEllipse (p.help.reduced (0.5f), 1.2f);
        g.setFont (juraSemiBoldFont (9.5f));
        g.drawText ("?", p.help, juce::Justification::centred, false);
        row.removeFromRight (4.0f * s);
        const float segW = row.getWidth() / 3.0f;
        const char* labels[] = {"Instant", "Next bar", "Next loop"};
        for (int i = 0; i < 3; ++i)
        {
            const auto seg = Rect (row.getX() + segW * (float) i, row.getY(), segW, row.getHeight()).reduced (1.0f * s, 0.0f);
            // The index is the timing itself: the click handler passes it on to
            // setStateSwitchTiming, so the labels must keep this order.
            p.timing[(size_t) i] = seg;
            // Without a processor the first segment is lit as a default.
            const bool on = i == (r.hasProcessor ? r.timing : 0);
            g.setColour (on ? accent.withAlpha (0.22f) : chipFill);
            g.fillRoundedRectangle (seg, 3.0f * s);
            outline (g, seg, 3.0f * s, on ? accent.withAlpha (0.9f) : chipLine);
            g.setColour (on ? juce::Colours::white : muted);
            g.setFont (on ? juraSemiBoldFont (9.5f) : juraMediumFont (9.5f));
            g.drawText (labels[i], seg, juce::Justification::centred, true);
        }

        // Help box.
        content.removeFromTop (6.0f * s);
        if (p.helpOpen)
        {
            // This height and the gap after the box are the 78 that panelBounds adds for open
            // help.
            const auto box = content.removeFromTop (72.0f * s);
            g.setColour (chipFill);
            g.fillRoundedRectangle (box, 4.0f * s);
            outline (g, box, 4.0f * s, chipLine);
            g.setColour (juce::Colour (0xFFCBD5E1));
            g.setFont (juraMediumFont (10.0f));
            // May wrap to 7 lines; the minimum scale of 1 stops the text from being squeezed
            // horizontally.
            g.drawFittedText ("Switch states from your DAW: automate Quillotone's \"State\" parameter. Its value picks a row - Off, then 1, 2, 3... "
                              "(the numbers on the left). The dot on the rail shows where the automation is; the ticks are where it switches. "
                              "DAW switch sets when a change lands. Clicking a state yourself waits for the loop.",
                              box.reduced (8.0f * s, 6.0f * s).toNearestInt(), juce::Justification::topLeft, 7, 1.0f);
            content.removeFromTop (6.0f * s);
        }

        // The list.
        const float rowH = 28.0f * s;
        // The same minimum of one row as in panelBounds.
        auto listArea = content.removeFromTop (rowH * (float) std::max (1, n));
        if (n == 0)
        {
            const auto box = Rect (listArea.getX(), listArea.getY() + 2.0f * s, listArea.getWidth(), 24.0f * s);
            g.setColour (chipFill);
            g.fillRoundedRectangle (box, 4.0f * s);
            g.setColour (dim);
            g.setFont (juraMediumFont (10.5f));
            g.drawText ("No states yet  -  + LOG saves this sketch as A", box.reduced (8.0f * s, 0.0f), juce::Justification::centredLeft, true);
        }
        else
        {
            // The DAW rail: ticks at the row boundaries and, with a processor, the parameter's dot.
            const float railX = listArea.getX() + 5.0f * s;
            g.setColour (chipLine);
            g.fillRect (railX - 0.75f * s, listArea.getY(), 1.5f * s, listArea.getHeight());
            g.setColour (slate);
            // One tick more than there are rows, as both ends of the rail get one.
            for (int k = 0; k <= n; ++k)
                g.fillRect (railX - 3.5f, listArea.getY() + rowH * (float) k - 0.5f, 7.0f, 1.0f);
            if (r.hasProcessor)
            {
                // Eight times the value is the row number as a fraction, and taking off 0.5 puts
                // whole numbers at row centres. 0.25 gives 1.5 rows down, the middle of row 2. The
                // rounding in stateIndexFromParameter changes rows at the halves, which fall on
                // the ticks. Off, and values beyond the last row, are held at the ends of the
                // rail.
                const float cy = juce::jlimit (listArea.getY(), listArea.getBottom(), listArea.getY() + (8.0f * r.paramValue - 0.5f) * rowH);
                const float d = 7.0f * s;
                g.setColour (juce::Colours::black.withAlpha (0.6f));
                g.fillEllipse (Rect (d + 2.0f, d + 2.0f).withCentre ({railX, cy}));
                // The dot is dim when automation is Off or points to a row that has no state.
                g.setColour (r.selectedRow >= 1 && r.selectedRow <= n ? accent : dim);
                g.fillEllipse (Rect (d, d).withCentre ({railX, cy}));
                // Remembered so that pollStateSwitch can tell when the dot has to move.
                p.lastParamValue = r.paramValue;
            }
            const auto chips = listArea.withTrimmedLeft (12.0f * s);
            // k is the row number that automation selects, counted from 1. It is distinct from the
            // state's id, which clicks and renames use, so the two must not be mixed up.
            for (int k = 1; k <= n; ++k)
            {
                const auto& st = (*list)[(size_t) (k - 1)];
                const bool edited = st.id == r.currentId, pending = st.id == r.pendingId;
                const auto chip = Rect (chips.getX(), chips.getY() + rowH * (float) (k - 1), chips.getWidth(), rowH).reduced (0.0f, 2.0f * s);
                g.setColour (edited ? accent.withAlpha (0.18f) : chipFill);
                g.fillRoundedRectangle (chip, 4.0f * s);
                // The pending outline wins if a state is both edited and pending.
                if (pending)
                    outline (g, chip, 4.0f * s, amber, 1.5f);
                else
                    outline (g, chip, 4.0f * s, edited ? accent.withAlpha (0.85f) : chipLine);

                auto inner = chip.reduced (6.0f * s, 0.0f);
                g.setColour (r.hasProcessor && r.selectedRow == k ? accent : dim);
                g.setFont (sairaSemiBoldFont (9.5f));
                g.drawText (juce::String (k), inner.removeFromLeft (12.0f * s), juce::Justification::centredLeft, false);
                inner.removeFromLeft (2.0f * s);
                // At 18 high it leaves 3 above and below in a chip of 24, and it shrinks with a
                // very narrow chip.
                const auto thumbBox = Rect (inner.getX(), chip.getY() + 3.0f * s, std::min (56.0f * s, inner.getWidth()), 18.0f * s);
                inner.removeFromLeft (thumbBox.getWidth());
                g.setColour (juce::Colour (0xFF0D1117));
                g.fillRoundedRectangle (thumbBox, 2.0f * s);
                // An image needs at least one pixel each way, however small the scale makes the
                // box.
                const int tw = std::max (1, (int) thumbBox.getWidth()), th = std::max (1, (int) thumbBox.getHeight());
                // The edited state is drawn from the roll's local notes, the others from their
                // stored lists; the note count below follows the same split.
                const auto& thumb = edited ? editedThumbnail (p, f, tw, th, accent) : thumbnailFor (p, st, tw, th, accent);
                // Images are drawn with the opacity of the current fill, so it is set to full here
                // rather than inherited from the last colour.
                g.setOpacity (1.0f);
                g.drawImageAt (thumb, (int) thumbBox.getX(), (int) thumbBox.getY());
                inner.removeFromLeft (8.0f * s);
                const int count = edited ? (int) f.model.localNotes.size() : st.notes != nullptr ? (int) st.notes->size() : 0;
                g.setColour (dim);
                g.setFont (juraMediumFont (9.5f));
                g.drawText (juce::String (count) + " n", inner.removeFromRight (44.0f * s), juce::Justification::centredRight, false);
                if (edited)
                {
                    g.setColour (juce::Colours::white);
                    g.setFont (juraSemiBoldFont (11.0f));
                    g.drawText (juce::String (st.name) + "  (editing)", inner, juce::Justification::centredLeft, true);
                }
                else
                {
                    g.setColour (pending ? amber : juce::Colour (0xFFCBD5E1));
                    g.setFont (juraMediumFont (11.0f));
                    g.drawText (juce::String (st.name), inner, juce::Justification::centredLeft, true);
                }
                // Stored in the order drawn, with the id, so a click or rename finds its state
                // without counting rows.
                p.chips.push_back ({st.id, chip.getX(), chip.getY(), chip.getWidth(), chip.getHeight()});
            }
        }
        // Thumbnails of states that went are dropped.
        std::set<const void*> alive;
        if (list != nullptr)
            for (const auto& st : *list)
                alive.insert (st.notes.get());
        // Runs after the chips were drawn, so the images used in this paint are kept. Without it
        // the cache would grow with each replaced notes list; with no list at all it is emptied.
        for (auto it = p.thumbnails.begin(); it != p.thumbnails.end();)
            it = alive.count (it->first) == 0 ? p.thumbnails.erase (it) : std::next (it);

        // Footer.
        content.removeFromTop (6.0f * s);
        g.setColour (dim);
        g.setFont (juraMediumFont (9.5f));
        g.drawText (juce::String ("Double-click renames  ") + juce::String::charToString ((juce::juce_wchar) 0x00B7) + "  right-click: keep / delete", content,
                    juce::Justification::centredLeft, true);
    }

    // This and the next overload give outside callers access to the template, which is local to
    // the file, for the two kinds of note list.
    void renderStateThumbnail (juce::Image& target, const NoteSequence::NoteList& notes, double totalBeats, juce::Colour c)
    {
        render (target, notes, totalBeats, c);
    }

    void renderStateThumbnail (juce::Image& target, const SharedNoteList& notes, double totalBeats, juce::Colour c)
    {
        render (target, notes, totalBeats, c);
    }

    juce::String helpHint()
    {
        return "States from your DAW: automate the \"State\" parameter - Off, 1, 2, 3... picks the numbered row (click for more)";
    }

    juce::String timingHint()
    {
        return "When a DAW-automated state change lands: instantly, on the next bar line, or at the next loop";
    }
} // namespace quillotone::statespanel
