#include "export/MidiFileExport.h"

#include "model/NoteSequence.h"
#include "settings/SafeFiles.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace
{
    constexpr int tpq = MidiExportOptions::ticksPerQuarterNote;
    // Enough for any real sketch; a hostile file asking for more is cut off there.
    constexpr size_t maxImportedNotes = 200000;
    constexpr int mpeFirstMember = 2, mpeLastMember = 15; // the play engine's lower zone
    constexpr int managerBendRange = 2;

    enum EventOrder
    {
        orderNoteOff = 0,
        orderSetup = 1, // controllers and bends that must precede a note-on at the same tick
        orderNoteOn = 2
    };

    struct TimedEvent
    {
        int tick = 0;
        int order = 0;
        int channel = 1; // 1..16
        juce::MidiMessage message;
    };

    struct ExportNote
    {
        NoteData note;
        double startBeat = 0.0, endBeat = 0.0; // the written window, in the note's own beats
        int startTick = 0, endTick = 0;
    };

    int toTick (double beat, double offset) noexcept
    {
        const double t = std::round ((beat - offset) * (double)tpq);
        return (int)juce::jlimit (0.0, 2.0e9, t);
    }

    int bendValue (double semitones, double range) noexcept
    {
        if (!std::isfinite (semitones))
            semitones = 0.0;
        const double v = std::round (8192.0 + semitones / range * 8192.0);
        return (int)juce::jlimit (0.0, 16383.0, v);
    }

    int unitTo7Bit (double v) noexcept
    {
        if (!std::isfinite (v))
            v = 0.0;
        return (int)std::round (juce::jlimit (0.0, 1.0, v) * 127.0);
    }

    bool isRanged (const MidiExportOptions& o) noexcept
    {
        return std::isfinite (o.rangeStart) && std::isfinite (o.rangeEnd) && o.rangeEnd > o.rangeStart;
    }

    std::vector<ExportNote> collectNotes (const std::vector<NoteData>& notes, const MidiExportOptions& o)
    {
        const bool ranged = isRanged (o);
        const double offset = ranged ? o.rangeStart : 0.0;
        std::vector<ExportNote> out;
        out.reserve (notes.size());
        for (const auto& n : notes)
        {
            if (n.ghosted || !std::isfinite (n.startBeat) || !std::isfinite (n.lengthBeats) || n.lengthBeats <= 0.0)
                continue;
            ExportNote e;
            e.note = n;
            // The play engine's runtime overrides mean nothing in a file.
            e.note.referenceStartBeat = -1.0;
            e.note.referenceEndBeat = -1.0;
            e.note.noteNumber = juce::jlimit (0, 127, n.noteNumber);
            e.note.velocity = juce::jlimit (1, 127, n.velocity);
            e.note.releaseVelocity = juce::jlimit (0, 127, n.releaseVelocity);
            e.startBeat = n.startBeat;
            e.endBeat = n.startBeat + n.lengthBeats;
            if (ranged)
            {
                e.startBeat = std::max (e.startBeat, o.rangeStart);
                e.endBeat = std::min (e.endBeat, o.rangeEnd);
            }
            if (!(e.endBeat > e.startBeat))
                continue;
            e.startTick = toTick (e.startBeat, offset);
            e.endTick = std::max (toTick (e.endBeat, offset), e.startTick + 1);
            out.push_back (std::move (e));
        }
        std::stable_sort (out.begin(), out.end(),
                          [] (const ExportNote& a, const ExportNote& b)
                          {
                              if (a.startTick != b.startTick)
                                  return a.startTick < b.startTick;
                              return a.note.noteNumber < b.note.noteNumber;
                          });
        return out;
    }

    double pitchAt (const NoteData& n, double beat) noexcept
    {
        return n.pitchOffsetAt (beat) + n.microPitch;
    }

    // Curve sample beats of a note's window: the start, then every step.
    template <typename Fn> void forEachSample (const ExportNote& e, double step, Fn&& fn)
    {
        const double s = step > 1.0e-4 ? step : 1.0e-4;
        for (int k = 0;; ++k)
        {
            const double b = e.startBeat + (double)k * s;
            if (b >= e.endBeat)
                break;
            fn (b);
        }
    }

    void addController (std::vector<TimedEvent>& ev, int tick, int order, int ch, int cc, int value)
    {
        ev.push_back ({tick, order, ch, juce::MidiMessage::controllerEvent (ch, cc, value)});
    }

    void addBendRange (std::vector<TimedEvent>& ev, int ch, int semitones)
    {
        addController (ev, 0, orderSetup, ch, 101, 0);
        addController (ev, 0, orderSetup, ch, 100, 0);
        addController (ev, 0, orderSetup, ch, 6, juce::jlimit (0, 127, semitones));
        addController (ev, 0, orderSetup, ch, 38, 0);
    }

    void addNoteOnOff (std::vector<TimedEvent>& ev, int ch, int noteNumber, int startTick, int endTick,
                       const NoteData& n)
    {
        ev.push_back (
            {startTick, orderNoteOn, ch, juce::MidiMessage::noteOn (ch, noteNumber, (juce::uint8)n.velocity)});
        ev.push_back (
            {endTick, orderNoteOff, ch, juce::MidiMessage::noteOff (ch, noteNumber, (juce::uint8)n.releaseVelocity)});
    }

    // Last values sent on one channel, so that unchanged samples send nothing.
    struct ChannelExpression
    {
        int bend = -1, pressure = -1, slide = -1, pan = -1;
    };

    void sendExpression (std::vector<TimedEvent>& ev, ChannelExpression& last, int ch, int tick, int order,
                         const NoteData& n, double beat, const MidiExportOptions& o, bool withBend)
    {
        if (withBend)
        {
            const int b = bendValue (pitchAt (n, beat), (double)juce::jlimit (1, 96, o.bendRange));
            if (b != last.bend)
            {
                ev.push_back ({tick, order, ch, juce::MidiMessage::pitchWheel (ch, b)});
                last.bend = b;
            }
        }
        if (o.includePressure)
        {
            const int p = unitTo7Bit (n.pressureAt (beat));
            if (p != last.pressure)
            {
                ev.push_back ({tick, order, ch, juce::MidiMessage::channelPressureChange (ch, p)});
                last.pressure = p;
            }
        }
        if (o.includeSlide)
        {
            const int s = unitTo7Bit (n.slideAt (beat));
            if (s != last.slide)
            {
                addController (ev, tick, order, ch, 74, s);
                last.slide = s;
            }
        }
        if (o.includePan)
        {
            const int p = unitTo7Bit (n.panAt (beat));
            if (p != last.pan)
            {
                addController (ev, tick, order, ch, 10, p);
                last.pan = p;
            }
        }
    }

    void layoutSingleChannel (std::vector<TimedEvent>& ev, const std::vector<ExportNote>& notes)
    {
        for (const auto& e : notes)
            addNoteOnOff (ev, 1, e.note.noteNumber, e.startTick, e.endTick, e.note);
    }

    void layoutNoteSteps (std::vector<TimedEvent>& ev, const std::vector<ExportNote>& notes, const MidiExportOptions& o,
                          double offset)
    {
        for (const auto& e : notes)
        {
            int segmentNote = -1, segmentStart = e.startTick;
            forEachSample (e, o.curveStepBeats,
                           [&] (double beat)
                           {
                               const int p =
                                   juce::jlimit (0, 127, e.note.noteNumber + (int)std::lround (pitchAt (e.note, beat)));
                               const int tick = beat <= e.startBeat ? e.startTick : toTick (beat, offset);
                               if (segmentNote < 0)
                               {
                                   segmentNote = p;
                                   segmentStart = tick;
                                   return;
                               }
                               if (p == segmentNote || tick >= e.endTick)
                                   return;
                               if (tick > segmentStart)
                               {
                                   addNoteOnOff (ev, 1, segmentNote, segmentStart, tick, e.note);
                                   segmentStart = tick;
                               }
                               segmentNote = p;
                           });
            if (segmentNote >= 0)
                addNoteOnOff (ev, 1, segmentNote, segmentStart, e.endTick, e.note);
        }
    }

    void layoutBendLane (std::vector<TimedEvent>& ev, const std::vector<ExportNote>& notes, const MidiExportOptions& o,
                         double offset)
    {
        addBendRange (ev, 1, juce::jlimit (1, 96, o.bendRange));
        // Sample points: every note start and a regular grid over the whole span.
        std::vector<double> beats;
        double first = 0.0, last = 0.0;
        for (size_t i = 0; i < notes.size(); ++i)
        {
            beats.push_back (notes[i].startBeat);
            first = i == 0 ? notes[i].startBeat : std::min (first, notes[i].startBeat);
            last = i == 0 ? notes[i].endBeat : std::max (last, notes[i].endBeat);
        }
        const double step = o.curveStepBeats > 1.0e-4 ? o.curveStepBeats : 1.0e-4;
        for (double b = first; b < last; b += step)
            beats.push_back (b);
        std::sort (beats.begin(), beats.end());
        beats.erase (std::unique (beats.begin(), beats.end()), beats.end());

        // The bend follows the newest sounding note: with notes sorted by start, the last one that
        // has started and not yet ended.
        ChannelExpression lastSent;
        std::vector<size_t> sounding;
        size_t nextNote = 0;
        for (double b : beats)
        {
            while (nextNote < notes.size() && notes[nextNote].startBeat <= b)
                sounding.push_back (nextNote++);
            std::erase_if (sounding, [&] (size_t i) { return notes[i].endBeat <= b; });
            if (sounding.empty())
                continue;
            const auto& owner = notes[sounding.back()];
            const int tick = b <= owner.startBeat ? owner.startTick : toTick (b, offset);
            sendExpression (ev, lastSent, 1, tick, orderSetup, owner.note, b, o, true);
        }
        for (const auto& e : notes)
            addNoteOnOff (ev, 1, e.note.noteNumber, e.startTick, e.endTick, e.note);
    }

    void layoutPerNoteChannels (std::vector<TimedEvent>& ev, const std::vector<ExportNote>& notes,
                                const MidiExportOptions& o, double offset, int lowChannel, int highChannel,
                                bool mpeZone)
    {
        const int range = juce::jlimit (1, 96, o.bendRange);
        if (mpeZone)
        {
            // Zone configuration on the manager channel: a lower zone of 14 member channels.
            addController (ev, 0, orderSetup, 1, 101, 0);
            addController (ev, 0, orderSetup, 1, 100, 6);
            addController (ev, 0, orderSetup, 1, 6, mpeLastMember - 1);
            addController (ev, 0, orderSetup, 1, 38, 0);
            addBendRange (ev, 1, managerBendRange);
        }
        for (int ch = lowChannel; ch <= highChannel; ++ch)
            addBendRange (ev, ch, range);

        // A channel is free once its note has ended; of the free ones the longest free is taken,
        // so release tails of one note never meet the next. With every channel busy the one that
        // frees soonest is shared.
        const int count = highChannel - lowChannel + 1;
        std::vector<int> busyUntil ((size_t)count, 0), releasedAt ((size_t)count, -1);
        std::vector<ChannelExpression> lastSent ((size_t)count);
        for (const auto& e : notes)
        {
            int best = -1;
            for (int i = 0; i < count; ++i)
                if (busyUntil[(size_t)i] <= e.startTick &&
                    (best < 0 || releasedAt[(size_t)i] < releasedAt[(size_t)best]))
                    best = i;
            if (best < 0)
            {
                best = 0;
                for (int i = 1; i < count; ++i)
                    if (busyUntil[(size_t)i] < busyUntil[(size_t)best])
                        best = i;
            }
            busyUntil[(size_t)best] = std::max (busyUntil[(size_t)best], e.endTick);
            releasedAt[(size_t)best] = e.endTick;
            const int ch = lowChannel + best;
            auto& last = lastSent[(size_t)best];
            last = {};
            forEachSample (e, o.curveStepBeats,
                           [&] (double beat)
                           {
                               const bool atStart = beat <= e.startBeat;
                               const int tick = atStart ? e.startTick : toTick (beat, offset);
                               if (!atStart && tick >= e.endTick)
                                   return;
                               sendExpression (ev, last, ch, tick, atStart ? orderSetup : orderNoteOn + 1, e.note, beat,
                                               o, true);
                           });
            addNoteOnOff (ev, ch, e.note.noteNumber, e.startTick, e.endTick, e.note);
        }
    }
} // namespace

juce::String midiExportLayoutLabel (int layout)
{
    switch (layout)
    {
        case 0:
            return "Notes only";
        case 1:
            return "Note steps";
        case 2:
            return "Bend lane";
        case 3:
            return "MPE";
        case 4:
            return "Multi-channel";
        default:
            return {};
    }
}

int resolveMidiExportLayout (int exportMidiFormat, bool hasProcessor, int midiOutputMode, bool multiChannelOut)
{
    if (exportMidiFormat >= 0 && exportMidiFormat <= 4)
        return exportMidiFormat;
    if (!hasProcessor)
        return (int)MidiExportLayout::mpe;
    if (midiOutputMode == 1)
        return (int)MidiExportLayout::bendLane;
    if (multiChannelOut)
        return (int)MidiExportLayout::multiChannel;
    return (int)MidiExportLayout::mpe;
}

bool hasExportableNotes (const std::vector<NoteData>& notes, const MidiExportOptions& options)
{
    return !collectNotes (notes, options).empty();
}

juce::MidiFile buildExportMidiFile (const std::vector<NoteData>& notes, const MidiExportOptions& o)
{
    const auto chosen = collectNotes (notes, o);
    const double offset = isRanged (o) ? o.rangeStart : 0.0;

    std::vector<TimedEvent> events;
    switch (o.layout)
    {
        case (int)MidiExportLayout::notesOnly:
            layoutSingleChannel (events, chosen);
            break;
        case (int)MidiExportLayout::noteSteps:
            layoutNoteSteps (events, chosen, o, offset);
            break;
        case (int)MidiExportLayout::bendLane:
            layoutBendLane (events, chosen, o, offset);
            break;
        case (int)MidiExportLayout::multiChannel:
        {
            const int lo = juce::jlimit (1, 16, std::min (o.multiChannelLow, o.multiChannelHigh));
            const int hi = juce::jlimit (1, 16, std::max (o.multiChannelLow, o.multiChannelHigh));
            layoutPerNoteChannels (events, chosen, o, offset, lo, hi, false);
            break;
        }
        default:
            layoutPerNoteChannels (events, chosen, o, offset, mpeFirstMember, mpeLastMember, true);
            break;
    }
    std::stable_sort (events.begin(), events.end(),
                      [] (const TimedEvent& a, const TimedEvent& b)
                      {
                          if (a.tick != b.tick)
                              return a.tick < b.tick;
                          return a.order < b.order;
                      });

    juce::MidiFile file;
    file.setTicksPerQuarterNote (tpq);

    juce::MidiMessageSequence conductor;
    auto trackName = juce::MidiMessage::textMetaEvent (3, "Quillotone");
    trackName.setTimeStamp (0.0);
    conductor.addEvent (trackName);
    const double bpm = std::isfinite (o.tempoBpm) ? juce::jlimit (20.0, 999.0, o.tempoBpm) : 120.0;
    auto tempo = juce::MidiMessage::tempoMetaEvent ((int)std::round (60000000.0 / bpm));
    tempo.setTimeStamp (0.0);
    conductor.addEvent (tempo);
    int den = 1;
    while (den < o.timeSigDenominator && den < 64)
        den *= 2;
    auto sig = juce::MidiMessage::timeSignatureMetaEvent (juce::jlimit (1, 32, o.timeSigNumerator), den);
    sig.setTimeStamp (0.0);
    conductor.addEvent (sig);
    file.addTrack (conductor);

    if (o.oneTrackPerChannel)
    {
        std::map<int, juce::MidiMessageSequence> perChannel;
        for (auto& e : events)
        {
            e.message.setTimeStamp ((double)e.tick);
            perChannel[e.channel].addEvent (e.message);
        }
        for (auto& [ch, seq] : perChannel)
            file.addTrack (seq);
    }
    else
    {
        juce::MidiMessageSequence all;
        for (auto& e : events)
        {
            e.message.setTimeStamp ((double)e.tick);
            all.addEvent (e.message);
        }
        file.addTrack (all);
    }
    return file;
}

juce::MemoryBlock midiFileToBytes (const juce::MidiFile& file)
{
    juce::MemoryOutputStream out;
    if (!file.writeTo (out, file.getNumTracks() == 1 ? 0 : 1))
        return {};
    return out.getMemoryBlock();
}

juce::File writeExportMidiTempFile (const std::vector<NoteData>& notes, const MidiExportOptions& options)
{
    if (!hasExportableNotes (notes, options))
        return {};
    const auto tempFolder = juce::File::getSpecialLocation (juce::File::tempDirectory);
    // Old export files go, but not recent ones: a drag from a moment ago may still be reading one.
    const auto cutoff = juce::Time::getCurrentTime() - juce::RelativeTime::minutes (10.0);
    for (const auto& old : tempFolder.findChildFiles (juce::File::findFiles, false, "Quillotone_export*.mid"))
        if (old.getLastModificationTime() < cutoff)
            old.deleteFile();

    const auto bytes = midiFileToBytes (buildExportMidiFile (notes, options));
    if (bytes.isEmpty())
        return {};
    const auto target = tempFolder.getNonexistentChildFile ("Quillotone_export", ".mid", false);
    if (!safefiles::writeDataAtomically (target, bytes))
        return {};
    return target;
}

std::vector<NoteData> convertMidiFileToNotes (const juce::MidiFile& file)
{
    std::vector<NoteData> notes;
    const short timeFormat = file.getTimeFormat();
    double ticksToBeats = 1.0 / 480.0;
    if (timeFormat > 0)
    {
        ticksToBeats = 1.0 / (double)timeFormat;
    }
    else
    {
        // SMPTE: ticks are fractions of frames; beats follow from the first tempo.
        double fps = (double)(-(timeFormat >> 8));
        if (fps == 29.0)
            fps = 29.97;
        const double ticksPerFrame = (double)(timeFormat & 0xff);
        double bpm = 120.0;
        juce::MidiMessageSequence tempos;
        file.findAllTempoEvents (tempos);
        for (const auto* t : tempos)
        {
            const double spq = t->message.getTempoSecondsPerQuarterNote();
            if (spq > 0.0 && std::isfinite (spq))
            {
                bpm = 60.0 / spq;
                break;
            }
        }
        const double ticksPerSecond = fps * ticksPerFrame;
        ticksToBeats = ticksPerSecond > 0.0 ? bpm / 60.0 / ticksPerSecond : 0.0;
    }

    for (int t = 0; t < file.getNumTracks() && notes.size() < maxImportedNotes; ++t)
    {
        juce::MidiMessageSequence seq (*file.getTrack (t));
        seq.updateMatchedPairs();
        const double trackEnd = seq.getEndTime();
        for (int i = 0; i < seq.getNumEvents() && notes.size() < maxImportedNotes; ++i)
        {
            const auto& m = seq.getEventPointer (i)->message;
            if (!m.isNoteOn())
                continue;
            const int offIndex = seq.getIndexOfMatchingKeyUp (i);
            const double startTick = m.getTimeStamp();
            double endTick = trackEnd;
            int releaseVelocity = 64;
            if (offIndex >= 0)
            {
                const auto& off = seq.getEventPointer (offIndex)->message;
                endTick = off.getTimeStamp();
                if (off.isNoteOff (false))
                    releaseVelocity = off.getVelocity();
            }
            NoteData n;
            n.noteNumber = m.getNoteNumber();
            n.velocity = m.getVelocity();
            n.releaseVelocity = releaseVelocity;
            n.startBeat = startTick * ticksToBeats;
            n.lengthBeats = (endTick - startTick) * ticksToBeats;
            if (!std::isfinite (n.startBeat))
                continue;
            if (!std::isfinite (n.lengthBeats) || n.lengthBeats < NoteData::kMinLengthBeats)
                n.lengthBeats = NoteData::kMinLengthBeats;
            NoteSequence::clampNoteFields (n);
            notes.push_back (std::move (n));
        }
    }
    std::stable_sort (notes.begin(), notes.end(),
                      [] (const NoteData& a, const NoteData& b) { return a.startBeat < b.startBeat; });
    return notes;
}

std::optional<double> readMidiFileTempo (const juce::File& file)
{
    const auto ext = file.getFileExtension().toLowerCase();
    if (ext != ".mid" && ext != ".midi")
        return std::nullopt;
    juce::FileInputStream in (file);
    if (!in.openedOk())
        return std::nullopt;
    juce::MidiFile midi;
    if (!midi.readFrom (in) || midi.getNumTracks() < 1)
        return std::nullopt;
    const auto* first = midi.getTrack (0);
    for (const auto* e : *first)
    {
        if (!e->message.isTempoMetaEvent())
            continue;
        const double spq = e->message.getTempoSecondsPerQuarterNote();
        if (!(spq > 0.0) || !std::isfinite (spq))
            return 999.0;
        return juce::jlimit (20.0, 999.0, 60.0 / spq);
    }
    return std::nullopt;
}

juce::String withForcedExtension (const juce::String& path, const juce::String& ext)
{
    const int dot = path.lastIndexOfChar ('.');
    const int sep = std::max (path.lastIndexOfChar ('/'), path.lastIndexOfChar ('\\'));
    const bool hasExt = dot > sep;
    if (hasExt && path.substring (dot).equalsIgnoreCase (ext))
        return path;
    return (hasExt ? path.substring (0, dot) : path) + ext;
}
