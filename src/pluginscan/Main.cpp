// quillotone-plugin-scan <path>: reads a VST3 file's descriptions in a process of its own, so a
// plug-in that crashes while it is scanned takes down only this process. The descriptions go to
// standard output as one XML document; the exit status is 0, or 2 when nothing was found.

#include "hosting/PluginScan.h"

#include <cstdio>

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: quillotone-plugin-scan <plug-in path>\n");
        return 64;
    }
    juce::ScopedJuceInitialiser_GUI framework;
    juce::MemoryOutputStream text;
    const int status = quillotone::pluginscan::runScanProgram (juce::String::fromUTF8 (argv[1]), text);
    std::fwrite (text.getData(), 1, text.getDataSize(), stdout);
    std::fflush (stdout);
    return status;
}
