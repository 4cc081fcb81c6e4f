#include "processor/instances/LinkedInstances.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "support/MessagePump.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

namespace
{
    //==============================================================================================
    // The processor's restore tasks, posted by a state load from a host thread.
    juce::MemoryBlock sketchWithSample (const juce::String& path)
    {
        QuillotoneAudioProcessor source;
        juce::MemoryBlock data;
        source.getStateInformation (data);
        auto xml = juce::AudioProcessor::getXmlFromBinary (data.getData(), (int)data.getSize());
        if (xml == nullptr)
            return {};
        xml->setAttribute ("bisSmpFile", path);
        juce::MemoryBlock out;
        juce::AudioProcessor::copyXmlToBinary (*xml, out);
        return out;
    }

    juce::File writeTone (const juce::String& name, int lengthSamples)
    {
        auto file = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile (name);
        juce::AudioBuffer<float> tone (1, lengthSamples);
        for (int i = 0; i < lengthSamples; ++i)
            tone.setSample (0, i, 0.25f * std::sin ((float)i * 0.05f));
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::OutputStream> stream (file.createOutputStream().release());
        if (auto writer =
                std::unique_ptr<juce::AudioFormatWriter> (wav.createWriterFor (stream.get(), 44100.0, 1, 16, {}, 0)))
        {
            stream.release();
            writer->writeFromAudioSampleBuffer (tone, 0, lengthSamples);
        }
        return file;
    }

    TEST (ProcessorRestoreTasks, RestoresPendingWhenTheProcessorGoesDoNothing)
    {
        const auto tone = writeTone ("gone.wav", 1000);
        const auto data = sketchWithSample (tone.getFullPathName());
        {
            QuillotoneAudioProcessor processor;
            std::thread host ([&] { processor.setStateInformation (data.getData(), (int)data.getSize()); });
            host.join();
        }
        // The restore found no processor: under the sanitizers a task touching the dead one would be
        // reported here, and a processor made afterwards (often where the dead one was) starts
        // without the sample once every posted task has run.
        QuillotoneAudioProcessor next;
        ASSERT_TRUE (testenv::drainPostedCalls());
        EXPECT_FALSE (next.getSampler().isLoaded());
    }

    //==============================================================================================
    // Readers on other threads (the registry calls a copy's notes provider for them) while the
    // message thread links and unlinks: no deadlock, no torn notes.
    TEST (LinkedProcessorsConcurrency, ReadersOnOtherThreadsWhileLinksChange)
    {
        auto& registry = quillotone::InstanceRegistry::get();
        QuillotoneAudioProcessor a, b;
        for (int i = 0; i < 8; ++i)
        {
            a.getLiveSequence().addNote (40 + i, i, 1.0);
            b.getLiveSequence().addNote (80 + i, i, 1.0);
        }
        const auto keyA = a.getLinks().getKey(), keyB = b.getLinks().getKey();

        std::atomic<bool> stop{false};
        std::atomic<int> badReads{0};
        std::thread reader (
            [&]
            {
                while (!stop.load())
                {
                    // A hands out its own eight notes whether or not it mirrors B.
                    const auto notes = registry.getInstanceNotes (keyA);
                    if (!notes.has_value() || notes->size() != 8 || notes->front().noteNumber != 40)
                        badReads.fetch_add (1);
                    registry.listInstances (keyB);
                }
            });

        for (int round = 0; round < 200; ++round)
        {
            ASSERT_TRUE (a.getLinks().linkNotesTo (keyB));
            a.getLinks().resyncLinkedNotes();
            if (round % 2 == 0)
                a.getLinks().unlinkNotesRestoringOwn();
            else
            {
                a.getLinks().unlinkNotesRestoringOwn();
                ASSERT_TRUE (b.getLinks().linkNotesTo (keyA));
                b.getLinks().unlinkNotesRestoringOwn();
            }
        }
        stop.store (true);
        reader.join();
        EXPECT_EQ (badReads.load(), 0);
        EXPECT_EQ (a.getLiveSequence().getNoteCount(), 8);
        EXPECT_EQ (b.getLiveSequence().getNotes().front().noteNumber, 80);
    }
    //==============================================================================================
    // A roll's link queries run in a loop on one thread while processors are made, edited and
    // destroyed on another: each teardown leaves the registry before the processor's own lock goes,
    // so the queries (which call the notes providers under the registry's mutex) never deadlock and
    // never see a destroyed instance.
    TEST (LinkedProcessorsConcurrency, ProcessorsDestroyedWhileARollQueriesTheRegistry)
    {
        auto& registry = quillotone::InstanceRegistry::get();
        QuillotoneAudioProcessor viewer;
        viewer.getLiveSequence().addNote (60, 0.0, 1.0);
        const auto self = viewer.getLinks().getKey();

        std::atomic<bool> stop{false};
        std::atomic<int> queries{0}, badNotes{0};
        std::thread roll (
            [&]
            {
                while (!stop.load())
                {
                    registry.countOtherInstances (self);
                    for (const auto& info : registry.listInstances (self))
                        registry.getInstanceName (info.key);
                    for (const auto& linked : registry.getInstanceNotes (self, {}))
                        if (linked.note.noteNumber != 72)
                            badNotes.fetch_add (1);
                    queries.fetch_add (1);
                }
            });

        for (int round = 0; round < 40; ++round)
        {
            auto other = std::make_unique<QuillotoneAudioProcessor>();
            for (int i = 0; i < 4; ++i)
                other->getLiveSequence().addNote (72, i, 0.5);
            const int before = queries.load();
            while (queries.load() < before + 2)
                std::this_thread::yield();
            other.reset();
        }
        stop.store (true);
        roll.join();
        EXPECT_EQ (badNotes.load(), 0);
        EXPECT_EQ (registry.countOtherInstances (self), 0);
    }
} // namespace
