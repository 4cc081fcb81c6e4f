/*
 * Turns notes and controller lanes into timed MIDI events in a juce::MidiMessageSequence.
 * collectExportNotes prepares the list the renderers work on: filtered, cut to the export range
 * and sorted by start. Each renderer then writes the notes in its own way: plain, split into
 * semitone steps, under one shared pitch wheel, or with their own curves on separate channels. The
 * curve renderer walks note starts and ends in time order, lets ChannelWalk hand out and take back
 * channels, stores the channel in the ExportNote and leaves the curve values to CurveSampler.
 * Times are in beats until an event is added, when they become ticks.
 */
#include "export/NoteEventRender.h"

#include "model/ChopNotes.h"

#include <algorithm>
#include <cfenv>
#include <cmath>

namespace quillotone
{
namespace
{
constexpr double tpq = MidiExportOptions::ticksPerQuarterNote;

// The length of one tick in beats: an event placed oneTick() before a beat position lands one tick
// earlier in the file.
double oneTick() noexcept { return 1.0 / std::max (tpq, 1.0); }
double tickOf (double beats) noexcept { return tpq * beats; }

bool ranged (const MidiExportOptions& o) noexcept
{
    // An unusable range means no range at all: with 4..4 or -1..8 the callers treat the notes and
    // lanes as unrestricted and leave their times unshifted.
    return std::isfinite (o.rangeStart) && std::isfinite (o.rangeEnd) && o.rangeStart >= 0.0 && o.rangeEnd > o.rangeStart;
}

// Ties to even, as the file's values are specified.
double roundEven (double v) noexcept { return std::nearbyint (v); }

int noteNumberOf (int n) noexcept { return std::clamp (n, 0, 127); }
// The lower limit is 1 because a note-on with velocity 0 is read as a note-off.
juce::uint8 velocityOf (const NoteData& n) noexcept { return (juce::uint8) std::clamp (n.velocity, 1, 127); }

// addEvent inserts by time and puts an event behind those already at the same time. The order of
// calls therefore decides the order within a tick, and the renderers rely on this to get a bend in
// front of its note-on.
void add (juce::MidiMessageSequence& out, juce::MidiMessage m, double beats) { out.addEvent (m, tickOf (beats)); }

double pitchOf (const ExportNote& e, double exportTime)
{
    // The result is in semitones relative to the note number, which is not included; callers that
    // need a key add it themselves.
    return e.note.pitchOffsetAt (e.noteBeatAt (exportTime)) + e.note.microPitch;
}

// Start and end events of the notes, ends first within 1e-6 of each other.
struct WalkEvent
{
    // The note member is an index into the list given to walkEvents, so that list must not be
    // reordered or resized during a walk.
    double time;
    bool isEnd;
    size_t note;
};

std::vector<WalkEvent> walkEvents (const std::vector<ExportNote>& notes)
{
    std::vector<WalkEvent> ev;
    ev.reserve (notes.size() * 2);
    for (size_t i = 0; i < notes.size(); ++i)
    {
        ev.push_back ({ notes[i].exportStart, false, i });
        ev.push_back ({ notes[i].exportStart + notes[i].exportLength, true, i });
    }
    // Putting the end first lets a note that starts where another stops take over the freed
    // channel. It also gets the old note-off into the sequence before the new note-on; the other
    // way round, on the same key and channel, the off would silence the new note.
    std::stable_sort (ev.begin(), ev.end(), [] (const WalkEvent& a, const WalkEvent& b) {
        if (std::abs (a.time - b.time) <= 1e-6)
            return a.isEnd && !b.isEnd;
        return a.time < b.time;
    });
    return ev;
}

// The two limits may come in either order and are held within 1..16: 12 and 3 give first 3 and
// count 10, 0 and 20 give first 1 and count 16.
ChannelWalk walkFor (const MidiExportOptions& o)
{
    ChannelWalk walk;
    const int a = o.multiChannelLow, b = o.multiChannelHigh;
    walk.first = std::clamp (std::min (a, b), 1, 16);
    walk.count = std::clamp (std::max (a, b), 1, 16) - walk.first + 1;
    if (walk.count < 1)
        walk.count = 1;
    return walk;
}
} // namespace

int exportBendValue (double semitones, int bendRange) noexcept
{
    // NaN and infinities become the centre position here, before the conversion to int, which is
    // undefined for NaN.
    if (!std::isfinite (semitones))
        semitones = 0.0;
    // 8192 is the wheel's centre and bendRange semitones are half its travel. With a range of 48,
    // one semitone is 170.67 steps, giving 171 + 8192 = 8363. A full 48 up would be 16384 and is
    // cut to 16383, while 48 down is exactly 0.
    const double v = roundEven (semitones / std::max (bendRange, 1) * 8192.0) + 8192.0;
    return (int) std::clamp (v, 0.0, 16383.0);
}

int exportUnitValue (double value) noexcept
{
    if (!std::isfinite (value))
        value = 0.0;
    // Maps 0..1 to 0..127: 0.5 gives 63.5, which rounds to the even 64. Values outside 0..1 end at
    // the nearer limit.
    return (int) std::clamp (roundEven (value * 127.0), 0.0, 127.0);
}

std::vector<ExportNote> collectExportNotes (const std::vector<NoteData>& notes, const MidiExportOptions& o)
{
    const bool inRange = ranged (o);
    std::vector<ExportNote> out;
    for (auto& n : expandNotes (notes))
    {
        if (n.ghosted || !std::isfinite (n.startBeat) || !std::isfinite (n.lengthBeats) || n.lengthBeats <= 0.0)
            continue;
        double end = n.startBeat + n.lengthBeats;
        // A positive reference end can only shorten the note: start 2, length 4 and reference end
        // 5 give a length of 3.
        if (n.referenceEndBeat > 0.0)
            end = std::min (end, n.referenceEndBeat);
        if (n.startBeat + 1e-9 >= end)
            continue;
        ExportNote e;
        e.exportStart = n.startBeat;
        e.exportLength = end - n.startBeat;
        if (inRange)
        {
            // The start alone decides whether a note belongs to the range. With 4..8, a note from
            // 3.5 to 5.5 is left out although it reaches in, and a note from 7 to 10 is kept as
            // start 3, length 1.
            if (n.startBeat < o.rangeStart || n.startBeat >= o.rangeEnd)
                continue;
            e.exportStart = n.startBeat - o.rangeStart;
            e.exportLength = std::min (o.rangeEnd, end) - n.startBeat;
        }
        // Tested after the cut, so a note that starts less than a tick before the range end goes
        // too. The renderers can count on at least one tick between on and off.
        if (e.exportLength < oneTick())
            continue;
        // n is emptied here, so everything that reads it has to stay above this line.
        e.note = std::move (n);
        // The play engine's runtime start override means nothing in a file.
        e.note.referenceStartBeat = -1.0;
        // A starting value; the renderers that hand out channels overwrite it.
        e.channel = 1;
        out.push_back (std::move (e));
    }
    // Notes starting together keep their order, which also settles the order in which they are
    // given channels.
    std::stable_sort (out.begin(), out.end(), [] (const ExportNote& a, const ExportNote& b) { return a.exportStart < b.exportStart; });
    return out;
}

void addRpnToSequence (juce::MidiMessageSequence& out, int channel, int parameter, int value, double tickTime)
{
    // Controllers 101 and 100 select the parameter, 6 and 38 carry its value, and the closing pair
    // of 127s deselects it so that a later data entry changes nothing. All six share one time and
    // depend on being added in this order. tickTime is in ticks already, unlike the beats that
    // add() takes.
    const int ch = std::clamp (channel, 1, 16);
    for (const auto& [cc, v] : { std::pair { 101, 0 }, { 100, std::clamp (parameter, 0, 127) }, { 6, std::clamp (value, 0, 127) },
                                 { 38, 0 }, { 101, 127 }, { 100, 127 } })
        out.addEvent (juce::MidiMessage::controllerEvent (ch, cc, v), tickTime);
}

void renderNotesOnly (juce::MidiMessageSequence& out, const std::vector<ExportNote>& notes)
{
    // Curves are ignored here. As the list is sorted by start, a note's off is added before the on
    // of a later note, so a repeated key that follows without a gap gets off before on in the
    // shared tick.
    for (const auto& e : notes)
    {
        const int n = noteNumberOf (e.note.noteNumber);
        add (out, juce::MidiMessage::noteOn (1, n, velocityOf (e.note)), e.exportStart);
        add (out, juce::MidiMessage::noteOff (1, n, (juce::uint8) 0), e.exportEnd());
    }
}

void renderMpe (juce::MidiMessageSequence& out, std::vector<ExportNote>& notes, const MidiExportOptions& o)
{
    constexpr int firstMember = 2, lastMember = 16, managerBendRange = 2;
    // Parameter 6 on channel 1 declares channels 2 to 16 as 15 member channels. It comes before
    // the bend ranges because a receiver resets those to defaults when it gets this message.
    addRpnToSequence (out, 1, 6, lastMember - firstMember + 1, 0.0);
    addRpnToSequence (out, 1, 0, managerBendRange, 0.0);
    for (int ch = firstMember; ch <= lastMember; ++ch)
        addRpnToSequence (out, ch, 0, o.bendRange, 0.0);
    ChannelWalk walk;
    walk.first = firstMember;
    walk.count = lastMember - firstMember + 1;
    // Makes take() ignore the notes' own output channels, so that no note lands on manager channel
    // 1.
    walk.mpeSlots = true;
    renderNoteCurves (out, notes, o, walk);
}

void renderSteppedNotes (juce::MidiMessageSequence& out, const std::vector<ExportNote>& notes, const MidiExportOptions& o)
{
    // The lower limit keeps a zero or negative step from making the sampling loop endless.
    const double step = std::max (o.steppedStepBeats, 1e-4);
    const auto writeNote = [&] (int number, const ExportNote& e, double from, double to) {
        add (out, juce::MidiMessage::noteOn (1, noteNumberOf (number), velocityOf (e.note)), from);
        add (out, juce::MidiMessage::noteOff (1, noteNumberOf (number), (juce::uint8) 0), to);
    };
    for (const auto& e : notes)
    {
        const double end = e.exportEnd();
        // Halves round away from zero here.
        if (e.note.pitchPoints.empty())
        {
            writeNote ((int) std::clamp (std::llround (e.note.noteNumber + e.note.microPitch), 0LL, 127LL), e, e.exportStart, end);
            continue;
        }
        const auto keyAt = [&e] (double t) {
            const double p = pitchOf (e, t);
            return std::isfinite (p) ? noteNumberOf (e.note.noteNumber + (int) std::clamp (std::lround (p), -256L, 256L))
                                     : noteNumberOf (e.note.noteNumber);
        };
        // A segment is written only once the key changes. For note 60 rising evenly by 2 semitones
        // over one beat, with step 0.25, the offsets 0, 0.5, 1 and 1.5 round to 0, 1, 1 and 2: key
        // 60 sounds until 0.25, key 61 until 0.75 and key 62 to the end.
        int current = keyAt (e.exportStart);
        double segmentStart = e.exportStart;
        for (int k = 1;; ++k)
        {
            // Multiplying by k, not adding the step again and again, keeps rounding errors from
            // piling up over a long note.
            const double t = e.exportStart + k * step;
            if (!(t < end))
                break;
            const int p = keyAt (t);
            if (p == current)
                continue;
            if (t > segmentStart)
                writeNote (current, e, segmentStart, t);
            segmentStart = t;
            current = p;
        }
        // The last segment is still open after the loop. A note whose rounded key stays the same
        // is written here as a single note.
        writeNote (current, e, segmentStart, end);
    }
}

void renderSharedBend (juce::MidiMessageSequence& out, const std::vector<ExportNote>& notes, const MidiExportOptions& o)
{
    addRpnToSequence (out, 1, 0, o.bendRange, 0.0);
    // Sets the centre explicitly, matching the 8192 that lastBend starts from below.
    out.addEvent (juce::MidiMessage::pitchWheel (1, 8192), 0.0);
    if (notes.empty())
        return;
    double first = notes.front().exportStart, last = notes.front().exportEnd();
    for (const auto& e : notes)
    {
        first = std::min (first, e.exportStart);
        last = std::max (last, e.exportEnd());
    }
    std::vector<double> times;
    const double step = std::max (o.sharedBendStepBeats, 1e-4);
    for (int k = 0;; ++k)
    {
        const double t = first + k * step;
        if (!(t < last))
            break;
        times.push_back (t);
    }
    // The grid alone could miss a note's beginning and end, so each start and the last tick of
    // each note are sampled as well. The max() keeps that last sample from falling before the
    // start.
    for (const auto& e : notes)
    {
        times.push_back (e.exportStart);
        times.push_back (std::max (e.exportStart, e.exportEnd() - oneTick()));
    }
    std::sort (times.begin(), times.end());
    std::vector<double> unique;
    for (double t : times)
        if (unique.empty() || t - unique.back() > 1e-9)
            unique.push_back (t);

    int lastBend = 8192;
    for (double t : unique)
    {
        const ExportNote* lead = nullptr;
        // One wheel bends the whole channel, so a single sounding note has to decide. A note with
        // pitch points beats one without; between equals the later start wins, and with equal
        // starts the later one in the list. A curved note from beat 0 thus keeps the lead over a
        // plain note from beat 1. While nothing sounds, the wheel stays where it was.
        for (const auto& e : notes)
        {
            if (!(e.exportStart <= t && t < e.exportEnd()))
                continue;
            const bool curved = !e.note.pitchPoints.empty();
            if (lead == nullptr)
                lead = &e;
            else
            {
                const bool leadCurved = !lead->note.pitchPoints.empty();
                if ((curved && !leadCurved) || (curved == leadCurved && e.exportStart >= lead->exportStart))
                    lead = &e;
            }
        }
        if (lead == nullptr)
            continue;
        const int bend = exportBendValue (pitchOf (*lead, t), o.bendRange);
        if (bend != lastBend)
        {
            add (out, juce::MidiMessage::pitchWheel (1, bend), t);
            lastBend = bend;
        }
    }
    // The notes are added after the bends, so a bend in the same tick as a note-on comes before
    // it.
    for (const auto& e : notes)
    {
        add (out, juce::MidiMessage::noteOn (1, noteNumberOf (e.note.noteNumber), velocityOf (e.note)), e.exportStart);
        add (out, juce::MidiMessage::noteOff (1, noteNumberOf (e.note.noteNumber), (juce::uint8) 0), e.exportEnd());
    }
    // Added after the note-offs, so the wheel returns to the centre only once the last note has
    // ended.
    add (out, juce::MidiMessage::pitchWheel (1, 8192), last);
}

int ChannelWalk::take (const NoteData& n)
{
    int channel;
    // Outside MPE a note's own output channel wins, even if it is busy or lies outside the walk's
    // range.
    if (!mpeSlots && n.outputChannel >= 1 && n.outputChannel <= 16)
        channel = n.outputChannel;
    else
    {
        channel = -1;
        // The search starts behind the channel given out last, not at the first free one, so a
        // channel just released rests while others are free. With first 2 and count 15, successive
        // notes get 2, 3 and 4 even if 2 is free again by then.
        for (int k = 0; k < count; ++k)
        {
            const int c = first + (rotation + k) % count;
            if (sounding[(size_t) c] == 0)
            {
                channel = c;
                rotation = (rotation + k + 1) % count;
                break;
            }
        }
        if (channel < 0)
        {
            channel = first + rotation % count; // every channel busy: share one
            rotation = (rotation + 1) % count;
            if (mpeSlots)
                return channel; // shared, not marked again
        }
    }
    ++sounding[(size_t) channel];
    return channel;
}

void ChannelWalk::release (int channel)
{
    // Outside MPE the entry counts the notes on the channel, which becomes free when the last of
    // them ends. MPE slots are simply busy or free, so the first release clears the slot. The
    // tests keep the index within 1..16 and the count from going below zero.
    if (channel >= 1 && channel <= 16 && sounding[(size_t) channel] > 0)
        sounding[(size_t) channel] = mpeSlots ? 0 : sounding[(size_t) channel] - 1;
}

void CurveSampler::emitCurveSample (double evaluationBeat, double emissionBeat)
{
    // The curves are read at evaluationBeat while the events are placed at emissionBeat, which
    // lets the last value of a note be sent just before its note-off. A value is written only when
    // it differs from the one sent last; since all values here are 0 or more, -1 in a field forces
    // a write.
    const int ch = note.channel;
    const double beat = note.noteBeatAt (evaluationBeat);
    const int b = exportBendValue (note.note.pitchOffsetAt (beat) + note.note.microPitch, options.bendRange);
    if (b != bend)
    {
        add (out, juce::MidiMessage::pitchWheel (ch, b), emissionBeat);
        bend = b;
    }
    if (options.includeSlide)
        if (const int v = exportUnitValue (note.note.slideAt (beat)); v != slide)
        {
            add (out, juce::MidiMessage::controllerEvent (ch, 74, v), emissionBeat);
            slide = v;
        }
    if (options.includePressure)
        if (const int v = exportUnitValue (note.note.pressureAt (beat)); v != pressure)
        {
            add (out, juce::MidiMessage::channelPressureChange (ch, v), emissionBeat);
            pressure = v;
        }
    if (options.includePan)
        if (const int v = exportUnitValue (note.note.panAt (beat)); v != pan)
        {
            add (out, juce::MidiMessage::controllerEvent (ch, 10, v), emissionBeat);
            pan = v;
        }
}

void renderNoteCurves (juce::MidiMessageSequence& out, std::vector<ExportNote>& notes, const MidiExportOptions& o, ChannelWalk& walk)
{
    const double step = std::max (o.curveStepBeats, 1e-4);
    for (const auto& ev : walkEvents (notes))
    {
        // An end event uses the channel that the start event of the same note stored in e, hence
        // the reference into the list and not a copy.
        auto& e = notes[ev.note];
        if (ev.isEnd)
        {
            add (out, juce::MidiMessage::noteOff (e.channel, noteNumberOf (e.note.noteNumber),
                                                  (juce::uint8) std::clamp (e.note.releaseVelocity, 0, 127)),
                 e.exportEnd());
            walk.release (e.channel);
            continue;
        }
        e.channel = walk.take (e.note);
        CurveSampler sampler { out, o, e };
        // Sent before the note-on so that the note already starts with its own bend and controller
        // values, not with those left on the channel by an earlier note.
        sampler.emitCurveSample (e.exportStart, e.exportStart);
        add (out, juce::MidiMessage::noteOn (e.channel, noteNumberOf (e.note.noteNumber), velocityOf (e.note)), e.exportStart);
        // The first sample writes every value again.
        sampler.bend = sampler.slide = sampler.pressure = sampler.pan = -1;
        double lastSample = e.exportStart;
        for (int k = 1;; ++k)
        {
            const double t = e.exportStart + k * step;
            if (!(t < e.exportEnd()))
                break;
            sampler.emitCurveSample (t, t);
            lastSample = t;
        }
        // The grid stops short of the note's end, so the curve's end value is sent one tick before
        // the note-off. It is left out when that tick is no more than half a tick after the last
        // sample, as for a note one tick long.
        if (e.exportEnd() - oneTick() > lastSample + oneTick() / 2.0)
            sampler.emitCurveSample (e.exportEnd(), e.exportEnd() - oneTick());
    }
}

void renderCcLanes (juce::MidiMessageSequence& out, const std::vector<CCAutomationLane>& lanes, const MidiExportOptions& o,
                    const std::set<int>& usedChannels)
{
    const bool inRange = ranged (o);
    const double step = std::max (o.steppedStepBeats, 1e-4);
    for (const auto& lane : lanes)
    {
        if (lane.ccNumber <= -1000 || lane.points.empty())
            continue;
        // The span is taken from the first and last point, so the points have to be in time order.
        double from = lane.points.front().time, to = lane.points.back().time;
        if (!std::isfinite (from) || !std::isfinite (to))
            continue;
        if (inRange)
        {
            from = std::max (from, o.rangeStart);
            to = std::min (to, o.rangeEnd);
        }
        if (from > to)
            continue;

        // The lane numbers -1 and -2 stand for pitch bend and channel pressure; the others are
        // sent as controllers.
        const bool bend = lane.ccNumber == -1, pressure = lane.ccNumber == -2;
        const bool controller = !bend && !pressure;
        std::vector<int> channels;
        // Only a controller lane without a channel of its own, in the multi-channel layout, is
        // copied to every channel the notes use. Other lanes go to one channel, where a number
        // below 1 becomes 1.
        if (controller && lane.channel < 1 && o.layout == (int) MidiExportLayout::multiChannel && !usedChannels.empty())
            channels.assign (usedChannels.begin(), usedChannels.end());
        else
            channels.push_back (std::clamp (lane.channel, 1, 16));

        // Lanes are sampled at their original beats and shifted only when written: with a range
        // from 4, a value at beat 6 lands at beat 2, in line with the notes.
        const double shift = inRange ? o.rangeStart : 0.0;
        int last = -1;
        // Enough samples for any real lane; a runaway span stops there.
        constexpr long long maxSamples = 2000000;
        for (long long k = 0; k < maxSamples; ++k)
        {
            const double t = from + (double) k * step;
            // The small allowance keeps the last point when rounding puts its sample slightly past
            // the end.
            if (!(t <= to + 1e-9))
                break;
            double v = lane.valueAt (t);
            if (!std::isfinite (v))
                v = 0.0;
            // Adding 0.5 before the cut to int rounds to the nearest step. For a bend lane 0.5
            // gives 8191.5 + 0.5 = 8192, exactly the centre.
            const int value = bend ? std::clamp ((int) (std::clamp (v, 0.0, 1.0) * 16383.0 + 0.5), 0, 16383)
                                   : std::clamp ((int) (std::clamp (v, 0.0, 1.0) * 127.0 + 0.5), 0, 127);
            if (value == last)
                continue;
            last = value;
            for (int ch : channels)
            {
                const auto m = bend ? juce::MidiMessage::pitchWheel (ch, value)
                             : pressure ? juce::MidiMessage::channelPressureChange (ch, value)
                                        : juce::MidiMessage::controllerEvent (ch, lane.ccNumber & 127, value);
                add (out, m, t - shift);
            }
        }
    }
}

std::set<int> assignExportChannels (juce::MidiMessageSequence& out, std::vector<ExportNote>& notes, const MidiExportOptions& o)
{
    std::set<int> used;
    {
        // This first walk writes no notes; it only finds out which channels will be used. Their
        // bend ranges can then be added ahead of the notes, which matters for events in the first
        // tick.
        auto walk = walkFor (o);
        for (const auto& ev : walkEvents (notes))
        {
            if (ev.isEnd)
                walk.release (notes[ev.note].channel);
            else
                used.insert (notes[ev.note].channel = walk.take (notes[ev.note].note));
        }
    }
    for (int ch : used)
        addRpnToSequence (out, ch, 0, o.bendRange, 0.0);
    // A fresh walk with the same settings over the same notes makes the same choices, so the
    // channels set up above are the ones the notes get. Carrying on with the first walk would
    // start from its advanced rotation.
    auto walk = walkFor (o);
    renderNoteCurves (out, notes, o, walk);
    return used;
}

} // namespace quillotone
