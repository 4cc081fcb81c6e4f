// A second process for the Audio Send tests: hosts a Send on a bus and writes blocks of a ramp
// through its processBlock, both channels alike, then prints "written" and waits to be killed.
//   audiosend_writer <name prefix> <bus index> <blocks> <block size> <first value>
// Exit status 1 on bad arguments, 3 when the bus is mismatched or not mapped.
#include "audiosend/VoiceSendProcessor.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

int main (int argc, char** argv)
{
    if (argc != 6)
        return 1;
    const int index = std::atoi (argv[2]);
    const int blocks = std::atoi (argv[3]);
    const int blockSize = std::atoi (argv[4]);
    float value = (float)std::atof (argv[5]);
    if (blocks < 0 || blockSize < 1)
        return 1;

    quillotone::VoiceSendProcessor send (argv[1]);
    send.setBus (index);
    if (send.getEndpoint().isMismatched() || !send.getEndpoint().isOpen())
        return 3;
    send.prepareToPlay (48000.0, blockSize);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    for (int b = 0; b < blocks; ++b)
    {
        for (int i = 0; i < blockSize; ++i)
        {
            buffer.setSample (0, i, value);
            buffer.setSample (1, i, value);
            value += 1.0f;
        }
        send.processBlock (buffer, midi);
    }
    std::printf ("written\n");
    std::fflush (stdout);
    for (;;)
        ::pause();
}
