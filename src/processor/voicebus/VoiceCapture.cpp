// The processor's input recorder: started for host feeding by prepareToPlay, switched to the
// standalone's audio device for the live voice, and the voice bus's mismatch recovery.

#include "processor/QuillotoneAudioProcessor.h"

namespace
{
    std::atomic<QuillotoneAudioProcessor::DeviceManagerLookup> deviceManagerLookup{nullptr};
}

void QuillotoneAudioProcessor::setStandaloneDeviceManagerLookup (DeviceManagerLookup lookup) noexcept
{
    deviceManagerLookup.store (lookup);
}

juce::AudioDeviceManager* QuillotoneAudioProcessor::getStandaloneDeviceManager() noexcept
{
    const auto lookup = deviceManagerLookup.load();
    return lookup != nullptr ? lookup() : nullptr;
}

void QuillotoneAudioProcessor::prepareVoiceInput()
{
    // A recorder already fed by a device or recording keeps going; startFromHost leaves it alone.
    inputRecorder.startFromHost (playHeadSampleRate, voiceAnalysisWanted.load());
    setVoiceCaptureTarget (&inputRecorder);
}

bool QuillotoneAudioProcessor::startVoiceCapture()
{
    voiceAnalysisWanted.store (true);
    if (auto* manager = getStandaloneDeviceManager())
        if (auto* device = manager->getCurrentAudioDevice();
            device != nullptr && device->getActiveInputChannels().countNumberOfSetBits() > 0)
        {
            inputRecorder.stopAnalysis();
            if (inputRecorder.startVoiceCapture (*manager, true))
                return true;
        }
    const double rate = getSampleRate() > 0.0 ? getSampleRate() : playHeadSampleRate;
    return inputRecorder.restartAnalysis (rate);
}

void QuillotoneAudioProcessor::stopVoiceCapture()
{
    voiceAnalysisWanted.store (false);
    inputRecorder.stopAnalysis();
}

void QuillotoneAudioProcessor::checkVoiceBusMismatch()
{
    auto& bus = voiceBusReader.getBus();
    if (bus.isOpen() && bus.isMismatched())
    {
        // Re-initialising remaps nothing, but the block must not read the header meanwhile.
        const juce::ScopedLock sl (processorLock);
        bus.checkMismatch (juce::Time::getMillisecondCounterHiRes());
    }
}

bool QuillotoneAudioProcessor::pushVoiceMidi (const juce::MidiMessage& m) noexcept
{
    const auto* bytes = m.getRawData();
    const int kind = m.getRawDataSize() > 0 ? (bytes[0] & 0xF0) : 0;
    const bool noteOrBend = kind == 0x80 || kind == 0x90 || kind == 0xE0;
    if (!noteOrBend && voiceMidi.waiting() >= decltype (voiceMidi)::maxWaiting - voiceMidiNoteReserve)
    {
        voiceMidiRefused.fetch_add (1);
        return false;
    }
    if (voiceMidi.push (m))
        return true;
    voiceMidiLost.fetch_add (1);
    return false;
}
