// Fuzz target for loading a sketch state from untrusted bytes. Built as a libFuzzer binary with clang
// when QUILLOTONE_SKETCH_LIBFUZZER is on, for instance
//     cmake -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DQUILLOTONE_SANITIZE=address -DQUILLOTONE_SKETCH_LIBFUZZER=ON
//     ./build-fuzz/tests/sketch/sketch_state_fuzz -max_len=65536 -dict=tests/sketch/sketch.dict corpus/
// otherwise a small driver replays the files named on its command line (CTest runs it over the
// committed seed corpus).
//
// Each input is loaded, the state is written back and loaded again, and the restore jobs the loads
// posted are run, so the writer and the jobs see whatever the loader let through.

#include "processor/QuillotoneAudioProcessor.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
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
    juce::String why;
    if (p.loadSketchState (data, (int)std::min<size_t> (size, 1u << 30), why))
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
int main (int argc, char** argv)
{
    int failures = 0;
    for (int i = 1; i < argc; ++i)
    {
        std::ifstream in (argv[i], std::ios::binary);
        if (!in)
        {
            std::printf ("%s: cannot read\n", argv[i]);
            ++failures;
            continue;
        }
        const std::vector<uint8_t> bytes ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char>());
        LLVMFuzzerTestOneInput (bytes.data(), bytes.size());
        std::printf ("%s: ok\n", argv[i]);
    }
    tearDown();
    return failures == 0 ? 0 : 1;
}
#endif
