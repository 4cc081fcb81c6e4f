/*
 * Draws the Tuning Snap modal and turns presses on it into changes of the roll's tuning state.
 * Each frame reads a fresh Listing, flattens it into rows, works out the wording from the state
 * and the count of notes off tuning, and records the rectangles of its controls in HitZones as it
 * draws them. Hit testing works from those zones instead of repeating the layout, so a press is
 * judged by what was last painted. Rows carry the same ids as RollState::tuningId: catalogue
 * indices first, library entries after them. Paint also writes scroll positions and panel
 * rectangles back to the frame's panel state when there is one.
 */
#include "pianoroll/tuning/TuningSnapPanel.h"

#include "pianoroll/core/MtsClient.h"
#include "pianoroll/core/PitchNames.h"
#include "pianoroll/core/RollHooks.h"
#include "settings/AppSettings.h"
#include "settings/ThemeColours.h"
#include "transforms/TuningCatalogue.h"
#include "transforms/TuningFiles.h"
#include "ui/StyleDrawing.h"
#include "ui/StyleFonts.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cmath>

namespace quillotone::tuningsnap
{
    namespace
    {
        using Rect = juce::Rectangle<float>;
        const juce::Colour caption (0xFF64748B), muted (0xFF94A3B8), line (0xFF1F2937), viewportFill (0xFF080C14);

        // Tags a rectangle as belonging to this panel. The control number says what was hit; id
        // tells apart zones that share a control, such as list rows and division chips.
        void add (HitZones& zones, Rect r, int control, int id = -1) { zones.add (r, HitRegion::panel, zoneIndex, id, control); }

        // Twelve divisions count as the ordinary keyboard grid, and values below 2 as no equal
        // division, so both give false.
        bool isEdoGrid (int edo) noexcept { return edo >= 2 && edo != 12; }

        // The environment's callbacks are optional; calling an empty std::function would throw.
        void call (const std::function<void()>& f)
        {
            if (f)
                f();
        }

        // A group of joined chips or segments: outer corners rounded only at the group's ends.
        void segment (juce::Graphics& g, Rect r, const juce::String& text, bool selected, bool firstOfGroup, bool lastOfGroup, float s,
                      juce::Colour accent)
        {
            const float c = 3.0f * s;
            juce::Path p;
            // The four flags run top left, top right, bottom left, bottom right, so the first chip
            // rounds its left corners and the last its right ones.
            p.addRoundedRectangle (r.getX(), r.getY(), r.getWidth(), r.getHeight(), c, c, firstOfGroup, lastOfGroup, firstOfGroup, lastOfGroup);
            g.setColour (selected ? accent : juce::Colour (0xFF0D1320));
            g.fillPath (p);
            g.setColour (selected ? accent : juce::Colour (0xFF2A3444));
            g.strokePath (p, juce::PathStrokeType (1.0f));
            g.setColour (selected ? juce::Colours::white : muted);
            g.setFont (sairaSemiBoldFont (9.5f * s));
            g.drawText (text, r, juce::Justification::centred, false);
        }

        void captionText (juce::Graphics& g, const juce::String& text, Rect r, float s)
        {
            g.setColour (caption);
            g.setFont (sairaSemiBoldFont (8.5f * s));
            g.drawText (text, r, juce::Justification::centredLeft, false);
        }

        void footerButton (juce::Graphics& g, Rect r, const juce::String& text)
        {
            const auto path = chamferedPanelPath (r, 4.0f, 6.0f);
            g.setColour (juce::Colour (0xF0040810));
            g.fillPath (path);
            g.setColour (juce::Colour (0xFF475569));
            g.strokePath (path, juce::PathStrokeType (1.0f));
            g.setColour (juce::Colour (0xFFE2E8F0));
            g.setFont (sairaSemiBoldFont (11.0f));
            g.drawText (text, r, juce::Justification::centred, false);
        }
    } // namespace

    // The order is the chips' order on screen. Paint divides the row by a literal 8, so a change
    // in the number of values needs that layout changed as well.
    const std::vector<int>& edoChipValues()
    {
        static const std::vector<int> values {12, 17, 19, 22, 24, 31, 41, 53};
        return values;
    }

    // An index of -1 marks a caption row, which paint draws without a zone. The other rows carry a
    // tuning id and take their text from the listing at paint time.
    std::vector<ListItem> listItems (const Listing& l)
    {
        std::vector<ListItem> items;
        items.push_back ({-1, "MTS-ESP"});
        items.push_back ({RollState::externalTuningId, {}});
        juce::String category;
        bool first = true;
        for (size_t i = 0; i < l.catalogue.size(); ++i)
        {
            const auto& t = l.catalogue[i];
            // Equal divisions get no row, but i still counts them, so the rows after them keep
            // their true catalogue index.
            if (t.category == "EDO")
                continue;
            // A caption is added when the category differs from the row before, so a catalogue
            // running A, A, B, A gets three captions. The first flag covers an opening category
            // that is empty and would equal the empty start value.
            if (first || t.category != category)
                items.push_back ({-1, t.category});
            first = false;
            category = t.category;
            items.push_back ({(int) i, {}});
        }
        if (!l.library.empty())
        {
            items.push_back ({-1, "Custom"});
            for (size_t i = 0; i < l.library.size(); ++i)
                items.push_back ({(int) (l.catalogue.size() + i), {}});
        }
        return items;
    }

    // An edo among the standard chips, such as 19, leaves the ninth chip reading CUSTOM; one
    // outside them, such as 29, shows as 29 EDO.
    juce::String ninthChipLabel (int edo)
    {
        const auto& values = edoChipValues();
        return std::find (values.begin(), values.end(), edo) != values.end() ? juce::String ("CUSTOM") : juce::String (edo) + " EDO";
    }

    // Null stands for a negative id, for the external master and for an id past the library's end.
    // With 40 catalogue and 3 library entries, 42 gives library[2] and 43 gives null. The pointer
    // leads into this Listing and lasts no longer than its vectors stay unchanged.
    const TuningPreset* Listing::selected (int index) const noexcept
    {
        if (index < 0 || index == RollState::externalTuningId)
            return nullptr;
        if ((size_t) index < catalogue.size())
            return &catalogue[(size_t) index];
        // The index is at least catalogue.size() here, so the unsigned subtraction cannot wrap.
        if ((size_t) index - catalogue.size() < library.size())
            return &library[(size_t) index - catalogue.size()];
        return nullptr;
    }

    Listing readListing (const MtsClient* client)
    {
        Listing l;
        l.catalogue = buildTuningCatalogue();
        l.library = readTuningLibrary();
        // The tests run left to right: the client may be null, and the master is asked for once
        // the library is known to be loaded. The name stays empty without a master.
        l.masterRunning = client != nullptr && client->isLibraryLoaded() && client->hasMaster();
        if (l.masterRunning)
            l.masterName = client->getScaleName();
        return l;
    }

    bool gridWarning (int edo, const TuningPreset* selected)
    {
        // A null selection warns as well, so following the master on a 19-step grid shows the
        // warning. On the 12-key grid it is false whatever is selected.
        return isEdoGrid (edo) && (selected == nullptr || !tuningHasStepCount (*selected, edo));
    }

    Wording wordingFor (const RollState& s, int edo, bool warning, int n)
    {
        Wording w;
        const bool follows = s.tuningSnapOn && s.tuningId == RollState::externalTuningId;
        // Needs snap on, so with snap off the warning banner can show while the notice speaks of
        // snap being off.
        const bool cannotRetune = s.tuningSnapOn && warning;
        const juce::String noun = n == 1 ? " note is" : " notes are", pronoun = n == 1 ? "it" : "them";
        const juce::String count (n);
        if (follows)
        {
            if (n >= 1 && !cannotRetune)
                w.notice = "The MTS-ESP master changed; " + count + (n == 1 ? " note holds" : " notes hold")
                           + " its earlier tuning. RETUNE applies the current one (undoable).";
            else if (n >= 1)
                w.notice = count + noun + " still tuned; this grid can't RETUNE - RESET returns " + pronoun + " to the grid (undoable).";
            w.adaptiveNote = "Adaptive tunings: turn Tuning Snap off and let your synth follow MTS-ESP directly.";
        }
        else if (n >= 1)
        {
            if (cannotRetune)
                w.notice = count + noun + " still tuned; this grid can't RETUNE - RESET returns " + pronoun + " to the grid (undoable)";
            else if (s.tuningSnapOn)
                w.notice = count + noun + " tuned to an earlier setting - RETUNE brings " + pronoun + " in line (undoable)";
            else
                w.notice = count + noun + " still tuned while snap is off - RESET returns " + pronoun
                           + (isEdoGrid (edo) ? " to the grid (undoable)" : " to 12-TET (undoable)");
        }
        // The button resets where retuning cannot help: snap on with a tuning that does not fit
        // the grid, or snap off, and in both cases with notes still tuned. Three such notes on a
        // 19-step grid give RESET 3 TO 19-EDO; one note with snap off on the 12-key grid gives
        // RESET 1 TO 12-TET.
        w.resetMode = (s.tuningSnapOn && cannotRetune && n >= 1) || (!s.tuningSnapOn && n >= 1);
        w.disabledLook = s.tuningSnapOn && cannotRetune && n < 1;
        if (w.resetMode)
            w.button = "RESET " + count + " " + (isEdoGrid (edo) ? "TO " + juce::String (edo) + "-EDO" : juce::String ("TO 12-TET"));
        else
        {
            // The count and the singular go together: n = 1 reads RETUNE 1 NOTE, n = 0 reads
            // RETUNE NOTES.
            const bool counted = n >= 1 && !w.disabledLook;
            w.button = "RETUNE " + (counted ? count + " " : juce::String()) + (n == 1 && counted ? "NOTE" : "NOTES");
        }
        return w;
    }

    void paint (juce::Graphics& g, const RollFrame& f, HitZones& zones, const Listing& listing)
    {
        const float s = f.uiScale;
        const auto& state = f.state;
        const juce::Colour accent (f.colours.accent), play (PianoColors::playColour());
        const float vw = (float) f.view.width, vh = (float) f.view.height;
        const int edo = f.view.edoDivisions;
        // The panel state may be absent; the modal is then drawn with a count of 0, centred and
        // with its list unscrolled.
        const int n = f.panels != nullptr ? f.panels->tuningOffCount : 0;
        const auto* selected = listing.selected (state.tuningId);
        const bool warning = gridWarning (edo, selected);
        const auto words = wordingFor (state, edo, warning, n);
        const bool follows = state.tuningSnapOn && state.tuningId == RollState::externalTuningId;

        const auto items = listItems (listing);
        // Adds up the list's full height: 8 for the margins, 22 for a caption and 26 for a row.
        // Two captions and three rows at scale 1 give 8 + 44 + 78 = 130. These numbers must match
        // the steps of ry in the list loop, or the scroll range would end short of the last row or
        // beyond it.
        float content = 8.0f * s;
        for (const auto& it : items)
            content += (it.index < 0 ? 22.0f : 26.0f) * s;
        const float noticeH = (follows ? 54.0f : 18.0f) * s;
        // 278 is the sum of the sections outside the list, with their gaps: 18 margin, 32 title,
        // 44 snap card, 34 root row, 10 below the list, 60 divisions, 34 reference, 28 footer and
        // 18 margin. The warning banner and the notice are added apart, since their heights vary.
        // A section that changes height must be changed here too.
        const float fixed = 278.0f * s + (warning ? 22.0f * s : 0.0f) + noticeH;
        // The list takes the least of the space left over, 55 percent of the view and its own
        // content, but not less than 60 scaled units. With a view 900 high, scale 1, no warning
        // and no master followed, fixed is 296, the space left is 564 and the share 495; content
        // of 1000 thus gives 495.
        const float viewportH = std::max (std::min (vh - 40.0f - fixed, std::min (0.55f * vh, content)), 60.0f * s);
        const float w = std::min (vw - 40.0f, 380.0f * s), h = fixed + viewportH;
        float top = (vh - h) / 2.0f;
        if (f.panels != nullptr)
        {
            // The scroll record carries an owner tag, so an offset left by another owner is
            // cleared before this modal uses it.
            auto& scroll = f.panels->modalScroll;
            if (scroll.owner != scrollTag)
            {
                scroll.owner = scrollTag;
                scroll.offset = 0.0f;
            }
            // Twenty units are added so that a scrolled card keeps a margin of 10 at either end. A
            // card 356 high in a view of 300 has an excess of 76; at full scroll its top is at -66
            // and its bottom at 290.
            const float excess = h + 20.0f - vh;
            scroll.overflows = excess > 0.5f;
            if (scroll.overflows)
            {
                scroll.offset = juce::jlimit (0.0f, excess, scroll.offset);
                top = 10.0f - scroll.offset;
            }
            else
                scroll.offset = 0.0f;
        }
        const Rect panel ((vw - w) / 2.0f, top, w, h);

        // The veil, the shadow and the card.
        g.setColour (juce::Colour (0xCC0A0F1A));
        g.fillRect (Rect (vw, vh));
        g.setColour (juce::Colours::black.withAlpha (0.35f));
        g.fillRoundedRectangle (panel.expanded (1.5f).translated (0.0f, 3.0f * s), 6.0f * s);
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xF20E1220), panel.getX(), panel.getY(), juce::Colour (0xF2060A12), panel.getX(),
                                                 panel.getBottom(), false));
        g.fillRoundedRectangle (panel, 5.0f * s);
        g.setColour (juce::Colour (0xFF334155));
        g.drawRoundedRectangle (panel.reduced (0.5f), 5.0f * s, 1.0f);
        g.setColour (juce::Colour (0x12FFFFFF));
        g.fillRect (panel.getX() + 5.0f * s, panel.getY() + 1.0f, panel.getWidth() - 10.0f * s, 1.0f);
        // The card's background zone lets press tell a click on bare card from one outside it;
        // overControl leaves it out for the same reason.
        add (zones, panel, body);
        if (f.panels != nullptr)
            f.panels->tuningSnapPanel = panel;

        const float x = panel.getX() + 18.0f * s, W = w - 36.0f * s;
        // y is the running top of the next section. The steps taken from here down to the footer
        // have to add up to the panel height worked out above.
        float y = panel.getY() + 18.0f * s;

        // Title and state pill.
        g.setColour (juce::Colours::white);
        g.setFont (sairaSemiBoldFont (13.0f * s));
        g.drawText ("TUNING SNAP", Rect (x, y, W * 0.6f, 22.0f * s), juce::Justification::centredLeft, false);
        {
            const juce::String pillText = state.tuningSnapOn ? "ON" : "OFF";
            const auto font = sairaSemiBoldFont (9.5f * s);
            const float pw = (float) font.getStringWidthFloat (pillText) + 16.0f * s;
            const Rect pill (x + W - pw, y + 3.0f * s, pw, 16.0f * s);
            g.setColour (state.tuningSnapOn ? play.withAlpha (0.18f) : juce::Colour (0xFF0D1320));
            g.fillRoundedRectangle (pill, 8.0f * s);
            g.setColour (state.tuningSnapOn ? play.withAlpha (0.8f) : juce::Colour (0xFF2A3444));
            g.drawRoundedRectangle (pill.reduced (0.5f), 8.0f * s, 1.0f);
            g.setColour (state.tuningSnapOn ? play : caption);
            g.setFont (font);
            g.drawText (pillText, pill, juce::Justification::centred, false);
        }
        y += 22.0f * s + 10.0f * s;

        // The snap card and its switch.
        {
            const Rect card (x, y, W, 34.0f * s);
            g.setColour (viewportFill);
            g.fillRoundedRectangle (card, 4.0f * s);
            g.setColour (state.tuningSnapOn ? play.withAlpha (0.55f) : line);
            g.drawRoundedRectangle (card.reduced (0.5f), 4.0f * s, 1.0f);
            g.setColour (juce::Colours::white);
            g.setFont (juraSemiBoldFont (12.0f * s));
            g.drawText ("Snap notes to this tuning", Rect (x + 10.0f * s, y + 3.0f * s, W - 60.0f * s, 15.0f * s), juce::Justification::centredLeft, false);
            g.setColour (muted);
            g.setFont (juraMediumFont (10.0f * s));
            g.drawText ("Drawn and moved notes land on the preset's pitches", Rect (x + 10.0f * s, y + 18.0f * s, W - 60.0f * s, 13.0f * s),
                        juce::Justification::centredLeft, true);
            const Rect track (card.getRight() - 10.0f * s - 30.0f * s, card.getCentreY() - 7.5f * s, 30.0f * s, 15.0f * s);
            if (state.tuningSnapOn)
                g.setGradientFill (juce::ColourGradient (play.withAlpha (0.10f), track.getX(), track.getY(), play.withAlpha (0.45f), track.getX(),
                                                         track.getBottom(), false));
            else
                g.setGradientFill (juce::ColourGradient (juce::Colour (0xFF0A0E18), track.getX(), track.getY(), juce::Colour (0xFF05080E), track.getX(),
                                                         track.getBottom(), false));
            g.fillRoundedRectangle (track, 7.5f * s);
            if (!state.tuningSnapOn)
            {
                g.setColour (juce::Colour (0xFF334155));
                g.drawRoundedRectangle (track.reduced (0.5f), 7.5f * s, 1.0f);
            }
            // A knob of 11 in a track of 15 leaves 2 above and below, the same inset used at the
            // left and right ends.
            const float knob = 11.0f * s;
            const float kx = state.tuningSnapOn ? track.getRight() - 2.0f * s - knob : track.getX() + 2.0f * s;
            g.setColour (state.tuningSnapOn ? juce::Colours::white : muted);
            g.fillEllipse (kx, track.getCentreY() - knob / 2.0f, knob, knob);
            // The whole card is the press target, not just the drawn switch.
            add (zones, card, snapCard);
            y += 34.0f * s + 10.0f * s;
        }

        if (warning)
        {
            const Rect banner (x, y, W, 18.0f * s);
            const juce::Colour amber (0xFFF59E0B);
            g.setColour (amber.withAlpha (0.10f));
            g.fillRoundedRectangle (banner, 3.0f * s);
            g.setColour (amber.withAlpha (0.95f));
            g.setFont (juraMediumFont (10.0f * s));
            g.drawText (edoGridHint (edo), banner.reduced (6.0f * s, 0.0f), juce::Justification::centredLeft, true);
            // The same 22 that the warning adds to the fixed height: an 18 high banner and a gap
            // of 4.
            y += 22.0f * s;
        }

        // ROOT row.
        captionText (g, "ROOT", Rect (x, y, 60.0f * s, 24.0f * s), s);
        {
            // Two segments of 96 set edge to edge against the right side, so the outer one starts
            // 192 from it.
            const Rect scaleKey (x + W - 96.0f * s, y, 96.0f * s, 24.0f * s), bass (x + W - 192.0f * s, y, 96.0f * s, 24.0f * s);
            segment (g, bass, "BASS (AUTO)", state.tuningRootSource == 0, true, false, s, accent);
            segment (g, scaleKey, "SCALE KEY", state.tuningRootSource == 1, false, true, s, accent);
            add (zones, bass, bassAutoButton);
            add (zones, scaleKey, scaleKeyButton);
        }
        y += 24.0f * s + 10.0f * s;

        // The list.
        {
            const Rect viewport (x, y, W, viewportH);
            g.setColour (viewportFill);
            g.fillRoundedRectangle (viewport, 4.0f * s);
            g.setColour (line);
            g.drawRoundedRectangle (viewport.reduced (0.5f), 4.0f * s, 1.0f);
            add (zones, viewport, listViewport);
            if (f.panels != nullptr)
                f.panels->tuningList = viewport;
            const float maxScroll = std::max (0.0f, content - viewportH);
            float scroll = 0.0f;
            if (f.panels != nullptr)
            {
                // The stored offset is clamped at each paint and written back, because the list
                // can shrink or the viewport grow between frames.
                f.panels->tuningListScroll = juce::jlimit (0.0f, maxScroll, f.panels->tuningListScroll);
                scroll = f.panels->tuningListScroll;
            }
            const bool scrollable = maxScroll > 0.5f;
            g.saveState();
            g.reduceClipRegion (viewport.toNearestInt());
            float ry = viewport.getY() + 4.0f * s - scroll;
            // When the list scrolls, the rows give up 6 scaled units on the right for the thumb.
            const float rx = x + 4.0f * s, rw = W - 8.0f * s - (scrollable ? 6.0f * s : 0.0f);
            for (const auto& it : items)
            {
                if (it.index < 0)
                {
                    const Rect header (rx, ry, rw, 22.0f * s);
                    if (header.intersects (viewport))
                    {
                        const auto font = sairaSemiBoldFont (8.5f * s);
                        const float tw = font.getStringWidthFloat (it.caption);
                        const Rect text (rx + 6.0f * s, ry + 3.0f * s, tw + 2.0f, 16.0f * s);
                        captionText (g, it.caption, text, s);
                        g.setColour (line);
                        g.fillRect (text.getRight() + 6.0f * s, text.getCentreY(), std::max (0.0f, rx + rw - 6.0f * s - text.getRight() - 6.0f * s), 1.0f);
                    }
                    ry += 22.0f * s;
                    continue;
                }
                const Rect row (rx, ry, rw, 26.0f * s);
                // ry moves on before the visibility test, so rows scrolled out of view still take
                // up their place.
                ry += 26.0f * s;
                const bool isMaster = it.index == RollState::externalTuningId;
                const TuningPreset* t = isMaster ? nullptr : listing.selected (it.index);
                const juce::String name = isMaster ? (listing.masterRunning ? "Follow the master: " + (listing.masterName.isEmpty() ? juce::String ("(unnamed)")
                                                                                                                                 : listing.masterName)
                                                                          : juce::String ("No MTS-ESP master running"))
                                                   : (t != nullptr ? t->name : juce::String());
                // The tick marks the tuning in force, the ring the one that is selected while snap
                // is off; a row cannot have both.
                const bool active = state.tuningSnapOn && state.tuningId == it.index;
                const bool chosen = !state.tuningSnapOn && state.tuningId == it.index;
                // The clip region holds back drawing but not hit zones, so a row's zone is cut to
                // the viewport here. A row half above the list can then be pressed on its visible
                // half alone.
                const auto visible = row.getIntersection (viewport);
                if (!visible.isEmpty())
                {
                    if (active)
                    {
                        g.setGradientFill (juce::ColourGradient (accent.withAlpha ((juce::uint8) 41), row.getX(), row.getY(), accent.withAlpha ((juce::uint8) 76),
                                                                 row.getRight(), row.getY(), false));
                        g.fillRoundedRectangle (row, 3.0f * s);
                        g.setColour (accent.withAlpha ((juce::uint8) 191));
                        g.drawRoundedRectangle (row.reduced (0.5f), 3.0f * s, 1.0f);
                        juce::Path tick;
                        const float cx = row.getX() + 12.0f * s, cy = row.getCentreY();
                        tick.startNewSubPath (cx - 4.0f * s, cy);
                        tick.lineTo (cx - 1.0f * s, cy + 3.0f * s);
                        tick.lineTo (cx + 4.5f * s, cy - 3.5f * s);
                        g.setColour (juce::Colours::white);
                        g.strokePath (tick, juce::PathStrokeType (1.8f * s, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
                    }
                    else if (chosen)
                    {
                        g.setColour (caption);
                        g.drawEllipse (row.getX() + 12.0f * s - 3.0f * s, row.getCentreY() - 3.0f * s, 6.0f * s, 6.0f * s, 1.2f);
                    }
                    // Rows whose step count does not fit an equal-division grid are greyed, yet
                    // still get their zone and can be chosen. On the 12-key grid nothing is
                    // dimmed, and the master's row has no preset to test.
                    const bool dim = t != nullptr && isEdoGrid (edo) && !tuningHasStepCount (*t, edo);
                    g.setColour (active ? juce::Colours::white : dim ? caption : juce::Colour (0xFFCBD5E1));
                    g.setFont (active ? juraSemiBoldFont (12.0f * s) : juraMediumFont (12.0f * s));
                    g.drawText (name, Rect (row.getX() + 26.0f * s, row.getY(), row.getWidth() - 32.0f * s, row.getHeight()),
                                juce::Justification::centredLeft, true);
                    if (isMaster)
                    {
                        // Without a running master the row is plain text: it gets no zone, so
                        // press finds no rectangle for it.
                        if (listing.masterRunning)
                            add (zones, visible, mtsRow);
                    }
                    else
                        add (zones, visible, tuningRow, it.index);
                }
            }
            if (scrollable)
            {
                // The fades show that rows go on above or below, and are left out at the end the
                // list has reached.
                if (scroll > 0.5f)
                {
                    g.setGradientFill (juce::ColourGradient (viewportFill, 0.0f, viewport.getY(), viewportFill.withAlpha (0.0f), 0.0f,
                                                             viewport.getY() + 16.0f * s, false));
                    g.fillRect (viewport.withHeight (16.0f * s));
                }
                if (maxScroll - scroll > 1.0f)
                {
                    g.setGradientFill (juce::ColourGradient (viewportFill.withAlpha (0.0f), 0.0f, viewport.getBottom() - 16.0f * s, viewportFill, 0.0f,
                                                             viewport.getBottom(), false));
                    g.fillRect (viewport.withTrimmedTop (viewportH - 16.0f * s));
                }
                // The thumb covers the same share of its track as the viewport does of the
                // content, but at least 18. With scale 1, a viewport of 200 and content of 800 it
                // is 200 / 800 * 194 = 48.5 high and has 145.5 to travel; scrolled 300 of 600, it
                // sits 72.75 down.
                const float thumbH = std::max (18.0f * s, viewportH / content * (viewportH - 6.0f * s));
                const float travel = viewportH - 6.0f * s - thumbH;
                const float ty = viewport.getY() + 3.0f * s + (maxScroll > 0.0f ? travel * scroll / maxScroll : 0.0f);
                g.setColour (juce::Colour (0xFF334155));
                g.fillRoundedRectangle (viewport.getRight() - 5.0f * s - 3.0f * s, ty, 3.0f * s, thumbH, 1.5f * s);
            }
            // Lifts the clip set for the list; the sections below it would otherwise be cut away.
            g.restoreState();
            y += viewportH + 10.0f * s;
        }

        // PITCH DIVISION.
        {
            captionText (g, "PITCH DIVISION  (EDO)", Rect (x, y, 160.0f * s, 16.0f * s), s);
            g.setColour (muted);
            g.setFont (juraMediumFont (10.0f * s));
            g.drawText ("equal steps per octave - changes the grid", Rect (x + 150.0f * s, y, W - 150.0f * s, 16.0f * s), juce::Justification::centredRight,
                        true);
            const auto& values = edoChipValues();
            // The ninth chip has a fixed 74, and the eight others share the rest: with W = 344 at
            // scale 1 they are 33.75 wide, and 8 * 33.75 + 74 fills the row.
            const float cw = (W - 74.0f * s) / 8.0f, cy = y + 20.0f * s;
            const bool standard = std::find (values.begin(), values.end(), edo) != values.end();
            for (size_t i = 0; i < values.size(); ++i)
            {
                const Rect chip (x + (float) i * cw, cy, cw, 28.0f * s);
                segment (g, chip, values[i] == 12 ? juce::String ("12 TET") : juce::String (values[i]), values[i] == edo, i == 0, false, s, accent);
                add (zones, chip, edoChip, values[i]);
            }
            const Rect ninth (x + 8.0f * cw, cy, 74.0f * s, 28.0f * s);
            segment (g, ninth, ninthChipLabel (edo), !standard, false, true, s, accent);
            // The id of -1 marks the custom chip. Press reads an id of 0 or less as a request for
            // the custom division and a positive one as the division itself.
            add (zones, ninth, edoChip, -1);
            y += 50.0f * s + 10.0f * s;
        }

        // REFERENCE.
        {
            captionText (g, "REFERENCE", Rect (x, y, 90.0f * s, 22.0f * s), s);
            const juce::String text = "A = " + juce::String (state.tuningReferenceHz, 1) + " Hz";
            const auto font = juraSemiBoldFont (11.0f * s);
            // The field is as wide as its text plus 18 for padding and 14 for the chevron, and the
            // text is later centred in what the chevron leaves.
            const float fw = font.getStringWidthFloat (text) + 18.0f * s + 14.0f * s;
            const Rect field (x + W - fw, y, fw, 22.0f * s);
            g.setColour (juce::Colour (0xFF0B1220));
            g.fillRoundedRectangle (field, 3.0f * s);
            g.setColour (juce::Colour (0xFF334155));
            g.drawRoundedRectangle (field.reduced (0.5f), 3.0f * s, 1.0f);
            g.setColour (juce::Colours::white);
            g.setFont (font);
            g.drawText (text, field.withTrimmedRight (14.0f * s), juce::Justification::centred, false);
            juce::Path chevron;
            const float chx = field.getRight() - 12.0f * s, chy = field.getCentreY();
            chevron.startNewSubPath (chx - 3.0f * s, chy - 1.5f * s);
            chevron.lineTo (chx, chy + 1.5f * s);
            chevron.lineTo (chx + 3.0f * s, chy - 1.5f * s);
            g.setColour (muted);
            g.strokePath (chevron, juce::PathStrokeType (1.2f * s));
            add (zones, field, referenceField);
            g.setColour (juce::Colour (0xFF8A99AD));
            g.setFont (juraMediumFont (10.0f * s));
            g.drawText ("tuned notes follow this A", Rect (x + 76.0f * s, y, std::max (0.0f, field.getX() - 8.0f * s - x - 76.0f * s), 22.0f * s),
                        juce::Justification::centredLeft, true);
            // The editor, when one exists, is placed over the field again at each paint, so it
            // follows the panel as it scrolls or changes size.
            if (f.panels != nullptr && f.panels->tuningReferenceEditor != nullptr)
                f.panels->tuningReferenceEditor->setBounds (field.toNearestInt());
            y += 22.0f * s + 12.0f * s;
        }

        // Notice.
        {
            g.setFont (juraMediumFont (10.5f * s));
            g.setColour (juce::Colour (0xFFFBBF24));
            if (words.notice.isNotEmpty())
                g.drawFittedText (words.notice, Rect (x, y - 4.0f * s, W, (follows ? 28.0f : 16.0f) * s).toNearestInt(), juce::Justification::centredLeft, 2,
                                  1.0f);
            // The second text starts 26 down and is 24 high, so it ends at 50, inside the 54 kept
            // for the notice while a master is followed.
            if (follows)
            {
                g.setFont (juraMediumFont (10.0f * s));
                g.setColour (juce::Colour (0xFF8A99AD));
                g.drawFittedText (words.adaptiveNote, Rect (x, y + 26.0f * s, W, 24.0f * s).toNearestInt(), juce::Justification::centredLeft, 2, 1.0f);
            }
            // The space is taken whether or not there is a notice, so the footer stays where the
            // fixed height expects it.
            y += noticeH;
        }

        // Footer.
        {
            const Rect import (x, y, 128.0f * s, 28.0f * s), close (x + W - 84.0f * s, y, 84.0f * s, 28.0f * s);
            // The middle button fills what the outer two leave, with gaps of 8: with W = 344 at
            // scale 1 that is 344 - 128 - 84 - 16 = 116.
            const Rect retune (import.getRight() + 8.0f * s, y, close.getX() - 8.0f * s - import.getRight() - 8.0f * s, 28.0f * s);
            footerButton (g, import, "IMPORT .SCL/.KBM");
            footerButton (g, retune, words.button);
            footerButton (g, close, "CLOSE");
            // The dark cover is a matter of looks; the button's zone is added below in either
            // case. The amber outline marks a count of notes waiting to be retuned or reset.
            if (words.disabledLook)
            {
                g.setColour (juce::Colour (0x99040810));
                g.fillPath (chamferedPanelPath (retune.reduced (0.5f), 4.0f, 6.0f));
            }
            else if (n >= 1)
            {
                g.setColour (juce::Colour (0xE6FBBF24));
                g.drawRoundedRectangle (retune.reduced (1.0f), 3.0f * s, 1.2f);
            }
            add (zones, import, importButton);
            add (zones, retune, retuneButton);
            add (zones, close, closeButton);
        }
    }

    void drawTuningSnapModal (juce::Graphics& g, const RollFrame& f, HitZones& zones)
    {
        // Both the hooks and the client getter may be missing; readListing takes the resulting
        // null as no master running.
        const MtsClient* client = f.hooks != nullptr && f.hooks->mtsClient ? f.hooks->mtsClient() : nullptr;
        if (f.panels != nullptr && !f.panels->tuningFirstFrameDone)
        {
            // The first paint after opening counts the notes the setting would change.
            f.panels->tuningFirstFrameDone = true;
            // The count is kept in the panel state, so later frames reuse it without counting
            // again; without the hook the stored number stands.
            if (f.hooks != nullptr && f.hooks->countNotesOffTuning)
                f.panels->tuningOffCount = f.hooks->countNotesOffTuning();
        }
        // The listing is read anew for each frame, so a tuning just imported into the library
        // shows up at the next repaint.
        paint (g, f, zones, readListing (client));
    }

    // Returns the first zone that fits. The id matters for chips and tuning rows, which share one
    // control number among several zones; for other controls it is ignored. When nothing fits, the
    // rectangle is empty and contains no point, so callers can test it directly.
    juce::Rectangle<float> controlRect (const HitZones& zones, int control, int id)
    {
        for (const auto& z : zones.all())
            if (z.region == HitRegion::panel && z.index == zoneIndex && z.sub == control && ((control != edoChip && control != tuningRow) || z.id == id))
                return z.rect;
        return {};
    }

    // True over something that can be pressed. The card and the list's background do not count,
    // and a tuning row counts only where the point is inside the list viewport as well.
    bool overControl (const HitZones& zones, juce::Point<float> p)
    {
        const auto list = controlRect (zones, listViewport);
        for (const auto& z : zones.all())
            if (z.region == HitRegion::panel && z.index == zoneIndex && z.sub != body && z.sub != listViewport && z.rect.contains (p)
                && (z.sub != tuningRow || list.contains (p)))
                return true;
        return false;
    }

    void press (const HitZones& zones, juce::Point<float> p, Environment& env)
    {
        // The branches form one chain, so a press carries out a single action. The zones must come
        // from the frame the user sees, since positions are read from them.
        auto& s = env.state;
        const auto hit = [&] (int control) { return controlRect (zones, control).contains (p); };
        // The id is set before the load, which works from the selection, and the hint is refreshed
        // last, when the new tuning is in place. Choosing a tuning also turns snap on.
        const auto tuningChosen = [&] (int index)
        {
            s.tuningId = index;
            s.tuningSnapOn = true;
            call (env.loadSelectedTuning);
            call (env.updateKeyColumnWidth);
            call (env.updateOldTuningHint);
        };
        // The root source is the one choice made here that is written to the settings and saved at
        // once.
        const auto rootSource = [&] (int source)
        {
            s.tuningRootSource = source;
            env.settings.jiRootSource = source;
            env.settings.save();
            call (env.updateOldTuningHint);
        };
        if (hit (closeButton))
            env.panels.tuningPanelOpen = false;
        else if (hit (bassAutoButton))
            rootSource (0);
        else if (hit (scaleKeyButton))
            rootSource (1);
        else if (hit (snapCard))
        {
            s.tuningSnapOn = !s.tuningSnapOn;
            // Turning snap on loads the selected tuning; turning it off loads nothing, but the
            // hint and the key column are refreshed both ways.
            if (s.tuningSnapOn)
                call (env.loadSelectedTuning);
            call (env.updateOldTuningHint);
            call (env.updateKeyColumnWidth);
        }
        else if (hit (importButton))
            call (env.openImport);
        else if (hit (retuneButton))
            call (env.retuneNotes);
        else if (const auto master = controlRect (zones, mtsRow); !master.isEmpty() && master.contains (p))
            tuningChosen (RollState::externalTuningId);
        else if (hit (referenceField))
        {
            if (env.showReferencePitchMenu)
                env.showReferencePitchMenu (controlRect (zones, referenceField));
        }
        else
        {
            // Chips and rows are searched last, by walking the zones, because their ids are not
            // known beforehand; the zone that was hit supplies the id.
            for (const auto& z : zones.all())
                if (z.region == HitRegion::panel && z.index == zoneIndex && z.sub == edoChip && z.rect.contains (p))
                {
                    if (z.id <= 0)
                        call (env.openCustomPitchDivision);
                    else if (env.setPitchDivision)
                        env.setPitchDivision (z.id);
                    return;
                }
            for (const auto& z : zones.all())
                if (z.region == HitRegion::panel && z.index == zoneIndex && z.sub == tuningRow && z.rect.contains (p))
                {
                    tuningChosen (z.id);
                    return;
                }
            // Reached when no control was hit: a press beyond the card closes the panel, one on
            // its bare surface does nothing.
            if (!controlRect (zones, body).contains (p))
                env.panels.tuningPanelOpen = false;
        }
    }
} // namespace quillotone::tuningsnap
