#pragma once

#include "processor/HostParameterMapping.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// One hosted VST3 synth for the processor. The instance lives in a graph with a MIDI input node
// (1) and an audio output node (2), but the audio thread calls its processBlock directly, inside a
// fault guard. An outside plug-in may crash, hang or be unloaded while the audio thread is inside
// it, so: the audio thread takes no lock and publishes the instance it is inside; the message
// thread withdraws the instance and waits a bounded time before it frees anything, parking what
// it could not free in a retire list that the timer drains; a faulted instance is never freed. An
// instance whose editor has not been deleted yet waits in a list of its own until the editor goes.
namespace quillotone
{
    class SynthHost : private juce::Timer, public HostedSynthTarget
    {
    public:
        using NodePtr = juce::AudioProcessorGraph::Node::Ptr;
        using NodeID = juce::AudioProcessorGraph::NodeID;

        SynthHost();
        ~SynthHost() override;
        SynthHost (const SynthHost&) = delete;
        SynthHost& operator= (const SynthHost&) = delete;

        //==========================================================================================
        // Processor side.
        void prepareToPlay (double sampleRate, int blockSize);
        void releaseResources();
        void setPlayHead (juce::AudioPlayHead* head) noexcept { playHead = head; }
        // Audio thread. Renders the hosted instance into the (at least stereo) buffer from midi.
        void process (juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& midi) noexcept;
        bool isReady() const noexcept { return ready.load(); }

        // The processor's MIDI output mode (1 = one bend for all notes) and multi-channel output
        // switch, read while a new instance is inserted.
        void setOutputModeSources (const std::atomic<int>* outputMode, const std::atomic<bool>* multiChannelOut) noexcept
        {
            midiOutputModeRef = outputMode;
            multiChannelOutRef = multiChannelOut;
        }

        //==========================================================================================
        // Message thread.
        juce::AudioPluginInstance* getPluginInstance() const noexcept;
        int getPluginLatencySamples() const noexcept;
        juce::AudioPluginFormatManager& getFormatManager() noexcept { return formatManager; }
        const juce::PluginDescription& getDescription() const noexcept { return description; }
        juce::String getPluginFilePath() const { return pluginFilePath; }
        int getPluginOutputs() const noexcept { return pluginOutputs.load(); }
        NodeID getPluginNodeId() const noexcept { return pluginNodeId; }
        juce::AudioProcessorGraph& getGraph() noexcept { return graph; }

        void unloadPlugin();

        //==========================================================================================
        // Loading (SynthHostLoad.cpp). Reports once through onDone (success, message), on the
        // message thread; a load overtaken by a newer one, an unload or the host's end reports
        // nothing.
        using LoadCallback = std::function<void (bool success, const juce::String& message)>;
        void loadPluginFromFile (const juce::String& path, LoadCallback onDone);
        // The state reader's reload of a saved synth: its completion hands the saved
        // "PluginState" to the new instance.
        void postRestoreLoad (std::shared_ptr<juce::PluginDescription> description,
                              std::shared_ptr<juce::XmlElement> savedElement);
        //==========================================================================================
        // The sketch's "HostedPlugin" element (SynthHostState.cpp). writeState holds the graph's
        // callback lock; restoreState resolves the file, refuses a plug-in that crashed its last
        // load, and posts the restore load.
        std::unique_ptr<juce::XmlElement> writeState();
        void restoreState (const juce::XmlElement& element);
        void addRecentPath (const juce::String& path);
        static juce::String resolvePluginFile (const juce::String& fileOrIdentifier);
        // ~/.vst3 (when it exists), /usr/lib/vst3, /usr/local/lib/vst3.
        static juce::Array<juce::File> getDefaultVst3Folders();

        //==========================================================================================
        // Parameters, editor and known-synth set-up (SynthHostParameters.cpp). Message thread.
        juce::String getPluginName();
        // The instance's editor, made active (the caller owns it); null without one, or when making
        // it crashed, which quarantines the instance like a fault while rendering.
        juce::AudioProcessorEditor* createPluginEditor();

        // Learn: which parameter the user touches, from its change gesture or else from values that
        // moved, ignoring parameters that move by themselves during the first eight polls.
        void startParameterLearn();
        int pollParameterLearn (juce::String& learnedName);
        int stopParameterLearn (juce::String& learnedName);
        bool isLearning() const noexcept { return learnArmed; }
        static double parameterTextNumber (juce::AudioProcessorParameter& parameter, float normalised);

        struct VitalStatus
        {
            bool mpeFound = false;
            bool bendRangeFound = false;
            bool mpeEnabled = true;
            double bendRange = 48.0;
            double bendRangeMax = 48.0;
            bool voicesFound = false;
            int voices = 0;
            int voicesMax = 32;
        };
        void readVitalStatus (VitalStatus& out);
        bool configureVitalMpe (int bendRange);
        bool setVitalVoices (int voices);
        // The value that makes the parameter display target (within 0.5), set with host notification.
        static bool setNormalisedForNumber (juce::AudioProcessorParameter& parameter, double target);

        // Incremented once per successful load, just before it is reported.
        std::atomic<juce::uint32> loadSerial{0};
        // The name shown while a load is pending: the file name without its last extension.
        static juce::String pluginNameFromPath (const juce::String& path);
        // Queues the MPE Configuration Message (lower zone, at most 15 members; negative: 0) for
        // the next block; nothing without a hosted plug-in.
        void setMpeMemberChannels (int count) noexcept;

        // Takes ownership of the instance and inserts it (buses, scratch, node, connections,
        // known-synth set-up, MPE configuration, publication). Called with the graph's processing
        // suspended and its callback lock held. A caught crash returns false.
        bool runLoadStepsGuarded (juce::AudioPluginInstance* instance, const juce::PluginDescription& description);

        // Withdraws the instance from the audio thread and releases it (retiring or quarantining
        // it when it cannot be freed yet).
        void releasePluginInstance();

        // Called first thing when the hosted instance is released; after a faulted plug-in was
        // unloaded. Installed by the editor.
        std::function<void()> onBeforeRelease;
        std::function<void (const juce::String& pluginName)> onAudioFault;
        // Told (message thread) when an instance is published to the audio thread and when it is
        // withdrawn for good; the processor points its parameter mapping at the host meanwhile.
        std::function<void (bool published)> onPublishedChanged;

        //==========================================================================================
        // HostedSynthTarget: the parameter mapping while an instance is published.
        int getParameterCount() const noexcept override;
        void setParameter (int index, float value) noexcept override;
        int getLatencySamples() const noexcept override { return getPluginLatencySamples(); }

        //==========================================================================================
        // Shared with the load pipeline and the audio path.
        std::atomic<int> warmupSamples{0};
        std::atomic<bool> warmupDone{false};
        std::atomic<int> pendingMpeMembers{-1};
        bool restoringState = false;
        std::atomic<bool> loadPending{false};
        std::mutex scanLock;
        juce::String pendingPluginName;
        juce::String inFlightKey;
        juce::StringArray recentPaths;
        std::shared_ptr<std::atomic<bool>> aliveFlag;
        std::atomic<juce::uint64> loadGeneration{0};
        std::atomic<int> changesOffMessageThread{0};
        void noteChangeThread() noexcept;
        std::mutex threadsLock;
        std::vector<std::thread> loaderThreads;

        // What the tests and the state writer look at.
        // Unloads and restores asked for off the message thread while a message loop exists; they
        // belong on that thread (the graph and the plug-in instance live there). Zero when all is well.
        int getChangesOffMessageThread() const noexcept { return changesOffMessageThread.load(); }
        size_t getRetiredCount() const noexcept { return retiredNodes.size(); }
        // Instances let go of while their editor had not been deleted yet, kept until it has.
        size_t getEditorHeldCount() const noexcept { return editorHeldNodes.size(); }
        size_t getFaultedCount() const noexcept { return faultedNodes.size(); }
        bool isAudioFaulted() const noexcept { return audioFaulted.load(); }
        int getScratchChannels() const noexcept { return scratch->storage.getNumChannels(); }
        int getScratchSamples() const noexcept { return scratch->storage.getNumSamples(); }
        size_t getScratchViewCount() const noexcept { return scratch->views.size(); }
        size_t getRetiredScratchCount() const noexcept { return retiredScratch.size(); }
        bool isTimerRunning() const noexcept { return juce::Timer::isTimerRunning(); }
        int getTimerPeriod() const noexcept { return juce::Timer::getTimerInterval(); }
        // The timer's work, callable directly by tests.
        void runTimerTick() { timerCallback(); }

        // Waits (bounded) until the audio thread is outside any instance, after withdrawing it.
        bool waitForAudioThread (int timeoutMs) noexcept;

    private:
        friend struct SynthHostInsertion;

        void timerCallback() override;
        void resetGraph();
        void drainRetiredNodes (bool force);
        // The instance's editor still lives (its window defers the deletion): the instance must wait.
        static bool hasLiveEditor (const NodePtr& node);
        static void keepUntilEditorGone (const NodePtr& node);
        void rebuildScratch (bool force);
        bool insertPluginInstance (juce::AudioPluginInstance* instance, const juce::PluginDescription& description);
        void handleFault();
        struct LearnGestureListener : juce::AudioProcessorListener
        {
            explicit LearnGestureListener (std::atomic<int>& index) : gestureIndex (index) {}
            void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
            void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
            void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
            {
                int none = -1;
                gestureIndex.compare_exchange_strong (none, index);
            }
            std::atomic<int>& gestureIndex;
        };
        int finishLearn (int index, juce::String& learnedName);
        void detachLearnListener();
        bool isVitalHosted() const;
        bool learnArmed = false;
        std::vector<float> learnSnapshot;
        std::vector<bool> learnNoisy;
        std::vector<juce::uint8> learnMovedLastPoll;
        int learnPollCount = 0;
        std::atomic<int> learnGestureIndex{-1};
        LearnGestureListener learnListener{learnGestureIndex};
        juce::AudioProcessor* learnListenerTarget = nullptr;
        struct LoadRequest;
        static void runLoaderThread (LoadRequest request);
        void describedLoad (std::shared_ptr<juce::PluginDescription> description, const juce::String& path,
                            juce::uint64 generation, LoadCallback onDone);
        void beginPluginLoad (const juce::PluginDescription& description, juce::uint64 generation,
                              LoadCallback completion, bool restoreLoad = false);
        void finishPluginLoad (std::unique_ptr<juce::AudioPluginInstance> instance, const juce::String& error,
                               const juce::PluginDescription& description, juce::uint64 generation,
                               const juce::String& key, LoadCallback completion);
        bool applySavedState (const juce::XmlElement& saved, juce::uint64 generation);
        static void silence (juce::AudioBuffer<float>& buffer) noexcept;

        juce::AudioProcessorGraph graph;
        juce::AudioPluginFormatManager formatManager;
        const NodeID midiInNodeId{1}, audioOutNodeId{2};
        NodeID pluginNodeId{100};
        juce::uint32 nextNodeId = 100;
        NodePtr pluginNode;
        std::atomic<bool> ready{false};
        std::atomic<juce::AudioPluginInstance*> liveInstance{nullptr};
        std::atomic<juce::AudioPluginInstance*> instanceInUse{nullptr};
        std::vector<NodePtr> retiredNodes;
        struct EditorHeldNode
        {
            NodePtr node;
            bool editorSeenGone = false;
        };
        std::vector<EditorHeldNode> editorHeldNodes;
        std::atomic<bool> audioFaulted{false};
        std::vector<NodePtr> faultedNodes;
        juce::AudioPlayHead* playHead = nullptr;
        juce::PluginDescription description;
        juce::String pluginFilePath;
        double sampleRate = 44100.0;
        int blockSize = 512;
        bool prepared = false;

        // Render storage for plug-ins wider than the host buffer, with its per-length views (view n
        // refers to the first n samples). A retired instance may still be inside its last block,
        // writing into a view, so replaced storage is kept until no retired node is left.
        struct ScratchStore
        {
            juce::AudioBuffer<float> storage;
            std::vector<juce::AudioBuffer<float>> views;
        };
        void replaceScratch (std::shared_ptr<ScratchStore> fresh);
        std::shared_ptr<ScratchStore> scratch;
        std::atomic<ScratchStore*> audioScratch{nullptr};
        std::vector<std::shared_ptr<ScratchStore>> retiredScratch;
        std::atomic<int> pluginOutputs{2};
        juce::MidiBuffer midiScratch;

        const std::atomic<int>* midiOutputModeRef = nullptr;
        const std::atomic<bool>* multiChannelOutRef = nullptr;
    };
} // namespace quillotone
