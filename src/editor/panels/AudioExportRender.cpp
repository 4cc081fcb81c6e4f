/*
 * Renders a beat range to disk offline: exportAudio sizes the job with renderLengthSamples, then
 * loops block by block from PlayEngine MIDI through the render callback into a writer. The loudest
 * sample met on the way becomes the input of normalizeRender, which rereads the closed file and
 * writes a scaled sibling. Sample position decides when the loop ends, while beat position
 * advances beside it and selects the notes. A failed or cancelled export deletes its output, but a
 * failed normalisation leaves the render in place.
 */
#include "editor/panels/AudioExportRender.h"

#include "audiofiles/SafeAudioFormats.h"
#include "processor/playengine/PlayEngine.h"

#include <cmath>
#include <cstdio>
#include <memory>

namespace quillotone
{
    juce::int64 renderLengthSamples (const RenderSettings& s)
    {
        // A tempo of zero or less counts as 120, here and in exportAudio, so length and beat steps
        // agree. With 16 beats at 120 bpm, a 2 s tail and 48000 Hz, 8 s + 2 s gives 480000
        // samples.
        const double bpm = s.bpm > 0.0 ? s.bpm : 120.0;
        return (juce::int64) ((s.tailSeconds + (s.endBeat - s.startBeat) * 60.0 / bpm) * s.sampleRate);
    }

    juce::String describeRender (const RenderSettings& s)
    {
        // The same cap the writers use, so a FLAC asked for at 32 bits is described as 24-bit, the
        // depth it is written in.
        const int depth = s.flac ? juce::jmin (24, s.bitDepth) : s.bitDepth;
        const auto depthText = depth == 32 ? juce::String ("32-bit float") : juce::String (depth) + "-bit";
        // 44100 keeps one decimal and reads "44.1", where rounding would show "44"; 48000 reads
        // "48".
        const auto rateText = s.sampleRate == 44100.0 ? juce::String (s.sampleRate / 1000.0, 1) : juce::String (juce::roundToInt (s.sampleRate / 1000.0));
        return depthText + " " + rateText + "kHz " + (s.flac ? "FLAC" : "WAV") + (s.normalize ? ", normalized" : "")
               + (s.includeEffects ? "" : ", dry (no FX)");
    }

    juce::String normalizeRender (const juce::File& output, float peak, const RenderSettings& s)
    {
        // Also keeps the division below away from zero and from huge gains that would only raise
        // noise.
        if (peak < 1.0e-5f)
            return "the render is silent";
        // The target is 10^(-1/20), about 0.891 of full scale, so a peak of 0.5 gives a gain of
        // about 1.78.
        const double gain = std::pow (10.0, -1.0 / 20.0) / (double) peak;
        // Within 0.1 % of the target the file is left alone; a peak of 0.891 gives about 1.0003
        // and returns here as a success.
        if (std::abs (gain - 1.0) < 0.001)
            return {};
        juce::AudioFormatManager formats;
        quillotone::registerSafeFormats (formats);
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (output));
        if (reader == nullptr || reader->lengthInSamples < 1)
            return "the render could not be read back";

        // "take.wav" gets "take_norm.wav" in the same folder, which keeps the later rename within
        // one volume.
        const auto copy = output.getSiblingFile (output.getFileNameWithoutExtension() + "_norm" + output.getFileExtension());
        std::unique_ptr<juce::OutputStream> stream;
        if (s.openNormalizedStream)
            stream = s.openNormalizedStream (copy);
        else
        {
            // FileOutputStream appends to a file that exists, so a leftover copy has to go first.
            copy.deleteFile();
            auto fileStream = std::make_unique<juce::FileOutputStream> (copy, 32768);
            if (fileStream->openedOk())
                stream = std::move (fileStream);
        }
        if (stream == nullptr)
            return "the normalized copy could not be created";
        std::unique_ptr<juce::AudioFormat> format;
        if (s.flac)
            format = std::make_unique<juce::FlacAudioFormat>();
        else
            format = std::make_unique<juce::WavAudioFormat>();
        const int depth = s.flac ? juce::jmin (24, s.bitDepth) : s.bitDepth;
        // The writer takes the stream over only when creation succeeds. Until the null check has
        // passed, the unique_ptr must keep it, or a failure would leak it.
        std::unique_ptr<juce::AudioFormatWriter> writer (format->createWriterFor (stream.get(), s.sampleRate, 2, depth, {}, 0));
        if (writer == nullptr)
        {
            // Closed before deleting, since some platforms refuse to delete an open file.
            stream.reset();
            copy.deleteFile();
            return "the normalized copy could not be created";
        }
        stream.release(); // the writer owns it now

        juce::AudioBuffer<float> chunk (2, 8192);
        for (juce::int64 position = 0; position < reader->lengthInSamples;)
        {
            // The last chunk may be short: 20000 samples go as 8192, 8192 and 3616.
            const int n = (int) juce::jmin ((juce::int64) chunk.getNumSamples(), reader->lengthInSamples - position);
            reader->read (&chunk, 0, n, position, true, true);
            chunk.applyGain (0, n, (float) gain);
            if (!writer->writeFromAudioSampleBuffer (chunk, 0, n))
            {
                writer.reset();
                copy.deleteFile();
                return "the normalized copy could not be written";
            }
            position += n;
        }
        writer.reset(); // completes the copy
        // The reader holds the render open, which could block its replacement on some platforms.
        reader.reset();
        // A rename replaces the render in one step; until it has, the render stays as it was.
        const bool replaced = s.replaceWithNormalized
                                  ? s.replaceWithNormalized (copy, output)
                                  : std::rename (copy.getFullPathName().toRawUTF8(), output.getFullPathName().toRawUTF8()) == 0;
        if (!replaced)
        {
            copy.deleteFile();
            return "the normalized copy could not replace the render";
        }
        return {};
    }

    juce::File getAudioExportFolder()
    {
        const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("Quillotone_AudioExport");
        folder.createDirectory();
        return folder;
    }

    juce::File makeAudioExportFile (bool flac)
    {
        const auto folder = getAudioExportFolder();
        const auto weekAgo = juce::Time::getCurrentTime() - juce::RelativeTime::milliseconds (604800000);
        // Only names with the render prefix are touched, and these include "_norm" copies left
        // behind, as they keep it.
        for (const auto& old : folder.findChildFiles (juce::File::findFiles, false, "Quillotone_render_*"))
            if (old.getLastModificationTime() < weekAgo)
                old.deleteFile();
        const auto stamp = juce::Time::getCurrentTime().formatted ("%Y%m%d_%H%M%S");
        // Tells apart two exports made within the same second.
        const auto id = juce::Uuid().toString().substring (0, 8).toLowerCase();
        return folder.getChildFile ("Quillotone_render_" + stamp + "_" + id + (flac ? ".flac" : ".wav"));
    }

    bool exportAudio (const juce::File& output, const RenderCallback& render, std::vector<NoteData> notes,
                      const RenderSettings& s, const std::atomic<bool>* cancel)
    {
        const auto cancelled = [cancel] { return cancel != nullptr && cancel->load(); };
        // The block that crosses the end reaches beyond it, so later notes are taken out
        // beforehand. With an end of 16, a note at 16.0 goes and one at 15.99 stays. The list is a
        // by-value copy, so the caller's notes are untouched.
        notes.erase (std::remove_if (notes.begin(), notes.end(), [&s] (const NoteData& n) { return n.startBeat >= s.endBeat - 1e-9; }),
                     notes.end());

        auto engine = std::make_unique<PlayEngine>();
        engine->prepare();
        PlayEngineSettings engineSettings;
        engineSettings.outputMode = s.midiOutputMode;
        // The cast drops fractions before the limit applies: 48.7 becomes 48, and 0.5 becomes 0
        // and then 1.
        engineSettings.memberBendRange = juce::jlimit (1, 96, (int) s.mpePitchBendRange);
        engineSettings.monoBendRange = juce::jlimit (1, 96, (int) s.monoBendRange);
        engineSettings.managerBendRange = juce::jlimit (1, 96, s.mpeManagerBendRange);
        engineSettings.managerWheel = s.mpeWheelEnabled;
        engine->applySettings (engineSettings);

        std::unique_ptr<juce::AudioFormat> format;
        if (s.flac)
            format = std::make_unique<juce::FlacAudioFormat>();
        else
            format = std::make_unique<juce::WavAudioFormat>();
        const int depth = s.flac ? juce::jmin (24, s.bitDepth) : s.bitDepth;
        // As with the normalized copy, an existing file would be appended to.
        output.deleteFile();
        auto stream = std::make_unique<juce::FileOutputStream> (output, 32768);
        if (!stream->openedOk())
        {
            stream.reset();
            output.deleteFile();
            return false;
        }
        std::unique_ptr<juce::AudioFormatWriter> writer (format->createWriterFor (stream.get(), s.sampleRate, 2, depth, {}, 0));
        if (writer == nullptr)
        {
            stream.reset();
            output.deleteFile();
            return false;
        }
        stream.release(); // the writer owns it now

        const double bpm = s.bpm > 0.0 ? s.bpm : 120.0;
        const juce::int64 total = renderLengthSamples (s);
        juce::AudioBuffer<float> buffer (2, s.blockSize);
        juce::MidiBuffer midi;
        midi.ensureSize (16384);
        juce::int64 position = 0;
        double beat = s.startBeat;
        float peak = 0.0f;
        int midiCount = 0, noteOns = 0;

        // What still sounds is let go and rendered once more; that block is not written.
        const auto releaseAll = [&]
        {
            midi.clear();
            if (s.midiOutputMode == 1)
                engine->monoAllNotesOff (midi);
            else
                engine->allNotesOff (midi);
            buffer.clear();
            render (buffer, midi);
        };
        // Closes the file before deleting it, and returns false so that callers can return its
        // result directly.
        const auto fail = [&]
        {
            writer.reset();
            output.deleteFile();
            return false;
        };

        while (position < total)
        {
            // Checked before and after rendering, so a cancel during a slow block keeps that block
            // out of the file. The comma runs releaseAll first and returns the value of fail.
            if (cancelled())
                return releaseAll(), fail();
            const int n = (int) juce::jmin ((juce::int64) s.blockSize, total - position);
            // 512 samples at 48000 Hz and 120 bpm span about 0.0213 beats.
            const double blockBeats = (double) n / s.sampleRate * bpm / 60.0;
            const double blockEnd = beat + blockBeats;
            buffer.clear();
            midi.clear();
            // The last argument turns false once a block starts at or after the end beat, which
            // marks the tail.
            engine->renderPlaybackEvents (midi, notes, beat, blockEnd, n, beat < s.endBeat);
            if (s.blockMidi)
                s.blockMidi (beat, blockBeats, n, beat < s.endBeat, midi);
            // Counted before rendering, because the callback gets the buffer by non-const
            // reference and may change it.
            const int events = midi.getNumEvents();
            for (const auto meta : midi)
                noteOns += meta.getMessage().isNoteOn() ? 1 : 0;
            render (buffer, midi);
            if (cancelled())
                return releaseAll(), fail();
            // Only the first n samples are measured, as the final block can be shorter than the
            // buffer.
            peak = juce::jmax (peak, buffer.getMagnitude (0, 0, n), buffer.getMagnitude (1, 0, n));
            if (!writer->writeFromAudioSampleBuffer (buffer, 0, n))
                return fail();
            midiCount += events;
            position += n;
            beat = blockEnd;
            if (s.progressOut != nullptr && total > 0)
                s.progressOut->store ((float) ((double) position / (double) total));
        }
        releaseAll();
        // Must come before normalizeRender, which opens this same file for reading.
        writer.reset(); // completes the file
        // These results are stored only here, so a failed or cancelled export leaves the caller's
        // values as they were.
        if (s.midiEventsOut != nullptr)
            *s.midiEventsOut = midiCount;
        if (s.peakOut != nullptr)
            *s.peakOut = peak;
        if (s.noteOnsOut != nullptr)
            *s.noteOnsOut = noteOns;
        if (s.normalize)
        {
            const auto failure = normalizeRender (output, peak, s);
            if (s.normalizeFailureOut != nullptr)
                *s.normalizeFailureOut = failure;
            // The statistics tell the file's own peak.
            if (failure.isEmpty() && s.peakOut != nullptr && peak >= 1.0e-5f)
                *s.peakOut = (float) std::pow (10.0, -1.0 / 20.0);
        }
        return true;
    }
} // namespace quillotone
