// The MIDI file writer read back byte by byte and through juce::MidiFile: the header, the tick-0
// meta events, the layouts' keys and bends, the MPE rotation, one track per channel, the CC lanes,
// the temporary files of a drag-out and the DRAG MIDI hover line.
#include "export/MidiFileExport.h"

#include "support/MidoDump.h"
#include "support/NoteBuilders.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <regex>
#include <set>
#include <vector>

namespace
{
    using testenv::makeNote;
    using Bytes = std::vector<int>;

    // Widens each byte to an int from 0 to 255. The step through uint8 matters where char is
    // signed: a 0xff byte would otherwise come out as -1 and match none of the expected sequences.
    Bytes bytesOf (const juce::MemoryBlock& block)
    {
        Bytes out;
        for (size_t i = 0; i < block.getSize(); ++i)
            out.push_back ((int) (juce::uint8) block[i]);
        return out;
    }

    // Looks for the needle as one unbroken run at any position, so a match doesn't show which
    // event the bytes belong to. An empty needle matches any non-empty hay.
    bool contains (const Bytes& hay, const Bytes& needle)
    {
        return std::search (hay.begin(), hay.end(), needle.begin(), needle.end()) != hay.end();
    }

    // Prints two digits a byte, so 7 becomes "07", to let a failure message be compared with the
    // hex values in the test rows.
    juce::String hex (const Bytes& b)
    {
        juce::String s;
        for (int v : b)
            s << juce::String::toHexString (v).paddedLeft ('0', 2) << " ";
        return s;
    }

    // Writes the file to bytes and parses them again, so the tests see what a reader gets and not
    // the in-memory object. The check is an EXPECT because gtest's ASSERT macros need a function
    // returning void; after a failed parse the caller still gets a file, perhaps without tracks.
    juce::MidiFile readBack (const juce::MidiFile& written)
    {
        // The true makes the stream keep its own copy. The block from midiFileToBytes is a
        // temporary that is gone after this statement, while readFrom reads on the lines below.
        juce::MemoryInputStream in (midiFileToBytes (written), true);
        juce::MidiFile read;
        EXPECT_TRUE (read.readFrom (in));
        return read;
    }

    PitchPoint point (double t, double v)
    {
        PitchPoint p;
        p.time = t;
        p.value = v;
        return p;
    }

    // A message with the index of its track. The channel is 1 to 16, or 0 for meta events, which
    // belong to no channel.
    struct Event
    {
        int track, channel;
        juce::MidiMessage message;
    };

    // Flattens the file track by track, so events are in time order within a track but not across
    // tracks. Time stamps stay absolute ticks. The messages are copied, which lets callers pass a
    // temporary MidiFile.
    std::vector<Event> eventsOf (const juce::MidiFile& f)
    {
        std::vector<Event> out;
        for (int t = 0; t < f.getNumTracks(); ++t)
            for (const auto* e : *f.getTrack (t))
                out.push_back ({t, e->message.getChannel(), e->message});
        return out;
    }

    juce::File freshFolder (const char* name) { return juce::File (testenv::makeTempSubfolder (name).string()); }

    // The file as midicsv (a second outside reader) prints it, one record a line without spaces.
    juce::StringArray readWithMidicsv (const juce::File& file)
    {
        // A program that can't be started gives an empty array, which the caller's size check
        // turns into a failure.
        juce::ChildProcess proc;
        if (!proc.start (juce::StringArray {"/usr/bin/midicsv", file.getFullPathName()}))
            return {};
        const auto text = proc.readAllProcessOutput();
        proc.waitForProcessToFinish (30000);
        auto lines = juce::StringArray::fromLines (text.removeCharacters ("\r"));
        // Spaces go everywhere, also inside quoted text: the title "My Song" comes back as
        // "MySong", and expectations have to be written that way.
        for (auto& l : lines)
            l = l.removeCharacters (" ");
        lines.removeEmptyStrings();
        return lines;
    }
} // namespace

// One small fixture a row: the bytes the header and the tick-0 meta events must show.
TEST (MidiFileBytes, HeaderTempoTimeSignatureAndNameAsTheBytesSay)
{
    struct Row
    {
        const char* what;
        double bpm;
        int num, den;
        juce::String name;
        // Byte runs that must occur somewhere in the file, and runs that must not. The first row
        // uses the second list to show that an empty name writes no ff 03 event at all.
        std::vector<Bytes> present, absent;
    };
    // Chunk length 6, format 1, one track, and 0x01e0 = 480 ticks a quarter note.
    const Bytes header {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 1, 0x01, 0xe0};
    // Tempo is stored as microseconds a beat: 120 bpm gives 500000 = 0x07a120, 20 bpm gives
    // 3000000 = 0x2dc6c0, and 999 bpm gives 60060 = 0xea9c. The time signature holds the
    // denominator as a power of two, so 8 is 3 and the 5 of 3/5, raised to 8, is 3 as well. The
    // name has 7 characters but 9 bytes, hence the length 0x09. Its literal is split before "code"
    // because the c would be read as another hex digit of \xaf.
    const Row rows[] = {
        {"120 bpm 4/4", 120.0, 4, 4, "", {header, {0xff, 0x51, 0x03, 0x07, 0xa1, 0x20}, {0xff, 0x58, 0x04, 0x04, 0x02, 0x01, 0x60}},
         {{0xff, 0x03}}},
        {"6/8", 120.0, 6, 8, "", {{0xff, 0x58, 0x04, 0x06, 0x03, 0x01, 0x60}}, {}},
        {"3/5 takes the next power of two", 120.0, 3, 5, "", {{0xff, 0x58, 0x04, 0x03, 0x03, 0x01, 0x60}}, {}},
        {"10 bpm is written as 20", 10.0, 4, 4, "", {{0xff, 0x51, 0x03, 0x2d, 0xc6, 0xc0}}, {}},
        {"93 bpm rounds to the nearest microsecond", 93.0, 4, 4, "", {{0xff, 0x51, 0x03, 0x09, 0xd8, 0x29}}, {}},
        {"2000 bpm is written as 999", 2000.0, 4, 4, "", {{0xff, 0x51, 0x03, 0x00, 0xea, 0x9c}}, {}},
        {"a UTF-8 name with its byte length", 120.0, 4, 4, juce::String (juce::CharPointer_UTF8 ("\xc3\x9cn\xc3\xaf" "code")),
         {{0xff, 0x03, 0x09, 0xc3, 0x9c, 'n', 0xc3, 0xaf, 'c', 'o', 'd', 'e'}}, {}},
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.what);
        MidiExportOptions o;
        o.layout = (int) MidiExportLayout::notesOnly;
        o.tempoBpm = r.bpm;
        o.timeSigNumerator = r.num;
        o.timeSigDenominator = r.den;
        o.trackName = r.name;
        const auto bytes = bytesOf (midiFileToBytes (buildExportMidiFile ({makeNote (60, 0.0, 1.0)}, o)));
        // The 14 bytes of the file header and the 8 bytes of the track chunk's header come first,
        // so the first event's delta time is byte 22.
        ASSERT_GT (bytes.size(), 22u);
        for (const auto& p : r.present)
            EXPECT_TRUE (contains (bytes, p)) << hex (p) << "in " << hex (bytes);
        for (const auto& a : r.absent)
            EXPECT_FALSE (contains (bytes, a)) << hex (a) << "in " << hex (bytes);
        // The first track opens with tempo, time signature, then the name when there is one.
        const Bytes firstEvents (bytes.begin() + 22, bytes.begin() + 23 + 6);
        // The slice holds one whole tempo event: a delta byte, ff 51 03 and three tempo bytes.
        // Finding it here fixes the position, which the searches above leave open.
        EXPECT_EQ (firstEvents[0], 0); // delta 0
        EXPECT_EQ (firstEvents[1], 0xff);
        EXPECT_EQ (firstEvents[2], 0x51);
    }
}

// A note with micro-pitch 0.5 and no points, and a held bend of +-48 at range 48, in each layout.
TEST (MidiFileLayouts, MicroPitchAndFullBendsByLayout)
{
    struct Row
    {
        MidiExportLayout layout;
        double micro, held; // micro-pitch; a held pitch-point bend (0: no points)
        int key, bend;      // bend -1: no pitch bend written on the note's channel
    };
    // 0.5 of 48 semitones is 85.33 steps above the centre 8192, so the expected wheel value is
    // 8277.
    const int half = 8192 + (int) std::round (0.5 / 48.0 * 8192.0);
    // Notes only drops the micro-pitch and note steps rounds it into the key: 60.5 becomes 61 and
    // 59.4 becomes 59. The other layouts keep key 60 and bend. A full upward bend would be 8192 +
    // 8192 = 16384, one more than 14 bits hold, so 16383 is expected; full downward is 0.
    const Row rows[] = {
        {MidiExportLayout::notesOnly, 0.5, 0.0, 60, -1},
        {MidiExportLayout::noteSteps, 0.5, 0.0, 61, -1}, // the half away from zero, not to even
        {MidiExportLayout::noteSteps, -0.6, 0.0, 59, -1},
        {MidiExportLayout::bendLane, 0.5, 0.0, 60, half},
        {MidiExportLayout::mpe, 0.5, 0.0, 60, half},
        {MidiExportLayout::multiChannel, 0.5, 0.0, 60, half},
        {MidiExportLayout::mpe, 0.0, 48.0, 60, 16383},
        {MidiExportLayout::mpe, 0.0, -48.0, 60, 0},
        {MidiExportLayout::bendLane, 0.0, 48.0, 60, 16383},
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE (juce::String ((int) r.layout) + " micro " + juce::String (r.micro) + " held " + juce::String (r.held));
        auto n = makeNote (60, 0.0, 1.0);
        n.microPitch = r.micro;
        // Two points of equal value keep the bend constant. Rows with held 0 leave the list empty,
        // so there the micro-pitch alone decides the bend.
        if (r.held != 0.0)
            n.pitchPoints = {point (0.0, r.held), point (1.0, r.held)};
        MidiExportOptions o;
        o.layout = (int) r.layout;
        o.bendRange = 48;
        const auto events = eventsOf (readBack (buildExportMidiFile ({n}, o)));
        int key = -1, channel = 0, bendAtOn = -1;
        // Latest wheel value by channel, filled in file order. This works because the export here
        // is a single track, where file order is playing order.
        std::map<int, int> lastBend;
        for (const auto& e : events)
        {
            if (e.message.isPitchWheel())
                lastBend[e.channel] = e.message.getPitchWheelValue();
            if (e.message.isNoteOn() && key < 0)
            {
                key = e.message.getNoteNumber();
                channel = e.channel;
                // Only a bend that comes before the note-on counts. One written after it at the
                // same tick would leave -1 or an older value here and fail the row, as the note
                // would start at the wrong pitch.
                bendAtOn = lastBend.count (channel) ? lastBend[channel] : -1;
            }
        }
        EXPECT_EQ (key, r.key);
        if (r.bend < 0)
            EXPECT_EQ (bendAtOn, -1);
        else
            EXPECT_EQ (bendAtOn, r.bend);
    }
}

// 16 notes at once in MPE: 15 take channels 2..16 in turn, the 16th shares the channel at the
// rotation index, and a note-off on that channel frees its slot although the first note sounds on.
TEST (MidiFileMpe, SixteenNotesRotateThroughTheFifteenMembers)
{
    // The notes have different pitches, so the note number alone identifies each one when the
    // channels are collected below.
    std::vector<NoteData> notes;
    for (int i = 0; i < 15; ++i)
        notes.push_back (makeNote (40 + i, 0.0, 4.0));
    notes.push_back (makeNote (70, 0.0, 1.0)); // the 16th, over once beat 1 comes
    // By beat 2 note 70 has ended but notes 40 to 54 sound until beat 4. Channel 2 still carries
    // note 40, yet it counts as free again, so this note is expected there.
    notes.push_back (makeNote (80, 2.0, 1.0)); // finds the freed slot
    MidiExportOptions o;
    o.layout = (int) MidiExportLayout::mpe;
    const auto file = readBack (buildExportMidiFile (notes, o));
    std::map<int, int> channelOf;
    std::set<int> rpnChannels;
    int zone = -1;
    const auto events = eventsOf (file);
    for (size_t i = 0; i < events.size(); ++i)
    {
        const auto& m = events[i].message;
        if (m.isNoteOn())
            channelOf[m.getNoteNumber()] = events[i].channel;
        // The parameter number (CC 100) two events before its value (CC 6).
        if (m.isController() && m.getControllerNumber() == 6 && i >= 1)
        {
            // The CC 100 has to be the event directly before the CC 6. Parameter 6 on channel 1 is
            // the MPE configuration message, whose value is the number of member channels;
            // parameter 0 is the pitch bend range. For the range only its presence on a channel is
            // collected, not its value.
            const auto& p = events[i - 1].message;
            if (p.isController() && p.getControllerNumber() == 100)
            {
                if (p.getControllerValue() == 6 && events[i].channel == 1)
                    zone = m.getControllerValue();
                if (p.getControllerValue() == 0 && events[i].channel >= 2)
                    rpnChannels.insert (events[i].channel);
            }
        }
    }
    EXPECT_EQ (zone, 15);
    std::set<int> all;
    for (int ch = 2; ch <= 16; ++ch)
        all.insert (ch);
    EXPECT_EQ (rpnChannels, all) << "the bend range on every member channel";
    // A missing note would read as channel 0 from the map, which fails the comparison too.
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ (channelOf[40 + i], 2 + i) << i;
    EXPECT_EQ (channelOf[70], 2) << "the 16th shares the slot at the rotation index";
    EXPECT_EQ (channelOf[80], 2) << "the shared note's note-off freed that slot";
}

// One track per channel: a first track of the meta events, then one per channel named "Ch N"
// after that channel's other tick-0 events; MPE always has 17 tracks, notes only 2.
TEST (MidiFileTracks, OneTrackPerChannelNamesEachChannelTrack)
{
    struct Row
    {
        MidiExportLayout layout;
        int tracks;
    };
    // MPE has the meta track plus channels 1 to 16, also those without a note. Multi-channel has
    // the meta track plus channels 3 and 4, since the two notes overlap and each takes its own
    // channel.
    for (const auto& r : {Row {MidiExportLayout::mpe, 17}, Row {MidiExportLayout::notesOnly, 2}, Row {MidiExportLayout::multiChannel, 3}})
    {
        SCOPED_TRACE ((int) r.layout);
        MidiExportOptions o;
        o.layout = (int) r.layout;
        o.oneTrackPerChannel = true;
        o.trackName = "Tune";
        o.multiChannelLow = 3;
        o.multiChannelHigh = 4;
        const auto file = readBack (buildExportMidiFile ({makeNote (60, 0.0, 1.0), makeNote (64, 0.5, 1.0)}, o));
        ASSERT_EQ (file.getNumTracks(), r.tracks);
        const auto& first = *file.getTrack (0);
        ASSERT_GE (first.getNumEvents(), 3);
        EXPECT_TRUE (first.getEventPointer (0)->message.isTempoMetaEvent());
        EXPECT_TRUE (first.getEventPointer (1)->message.isTimeSignatureMetaEvent());
        EXPECT_TRUE (first.getEventPointer (2)->message.isTrackNameEvent());
        EXPECT_EQ (first.getEventPointer (2)->message.getTextFromTextMetaEvent(), "Tune");
        // The end-of-track event is a meta event too, so this loop may run over the whole track.
        for (const auto* e : first)
            EXPECT_TRUE (e->message.isMetaEvent());

        int previousChannel = 0;
        for (int t = 1; t < file.getNumTracks(); ++t)
        {
            const auto& track = *file.getTrack (t);
            // Channel 0 means no channel message seen yet; -1 means no such event found.
            int channel = 0, nameAt = -1, lastTickZero = -1;
            for (int i = 0; i < track.getNumEvents(); ++i)
            {
                const auto& m = track.getEventPointer (i)->message;
                // The end-of-track event is left out because in a track with nothing after the
                // set-up it can lie at tick 0 as well, behind the name, and would then be taken
                // for the last tick-0 event.
                if (m.getTimeStamp() == 0.0 && !m.isEndOfTrackMetaEvent())
                    lastTickZero = i;
                if (m.isTrackNameEvent())
                    nameAt = i;
                else if (!m.isMetaEvent())
                {
                    EXPECT_TRUE (channel == 0 || channel == m.getChannel()) << "one channel a track";
                    channel = m.getChannel();
                }
            }
            // Strictly ascending also rules out two tracks for one channel and a track without any
            // channel message, whose channel would still be 0. With 17 tracks, the 16 channel
            // tracks must therefore be channels 1 to 16.
            EXPECT_GT (channel, previousChannel) << "ascending channels";
            previousChannel = channel;
            ASSERT_GE (nameAt, 0);
            EXPECT_EQ (track.getEventPointer (nameAt)->message.getTextFromTextMetaEvent(), "Ch " + juce::String (channel));
            EXPECT_EQ (nameAt, lastTickZero) << "the name follows the channel's other tick-0 events";
        }
    }
    // Off: everything in the one track.
    MidiExportOptions o;
    o.layout = (int) MidiExportLayout::mpe;
    EXPECT_EQ (readBack (buildExportMidiFile ({makeNote (60, 0.0, 1.0)}, o)).getNumTracks(), 1);
}

// The CC lanes on the 0.05-beat grid, repeats left out; bend and pressure lanes, range cuts and
// the multi-channel layout's all-channel lanes.
TEST (MidiFileCcLanes, SampledOnTheGridWithoutRepeats)
{
    // Builds a lane from the number that selects its kind: 0 and up is a controller, -1 pitch bend
    // and -2 channel pressure, while -1000 is expected to write nothing. Channel 0 stands for all
    // channels.
    auto lane = [] (int cc, int channel, std::vector<PitchPoint> pts)
    {
        CCAutomationLane l;
        l.ccNumber = cc;
        l.channel = channel;
        l.points = std::move (pts);
        return l;
    };
    const auto flat = lane (7, 1, {point (1.0, 0.5), point (3.0, 0.5)});
    const auto ramp = lane (11, 2, {point (0.0, 0.0), point (1.0, 1.0)});
    const auto bend = lane (-1, 3, {point (0.0, 1.0), point (2.0, 1.0)});
    const auto pressure = lane (-2, 0, {point (0.0, 0.25), point (1.0, 0.25)});
    const auto allChannels = lane (1, 0, {point (0.0, 0.75), point (1.0, 0.75)});
    const auto skipped = lane (-1000, 1, {point (0.0, 0.3), point (1.0, 0.3)});
    const auto late = lane (74, 1, {point (9.0, 0.0), point (9.5, 1.0)});

    struct Row
    {
        const char* what;
        MidiExportLayout layout;
        std::vector<CCAutomationLane> lanes;
        double rangeStart, rangeEnd;
        // Expected (kind, channel, number, value, tick); kind 0 controller, 1 bend, 2 pressure.
        std::vector<std::array<int, 5>> expected;
    };
    // 21 samples from beat 0 to 1, each 0.05 beat or 24 ticks apart. The values come from the
    // lane's own valueAt, so the test checks the sampling times and the scaling to 0..127, not the
    // curve itself. Neighbouring samples have to differ, or the export would leave one out.
    std::vector<std::array<int, 5>> rampEvents;
    for (int k = 0; k <= 20; ++k)
        rampEvents.push_back ({0, 2, 11, (int) (ramp.valueAt (k * 0.05) * 127.0 + 0.5), (int) std::round (k * 0.05 * 480.0)});
    // The flat lane from the range start, the late one from its first point up to the range end.
    std::vector<std::array<int, 5>> cutEvents {{0, 1, 7, 64, 0}};
    // The range starts at beat 2, so beat 9.0 moves to 7.0, tick 3360. Five samples reach beat
    // 9.2, tick 3456: the grid point on the range end is still written.
    for (int k = 0; k <= 4; ++k)
        cutEvents.push_back ({0, 1, 74, (int) (late.valueAt (9.0 + k * 0.05) * 127.0 + 0.5), (int) std::round ((7.0 + k * 0.05) * 480.0)});
    // Values are scaled by 127 and rounded: 0.5 gives 64, 0.25 gives 32 and 0.75 gives 95. A
    // constant lane writes its first sample only, at its first point, or at tick 0 when the range
    // cuts into it. In the multi-channel row the two notes take channels 5 and 6 of 5 to 8, so 7
    // and 8 get no copy. A range of -1 to -1 means no cut.
    const Row rows[] = {
        {"a constant lane writes one event", MidiExportLayout::notesOnly, {flat}, -1.0, -1.0, {{0, 1, 7, 64, 480}}},
        {"a ramp one a 0.05 beat", MidiExportLayout::notesOnly, {ramp}, -1.0, -1.0, rampEvents},
        {"bend and pressure lanes", MidiExportLayout::mpe, {bend, pressure, skipped}, -1.0, -1.0, {{1, 3, 0, 16383, 0}, {2, 1, 0, 32, 0}}},
        {"all channels in multi-channel: every channel with a note", MidiExportLayout::multiChannel, {allChannels}, -1.0, -1.0,
         {{0, 5, 1, 95, 0}, {0, 6, 1, 95, 0}}},
        {"all channels elsewhere: channel 1", MidiExportLayout::bendLane, {allChannels}, -1.0, -1.0, {{0, 1, 1, 95, 0}}},
        {"cut to the range and moved with it", MidiExportLayout::notesOnly, {flat, late}, 2.0, 9.2, cutEvents},
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.what);
        MidiExportOptions o;
        o.layout = (int) r.layout;
        o.multiChannelLow = 5;
        o.multiChannelHigh = 8;
        // The notes' own expression would write controllers and pressure as well; with these off,
        // what the filter below collects comes from the lanes.
        o.includePressure = o.includeSlide = o.includePan = false;
        o.rangeStart = r.rangeStart;
        o.rangeEnd = r.rangeEnd;
        const auto file = readBack (buildExportMidiFile ({makeNote (60, 2.0, 2.0), makeNote (62, 2.5, 2.0)}, o, r.lanes));
        std::vector<std::array<int, 5>> got;
        for (const auto& e : eventsOf (file))
        {
            const auto& m = e.message;
            const int tick = (int) m.getTimeStamp();
            // The layouts' own tick-0 set-up (bend ranges, centre bends) is not the lanes'.
            if (m.isController() && m.getControllerNumber() != 100 && m.getControllerNumber() != 101
                && m.getControllerNumber() != 6 && m.getControllerNumber() != 38)
                got.push_back ({0, e.channel, m.getControllerNumber(), m.getControllerValue(), tick});
            else if (m.isPitchWheel() && m.getPitchWheelValue() != 8192)
                got.push_back ({1, e.channel, 0, m.getPitchWheelValue(), tick});
            else if (m.isChannelPressure())
                got.push_back ({2, e.channel, 0, m.getChannelPressureValue(), tick});
        }
        // Compares order as well as content, so the bend and pressure events at the same tick must
        // come in the order of their lanes.
        EXPECT_EQ (got, r.expected);
    }
}

// With no notes the writer returns an empty File, even though the lane is a usable one.
TEST (MidiFileCcLanes, LanesAloneMakeNoFile)
{
    CCAutomationLane l;
    l.ccNumber = 7;
    l.points = {point (0.0, 0.5)};
    EXPECT_EQ (writeExportMidiTempFile ({}, MidiExportOptions {}, {l}), juce::File());
}

// Every layout's file as mido and midicsv read it: format 1, 480 ticks, the tick-0 meta events,
// the note on the layout's channel and the track names where one track per channel is on.
TEST (MidiFileOutsideReader, MidoReadsEveryLayout)
{
    struct Row
    {
        MidiExportLayout layout;
        bool perChannel;
        int channel; // mido's 0-based channel of the note
        std::vector<juce::String> names;
    };
    // The one note goes to the first channel its layout hands out: channel 1 in the single-channel
    // layouts, the first member channel 2 in MPE and the low channel 4 in multi-channel. Each is
    // one less here. Channels 5 and 6 stay unused and get no track.
    const Row rows[] = {
        {MidiExportLayout::notesOnly, false, 0, {"My Song"}},
        {MidiExportLayout::noteSteps, true, 0, {"My Song", "Ch 1"}},
        {MidiExportLayout::bendLane, false, 0, {"My Song"}},
        {MidiExportLayout::mpe, false, 1, {"My Song"}},
        {MidiExportLayout::multiChannel, true, 3, {"My Song", "Ch 4"}},
    };
    const auto folder = freshFolder ("mido");
    for (const auto& r : rows)
    {
        SCOPED_TRACE ((int) r.layout);
        MidiExportOptions o;
        o.layout = (int) r.layout;
        o.oneTrackPerChannel = r.perChannel;
        o.trackName = "My Song";
        o.multiChannelLow = 4;
        o.multiChannelHigh = 6;
        const auto f = folder.getChildFile ("layout" + juce::String ((int) r.layout) + ".mid");
        ASSERT_TRUE (writeMidiFileTo (f, buildExportMidiFile ({makeNote (65, 1.0, 0.5, 77)}, o)));
        const auto dump = testenv::readWithMido (f);
        ASSERT_TRUE (dump.isObject());
        EXPECT_EQ ((int) dump["type"], 1);
        EXPECT_EQ ((int) dump["ticks_per_beat"], 480);
        std::vector<juce::String> names;
        std::vector<std::array<int, 4>> notes; // channel, note, velocity, tick
        for (const auto& track : *dump["tracks"].getArray())
            for (const auto& e : *track.getArray())
            {
                if (e["type"].toString() == "track_name")
                    names.push_back (e["name"].toString());
                // A note-off is stored with velocity -1, which leaves its release velocity
                // unchecked but keeps it distinct from a note-on.
                if (e["type"].toString() == "note_on" || e["type"].toString() == "note_off")
                    notes.push_back ({(int) e["channel"], (int) e["note"], e["type"].toString() == "note_on" ? (int) e["velocity"] : -1,
                                      (int) e["tick"]});
            }
        EXPECT_EQ (names, r.names);
        // Beat 1 is tick 480, and half a beat later is 720.
        const std::vector<std::array<int, 4>> expected {{r.channel, 65, 77, 480}, {r.channel, 65, -1, 720}};
        EXPECT_EQ (notes, expected);

        // midicsv: the header, the first track's tick-0 records in order, the names and the note.
        if (!juce::File ("/usr/bin/midicsv").existsAsFile())
            continue;
        const auto csv = readWithMidicsv (f);
        const int tracks = (int) dump["tracks"].getArray()->size();
        ASSERT_GE (csv.size(), 5) << csv.joinIntoString ("\n");
        // The fields are format, number of tracks and ticks a quarter note. The track count is
        // taken from mido's result, so the two readers must agree on it.
        EXPECT_EQ (csv[0], "0,0,Header,1," + juce::String (tracks) + ",480");
        EXPECT_EQ (csv[1], "1,0,Start_track");
        EXPECT_EQ (csv[2], "1,0,Tempo,500000");
        EXPECT_EQ (csv[3], "1,0,Time_signature,4,2,1,96");
        EXPECT_EQ (csv[4], "1,0,Title_t,\"MySong\""); // spaces are taken out above
        // midicsv counts channels from 0 as mido does, but tracks from 1. With one track per
        // channel, track 1 holds the meta events and the note's channel follows as track 2.
        const juce::String ch (r.channel);
        const int noteTrack = r.perChannel ? 2 : 1;
        EXPECT_TRUE (csv.contains (juce::String (noteTrack) + ",480,Note_on_c," + ch + ",65,77")) << csv.joinIntoString ("\n");
        // The line is matched up to the last comma because the release velocity behind it is left
        // open.
        const auto off = juce::String (noteTrack) + ",720,Note_off_c," + ch + ",65,";
        EXPECT_TRUE (std::any_of (csv.begin(), csv.end(), [&off] (const juce::String& l) { return l.startsWith (off); }));
        if (r.perChannel)
        {
            EXPECT_TRUE (csv.contains ("2,0,Title_t,\"" + r.names[1].removeCharacters (" ") + "\"")) << csv.joinIntoString ("\n");
        }
    }
}

// The drag files: named by a fresh UUID in TMPDIR, week-old export files cleared first.
TEST (MidiExportTempFiles, UuidNamesAndTheWeekOldCleanUp)
{
    const auto temp = juce::File::getSpecialLocation (juce::File::tempDirectory);
    // The files below are created in this folder and the clean-up deletes there, so the test stops
    // at once if JUCE's temporary folder isn't the one TMPDIR names.
    ASSERT_EQ (temp, juce::File (juce::String (std::getenv ("TMPDIR"))));
    const auto now = juce::Time::getCurrentTime();
    // Creates a one-byte file and moves its modification time back, since the clean-up goes by
    // that time.
    auto aged = [&] (const char* name, double days)
    {
        const auto f = temp.getChildFile (name);
        EXPECT_TRUE (f.replaceWithText ("x"));
        EXPECT_TRUE (f.setLastModificationTime (now - juce::RelativeTime::days (days)));
        return f;
    };
    // The first two match the name pattern and are past seven days, so they go. Each of the other
    // three misses one condition: recent is too young, unrelated has another prefix and otherKind
    // another extension.
    const auto old = aged ("Quillotone_old_export.mid", 8.0);
    const auto oldExport = aged ("Quillotone_export_0123.mid", 8.0);
    const auto recent = aged ("Quillotone_recent_export.mid", 6.0);
    const auto unrelated = aged ("other_export.mid", 8.0);
    const auto otherKind = aged ("Quillotone_old_export.txt", 8.0);

    // The clean-up runs inside this call, before any export is written.
    const auto f = makeExportTempFile ("Quillotone_export");
    EXPECT_FALSE (old.exists());
    EXPECT_FALSE (oldExport.exists());
    EXPECT_TRUE (recent.exists());
    EXPECT_TRUE (unrelated.exists());
    EXPECT_TRUE (otherKind.exists());

    // The call hands out a name only; creating the file is left to the writer.
    EXPECT_FALSE (f.exists());
    EXPECT_EQ (f.getParentDirectory(), temp);
    EXPECT_TRUE (std::regex_match (f.getFileName().toStdString(), std::regex ("Quillotone_export_[0-9a-f]{32}\\.mid")))
        << f.getFileName();
    // A new name must fit the pattern of the clean-up, or the exports would pile up without being
    // cleared.
    EXPECT_TRUE (f.getFileName().matchesWildcard ("Quillotone_*export*.mid", false));
    EXPECT_NE (makeExportTempFile ("Quillotone_export"), f);

    // The written file lies there with that name and stays.
    const auto written = writeExportMidiTempFile ({makeNote (60, 0.0, 1.0)}, MidiExportOptions {});
    ASSERT_TRUE (written.existsAsFile());
    EXPECT_TRUE (std::regex_match (written.getFileName().toStdString(), std::regex ("Quillotone_export_[0-9a-f]{32}\\.mid")));
    EXPECT_TRUE (recent.exists());
}

// A write that cannot happen reports failure and leaves no file behind.
TEST (MidiExportTempFiles, AFailedWriteLeavesNothing)
{
    const auto midi = buildExportMidiFile ({makeNote (60, 0.0, 1.0)}, MidiExportOptions {});
    const auto folder = freshFolder ("fail");

    // A temporary folder that is no folder (a file stands at its path).
    const auto blocker = folder.getChildFile ("notafolder");
    ASSERT_TRUE (blocker.replaceWithText ("x"));
    // Copied into a String before setenv runs, since the pointer from getenv may no longer be
    // valid once the variable changes.
    const juce::String before = std::getenv ("TMPDIR");
    setenv ("TMPDIR", blocker.getFullPathName().toRawUTF8(), 1);
    const auto none = writeExportMidiTempFile ({makeNote (60, 0.0, 1.0)}, MidiExportOptions {});
    // Restored before the checks, as the environment belongs to the whole process and later code
    // would otherwise look for its temporary folder at the blocking file.
    setenv ("TMPDIR", before.toRawUTF8(), 1);
    EXPECT_EQ (none, juce::File());
    // The file standing at the path must keep its content.
    EXPECT_EQ (blocker.loadFileAsString(), "x");

    // A device that takes no data: the flush fails, and the device is not removed.
    const juce::File full ("/dev/full");
    // Linux provides this device, on which writes fail for lack of space; systems without it skip
    // the check.
    if (full.exists())
    {
        EXPECT_FALSE (writeMidiFileTo (full, midi));
        // Removing a half-written file after a failure must not extend to something that isn't a
        // regular file.
        EXPECT_TRUE (full.exists());
    }
    EXPECT_FALSE (writeMidiFileTo (juce::File(), midi));

    // A good write: the file is complete and reads back.
    const auto good = folder.getChildFile ("good.mid");
    ASSERT_TRUE (writeMidiFileTo (good, midi));
    juce::MemoryBlock onDisk;
    ASSERT_TRUE (good.loadFileAsData (onDisk));
    EXPECT_EQ (onDisk, midiFileToBytes (midi));
}

// Pins the whole hover line for combinations of range, layout and selection, including what it
// falls back to when the chosen range doesn't exist.
TEST (DragMidiHover, TextsByRangeLayoutAndSelection)
{
    struct Row
    {
        DragMidiHoverInputs in;
        const char* expected;
    };
    auto in = [] (bool notes, int selected, int range, bool loop, bool song, int layout, int bend)
    {
        DragMidiHoverInputs i;
        i.hasRenderableNotes = notes;
        i.selectedCount = selected;
        i.exportRange = range;
        i.loopExists = loop;
        i.songExists = song;
        i.layout = layout;
        i.bendRange = bend;
        return i;
    };
    // No notes beats everything, even a selection of 3. A selection wins over the loop range in
    // the third row. Without one, range 1 names the loop and 3 the song, each only if it exists,
    // and otherwise the whole sketch, as does 2. Layouts 0 and 1 show no bend range. The literals
    // are split after \xb1 so that the digits aren't read as part of the escape.
    const Row rows[] = {
        {in (false, 3, 0, false, false, 3, 48), "DRAG MIDI  |  Nothing to export yet  |  Click: export options"},
        {in (true, 3, 0, false, false, 3, 48), "Drag into your DAW: 3 selected notes, MPE \xc2\xb1" "48  |  Click: export options"},
        {in (true, 1, 1, true, false, 0, 48), "Drag into your DAW: 1 selected note, notes only  |  Click: export options"},
        {in (true, 0, 1, true, false, 1, 48), "Drag into your DAW: the loop, note steps  |  Click: export options"},
        {in (true, 0, 1, false, false, 2, 12), "Drag into your DAW: the whole sketch, bend lane \xc2\xb1" "12  |  Click: export options"},
        {in (true, 0, 3, false, true, 4, 96), "Drag into your DAW: the song, multi-channel \xc2\xb1" "96  |  Click: export options"},
        {in (true, 0, 3, false, false, 3, 2), "Drag into your DAW: the whole sketch, MPE \xc2\xb1" "2  |  Click: export options"},
        {in (true, 0, 2, true, true, 3, 48), "Drag into your DAW: the whole sketch, MPE \xc2\xb1" "48  |  Click: export options"},
    };
    for (const auto& r : rows)
        EXPECT_EQ (dragMidiHoverText (r.in), juce::String (juce::CharPointer_UTF8 (r.expected)));
}
