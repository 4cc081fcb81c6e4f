/*
 * Passes the track through unchanged while sending a mono, gain-adjusted copy of it to a voice
 * bus. processBlock builds that copy in scratch, which prepareToPlay must have sized, then meters
 * it and writes it to the bus. The settings are atomics shared with the audio thread. Opening,
 * closing and polling the bus happen under endpointMutex, which the audio thread never takes;
 * setBus keeps that thread out by suspending processing instead.
 */
#include "audiosend/VoiceSendProcessor.h"

#include "audiosend/VoiceSendEditor.h"
#include "settings/SafeFiles.h"

#include <cmath>

namespace quillotone
{
    namespace
    {
        // These names are the format of saved sessions. If the root name changes,
        // setStateInformation ignores states saved under the old one.
        const juce::Identifier stateRoot ("QuillotoneFX");
        const juce::Identifier busKey ("bus");
        const juce::Identifier enabledKey ("enabled");
        const juce::Identifier gainKey ("gainDb");
    } // namespace

    float sanitiseLoadedGainDb (double db) noexcept
    {
        // Checked before the limit, since a NaN would pass through jlimit unchanged. Infinities
        // also become 0 dB instead of an end of the range.
        if (!std::isfinite (db))
            return 0.0f;
        return (float)juce::jlimit ((double)VoiceSendProcessor::minGainDb, (double)VoiceSendProcessor::maxGainDb, db);
    }

    VoiceSendProcessor::VoiceSendProcessor (std::string busNamePrefix)
        : juce::AudioProcessor (BusesProperties()
                                    .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                    .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
          bus (std::move (busNamePrefix))
    {
        // Bus A at once, so a Send that is never prepared already holds its mapping.
        bus.open (0);
    }

    VoiceSendProcessor::~VoiceSendProcessor()
    {
        const std::lock_guard<std::mutex> lock (endpointMutex);
        bus.close();
    }

    juce::AudioProcessorEditor* VoiceSendProcessor::createEditor()
    {
        return new VoiceSendEditor (*this);
    }

    void VoiceSendProcessor::prepareToPlay (double newSampleRate, int maximumExpectedSamplesPerBlock)
    {
        sampleRate = newSampleRate;
        // Room for twice the announced block, for hosts that send a little more than they said.
        const int size = 2 * juce::jmax (64, maximumExpectedSamplesPerBlock);
        if (scratch.getNumChannels() != 1 || scratch.getNumSamples() != size)
            scratch.setSize (1, size);
    }

    bool VoiceSendProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
    {
        const auto in = layouts.getMainInputChannelSet();
        const auto out = layouts.getMainOutputChannelSet();
        // Input and output have to match because processBlock leaves the audio as it is and never
        // converts between mono and stereo.
        if (in.isDisabled() || out.isDisabled() || in != out)
            return false;
        return in == juce::AudioChannelSet::mono() || in == juce::AudioChannelSet::stereo();
    }

    void VoiceSendProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
    {
        juce::ScopedNoDenormals noDenormals;

        const int n = buffer.getNumSamples();
        const int channels = juce::jmin (buffer.getNumChannels(), getTotalNumInputChannels());
        // A block larger than scratch is neither metered nor sent, as growing the buffer here
        // would allocate on the audio thread. The track itself still passes through.
        if (n <= 0 || channels <= 0 || n > scratch.getNumSamples())
            return;

        // Mono mix: the average of the input channels.
        float* mix = scratch.getWritePointer (0);
        juce::FloatVectorOperations::copy (mix, buffer.getReadPointer (0), n);
        for (int ch = 1; ch < channels; ++ch)
            juce::FloatVectorOperations::add (mix, buffer.getReadPointer (ch), n);
        // Samples of 0.8 and 0.4 become 0.6. Dividing by the channel count keeps the mix no louder
        // than the loudest channel.
        if (channels > 1)
            juce::FloatVectorOperations::multiply (mix, 1.0f / (float)channels, n);

        const float db = gainDb.load();
        // Converts dB to a factor: -6 dB gives about 0.5. At -100 dB or below, the factor is
        // exactly zero.
        const float g = db > -100.0f ? std::pow (10.0f, db * 0.05f) : 0.0f;
        // A factor this close to one skips the multiplication.
        if (std::abs (g - 1.0f) > 0.001f)
            juce::FloatVectorOperations::multiply (mix, g, n);

        // Metered also while paused or without a bus, so the meter shows what would be sent.
        const auto range = juce::FloatVectorOperations::findMinAndMax (mix, n);
        // The largest magnitude on either side of zero, after the gain: a range from -0.8 to 0.3
        // stores 0.8.
        peak.store (juce::jmax (-range.getStart(), range.getEnd()));

        // The endpoint itself declines while the view is missing or the layout is foreign.
        if (enabled.load())
            bus.write (mix, n, sampleRate);
    }

    void VoiceSendProcessor::setBus (int index)
    {
        const int clamped = VoiceBus::clampBusIndex (index);
        const std::lock_guard<std::mutex> lock (endpointMutex);
        // The same bus is left alone only while it is open, so choosing it again retries an
        // earlier failed open.
        if (clamped == busIndex.load() && bus.isOpen())
            return;

        // Suspending takes the callback lock, so a block in flight finishes first; the remapping
        // itself runs outside that lock. A host's own suspension is left as it was.
        const bool wasSuspended = isSuspended();
        suspendProcessing (true);
        busIndex.store (clamped);
        bus.open (clamped);
        if (!wasSuspended)
            suspendProcessing (false);
    }

    VoiceSendProcessor::BusReading VoiceSendProcessor::pollBus (double nowMs)
    {
        const std::lock_guard<std::mutex> lock (endpointMutex);
        BusReading reading;
        // The mutex stops setBus from replacing the mapping between this check and the header
        // reads below.
        reading.mismatched = bus.checkMismatch (nowMs);
        reading.mapped = bus.isOpen();
        // Without a header, the heartbeat and rate keep the values BusReading starts with.
        if (auto* header = bus.getHeader())
        {
            reading.readerHeartbeat =
                std::atomic_ref<std::uint64_t> (header->readerHeartbeat).load (std::memory_order_acquire);
            reading.writerSampleRate =
                std::atomic_ref<double> (header->writerSampleRate).load (std::memory_order_relaxed);
        }
        return reading;
    }

    void VoiceSendProcessor::getStateInformation (juce::MemoryBlock& destination)
    {
        juce::XmlElement state (stateRoot);
        state.setAttribute (busKey, busIndex.load());
        state.setAttribute (enabledKey, enabled.load() ? 1 : 0);
        state.setAttribute (gainKey, (double)gainDb.load());
        copyXmlToBinary (state, destination);
    }

    void VoiceSendProcessor::setStateInformation (const void* data, int sizeInBytes)
    {
        if (data == nullptr)
            return;
        const auto state = getXmlFromBinary (data, sizeInBytes);
        if (state == nullptr || !state->hasTagName (stateRoot))
            return;

        // A missing or non-numeric bus reads as 0, the first bus. A missing enabled flag means
        // sending, and a missing gain means 0 dB.
        setBus (state->getStringAttribute (busKey).getIntValue());
        enabled.store (state->getBoolAttribute (enabledKey, true));
        gainDb.store (sanitiseLoadedGainDb (safefiles::doubleAttribute (*state, gainKey, 0.0)));
    }
} // namespace quillotone
