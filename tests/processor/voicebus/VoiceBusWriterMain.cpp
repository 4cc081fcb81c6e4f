// A second process for the voice-bus tests: opens a bus as the writer and writes blocks of a ramp.
//   midiio_voicebus_writer <name prefix> <bus index> <blocks> <block size> <first value>
// Exit status 0 when every block was written, 2 when the bus did not open, 3 when mismatched.
#include "processor/voicebus/VoiceBus.h"

#include <cstdlib>
#include <vector>

int main (int argc, char** argv)
{
    if (argc != 6)
        return 1;
    quillotone::VoiceBus bus (argv[1]);
    const int index = std::atoi (argv[2]);
    const int blocks = std::atoi (argv[3]);
    const int blockSize = std::atoi (argv[4]);
    float value = (float)std::atof (argv[5]);
    if (!bus.open (index))
        return 2;
    if (bus.isMismatched())
        return 3;
    std::vector<float> block ((size_t)blockSize);
    for (int b = 0; b < blocks; ++b)
    {
        for (auto& s : block)
            s = value++;
        if (!bus.write (block.data(), blockSize, 44100.0))
            return 4;
    }
    return 0;
}
