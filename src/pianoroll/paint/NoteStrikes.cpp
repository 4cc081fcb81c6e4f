/*
 * Keeps a list of note labels in step with the playhead and paints them, in two halves that share
 * NoteStrikeState. The timer step, update, releases, expires, follows and adds strikes in that
 * order, then returns the area to refresh. The paint pass, drawNoteStrikes, only reads the list
 * and works out each box and alpha afresh. Both go through labelBounds, so the refreshed area fits
 * the painted labels only when update gets the frame's clock, scale and view mapping.
 */
#include "pianoroll/paint/NoteStrikes.h"

#include "model/CurveEvaluation.h"
#include "pianoroll/paint/KeptStamps.h"
#include "ui/StyleFonts.h"

#include <algorithm>
#include <unordered_map>
#include <cmath>

namespace quillotone::strikes
{
    namespace
    {
        double curvePitch (const NoteData& n, double beat)
        {
            if (n.pitchPoints.empty())
                return n.noteNumber;
            // Outside the note t is held at 0 or 1; for a note at beat 4 lasting 2 beats, beat 5
            // gives 0.5. A length near zero gives 0 instead of a division by zero.
            const double t = n.lengthBeats > 1e-9 ? std::clamp ((beat - n.startBeat) / n.lengthBeats, 0.0, 1.0) : 0.0;
            return n.noteNumber + evaluatePitchPoints (n.pitchPoints, t);
        }

        void add (juce::Rectangle<float>& dirty, juce::Rectangle<float> r)
        {
            if (r.isEmpty())
                return;
            dirty = dirty.isEmpty() ? r : dirty.getUnion (r);
        }

        juce::Rectangle<int> grown (juce::Rectangle<float> dirty)
        {
            // Growing an empty area would turn nothing into an 8 by 8 repaint. The margin below
            // leaves room for the one-pixel shadow and for rounded positions.
            if (dirty.isEmpty())
                return {};
            return dirty.expanded (4.0f).getSmallestIntegerContainer();
        }

        // Every box moves to where it is now; the union of old and new boxes is what changed.
        juce::Rectangle<int> repaintStrikes (NoteStrikeState& s, juce::Rectangle<float> dirty, double now, const Geometry& geo)
        {
            for (auto& strike : s.strikes)
            {
                add (dirty, strike.lastBox);
                float alpha = 0.0f;
                const auto box = labelBounds (strike, now, alpha, geo);
                add (dirty, box);
                // Stored because the view may have scrolled by the next step, when the old place
                // could no longer be worked out.
                strike.lastBox = box;
            }
            return grown (dirty);
        }
    } // namespace

    juce::Rectangle<float> labelBounds (const NoteStrike& s, double now, float& alpha, const Geometry& geo)
    {
        const float k = geo.uiScale;
        const double t = std::max (now - s.startMs, 0.0);
        // A cubic falling from 1 to 0, so the rise starts fast and settles: at 110 ms e is 0.125,
        // and at scale 1 the label has climbed 0.875 * 22 = 19.25 pixels.
        const double e = std::pow (1.0 - std::clamp (t / riseMs, 0.0, 1.0), 3.0);
        alpha = 1.0f;
        double drift = t / 1000.0 * 9.0 * k;
        // Zero means still held, so the clock has to read above zero when a strike is released.
        if (s.releaseMs > 0.0)
        {
            const double r = std::max (now - s.releaseMs, 0.0);
            const double f = std::clamp (r / fadeMs, 0.0, 1.0);
            alpha = (float) (1.0 - f * f);
            // The slow drift goes on beneath the faster one, so at scale 1 the label goes from 9
            // to 31 pixels a second without a jump.
            drift = r / 1000.0 * 22.0 * k + t / 1000.0 * 9.0 * k;
        }
        const int row = std::clamp ((int) std::lround (s.pitch), 0, 127);
        const float x = (geo.beatToX ? geo.beatToX (s.startBeat) : 0.0f) + 2.0f * k;
        const float y = (geo.rowTop ? geo.rowTop (row) : 0.0f) - 3.0f * k - (float) (1.0 - e) * 22.0f * k - (float) drift - 15.0f * k;
        return {x, y, 64.0f * k, 15.0f * k};
    }

    int centsOf (double pitch) noexcept
    {
        // The same rounded, clamped row as in labelBounds: 60.25 gives 25 cents, 60.5 rounds up to
        // row 61 and gives -50. Past the last row the count exceeds 50, as 128.0 gives 100.
        const int n = std::clamp ((int) std::lround (pitch), 0, 127);
        return (int) std::lround ((pitch - n) * 100.0);
    }

    juce::String centsText (double pitch)
    {
        const int cents = centsOf (pitch);
        if (cents == 0)
            return {};
        return (cents > 0 ? "+" : "") + juce::String (cents) + juce::String::charToString ((juce::juce_wchar) 0x00A2);
    }

    juce::Rectangle<int> update (NoteStrikeState& s, const NoteSequence::NoteList& notes, const StepInputs& in, const Geometry& geo)
    {
        const double now = in.nowMs, P = in.playheadBeat;
        const bool hadStrikes = !s.strikes.empty();
        juce::Rectangle<float> dirty;

        for (auto& strike : s.strikes)
            if (strike.releaseMs <= 0.0)
            {
                // A jump back before the note, reaching its end beat, a stop or more than 6
                // seconds each release the strike, which then stays listed to fade.
                const bool sounding = in.playing && strike.startBeat - 1e-6 <= P && P < strike.endBeat && now - strike.startMs <= longestMs;
                if (!sounding)
                    strike.releaseMs = now;
            }
        for (auto it = s.strikes.begin(); it != s.strikes.end();)
            if (it->releaseMs > 0.0 && now - it->releaseMs > fadeMs)
            {
                // An erased strike is not visited by repaintStrikes, so its last box is marked
                // here or the label would stay on screen.
                add (dirty, it->lastBox);
                it = s.strikes.erase (it);
            }
            else
                ++it;

        if (!in.enabled)
        {
            for (const auto& strike : s.strikes)
                add (dirty, strike.lastBox);
            // Switched off, labels vanish without a fade, and the playhead and ids are forgotten
            // so that switching on again begins as a first step.
            s.strikes.clear();
            s.seenIds.clear();
            s.previousPlayhead = -1.0;
            return hadStrikes ? grown (dirty) : juce::Rectangle<int>();
        }

        const auto find = [&notes] (int id) -> const NoteData* {
            for (const auto& n : notes)
                if (n.id == id)
                    return &n;
            return nullptr;
        };
        // Only held strikes follow the bend; a released one keeps its last pitch, and so its row
        // and text, while it fades.
        for (auto& strike : s.strikes)
            if (strike.releaseMs <= 0.0)
                if (const auto* n = find (strike.noteId))
                    strike.pitch = curvePitch (*n, P);

        if (!in.playing || P < 0.0)
        {
            s.previousPlayhead = -1.0;
            s.seenIds.clear();
            return hadStrikes ? repaintStrikes (s, dirty, now, geo) : grown (dirty);
        }

        const double prev = s.previousPlayhead;
        s.previousPlayhead = P;
        // Fallback for a first step or a jump, reaching back about one usual step. The start is
        // exclusive, so the 1e-6 keeps in a note exactly one step back.
        double windowStart = P - s.typicalStep - 1e-6;
        // On a normal advance the window runs from the last playhead, excluded, to this one,
        // included. Going from 3.98 to 4.02 catches a note at 4.0, and one at 4.02 is not caught
        // again by the next advance.
        if (prev >= 0.0 && P > prev && P - prev < 2.0)
        {
            windowStart = prev;
            s.typicalStep = std::clamp (P - prev, 0.01, 0.5);
        }

        std::set<int> ids;
        for (const auto& n : notes)
        {
            ids.insert (n.id);
            const bool crossed = n.startBeat > windowStart && n.startBeat <= P;
            // A note absent from the last step's list also strikes when it starts within half a
            // beat of the playhead. An empty set turns this off, or a first step would take every
            // nearby note for a new one.
            const bool arrived = !s.seenIds.empty() && s.seenIds.count (n.id) == 0 && std::abs (n.startBeat - P) < 0.5;
            if (!crossed && !arrived)
                continue;
            NoteStrike strike;
            strike.noteId = n.id;
            strike.startBeat = n.startBeat;
            strike.endBeat = n.startBeat + n.lengthBeats;
            strike.noteNumber = n.noteNumber;
            strike.name = in.noteName ? in.noteName (n.noteNumber) : juce::String (n.noteNumber);
            strike.startMs = now;
            strike.pitch = n.noteNumber + (n.pitchPoints.empty() ? 0.0 : evaluatePitchPoints (n.pitchPoints, 0.0));
            s.strikes.push_back (strike);
        }
        s.seenIds = std::move (ids);

        while ((int) s.strikes.size() > NoteStrikeState::maxStrikes)
        {
            // Strikes are appended, so the front one is the oldest.
            add (dirty, s.strikes.front().lastBox);
            s.strikes.erase (s.strikes.begin());
        }
        return repaintStrikes (s, dirty, now, geo);
    }

    namespace
    {
        // The name and cents of a label at full alpha, shadows included, into a box at (x, y).
        void paintLabel (juce::Graphics& g, float x, float y, const juce::String& name, const juce::String& cents, juce::Colour accent, float k)
        {
            const auto nameFont = juraSemiBoldFont (12.0f), centsFont = juraMediumFont (8.5f);
            const float nameW = textWidthWithMarks (name, nameFont) + 2.0f;
            const auto nameBox = juce::Rectangle<float> (x, y, nameW, 15.0f * k);
            drawTextWithMarks (g, name, nameFont, juce::Colours::black.withAlpha (0.6f), nameBox.translated (1.0f, 1.0f), juce::Justification::centredLeft);
            drawTextWithMarks (g, name, nameFont, accent, nameBox, juce::Justification::centredLeft);
            if (cents.isEmpty())
                return;
            const auto centsBox = juce::Rectangle<float> (x + nameW + 2.0f * k, y + k, 34.0f * k, 15.0f * k);
            drawTextWithMarks (g, cents, centsFont, juce::Colours::black.withAlpha (0.6f), centsBox.translated (1.0f, 1.0f), juce::Justification::centredLeft);
            drawTextWithMarks (g, cents, centsFont, accent.withMultipliedAlpha (0.85f), centsBox, juce::Justification::centredLeft);
        }

        // Labels keep their texts while they rise and fade: each look is drawn once into a small
        // picture (trimmed to what it paints) that the frames copy at the label's alpha.
        struct LookKey
        {
            juce::String name;
            int cents = 0;
            juce::uint32 accent = 0;
            float scale = 1.0f;
            bool operator== (const LookKey& o) const { return cents == o.cents && accent == o.accent && scale == o.scale && name == o.name; }
        };
        struct LookHash
        {
            size_t operator() (const LookKey& k) const noexcept
            {
                size_t v = std::hash<juce::String>() (k.name);
                for (const size_t part : {(size_t) (k.cents + 1000), (size_t) k.accent, std::hash<float>() (k.scale)})
                    v ^= part + 0x9E3779B97F4A7C15ull + (v << 6) + (v >> 2);
                return v;
            }
        };
        const stamps::KeptStamp& keptLabel (const NoteStrike& strike, juce::Colour accent, float k)
        {
            static std::unordered_map<LookKey, stamps::KeptStamp, LookHash> kept; // message thread only
            // Emptied before the lookup, so the entry returned survives this call; a later call
            // may clear it, so the reference must be used before then.
            if (kept.size() > 256)
                kept.clear();
            auto& stamp = kept[LookKey {strike.name, centsOf (strike.pitch), accent.getARGB(), k}];
            if (!stamp.painted)
            {
                const auto cents = centsText (strike.pitch);
                stamp = stamps::makeStamp ((int) std::ceil (110.0f * k) + 2, (int) std::ceil (17.0f * k) + 2, [&] (juce::Graphics& gi) {
                    paintLabel (gi, 0.0f, 0.0f, strike.name, cents, accent, k);
                });
            }
            return stamp;
        }
    } // namespace

    void drawNoteStrikes (juce::Graphics& g, const RollFrame& f, HitZones&)
    {
        if (f.panels == nullptr || f.panels->noteStrikes.strikes.empty())
            return;
        const auto a = f.view.getNoteArea();
        const float k = f.uiScale;
        const Geometry geo {[&f] (double b) { return f.view.beatToX (b); }, [&f] (int n) { return f.view.noteNumberToY (n); }, k};
        juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (juce::Rectangle<float> (a[0], a[1], a[2], std::max (0.0f, (float) f.view.height - a[1])).getSmallestIntegerContainer());
        const auto accent = juce::Colour (f.colours.accent);
        const auto clip = g.getClipBounds();
        for (const auto& strike : f.panels->noteStrikes.strikes)
        {
            float alpha = 0.0f;
            const auto box = labelBounds (strike, f.hiResMs, alpha, geo);
            // A fully faded strike can stay listed until the next update, hence the alpha test.
            // The left margin lets a label whose start has scrolled out still show its right part.
            if (alpha <= 0.0f || box.getX() < a[0] - 80.0f || box.getX() > a[0] + a[2] + 40.0f)
                continue;
            if (f.physicalScale != 1.0f)
            {
                g.setOpacity (alpha);
                juce::Graphics::ScopedSaveState faded (g);
                // The layer fades the label as one picture; with alpha on each draw, the shadow
                // would show through the text.
                g.beginTransparencyLayer (alpha);
                paintLabel (g, box.getX(), box.getY(), strike.name, centsText (strike.pitch), accent, k);
                g.endTransparencyLayer();
                g.setOpacity (1.0f);
            }
            else
                stamps::drawStamp (g, keptLabel (strike, accent, k), (int) std::lround (box.getX()), (int) std::lround (box.getY()), alpha, clip);
        }
    }
} // namespace quillotone::strikes
