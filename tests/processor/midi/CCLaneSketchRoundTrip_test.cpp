/*
 * Takes the state of a fresh processor, swaps its lanes for the four in lanesXml and loads the
 * result into a second processor. That one plays four blocks under a fake play head, while its
 * MIDI output and slot changes are recorded. Its state is then saved and the lane section compared
 * with the one that went in, so loading, playback and saving are tested on the same data.
 */
#include "processor/QuillotoneAudioProcessor.h"
#include "support/ProcessorRig.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

// Lanes for pitch bend, channel pressure, a host parameter slot and a controller on every channel
// are read from a sketch, played through the processor and written back as they were read.
namespace
{
    struct RecordingSlots : quillotone::SlotChangeListener
    {
        // Keeps the last value per slot; a slot that never moved has no entry, which the count
        // check in the test relies on.
        void mappableSlotChanged (int slot, float value) noexcept override { moved[slot] = value; }
        std::map<int, float> moved;
    };

    // Negative cc numbers mark the lanes that are not plain controllers: -1 is pitch bend, -2
    // channel pressure and -1000 host slot 0. Channels count from 1, and ch="0" stands for all
    // sixteen.
    const char* lanesXml = R"(<CCLanes>)"
                           R"(<CCLane id="1" cc="-1" ch="1" name="Bend" color="-14498466" defVal="1.0"/>)"
                           R"(<CCLane id="2" cc="-2" ch="16" name="Pressure" color="-14498466" defVal="0.5"/>)"
                           R"(<CCLane id="3" cc="-1000" ch="1" name="Slot" color="-14498466" defVal="0.25"/>)"
                           R"(<CCLane id="4" cc="7" ch="0" name="Volume" color="-14498466" defVal="0.75"/>)"
                           R"(</CCLanes>)";

    std::unique_ptr<juce::XmlElement> stateOf (QuillotoneAudioProcessor& p)
    {
        juce::MemoryBlock data;
        p.getStateInformation (data);
        return juce::AudioProcessor::getXmlFromBinary (data.getData(), (int)data.getSize());
    }
} // namespace

TEST (CCLaneSketchRoundTrip, SpecialLanesLoadPlayAndAreWrittenBackUnchanged)
{
    QuillotoneAudioProcessor writer (ProcessorVariant::midiEffect);
    auto sketch = stateOf (writer);
    ASSERT_NE (sketch, nullptr);
    // Removes every existing section, so that the one added below is the only one the loader can
    // find.
    while (auto* old = sketch->getChildByName ("CCLanes"))
        sketch->removeChildElement (old, true);
    auto section = juce::parseXML (lanesXml);
    ASSERT_NE (section, nullptr);
    // The sketch takes ownership of the element it is given, so it gets a copy; section is still
    // needed for the comparison at the end.
    sketch->addChildElement (new juce::XmlElement (*section));
    juce::MemoryBlock data;
    juce::AudioProcessor::copyXmlToBinary (*sketch, data);

    QuillotoneAudioProcessor processor (ProcessorVariant::midiEffect);
    testenv::FakePlayHead head;
    head.present = true;
    head.playing = true;
    RecordingSlots slots;
    processor.setPlayHead (&head);
    processor.setParameterMappingTarget (&slots);
    processor.prepareToPlay (48000.0, 512);
    processor.setStateInformation (data.getData(), (int)data.getSize());
    ASSERT_EQ (processor.getLiveSequence().getCCLanes().size(), 4u);

    std::vector<std::vector<int>> out;
    juce::AudioBuffer<float> buffer (2, 512);
    for (int b = 0; b < 4; ++b)
    {
        // One quarter note is 24000 samples at 48 kHz and 120 BPM, so block 1 starts at 512 /
        // 24000 = 0.0213 quarters.
        head.ppq = b * 512.0 / 24000.0;
        juce::MidiBuffer midi;
        buffer.clear();
        processor.processBlock (buffer, midi);
        for (const auto m : midi)
            if (m.numBytes > 0 && (m.data[0] & 0xF0) != 0x80 && (m.data[0] & 0xF0) != 0x90)
                out.emplace_back (m.data, m.data + m.numBytes);
    }
    // head and slots are declared after the processor and so destroyed before it; clearing both
    // pointers keeps it from holding dead ones.
    processor.setParameterMappingTarget (nullptr);
    processor.setPlayHead (nullptr);

    auto count = [&] (const std::vector<int>& bytes) { return std::count (out.begin(), out.end(), bytes); };
    EXPECT_EQ (count ({0xE0, 0x7F, 0x7F}), 1) << "pitch bend to the top on channel 1";
    // Values scale to 7 bits with rounding: 0.5 * 127 = 63.5 gives 64, and the 0.75 of the volume
    // lane gives 95.
    EXPECT_EQ (count ({0xDF, 64}), 1) << "channel pressure on channel 16";
    for (int ch = 0; ch < 16; ++ch)
        EXPECT_EQ (count ({0xB0 | ch, 7, 95}), 1) << "CC7 on channel " << ch + 1;
    EXPECT_EQ (count ({0xB0, 0, 127}) + count ({0xB0, 0, 0}), 0) << "nothing turned into Bank Select";
    // Must come before the lookup below, because operator[] would add a missing slot with value 0.
    ASSERT_EQ (slots.moved.count (0), 1u) << "host parameter slot 0 moved";
    EXPECT_NEAR (slots.moved[0], 0.25f, 1e-6f);

    auto written = stateOf (processor);
    ASSERT_NE (written, nullptr);
    const auto* back = written->getChildByName ("CCLanes");
    ASSERT_NE (back, nullptr);
    const auto format = juce::XmlElement::TextFormat().singleLine().withoutHeader();
    // Compares text, so attribute order and number formatting must survive as well: "1.0" may not
    // come back as "1".
    EXPECT_EQ (back->toString (format), section->toString (format));
}
