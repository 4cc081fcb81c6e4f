// Fuzz target for the processor's state loader (setStateInformation) fed untrusted bytes. Built as a libFuzzer binary with clang
// when QUILLOTONE_SKETCH_LIBFUZZER is on, for instance
//     cmake -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DQUILLOTONE_SANITIZE=address -DQUILLOTONE_SKETCH_LIBFUZZER=ON
//     ./build-fuzz/tests/sketch/sketch_state_fuzz -max_len=65536 -dict=tests/sketch/sketch.dict corpus/
// otherwise a small driver replays the files named on its command line through the same entry point
// (CTest runs it over the committed seed corpus and a fixed set of mutations of it).
//
// Each input is loaded, the state is written back and loaded again, and the restore jobs the loads
// posted are run, so the writer and the jobs see whatever the loader let through.

#include "processor/QuillotoneAudioProcessor.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <iterator>
#include <vector>

namespace
{
    // Created once and, under libFuzzer, never destroyed: the fuzzer ends the process itself, and
    // tearing JUCE down from static destructors is not safe.
    juce::ScopedJuceInitialiser_GUI* messages = nullptr;
    QuillotoneAudioProcessor* target = nullptr;

    void setUp()
    {
        if (target != nullptr)
            return;
        // The loader may save the settings file: keep it away from the user's own.
        auto home = juce::File::getSpecialLocation (juce::File::tempDirectory)
                        .getChildFile ("quillotone-sketch-fuzz-" + juce::String (juce::Time::currentTimeMillis()));
        home.createDirectory();
        setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
        messages = new juce::ScopedJuceInitialiser_GUI();
        target = new QuillotoneAudioProcessor();
        target->getBuiltInSynth().prepareToPlay (44100.0);
    }

    void tearDown()
    {
        delete target;
        target = nullptr;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
        delete messages;
        messages = nullptr;
    }
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    setUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    setUp();
    auto& p = *target;
    // Through the host's own entry point; the error it keeps tells whether the load was accepted.
    p.setStateInformation (data, (int)std::min<size_t> (size, 1u << 30));
    if (p.getLastSketchLoadError().isEmpty())
    {
        juce::MemoryBlock written;
        p.getStateInformation (written);
        juce::String again;
        if (!p.loadSketchState (written.getData(), (int)written.getSize(), again))
            std::abort(); // what the writer produced must always load
    }
    // Nothing renders here, so stand in for the audio thread: the instruments free what they
    // retired only once the audio side has taken the new state. A short synth block also plays the
    // sound the document set up.
    {
        static juce::AudioBuffer<float> buffer (2, 64);
        static juce::MidiBuffer midi;
        midi.clear();
        midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.8f), 0);
        p.getBuiltInSynth().renderNextBlock (buffer, midi);
    }
    for (int i = 0; i < 3; ++i)
    {
        p.getDrumKit().advanceRenderGeneration();
        p.getSampler().advanceRenderGeneration();
    }
    p.getDrumKit().collectRetired (false);
    p.getSampler().collectRetired();

    // Let the restore jobs the loads posted run; each turn of the loop runs one message, so the
    // loop is given a few milliseconds now and then rather than one turn per input.
    static int inputs = 0;
    if (++inputs % 8 == 0)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    return 0;
}

#ifndef QUILLOTONE_LIBFUZZER
namespace
{
    // Without libFuzzer the driver still explores a little past the seeds: a fixed number of
    // mutations of each seed, from a fixed random seed so that a failure repeats. Each mutation
    // flips, inserts, deletes, repeats or swaps bytes, or rewrites a number; half of them then fix
    // the container's length field so that the damage reaches the XML reader.
    std::vector<uint8_t> mutate (std::vector<uint8_t> bytes, juce::Random& random)
    {
        const int steps = 1 + random.nextInt (4);
        for (int step = 0; step < steps && !bytes.empty(); ++step)
        {
            const auto at = (size_t)random.nextInt ((int)bytes.size());
            switch (random.nextInt (7))
            {
                case 0: bytes[at] ^= (uint8_t)(1u << random.nextInt (8)); break;
                case 1: bytes.insert (bytes.begin() + (long)at, (uint8_t)random.nextInt (256)); break;
                case 2:
                    bytes.erase (bytes.begin() + (long)at,
                                 bytes.begin() + (long)std::min (bytes.size(), at + 1 + (size_t)random.nextInt (64)));
                    break;
                case 3:
                {
                    const auto end = std::min (bytes.size(), at + 1 + (size_t)random.nextInt (256));
                    const std::vector<uint8_t> piece (bytes.begin() + (long)at, bytes.begin() + (long)end);
                    bytes.insert (bytes.begin() + (long)end, piece.begin(), piece.end());
                    break;
                }
                case 4:
                {
                    const auto other = (size_t)random.nextInt ((int)bytes.size());
                    std::swap (bytes[at], bytes[other]);
                    break;
                }
                case 5:
                {
                    // A number in the text becomes a huge, negative or odd one.
                    static const char* const numbers[] = {"2147483647", "-2147483648", "99999999999", "-1",
                                                          "1e308",      "nan",         "0",           "65536"};
                    const std::string text = numbers[random.nextInt (8)];
                    auto digit = at;
                    while (digit < bytes.size() && (bytes[digit] < '0' || bytes[digit] > '9'))
                        ++digit;
                    auto end = digit;
                    while (end < bytes.size() && bytes[end] >= '0' && bytes[end] <= '9')
                        ++end;
                    bytes.erase (bytes.begin() + (long)digit, bytes.begin() + (long)end);
                    bytes.insert (bytes.begin() + (long)digit, text.begin(), text.end());
                    break;
                }
                default: bytes.resize (at); break;
            }
        }
        if (bytes.size() >= 9 && random.nextBool())
        {
            const auto length = (juce::uint32) (bytes.size() - 9);
            for (int i = 0; i < 4; ++i)
                bytes[4 + (size_t)i] = (uint8_t)(length >> (8 * i));
        }
        return bytes;
    }
} // namespace

// Arguments: the seed files, and optionally --mutations=N (mutations run per seed, after the seed).
int main (int argc, char** argv)
{
    int failures = 0, mutations = 0;
    std::vector<std::vector<uint8_t>> seeds;
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        if (arg.rfind ("--mutations=", 0) == 0)
        {
            mutations = std::max (0, std::atoi (arg.c_str() + 12));
            continue;
        }
        std::ifstream in (argv[i], std::ios::binary);
        if (!in)
        {
            std::printf ("%s: cannot read\n", argv[i]);
            ++failures;
            continue;
        }
        seeds.emplace_back ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char>());
        LLVMFuzzerTestOneInput (seeds.back().data(), seeds.back().size());
        std::printf ("%s: ok\n", argv[i]);
    }
    juce::Random random (20240611);
    for (const auto& seed : seeds)
        for (int m = 0; m < mutations; ++m)
        {
            const auto input = mutate (seed, random);
            LLVMFuzzerTestOneInput (input.data(), input.size());
        }
    if (mutations > 0)
        std::printf ("%d mutated inputs: ok\n", mutations * (int)seeds.size());
    tearDown();
    return failures == 0 && !seeds.empty() ? 0 : 1;
}
#endif
