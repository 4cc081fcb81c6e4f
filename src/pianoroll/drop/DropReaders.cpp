#include "pianoroll/drop/DropReaders.h"

#include "export/MidiFileExport.h"
#include "export/MpeSketchFile.h"
#include "model/NoteSequence.h"
#include "sketch/CCLaneXml.h"
#include "sketch/SequenceStatesXml.h"
#include "settings/SafeFiles.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>

namespace quillotone::drop
{
    juce::String extensionOf (const juce::String& path)
    {
        const int dot = path.lastIndexOfChar ('.');
        const int sep = std::max (path.lastIndexOfChar ('/'), path.lastIndexOfChar ('\\'));
        return dot > sep ? path.substring (dot).toLowerCase() : juce::String();
    }

    bool isNoteFile (const juce::String& e) { return e == ".mid" || e == ".midi" || e == ".mpe"; }
    bool isAudioFile (const juce::String& e)
    {
        return e == ".wav" || e == ".mp3" || e == ".ogg" || e == ".flac" || e == ".aiff" || e == ".aif";
    }
    bool isImageFile (const juce::String& e) { return e == ".png" || e == ".jpg" || e == ".jpeg" || e == ".bmp" || e == ".gif"; }

    bool isAccepted (const juce::String& e, bool designPanelOpen)
    {
        return isNoteFile (e) || isAudioFile (e) || isImageFile (e) || e == ".qo" || e == ".qonotes" || (designPanelOpen && e == ".svg");
    }

    namespace
    {
        struct ChannelState
        {
            int rpnMsb = 127, rpnLsb = 127;
            double bendRange = -1.0; // none registered
            int wheel = 8192;
        };

        double semitonesOf (int wheel, double range) { return (wheel - 8192) / 8192.0 * range; }
    } // namespace

    NotesRead readMidiNotes (const juce::MidiFile& file)
    {
        NotesRead out;
        out.midi = true;
        out.notes = convertMidiFileToNotes (file);
        if (out.notes.empty())
            return out;

        // The bends of each note's own channel, read beside the notes: the same ticks and order.
        const short format = file.getTimeFormat();
        if (format <= 0)
            return out; // SMPTE-timed files are read without their bends
        const double ticksToBeats = 1.0 / (double) format;
        bool mpeConfigured = false;
        struct Bend
        {
            double beat;
            int channel;
            int wheel;
        };
        std::vector<Bend> bends;
        std::array<ChannelState, 17> channels {};
        std::map<int, double> rangeAtEnd;
        for (int t = 0; t < file.getNumTracks(); ++t)
            for (const auto* ev : *file.getTrack (t))
            {
                const auto& m = ev->message;
                const int ch = m.getChannel();
                if (ch < 1 || ch > 16)
                    continue;
                auto& c = channels[(size_t) ch];
                if (m.isController())
                {
                    const int cc = m.getControllerNumber(), v = m.getControllerValue();
                    if (cc == 101)
                        c.rpnMsb = v;
                    else if (cc == 100)
                        c.rpnLsb = v;
                    else if (cc == 6 && c.rpnMsb == 0 && c.rpnLsb == 0)
                        c.bendRange = v;
                    else if (cc == 6 && c.rpnMsb == 0 && c.rpnLsb == 6)
                        mpeConfigured = true;
                }
                else if (m.isPitchWheel())
                    bends.push_back ({ m.getTimeStamp() * ticksToBeats, ch, m.getPitchWheelValue() });
            }
        std::stable_sort (bends.begin(), bends.end(), [] (const Bend& a, const Bend& b) { return a.beat < b.beat; });
        // Which channel each note sounded on is not in the note record: match bends by time to the
        // notes on member channels, in the order the file's note-ons come.
        std::vector<std::pair<double, int>> noteChannels; // (start beat, channel) of each note-on
        for (int t = 0; t < file.getNumTracks(); ++t)
            for (const auto* ev : *file.getTrack (t))
                if (ev->message.isNoteOn())
                    noteChannels.push_back ({ ev->message.getTimeStamp() * ticksToBeats, ev->message.getChannel() });
        std::stable_sort (noteChannels.begin(), noteChannels.end(), [] (const auto& a, const auto& b) { return a.first < b.first; });
        if (noteChannels.size() != out.notes.size())
            return out;
        const auto rangeOf = [&] (int ch)
        {
            const double r = channels[(size_t) ch].bendRange;
            return r > 0.0 ? r : (mpeConfigured ? 48.0 : 2.0);
        };
        double rangeUsed = 0.0;
        for (size_t i = 0; i < out.notes.size(); ++i)
        {
            auto& n = out.notes[i];
            const int ch = noteChannels[i].second;
            if (ch == 1 && mpeConfigured)
                continue; // the manager channel bends the whole zone, not one note
            const double range = rangeOf (ch);
            std::vector<PitchPoint> points;
            bool bent = false;
            int wheelAtStart = 8192;
            for (const auto& b : bends)
            {
                if (b.channel != ch)
                    continue;
                if (b.beat <= n.startBeat + 1e-9)
                {
                    wheelAtStart = b.wheel;
                    continue;
                }
                if (b.beat >= n.startBeat + n.lengthBeats - 1e-9)
                    break;
                if (points.empty())
                    points.push_back ({ 0.0, semitonesOf (wheelAtStart, range) });
                points.push_back ({ (b.beat - n.startBeat) / n.lengthBeats, semitonesOf (b.wheel, range) });
            }
            if (points.empty() && wheelAtStart != 8192)
                points.push_back ({ 0.0, semitonesOf (wheelAtStart, range) });
            for (const auto& p : points)
                bent = bent || std::abs (p.value) > 1e-6;
            if (!bent)
                continue;
            n.pitchPoints = std::move (points);
            NoteSequence::clampNoteFields (n);
            ++out.withExpression;
            rangeUsed = std::max (rangeUsed, range);
        }
        out.bendRange = rangeUsed;
        return out;
    }

    NotesRead readNotesFile (const juce::File& file)
    {
        NotesRead out;
        const auto ext = extensionOf (file.getFullPathName());
        if (file.isDirectory() || !file.existsAsFile())
        {
            out.problem = "not a file";
            return out;
        }
        if (ext == ".mpe")
        {
            if (file.getSize() > mpesketch::maxFileBytes)
            {
                out.problem = "the file is larger than " + juce::File::descriptionOfSizeInBytes (mpesketch::maxFileBytes);
                return out;
            }
            juce::String text;
            if (!safefiles::readTextFile (file, mpesketch::maxFileBytes, text))
            {
                out.problem = "the file could not be read";
                return out;
            }
            // Nesting is limited: a hostile document cannot run the parser out of stack.
            const auto document = safefiles::parseJson (text);
            if (document.isVoid())
            {
                out.problem = "not a valid JSON document";
                return out;
            }
            auto read = mpesketch::readDocument (document);
            out.notes = std::move (read.notes);
            out.problem = read.problem;
            return out;
        }
        if (file.getSize() > maxMidiFileBytes)
        {
            out.problem = "the file is larger than " + juce::File::descriptionOfSizeInBytes (maxMidiFileBytes);
            return out;
        }
        juce::FileInputStream in (file);
        juce::MidiFile midi;
        if (!in.openedOk())
        {
            out.problem = "the file could not be opened";
            return out;
        }
        if (!midi.readFrom (in))
        {
            out.midi = true;
            out.problem = "not a standard MIDI file, or a damaged one";
            return out;
        }
        return readMidiNotes (midi);
    }

    NotesRead readNotesClip (const juce::File& file)
    {
        NotesRead out;
        if (!file.existsAsFile())
        {
            out.problem = "not a file";
            return out;
        }
        if (file.getSize() > maxClipFileBytes)
        {
            out.problem = "the file is larger than " + juce::File::descriptionOfSizeInBytes (maxClipFileBytes);
            return out;
        }
        juce::String text;
        const auto xml = safefiles::readTextFile (file, maxClipFileBytes, text) ? safefiles::parseXml (text) : nullptr;
        if (xml == nullptr || !xml->hasTagName ("QuillotoneNotes"))
        {
            out.problem = "not a notes clip";
            return out;
        }
        const auto format = xml->getStringAttribute ("format");
        if (format != kNotesClipFormat)
        {
            out.problem = "a clip of another format (" + (format.isEmpty() ? juce::String ("none") : format) + ")";
            return out;
        }
        if (const auto* section = xml->getChildByName ("Notes"))
            out.notes = notesFromSection (*section);
        return out;
    }

    namespace
    {
        // Width and height from the first bytes of a picture; false when the header is not known.
        bool declaredSize (const juce::MemoryBlock& b, juce::int64& w, juce::int64& h)
        {
            const auto* d = static_cast<const juce::uint8*> (b.getData());
            const size_t n = b.getSize();
            const auto be16 = [d] (size_t i) { return (juce::int64) ((d[i] << 8) | d[i + 1]); };
            const auto le16 = [d] (size_t i) { return (juce::int64) (d[i] | (d[i + 1] << 8)); };
            const auto be32 = [d] (size_t i) { return ((juce::int64) d[i] << 24) | ((juce::int64) d[i + 1] << 16) | ((juce::int64) d[i + 2] << 8) | d[i + 3]; };
            const auto le32 = [d] (size_t i) { return (juce::int64) (juce::int32) (d[i] | (d[i + 1] << 8) | (d[i + 2] << 16) | ((juce::uint32) d[i + 3] << 24)); };
            if (n >= 24 && d[0] == 0x89 && d[1] == 'P' && d[2] == 'N' && d[3] == 'G')
                return w = be32 (16), h = be32 (20), true;
            if (n >= 10 && d[0] == 'G' && d[1] == 'I' && d[2] == 'F')
                return w = le16 (6), h = le16 (8), true;
            if (n >= 26 && d[0] == 'B' && d[1] == 'M')
                return w = std::abs (le32 (18)), h = std::abs (le32 (22)), true;
            if (n >= 4 && d[0] == 0xFF && d[1] == 0xD8)
            {
                // The first start-of-frame marker carries the size.
                size_t i = 2;
                while (i + 9 < n)
                {
                    if (d[i] != 0xFF)
                        return false;
                    const int marker = d[i + 1];
                    if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC)
                        return h = be16 (i + 5), w = be16 (i + 7), true;
                    i += 2 + (size_t) be16 (i + 2);
                }
            }
            return false;
        }
    } // namespace

    bool pictureWithinLimits (const juce::File& file, juce::String& problem)
    {
        if (file.getSize() > maxImageFileBytes)
        {
            problem = "the picture is larger than 64 MB";
            return false;
        }
        juce::MemoryBlock head;
        {
            juce::FileInputStream in (file);
            if (!in.openedOk())
            {
                problem = "the file could not be opened";
                return false;
            }
            in.readIntoMemoryBlock (head, 64 * 1024);
        }
        juce::int64 w = 0, h = 0;
        if (declaredSize (head, w, h) && w * h > maxImagePixels)
        {
            problem = "the picture is larger than 64 megapixels";
            return false;
        }
        return true;
    }
} // namespace quillotone::drop
