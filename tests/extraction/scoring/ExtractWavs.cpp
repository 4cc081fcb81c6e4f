// extract-wavs [--ext EXT] [--threads N] FILE.wav ...: each file's notes, found by the extraction
// job with its default settings, written beside it as FILE.EXT ("est" unless told), one
// "onset offset midi" line per note. For the comparison script and for choosing thresholds on the
// tune melodies; not a part of the product.

#include "extraction/scoring/WavToNotes.h"

#include <iostream>

int main (int argc, char** argv)
{
    juce::String ext = "est";
    int threads = 0, failures = 0, done = 0;
    for (int i = 1; i < argc; ++i)
    {
        const juce::String arg (argv[i]);
        if ((arg == "--ext" || arg == "--threads") && i + 1 < argc)
        {
            const juce::String value (argv[++i]);
            if (arg == "--ext")
            {
                // Only a plain extension: one with other characters is refused rather than trimmed,
                // as a trimmed one ("AB1" to "1") would write over another run's notes.
                ext = value;
                if (ext.isEmpty() || !ext.containsOnly ("abcdefghijklmnopqrstuvwxyz0123456789"))
                {
                    std::cerr << "extract-wavs: --ext takes lowercase letters and digits only, not \"" << value
                              << "\"\n";
                    return 2;
                }
            }
            else
                threads = juce::jlimit (1, 64, value.getIntValue());
            continue;
        }
        const auto wav = juce::File::getCurrentWorkingDirectory().getChildFile (arg);
        if (!wav.existsAsFile())
        {
            std::cerr << arg << ": no such file\n";
            ++failures;
            continue;
        }
        const auto error = scoring::extractWavToNotes (wav, wav.withFileExtension (ext), threads);
        if (error.isNotEmpty())
        {
            std::cerr << arg << ": " << error << '\n';
            ++failures;
        }
        else
            ++done;
    }
    if (done + failures == 0)
        std::cerr << "usage: extract-wavs [--ext EXT] [--threads N] FILE.wav ...\n";
    return failures == 0 && done > 0 ? 0 : 1;
}
