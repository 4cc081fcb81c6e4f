#pragma once

// One editor on a real processor at scale 100 on a fake 1920 x 1040 desktop, for the menu,
// workspace and routing tests.
#include "editor/FakeWindowing.h"
#include "editor/QuillotoneAudioProcessorEditor.h"
#include "editor/Scale100.h"
#include "processor/QuillotoneAudioProcessor.h"

#include <functional>
#include <memory>

namespace edtest
{
    inline void pump (int ms = 30) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }

    // Pumps until the condition holds (a loaded machine may need a while), at most about 5 s.
    inline bool pumpUntil (const std::function<bool()>& ready)
    {
        for (int i = 0; i < 250 && !ready(); ++i)
            pump (20);
        return ready();
    }

    struct EditorRig
    {
        Scale100 scale;
        FakeWindowing windowing;
        QuillotoneAudioProcessor processor;
        std::unique_ptr<QuillotoneAudioProcessorEditor> editor;
        juce::StringArray warnings;

        explicit EditorRig (bool standalone = true)
        {
            windowing.standalone = standalone;
            AppSettings::instance().isPluginInstance = !standalone;
            windowing.setUserArea (1920, 1040);
            editor = std::make_unique<QuillotoneAudioProcessorEditor> (processor);
            editor->setSize (1400, 850);
            editor->showWarningBox = [this] (const juce::String& title, const juce::String& text) { warnings.add (title + "|" + text); };
            pump();
        }
        QuillotoneAudioProcessorEditor& e() { return *editor; }
        NoteSequence& notes() { return processor.getLiveSequence(); }
        juce::String status() { return editor->getPianoRoll().getStatusBarText ({}); }
        juce::String toast() const { return editor->getToast().getTitle() + "|" + editor->getToast().getSubtitle(); }
    };
} // namespace edtest
