/*
 * Implements the processors behind the test plug-ins: sine synths, a generator of constant levels,
 * a gain, a MIDI transposer and a synth that crashes or stalls on request. create builds the one
 * asked for, and a common base gives them their XML state and passes editor questions on to
 * TestEditors. Environment variables supply starting values and choose the fault. In the synths a
 * block is rendered in stretches between MIDI events: each event changes the voices or the
 * per-channel arrays, and the next stretch reads them. The faults end in one crash routine that
 * makes the process die by a segmentation fault, even under a sanitizer.
 */
#include "TestPlugins.h"

#include "TestEditors.h"

#include <atomic>
#include <csignal>
#include <cstring>
#include <dlfcn.h>
#include <sys/mman.h>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <thread>

namespace testplugins
{
    namespace
    {
        // An unset variable and one set to nothing both come back as an empty string, so callers
        // can't tell them apart.
        juce::String env (const char* name)
        {
            const char* v = std::getenv (name);
            return v != nullptr ? juce::String (v) : juce::String();
        }

        // The fallback is used only for an unset or empty variable. Text that isn't a number reads
        // as 0, so callers that need a range clamp the result themselves.
        int envInt (const char* name, int fallback)
        {
            const auto v = env (name);
            return v.isNotEmpty() ? v.getIntValue() : fallback;
        }

        // Parameters saved by ID, the same way by every test plug-in.
        void writeParameters (juce::AudioProcessor& p, juce::XmlElement& xml)
        {
            // getValue is the normalised 0 to 1 value, not the one shown to a user: a bend range
            // of 48 within 1 to 96 is stored as 47 / 95, about 0.495. readParameters hands the
            // same scale back, so the two must change together, and changing a parameter's range
            // changes what an older state means.
            for (auto* parameter : p.getParameters())
                if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter))
                    xml.setAttribute (withId->paramID, (double)parameter->getValue());
        }

        // A parameter whose ID isn't in the XML keeps its current value, so a state saved before a
        // parameter was added still loads. Attributes that match no parameter are ignored.
        void readParameters (juce::AudioProcessor& p, const juce::XmlElement& xml)
        {
            for (auto* parameter : p.getParameters())
                if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter))
                    if (xml.hasAttribute (withId->paramID))
                        parameter->setValueNotifyingHost ((float)xml.getDoubleAttribute (withId->paramID));
        }

        // Common base of the test processors. A subclass adds its parameters in its constructor,
        // sets defaultEditor if it wants an editor without being asked, and supplies processBlock.
        class TestProcessor : public juce::AudioProcessor
        {
        public:
            TestProcessor (const juce::String& n, const BusesProperties& buses) : juce::AudioProcessor (buses), name (n) {}

            const juce::String getName() const override { return name; }
            double getTailLengthSeconds() const override { return 0.0; }
            bool acceptsMidi() const override { return true; }
            bool producesMidi() const override { return false; }
            // QUILLOTONE_TEST_EDITOR's editor, or this plug-in's own default.
            juce::AudioProcessorEditor* createEditor() override { return createTestEditor (*this, defaultEditor); }
            bool hasEditor() const override { return hasTestEditor (defaultEditor); }
            int getNumPrograms() override { return 1; }
            int getCurrentProgram() override { return 0; }
            void setCurrentProgram (int) override {}
            const juce::String getProgramName (int) override { return {}; }
            void changeProgramName (int, const juce::String&) override {}
            void prepareToPlay (double rate, int) override { sampleRate = rate; }
            void releaseResources() override {}

            void getStateInformation (juce::MemoryBlock& block) override
            {
                // Parameters go in first and the subclass's extras after them as attributes of the
                // same element, so an extra must not use the name of a parameter ID or it would
                // overwrite that value.
                juce::XmlElement xml ("TestPluginState");
                writeParameters (*this, xml);
                writeExtraState (xml);
                copyXmlToBinary (xml, block);
            }

            void setStateInformation (const void* data, int size) override
            {
                // Data that isn't JUCE's binary XML gives a null pointer and leaves the processor
                // as it was. Only parameters are read back; whatever writeExtraState added is for
                // the host or a test to inspect.
                if (auto xml = getXmlFromBinary (data, size))
                    readParameters (*this, *xml);
            }

            static BusesProperties stereoOut()
            {
                return BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true);
            }
            static BusesProperties monoOut()
            {
                return BusesProperties().withOutput ("Output", juce::AudioChannelSet::mono(), true);
            }

        protected:
            virtual void writeExtraState (juce::XmlElement&) {}

            juce::String name;
            // Read when the host asks about an editor, not at construction, so a subclass
            // constructor can still change it after its base has set it.
            EditorMode defaultEditor = EditorMode::none;
            // Holds a usable rate until prepareToPlay supplies the real one, since the synth
            // divides by it. Subclasses that override prepareToPlay don't call the base, so each
            // has to store the rate itself.
            double sampleRate = 44100.0;
        };

        //==========================================================================================
        // A sine per note, MPE aware. Pitch bend per channel (or, with "MPE Enabled" off, the last
        // bend of any channel for every note); the bend range may follow RPN 0.
        class SineSynth : public TestProcessor
        {
        public:
            SineSynth (const juce::String& n, const BusesProperties& buses, bool mpeByDefault)
                : TestProcessor (n, buses)
            {
                // addParameter hands ownership to the processor; the members are plain pointers
                // for quick access. The number beside each ID is JUCE's parameter version hint.
                addParameter (mpeEnabled = new juce::AudioParameterBool ({"mpeEnabled", 1}, "MPE Enabled", mpeByDefault));
                addParameter (bendRange = new juce::AudioParameterInt ({"bendRange", 1}, "Pitch Bend Range", 1, 96,
                                                                       juce::jlimit (1, 96, envInt ("QUILLOTONE_TEST_SINE_RANGE", 48))));
                addParameter (followRpn = new juce::AudioParameterBool ({"followRpn", 1}, "Follow RPN",
                                                                        envInt ("QUILLOTONE_TEST_SINE_FOLLOW_RPN", 0) != 0));
                addParameter (level = new juce::AudioParameterFloat ({"level", 1}, "Level", 0.0f, 1.0f, 0.5f));
                addParameter (noise = new juce::AudioParameterBool ({"noise", 1}, "Noise", false));
                addParameter (pressureToLevel = new juce::AudioParameterBool ({"pressureLevel", 1}, "Pressure To Level", false));
                addParameter (cc74Harmonic = new juce::AudioParameterBool ({"cc74Harmonic", 1}, "CC74 Harmonic", false));
                addParameter (polyphony = new juce::AudioParameterInt ({"polyphony", 1}, "Polyphony", 1, 32, 16));
                addParameter (drift = new juce::AudioParameterFloat ({"drift", 1}, "Drift", 0.0f, 1.0f, 0.0f));
                defaultEditor = EditorMode::generic;
                for (auto& b : bend)
                    b = 0.0f;
                // Full pressure is the resting value, so with "Pressure To Level" on, a channel
                // that has sent no pressure yet plays at its normal level instead of being silent.
                for (auto& p : pressure)
                    p = 1.0f;
                for (auto& t : timbre)
                    t = 0.0f;
            }

            // Mono, stereo or a disabled bus will do, because render writes the same sample to
            // every channel the buffer has.
            bool isBusesLayoutSupported (const BusesLayout& layout) const override
            {
                for (const auto& set : layout.outputBuses)
                    if (!set.isDisabled() && set != juce::AudioChannelSet::mono() && set != juce::AudioChannelSet::stereo())
                        return false;
                return true;
            }

            void prepareToPlay (double rate, int) override
            {
                sampleRate = rate;
                // Drops sounding notes so none carries over into the new run. Bend, pressure,
                // timbre and the RPN selection are kept.
                for (auto& v : voices)
                    v = {};
            }

            // Splits the block at each event so that changes land on their exact sample. In a
            // block of 512 with a note-on at 100, samples 0 to 99 are rendered with the old state,
            // the note is started, and 100 to 511 are rendered with it sounding. Events sharing a
            // position give empty stretches, which render skips.
            void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override
            {
                beforeBlock();
                buffer.clear();
                int done = 0;
                for (const auto meta : midi)
                {
                    // Clamped so that a position outside the block can't make render write past
                    // the buffer; an event at or after the end takes effect from the next block.
                    const int at = juce::jlimit (0, buffer.getNumSamples(), meta.samplePosition);
                    render (buffer, done, at - done);
                    done = at;
                    handle (meta.getMessage());
                }
                render (buffer, done, buffer.getNumSamples() - done);
                // One parameter moves by itself, as some synths' modulated controls do.
                drift->setValueNotifyingHost (std::fmod (drift->get() + 0.01f, 1.0f));
            }

        protected:
            // Called at the start of each block, before the buffer is cleared, so a subclass can
            // step in ahead of any rendering.
            virtual void beforeBlock() {}

        private:
            // A note of -1 marks a free slot. That is the default, so assigning {} to a voice both
            // silences and frees it.
            struct Voice
            {
                int channel = 0, note = -1;
                double phase = 0.0, phase2 = 0.0;
                float amp = 0.0f, velocity = 0.0f;
                bool releasing = false;
                std::uint64_t age = 0;
            };

            void handle (const juce::MidiMessage& m)
            {
                // Messages without a channel, such as system exclusive, report 0 and are clamped
                // to the first channel, which keeps the array index within 0 to 15.
                const int ch = juce::jlimit (1, 16, m.getChannel()) - 1;
                if (m.isNoteOn())
                    startVoice (ch, m.getNoteNumber(), m.getFloatVelocity());
                else if (m.isNoteOff())
                {
                    // Only marks the voice; render fades it out and frees it. Every voice with
                    // this note and channel is released, so a note struck twice needs a single
                    // note-off.
                    for (auto& v : voices)
                        if (v.note == m.getNoteNumber() && v.channel == ch && !v.releasing)
                            v.releasing = true;
                }
                else if (m.isPitchWheel())
                {
                    // Maps the 14-bit wheel to -1 up to just under 1: 8192 is no bend, 12288 gives
                    // 0.5 and 0 gives -1. The range in semitones is applied later in render, so a
                    // new range also moves notes already sounding.
                    const float value = (float)(m.getPitchWheelValue() - 8192) / 8192.0f;
                    // With MPE off the value goes to all sixteen channels, so render can look up
                    // the voice's own channel in either mode.
                    if (mpeEnabled->get())
                        bend[(size_t)ch] = value;
                    else
                        for (auto& b : bend)
                            b = value;
                }
                else if (m.isChannelPressure())
                    pressure[(size_t)ch] = (float)m.getChannelPressureValue() / 127.0f;
                else if (m.isController())
                    controller (ch, m.getControllerNumber(), m.getControllerValue());
                else if (m.isAllNotesOff() || m.isAllSoundOff())
                    for (auto& v : voices)
                        v = {};
            }

            // Controllers 101 and 100 select a registered parameter per channel and controller 6
            // sets its value. Sending 0, 0 and then 24 makes the bend range 24 semitones, provided
            // "Follow RPN" is on. The selection is kept for each channel, but there is one range
            // for the whole synth.
            void controller (int ch, int number, int value)
            {
                if (number == 74)
                    timbre[(size_t)ch] = (float)value / 127.0f;
                else if (number == 101)
                    rpnHigh[(size_t)ch] = value;
                else if (number == 100)
                    rpnLow[(size_t)ch] = value;
                else if (number == 6 && rpnHigh[(size_t)ch] == 0 && rpnLow[(size_t)ch] == 0 && followRpn->get())
                    *bendRange = juce::jlimit (1, 96, value);
                else if (number == 123 || number == 120)
                    for (auto& v : voices)
                        v = {};
                else if (number == 20)
                {
                    // A received controller moves "Level" as a real gesture, as a user's hand would; the
                    // framework passes gestures on from the plug-in's message thread only.
                    juce::MessageManager::callAsync (
                        [alive = alive, p = level, v = (float)value / 127.0f]
                        {
                            if (!alive->load())
                                return;
                            p->beginChangeGesture();
                            p->setValueNotifyingHost (v);
                            p->endChangeGesture();
                        });
                }
            }

            // Takes the first free slot within the polyphony limit, or else steals the oldest
            // voice there. With a limit of 2 and ages 5 and 6 sounding, the voice with age 5 is
            // replaced. Lowering the limit doesn't cut notes: voices in higher slots are still
            // rendered until they are released, but no new note goes there.
            void startVoice (int ch, int note, float velocity)
            {
                const int limit = polyphony->get();
                Voice* chosen = nullptr;
                for (int i = 0; i < limit; ++i)
                    if (voices[(size_t)i].note < 0)
                    {
                        chosen = &voices[(size_t)i];
                        break;
                    }
                if (chosen == nullptr)
                    for (int i = 0; i < limit; ++i)
                        if (chosen == nullptr || voices[(size_t)i].age < chosen->age)
                            chosen = &voices[(size_t)i];
                *chosen = {};
                chosen->channel = ch;
                chosen->note = note;
                chosen->velocity = velocity;
                // The counter only goes up and is raised before use, so a smaller age always means
                // an earlier start.
                chosen->age = ++ages;
            }

            // Adds up the voices for count samples from start. Parameters are read once per call,
            // so a change made while a stretch is rendering is heard from the next one.
            void render (juce::AudioBuffer<float>& buffer, int start, int count)
            {
                if (count <= 0)
                    return;
                const float gain = level->get();
                const bool withNoise = noise->get(), withPressure = pressureToLevel->get(), withTimbre = cc74Harmonic->get();
                const double range = bendRange->get();
                // Steps per sample: a note reaches full level in 64 samples and fades from full in
                // 256. The fade is linear from wherever the level stands, so a note released at
                // half level is gone after 128.
                const float attack = 1.0f / 64.0f, release = 1.0f / 256.0f;
                for (int s = start; s < start + count; ++s)
                {
                    float out = 0.0f;
                    for (auto& v : voices)
                    {
                        if (v.note < 0)
                            continue;
                        v.amp = v.releasing ? v.amp - release : juce::jmin (1.0f, v.amp + attack);
                        // Only a releasing voice can get here, since the first attack step is
                        // already above zero. Resetting it makes the slot free for startVoice.
                        if (v.amp <= 0.0f)
                        {
                            v = {};
                            continue;
                        }
                        // Bend is added in semitones before the conversion to frequency. Note 69
                        // with a bend of 0.5 and a range of 48 gives pitch 93, two octaves up, so
                        // 1760 Hz.
                        const double pitch = v.note + bend[(size_t)v.channel] * range;
                        const double freq = 440.0 * std::pow (2.0, (pitch - 69.0) / 12.0);
                        // Phase counts cycles and is wrapped to stay below 1, so it keeps its
                        // precision on long notes. Accumulating it, instead of working it out from
                        // time, also keeps the wave continuous while the pitch bends.
                        v.phase = std::fmod (v.phase + freq / sampleRate, 1.0);
                        v.phase2 = std::fmod (v.phase2 + 2.0 * freq / sampleRate, 1.0);
                        float sample = (float)std::sin (juce::MathConstants<double>::twoPi * v.phase);
                        if (withTimbre)
                            sample += timbre[(size_t)v.channel] * (float)std::sin (juce::MathConstants<double>::twoPi * v.phase2);
                        float a = v.amp * v.velocity;
                        if (withPressure)
                            a *= pressure[(size_t)v.channel];
                        out += a * sample;
                    }
                    if (withNoise)
                    {
                        // The unsigned multiplication wraps by definition, and the start value is
                        // fixed, so a new instance gives the same noise each time. The upper 24
                        // bits are scaled to -1 up to just under 1, then halved.
                        noiseState = noiseState * 1664525u + 1013904223u;
                        out += ((float)(noiseState >> 8) / 8388608.0f - 1.0f) * 0.5f;
                    }
                    out *= gain;
                    for (int c = 0; c < buffer.getNumChannels(); ++c)
                        buffer.setSample (c, s, out);
                }
            }

            juce::AudioParameterBool *mpeEnabled, *followRpn, *noise, *pressureToLevel, *cc74Harmonic;
            juce::AudioParameterInt *bendRange, *polyphony;
            juce::AudioParameterFloat *level, *drift;
            std::array<Voice, 32> voices{};
            std::array<float, 16> bend{}, pressure{}, timbre{};
            std::array<int, 16> rpnHigh{}, rpnLow{};
            std::uint64_t ages = 0;
            std::uint32_t noiseState = 12345;

        public:
            // Runs before the members and the base class with its parameters are destroyed, so a
            // controller gesture still waiting in the message queue finds the flag cleared and
            // does nothing.
            ~SineSynth() override { alive->store (false); }

        private:
            std::shared_ptr<std::atomic<bool>> alive = std::make_shared<std::atomic<bool>> (true);
        };


        //==========================================================================================
        class FaultSynth : public SineSynth
        {
        public:
            FaultSynth() : SineSynth ("Test Fault", stereoOut(), true), mode (env ("QUILLOTONE_TEST_FAULT"))
            {
                // Set after the base constructor has chosen the generic editor, so this plug-in
                // offers none unless it is asked to.
                defaultEditor = EditorMode::none;
                faultAfter = envInt ("QUILLOTONE_TEST_FAULT_BLOCKS", 2);
                marker = env ("QUILLOTONE_TEST_FAULT_MARKER");
                if (mode == "slow")
                    std::this_thread::sleep_for (std::chrono::seconds (2));
            }

            ~FaultSynth() override
            {
                // The marker file is written only when the destructor really runs, so a host can
                // tell an orderly teardown from a process that was killed or left the instance
                // behind.
                if (marker.isNotEmpty())
                    juce::File (marker).replaceWithText ("destroyed");
            }

            void setStateInformation (const void* data, int size) override
            {
                if (mode == "state")
                    crashAsFromABadPointer();
                SineSynth::setStateInformation (data, size);
            }

            // The "editor" fault has to claim an editor, or a host would never call createEditor
            // and reach the crash.
            bool hasEditor() const override { return mode == "editor" || SineSynth::hasEditor(); }
            juce::AudioProcessorEditor* createEditor() override
            {
                if (mode == "editor")
                    crashAsFromABadPointer();
                return SineSynth::createEditor();
            }

        protected:
            void beforeBlock() override
            {
                // With the default of 2, two blocks play and the third crashes; 0 crashes on the
                // first. Blocks are counted only in "process" mode.
                if (mode == "process" && ++blocks > faultAfter)
                    crashAsFromABadPointer();
            }

        private:
            juce::String mode, marker;
            int faultAfter = 2, blocks = 0;
        };

        //==========================================================================================
        // Three stereo buses, the two extra ones off until the host enables them; channel k
        // carries the constant 0.01 x (k + 1), so a host's fold-down can be checked exactly.
        class SixOut : public TestProcessor
        {
        public:
            SixOut()
                : TestProcessor ("Test Six Out", BusesProperties()
                                                     .withOutput ("Main", juce::AudioChannelSet::stereo(), true)
                                                     .withOutput ("Aux 1", juce::AudioChannelSet::stereo(), false)
                                                     .withOutput ("Aux 2", juce::AudioChannelSet::stereo(), false))
            {
            }
            bool isBusesLayoutSupported (const BusesLayout& layout) const override
            {
                for (const auto& set : layout.outputBuses)
                    if (!set.isDisabled() && set != juce::AudioChannelSet::stereo())
                        return false;
                return true;
            }
            void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override
            {
                // The channel number runs on across the enabled buses: with Main and Aux 1 on,
                // Main carries 0.01 and 0.02 and Aux 1 carries 0.03 and 0.04.
                for (int c = 0; c < buffer.getNumChannels(); ++c)
                    juce::FloatVectorOperations::fill (buffer.getWritePointer (c), 0.01f * (float)(c + 1), buffer.getNumSamples());
            }
        };

        //==========================================================================================
        class Gain : public TestProcessor
        {
        public:
            Gain()
                : TestProcessor ("Test Gain", BusesProperties()
                                                  .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                                  .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
            {
                addParameter (gain = new juce::AudioParameterFloat ({"gain", 1}, "Gain", 0.0f, 1.0f, 0.5f));
                addParameter (latency = new juce::AudioParameterInt ({"latency", 1}, "Latency", 0, 8192,
                                                                     envInt ("QUILLOTONE_TEST_GAIN_LATENCY", 0)));
                // Latency is reported here and again in prepareToPlay, so a change to the
                // parameter reaches the host the next time it prepares the plug-in. It is only a
                // reported figure: processBlock does not delay the audio.
                setLatencySamples (latency->get());
            }
            void prepareToPlay (double rate, int) override
            {
                sampleRate = rate;
                setLatencySamples (latency->get());
            }
            void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override
            {
                // Counts the events that arrive so a test can read the total from the saved state.
                // It is atomic because the state may be asked for on another thread while audio
                // runs.
                midiEvents.fetch_add (midi.getNumEvents());
                buffer.applyGain (gain->get());
            }

        protected:
            void writeExtraState (juce::XmlElement& xml) override { xml.setAttribute ("midiEvents", midiEvents.load()); }

        private:
            juce::AudioParameterFloat* gain;
            juce::AudioParameterInt* latency;
            std::atomic<int> midiEvents{0};
        };

        //==========================================================================================
        class Transpose : public TestProcessor
        {
        public:
            // Has no audio buses at all; it reports itself as a MIDI effect and works on the MIDI
            // buffer alone.
            Transpose() : TestProcessor ("Test Transpose", BusesProperties())
            {
                addParameter (semitones = new juce::AudioParameterInt ({"semitones", 1}, "Semitones", -24, 24,
                                                                       envInt ("QUILLOTONE_TEST_TRANSPOSE", 12)));
            }
            bool producesMidi() const override { return true; }
            bool isMidiEffect() const override { return true; }
            void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override
            {
                buffer.clear();
                out.clear();
                for (const auto meta : midi)
                {
                    auto m = meta.getMessage();
                    // Only the note number changes; other messages pass through, and every event
                    // keeps its position. The result is held within 0 to 127, so with the default
                    // of 12, note 120 becomes 127 and not 132.
                    if (m.isNoteOnOrOff())
                        m.setNoteNumber (juce::jlimit (0, 127, m.getNoteNumber() + semitones->get()));
                    out.addEvent (m, meta.samplePosition);
                }
                // The result is built in a second buffer because the incoming one is being read,
                // then exchanged with it, which avoids copying the events back.
                midi.swapWith (out);
            }

            void prepareToPlay (double rate, int) override
            {
                sampleRate = rate;
                out.ensureSize (65536);
            }

        private:
            juce::AudioParameterInt* semitones;
            juce::MidiBuffer out;
        };

        // Whether the memory-fault action is a sanitizer runtime's own handler, which would report
        // the fault and exit with a status instead of the death by signal a host looks for.
        bool faultActionIsTheSanitizers()
        {
            struct sigaction now {};
            if (sigaction (SIGSEGV, nullptr, &now) != 0)
                return false;
            // SA_SIGINFO tells which of the two handler fields is in use. The default action is a
            // null handler and ends in false below, as does a handler that dladdr can't place in a
            // loaded library.
            const auto* handler = (now.sa_flags & SA_SIGINFO) != 0 ? reinterpret_cast<void*> (now.sa_sigaction)
                                                                    : reinterpret_cast<void*> (now.sa_handler);
            Dl_info info {};
            if (handler == nullptr || dladdr (handler, &info) == 0 || info.dli_fname == nullptr)
                return false;
            return std::strstr (info.dli_fname, "libasan") != nullptr || std::strstr (info.dli_fname, "libtsan") != nullptr;
        }
    } // namespace

    void crashAsFromABadPointer()
    {
        // With only the sanitizer's handler in place, the fault takes the default action, so the
        // process dies by the signal as it does in a plain build; a guard a host installed
        // (hosting/FaultGuard) still receives it.
        if (faultActionIsTheSanitizers())
            std::signal (SIGSEGV, SIG_DFL);
        // A store to a page that allows no access: a real segmentation fault at an instruction of
        // this module (so a host names this plug-in as the one that crashed), without the null
        // store a sanitizer would take for undefined behaviour of the program.
        static void* const noAccess = mmap (nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        // The volatile store can't be optimised away. If the page could not be mapped, raise
        // delivers the same signal instead.
        if (noAccess != MAP_FAILED)
            *static_cast<volatile int*> (noAccess) = 1;
        std::raise (SIGSEGV);
        // A handler that returns (none of the hosts' does) still ends the call here.
        std::abort();
    }

    // Called while the fault plug-in's module is being loaded, before any processor exists.
    // "construct" kills the process at that point, and "hang" never returns, so the load never
    // finishes. Other words are left to FaultSynth.
    void runModuleLoadFault()
    {
        const auto mode = env ("QUILLOTONE_TEST_FAULT");
        if (mode == "construct")
            crashAsFromABadPointer();
        if (mode == "hang")
            for (;;)
                std::this_thread::sleep_for (std::chrono::seconds (1));
    }

    // The sine kinds share one class and differ in name, output width and whether MPE starts on.
    // vitalSine starts with it off, so a bend on one channel moves every note.
    std::unique_ptr<juce::AudioProcessor> create (Kind kind)
    {
        switch (kind)
        {
            case Kind::mpeSine: return std::make_unique<SineSynth> ("Test MPE Sine", TestProcessor::stereoOut(), true);
            case Kind::vitalSine:
                return std::make_unique<SineSynth> ("Test Revitalise Sine", TestProcessor::stereoOut(), false);
            case Kind::sixOut: return std::make_unique<SixOut>();
            case Kind::monoOut:
                return std::make_unique<SineSynth> ("Test Mono Out", TestProcessor::monoOut(), true);
            case Kind::gain: return std::make_unique<Gain>();
            case Kind::transpose: return std::make_unique<Transpose>();
            case Kind::fault:
                // Repeats the check made at module load for callers that create the processor
                // directly, without going through a bundle.
                if (env ("QUILLOTONE_TEST_FAULT") == "construct")
                    crashAsFromABadPointer();
                return std::make_unique<FaultSynth>();
        }
        // Reached only by a value that is none of the enumerators, which a cast from a plain
        // integer can produce.
        return nullptr;
    }
} // namespace testplugins
