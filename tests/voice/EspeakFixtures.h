/*
 * Supplies spoken test sounds with reference values, and measures the same files with the
 * program's own voice analysis so that the two can be compared. A test asks missingTools() first;
 * vowels() and hits() then run the script into subfolders of one temporary folder and turn its
 * printed lines into lists of files, kept in function statics for later calls. A file from such a
 * list goes either to samplesOf() for its raw samples or to measure(), which reduces the analysed
 * frames to medians. Failure shows as an empty list or as -1, not as an exception thrown here.
 */
#pragma once

// Vowels and percussive hits spoken by espeak-ng, made once per test program by
// scoring/espeak_vowels.py, with that script's own formant measure of each vowel; and our
// tracker's medians over one file. Tests skip with the reason when the tools are missing.

#include "voice/InputRecorder.h"

#include "audiofiles/SafeAudioFormats.h"
#include "support/ScoringTools.h"
#include "support/TestEnvironment.h"

#include <algorithm>
#include <string>
#include <vector>

namespace espeakfix
{
    // An empty text means that nothing is missing. The file checks come first because they cost
    // little; the import check has to start Python.
    inline juce::String missingTools()
    {
        if (!juce::File ("/usr/bin/espeak-ng").existsAsFile())
            return "needs espeak-ng (scripts/install-deps)";
        if (!juce::File (testenv::systemPython).existsAsFile())
            return "needs /usr/bin/python3";
        juce::ChildProcess probe;
        if (!probe.start (juce::StringArray{testenv::systemPython, "-c", "import numpy, scipy"}))
            return "cannot run /usr/bin/python3";
        // The exit code means something only once the process has ended, hence the wait of up to a
        // minute. A failed import makes it nonzero.
        probe.waitForProcessToFinish (60000);
        if (probe.getExitCode() != 0)
            return "needs python3-numpy and python3-scipy (scripts/install-deps)";
        return {};
    }

    inline const juce::File& folder()
    {
        static const juce::File f (juce::String (testenv::makeTempSubfolder ("espeak").string()));
        return f;
    }

    struct Vowel
    {
        std::string name; // "<male|female>_<i|e|a|o|u>"
        juce::File file;
        double f1 = 0.0, f2 = 0.0; // the script's own LPC medians
    };

    // Made once; empty when the script fails.
    inline const std::vector<Vowel>& vowels()
    {
        static const std::vector<Vowel> made = [] {
            std::vector<Vowel> out;
            const auto dir = folder().getChildFile ("vowels");
            const auto text = testenv::runScoringScript (QUILLOTONE_ESPEAK_SCRIPT, "vowels", dir);
            for (const auto& line : juce::StringArray::fromLines (text))
            {
                const auto parts = juce::StringArray::fromTokens (line, " ", "");
                // A vowel line has exactly three parts: name, first and second formant. "male_a
                // 700 1200" would give male_a.wav with 700 and 1200; other lines, such as an empty
                // last one, are passed over.
                if (parts.size() != 3)
                    continue;
                out.push_back ({parts[0].toStdString(), dir.getChildFile (parts[0] + ".wav"), parts[1].getDoubleValue(),
                                parts[2].getDoubleValue()});
            }
            return out;
        }();
        return made;
    }

    // Percussive hits: "k_0" .. "ch_3", four voices of each sound.
    inline const std::vector<std::pair<std::string, juce::File>>& hits()
    {
        static const std::vector<std::pair<std::string, juce::File>> made = [] {
            std::vector<std::pair<std::string, juce::File>> out;
            const auto dir = folder().getChildFile ("hits");
            const auto text = testenv::runScoringScript (QUILLOTONE_ESPEAK_SCRIPT, "hits", dir);
            for (const auto& line : juce::StringArray::fromLines (text))
                if (line.trim().isNotEmpty())
                    out.emplace_back (line.trim().toStdString(), dir.getChildFile (line.trim() + ".wav"));
            return out;
        }();
        return made;
    }

    // Samples of a 48 kHz mono file.
    inline std::vector<float> samplesOf (const juce::File& file)
    {
        juce::AudioFormatManager formats;
        quillotone::registerSafeFormats (formats);
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
        if (reader == nullptr)
            return {};
        juce::AudioBuffer<float> buffer (1, (int)reader->lengthInSamples);
        reader->read (&buffer, 0, (int)reader->lengthInSamples, 0, true, false);
        // Copies the samples out, so the result does not depend on the buffer that ends here.
        return {buffer.getReadPointer (0), buffer.getReadPointer (0) + buffer.getNumSamples()};
    }

    struct Measured
    {
        // -1 stands for no value, because 0 is a valid openness or frontness.
        float f1 = -1.0f, f2 = -1.0f, openness = -1.0f, frontness = -1.0f;
    };

    // Takes a copy, so sorting leaves the caller's list alone. An even count gives the upper of
    // the two middle values: 1, 2, 3, 4 gives 3.
    inline float medianOf (std::vector<float> values)
    {
        if (values.empty())
            return -1.0f;
        std::sort (values.begin(), values.end());
        return values[values.size() / 2];
    }

    // Our medians over the frames that carry each value, through the recorder's whole-file analysis.
    inline Measured measure (const juce::File& file, double rate = 48000.0)
    {
        InputRecorder recorder;
        recorder.startFromHost (rate, false);
        juce::String error;
        // A file that cannot be decoded gives the same -1 values as one without any usable frame.
        if (!recorder.decodeFileInput (file, rate, error))
            return {};
        std::vector<PitchTracker::Frame> frames;
        recorder.analyseFileInput (frames, 256);
        std::vector<float> f1, f2, open, front;
        for (const auto& f : frames)
        {
            // Each value is filtered on its own, so a frame lacking one still counts for the
            // others. Zero is no formant, but it is a valid openness, hence the different
            // comparisons.
            if (f.f1Hz > 0.0f)
                f1.push_back (f.f1Hz);
            if (f.f2Hz > 0.0f)
                f2.push_back (f.f2Hz);
            if (f.openness >= 0.0f)
                open.push_back (f.openness);
            if (f.frontness >= 0.0f)
                front.push_back (f.frontness);
        }
        return {medianOf (f1), medianOf (f2), medianOf (open), medianOf (front)};
    }
} // namespace espeakfix
