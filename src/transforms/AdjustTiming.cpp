/*
 * Works out where selected notes, pitch points or lane points land when shifted by an amount or
 * moved to a typed position, and formats and parses the texts involved. computeAdjustTiming turns
 * the request into one shift in beats and hands it to a notes or a points routine. Both edit
 * copies of the originals, so repeated calls on the same input do not add up. The bool result
 * tells whether the output counts; the message gives the reason for a refusal or marks a move that
 * was cut short.
 */
#include "transforms/AdjustTiming.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace quillotone
{
namespace
{
    constexpr double shortestLength = 0.015624999; // just under 1/64 beat, the model's shortest note
    // In beats: a start that rounding has put just below zero is accepted and then set to 0.
    constexpr double startSlack = 1e-9;
    // In fractions of the note's length, the unit of point times, not in beats.
    constexpr double neighbourGap = 1e-4;

    bool isDigit (juce::juce_wchar c) { return c >= '0' && c <= '9'; }

    // A run of digits as a number (a double, so long runs cannot overflow).
    double digitsValue (const juce::String& s)
    {
        // Callers must pass digits only. Several hundred of them can reach infinity, which the
        // finite check in parseAdjustTimingPosition turns away.
        double v = 0.0;
        for (auto c : s)
            v = v * 10.0 + (double) (c - '0');
        return v;
    }

    // The leading decimal integer of a piece (optional sign), 0 when there is none; saturates.
    long long leadingInteger (const juce::String& text)
    {
        const auto s = text.trimStart();
        int i = 0;
        bool negative = false;
        if (i < s.length() && (s[i] == '-' || s[i] == '+'))
            negative = s[i++] == '-';
        double v = 0.0;
        // Capping at each step keeps the final cast within long long for a run of any length.
        // "-3x" gives -3.
        for (; i < s.length() && isDigit (s[i]); ++i)
            v = std::min (v * 10.0 + (double) (s[i] - '0'), 1e15);
        return (long long) (negative ? -v : v);
    }

    // Clamped while still signed, so -3 becomes 0 and does not wrap to a huge index.
    std::uint32_t clampIndex (long long v, std::uint32_t hi) { return (std::uint32_t) std::clamp<long long> (v, 0, (long long) hi); }

    double roundHalfAway (double v) { return std::round (v); }

    std::vector<PitchPoint>& laneOf (NoteData& n, std::uint32_t target, std::uint32_t lane)
    {
        // The lane number counts only for lane points, and a lane other than 2 or 3 means
        // pressure. markLaneEdited repeats this mapping and has to change with it.
        if (target == adjusttiming::pitchPoints)
            return n.pitchPoints;
        switch (lane)
        {
            case 2: return n.slidePoints;
            case 3: return n.panPoints;
            default: return n.pressurePoints;
        }
    }

    const std::vector<PitchPoint>& laneOf (const NoteData& n, std::uint32_t target, std::uint32_t lane)
    {
        return laneOf (const_cast<NoteData&> (n), target, lane);
    }

    void markLaneEdited (NoteData& n, std::uint32_t lane)
    {
        switch (lane)
        {
            case 2: n.slideEdited = true; break;
            case 3: n.panEdited = true; break;
            default: n.pressureEdited = true; break;
        }
    }

    bool fail (juce::String& message, const char* text)
    {
        message = text;
        return false;
    }

    // Each original yields one adjusted copy, in the same order. One note that breaks a limit
    // refuses the whole move; out may then already hold earlier copies, so use it only on true.
    bool computeNotes (const AdjustTimingParams& p, double delta, double position, const AdjustTimingInput& in,
                       std::vector<NoteData>& out, juce::String& message)
    {
        const bool moveTo = p.mode == 1;
        for (const auto& n : in.originals)
        {
            const double s = n.startBeat, L = n.lengthBeats, e = s + L;
            double start = s, length = L;
            switch (p.whatMoves)
            {
                case 1:
                    // The end stays put: a note from 4 to 6 shifted by 0.5 starts at 4.5 with
                    // length 1.5. In move-to mode every start goes to the same position.
                    start = moveTo ? position : s + delta;
                    length = e - start;
                    break;
                case 2:
                    length = (moveTo ? position : e + delta) - s;
                    break;
                default:
                    start = s + delta;
                    break;
            }
            if (start < -startSlack)
                return fail (message, "That would move notes before the start of the sketch.");
            if (length < shortestLength)
                return fail (message, moveTo ? "Some notes would end before they start - pick a position inside them."
                                             : "That would make a note shorter than 1/64.");
            NoteData copy = n;
            copy.startBeat = start <= 0.0 ? 0.0 : start;
            copy.lengthBeats = length;
            out.push_back (std::move (copy));
        }
        return true;
    }

    // The first or last pitch point selected: the note's edges move with them.
    bool moveNoteEdges (const NoteData& n, const std::vector<bool>& selected, double delta, std::vector<NoteData>& out,
                        juce::String& message)
    {
        const double s = n.startBeat, L = n.lengthBeats, e = s + L;
        const bool first = selected.front(), last = selected.back();
        NoteData copy = n;
        // With both ends selected the whole note moves and keeps its length, so the points inside
        // keep their relative times, selected or not.
        if (first && last)
        {
            const double start = s + delta;
            if (start < -startSlack)
                return fail (message, "That would move notes before the start of the sketch.");
            copy.startBeat = start <= 0.0 ? 0.0 : start;
            out.push_back (std::move (copy));
            return true;
        }
        double start = first ? s + delta : s;
        const double end = last ? e + delta : e;
        if (start < -startSlack)
            return fail (message, "That would move the note's start before the start of the sketch.");
        if (end - start < shortestLength)
            return fail (message, "That would make the note shorter than 1/64.");
        if (start <= 0.0)
            start = 0.0;
        const double newLength = end - start;
        const double safeLength = std::max (L, 1e-9);
        // Every lane keeps its absolute times; then the pitch points are placed from the snapshot.
        copy.remapCurveTimes ((start - s) / safeLength, safeLength / newLength);
        const auto& from = n.pitchPoints;
        const std::size_t k = from.size();
        for (std::size_t i = 0; i < k && i < copy.pitchPoints.size(); ++i)
        {
            // In that same case an unselected point at time 0.5 is at beat 5 and stays there, so
            // its new time is (5 - 4.5) / 1.5, about 0.333.
            const double absolute = s + from[i].time * L + (selected[i] ? delta : 0.0);
            // The outer points are set to exactly 0 and 1, so rounding cannot pull them off the
            // note's edges.
            copy.pitchPoints[i].time = i == 0 ? 0.0 : i + 1 == k ? 1.0 : std::clamp ((absolute - start) / newLength, 0.0, 1.0);
        }
        copy.syncLfosToAnchors(); // spans anchored on the moved points follow them
        copy.startBeat = start;
        copy.lengthBeats = newLength;
        out.push_back (std::move (copy));
        return true;
    }

    bool computePoints (const AdjustTimingParams&, double delta, const AdjustTimingInput& in, std::vector<NoteData>& out,
                        juce::String& message)
    {
        const bool lanePoints = in.target == adjusttiming::lanePoints;
        bool stopped = false;
        for (const auto& n : in.originals)
        {
            const auto& pts = laneOf (n, in.target, in.lane);
            const int k = (int) pts.size();
            std::vector<bool> selected ((std::size_t) k, false);
            bool any = false;
            for (int i = 0; i < k; ++i)
                if (in.points.count ({ n.id, i }) > 0)
                    selected[(std::size_t) i] = any = true;
            if (!any)
                continue;

            // The end points of a pitch curve stand for the note's edges, so moving one resizes or
            // moves the note, without the neighbour limits below. A lone pitch point is treated as
            // an inner point.
            if (!lanePoints && k >= 2 && (selected.front() || selected.back()))
            {
                if (!moveNoteEdges (n, selected, delta, out, message))
                    return false;
                continue;
            }

            // These gather the tightest room over all selected points, so that one shared shift
            // keeps their spacing. Neighbours are sought among unselected points only, since the
            // selected ones move along.
            double lo = -1e9, hi = 1e9;
            for (int i = 0; i < k; ++i)
            {
                if (!selected[(std::size_t) i])
                    continue;
                double prev = 0.0, next = 1.0;
                for (int j = i - 1; j >= 0; --j)
                    if (!selected[(std::size_t) j])
                    {
                        prev = pts[(std::size_t) j].time;
                        break;
                    }
                for (int j = i + 1; j < k; ++j)
                    if (!selected[(std::size_t) j])
                    {
                        next = pts[(std::size_t) j].time;
                        break;
                    }
                const double t = pts[(std::size_t) i].time;
                // Lane points may sit exactly on the note's edges, so the gap is dropped there;
                // pitch points keep it on both sides.
                const double gapBefore = lanePoints && prev <= 0.0 ? 0.0 : neighbourGap;
                const double gapAfter = lanePoints && next >= 1.0 ? 0.0 : neighbourGap;
                lo = std::max (lo, prev - t + gapBefore);
                hi = std::min (hi, next - t - gapAfter);
            }
            const double d = delta / std::max (n.lengthBeats, 1e-9);
            // std::clamp needs its lower bound first, and crowded points can reverse lo and hi.
            // Example: in a 2-beat note, a selected point at 0.25 between unselected ones at 0 and
            // 0.5, shifted by 1 beat, has d 0.5 and hi 0.2499, so c is 0.2499 and stopped is set.
            const double c = std::clamp (d, std::min (lo, hi), std::max (lo, hi));
            if (std::abs (c - d) > 1e-9)
                stopped = true;
            NoteData copy = n;
            auto& lane = laneOf (copy, in.target, in.lane);
            for (int i = 0; i < k; ++i)
                if (selected[(std::size_t) i])
                {
                    auto& t = lane[(std::size_t) i].time;
                    t = lanePoints ? std::clamp (t + c, 0.0, 1.0) : t + c;
                }
            if (lanePoints)
                markLaneEdited (copy, in.lane);
            out.push_back (std::move (copy));
        }
        if (out.empty())
            return fail (message, "Select points to move.");
        // The result still counts; this tells the caller that at least one note's points moved by
        // less than was asked.
        if (stopped)
            message = adjusttiming::stoppedMark;
        return true;
    }
} // namespace

juce::String formatTrimmedNumber (double value, int decimals)
{
    char buffer[64];
    std::snprintf (buffer, sizeof (buffer), "%.*f", std::clamp (decimals, 0, 20), value);
    std::string s (buffer);
    // Zeros are stripped only when there is a decimal point: "2.500" becomes "2.5" and "2.000"
    // becomes "2", while "100" stays whole.
    if (s.find ('.') != std::string::npos)
    {
        while (!s.empty() && s.back() == '0')
            s.pop_back();
        if (!s.empty() && s.back() == '.')
            s.pop_back();
    }
    // -0.0004 with three decimals prints as "-0.000", which the trimming above cuts to "-0".
    if (s == "-0")
        s = "0";
    return juce::String (s);
}

juce::String formatBarBeatTick (double b, const AdjustTimingClock& clock)
{
    const double bpb = clock.beatsPerBar(), bl = clock.signatureBeat();
    // startBar is the number of the bar at beat 0. With 4 beats per bar, signature beat 1 and
    // startBar 1, b 9.25 gives bar 2, remainder 1.25 and beat 1. Bar and beat print one higher, as
    // 3.2, followed by a quarter of ticksPerQuarter.
    const double x = std::max (0.0, b + bpb * (clock.startBar - 1.0));
    const double bar = std::floor (x / bpb + 1e-9);
    const double r = x - bar * bpb;
    double beat = std::floor (r / bl + 1e-9);
    double tick = roundHalfAway ((r - beat * bl) * adjusttiming::ticksPerQuarter);
    const double ticksPerBeat = roundHalfAway (bl * adjusttiming::ticksPerQuarter);
    if (tick >= ticksPerBeat)
    {
        tick = 0.0;
        beat += 1.0;
    }
    // Negative zero from a rounding edge reads as 0.
    const auto whole = [] (double v) { return juce::String ((long long) std::max (0.0, v)); };
    return whole (bar + 1.0) + "." + whole (beat + 1.0) + "." + whole (tick);
}

// Copies only a sign, digits and one point for strtod, so exponents and words such as inf are not
// read. "1.5e3" gives 1.5, ".5" gives 0.5, "1.2.3" gives 1.2 and "." gives 0.
double leadingDecimal (const juce::String& text)
{
    const auto s = text.trim();
    int i = 0;
    std::string number;
    if (i < s.length() && (s[i] == '-' || s[i] == '+'))
        number += (char) s[i++];
    bool digits = false;
    for (; i < s.length() && isDigit (s[i]); ++i, digits = true)
        number += (char) s[i];
    if (i < s.length() && s[i] == '.')
    {
        number += '.';
        for (++i; i < s.length() && isDigit (s[i]); ++i, digits = true)
            number += (char) s[i];
    }
    if (!digits)
        return 0.0;
    return std::strtod (number.c_str(), nullptr);
}

// Writes beats only when it returns true. In the seconds form, 1.5 at tempo 120 gives 3 beats, and
// the start bar plays no part.
bool parseAdjustTimingPosition (const AdjustTimingParams& p, const AdjustTimingClock& clock, double& beats)
{
    const auto text = p.positionText.trim();
    if (text.isEmpty())
        return false;
    if (p.positionFormat == 1)
    {
        if (!text.containsOnly ("0123456789."))
            return false;
        const double position = leadingDecimal (text) * clock.tempo / 60.0;
        if (!std::isfinite (position) || position < 0.0)
            return false;
        beats = position;
        return true;
    }

    juce::StringArray pieces;
    juce::String piece;
    for (auto c : text)
    {
        if (c == '.' || c == ':')
        {
            pieces.add (piece);
            piece.clear();
        }
        else
            piece += juce::String::charToString (c);
    }
    // The last piece has no separator behind it. "3." leaves it empty, which the check below
    // refuses.
    pieces.add (piece);
    if (pieces.size() < 1 || pieces.size() > 3)
        return false;
    for (const auto& s : pieces)
        if (s.isEmpty() || !s.containsOnly ("0123456789"))
            return false;
    const double bar = digitsValue (pieces[0]);
    const double beat = pieces.size() > 1 ? digitsValue (pieces[1]) : 1.0;
    const double tick = pieces.size() > 2 ? digitsValue (pieces[2]) : 0.0;
    if (bar < 1.0 || beat < 1.0)
        return false;
    const double bpb = clock.beatsPerBar();
    // Bars and beats count from 1, ticks from 0. With 4 beats per bar, signature beat 1 and
    // startBar 1, "3.2" gives 4 * 2 + 1 = 9. The last term puts the start bar at beat 0, so with
    // startBar 2 a typed "1" comes to -4 and is refused.
    const double position = bpb * (bar - 1.0) + clock.signatureBeat() * (beat - 1.0) + tick / adjusttiming::ticksPerQuarter
                            - bpb * (clock.startBar - 1.0);
    if (!std::isfinite (position) || position < -startSlack)
        return false;
    beats = position;
    return true;
}

juce::String formatAdjustTimingPosition (double beats, std::uint32_t positionFormat, const AdjustTimingClock& clock)
{
    if (positionFormat == 1)
        return formatTrimmedNumber (beats * 60.0 / clock.tempo, 3);
    return formatBarBeatTick (beats, clock);
}

double adjustAmountToBeats (const AdjustTimingParams& p, const AdjustTimingClock& clock)
{
    switch (p.unit)
    {
        // Milliseconds depend on the tempo: 500 at tempo 120 gives 1 beat.
        case 0: return p.amount * 0.001 * clock.tempo / 60.0;
        case 1: return p.amount / adjusttiming::ticksPerQuarter;
        case 2: return p.amount * clock.gridStepBeats;
        case 3: return p.amount * 0.25;
        case 4: return p.amount * 0.125;
        case 5: return p.amount * 0.0625;
        default: return 0.0;
    }
}

bool computeAdjustTiming (const AdjustTimingParams& p, const AdjustTimingClock& clock, const AdjustTimingInput& in,
                          std::vector<NoteData>& out, juce::String& message)
{
    out.clear();
    message.clear();
    if (in.originals.empty())
        return fail (message, "Nothing selected.");
    double position = 0.0;
    const bool moveTo = p.mode == 1;
    if (moveTo && !parseAdjustTimingPosition (p, clock, position))
        return fail (message, p.positionFormat == 1 ? "Type a time in seconds, like 1.25."
                                                    : "Type a position like 3.2.240 (bar.beat.tick).");

    if (in.target == adjusttiming::notes)
    {
        double a = 1e18;
        for (const auto& n : in.originals)
            a = std::min (a, n.startBeat);
        // When whole notes move, the earliest lands on the position and the others follow: notes
        // at 2 and 5 moved to 4 get delta 2 and go to 4 and 7.
        const double delta = moveTo ? position - a : adjustAmountToBeats (p, clock);
        return computeNotes (p, delta, position, in, out, message);
    }

    // For points the reference is the earliest selected one in absolute beats, over all notes. Ids
    // and indexes that match nothing are passed over.
    double a = 1e18;
    for (const auto& [id, index] : in.points)
        for (const auto& n : in.originals)
            if (n.id == id)
            {
                const auto& pts = laneOf (n, in.target, in.lane);
                if (index >= 0 && index < (int) pts.size() && pts[(std::size_t) index].time >= 0.0)
                    a = std::min (a, n.startBeat + pts[(std::size_t) index].time * n.lengthBeats);
            }
    const double delta = moveTo ? position - a : adjustAmountToBeats (p, clock);
    return computePoints (p, delta, in, out, message);
}

// The field order must match readAdjustTimingLast. The amount keeps six decimals, and the typed
// position is not stored.
juce::String writeAdjustTimingLast (const AdjustTimingParams& p)
{
    char buffer[128];
    std::snprintf (buffer, sizeof (buffer), "%u,%.6f,%u,%u,%u", (unsigned) p.mode, p.amount, (unsigned) p.unit,
                   (unsigned) p.whatMoves, (unsigned) p.positionFormat);
    return juce::String (buffer);
}

void readAdjustTimingLast (const juce::String& text, AdjustTimingParams& p)
{
    juce::StringArray pieces;
    pieces.addTokens (text, ",", {});
    // A line that is too short leaves p as it was; extra pieces are ignored.
    if (pieces.size() < 5)
        return;
    p.mode = clampIndex (leadingInteger (pieces[0]), 1);
    // The file is hand-editable: an amount that is not a sane number becomes the default.
    const auto amountText = pieces[1].trim().toStdString();
    const double amount = std::strtod (amountText.c_str(), nullptr);
    p.amount = std::isfinite (amount) && std::abs (amount) <= 1e9 ? amount : AdjustTimingParams {}.amount;
    // The upper limits match the cases handled above: units 0 to 5 in adjustAmountToBeats,
    // whatMoves 0 to 2 in computeNotes. A new case needs its limit raised, or it is read back as
    // the old highest one.
    p.unit = clampIndex (leadingInteger (pieces[2]), 5);
    p.whatMoves = clampIndex (leadingInteger (pieces[3]), 2);
    p.positionFormat = clampIndex (leadingInteger (pieces[4]), 1);
}

} // namespace quillotone
