#include "processor/QuillotoneAudioProcessor.h"

QuillotoneAudioProcessor::QuillotoneAudioProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)
                                .withInput ("Voice Sidechain", juce::AudioChannelSet::stereo(), false))
{
}

QuillotoneAudioProcessor::~QuillotoneAudioProcessor() = default;

void QuillotoneAudioProcessor::prepareToPlay (double, int) {}

void QuillotoneAudioProcessor::releaseResources() {}

bool QuillotoneAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto& out = layouts.getMainOutputChannelSet();
    return out == juce::AudioChannelSet::stereo() || out == juce::AudioChannelSet::mono();
}

void QuillotoneAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    buffer.clear();
}

juce::AudioProcessorEditor* QuillotoneAudioProcessor::createEditor()
{
    return new juce::GenericAudioProcessorEditor (*this);
}

void QuillotoneAudioProcessor::getStateInformation (juce::MemoryBlock&) {}

void QuillotoneAudioProcessor::setStateInformation (const void*, int) {}
