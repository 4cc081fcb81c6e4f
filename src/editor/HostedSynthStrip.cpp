/*
 * Shows the hosted plug-in's name and latency, opens its editor in a window and runs a parameter
 * learn. A 30 Hz timer drives refresh(), which rebuilds the label and button states from the host
 * and, for the strip's own learn, collects the result. The window pointer is the one record of
 * whether an editor is open: resetting it closes the window, whose destructor hands the editor on
 * for later deletion. With onLearnClicked set, refresh() and the destructor leave the host's learn
 * alone.
 */
#include "editor/HostedSynthStrip.h"

#include "hosting/SynthHost.h"
#include "mixer/RetiredEditors.h"

namespace quillotone
{
    namespace
    {
        struct PluginWindow : juce::DocumentWindow
        {
            PluginWindow (const juce::String& name, juce::AudioProcessorEditor* editor, std::function<void()> onClose)
                : juce::DocumentWindow (name, juce::Colours::darkgrey, juce::DocumentWindow::closeButton),
                  closed (std::move (onClose))
            {
                setUsingNativeTitleBar (true);
                // The window takes ownership of the editor and sizes itself to it, so this has to
                // come before centreWithSize() reads the width and height.
                setContentOwned (editor, true);
                setResizable (editor->isResizable(), false);
                centreWithSize (getWidth(), getHeight());
                setVisible (true);
            }
            ~PluginWindow() override
            {
                // Retired rather than deleted here: the plug-in's embedded window may have posted
                // calls into its editor.
                if (auto* content = getContentComponent())
                {
                    // Dropping ownership first keeps clearContentComponent() from deleting the
                    // editor; after it the unique_ptr is the sole owner.
                    setContentNonOwned (content, false);
                    clearContentComponent();
                    RetiredEditors::retire (std::unique_ptr<juce::Component> (content));
                }
            }
            void closeButtonPressed() override
            {
                // The callback ends in closePluginEditor(), which destroys this window, so nothing
                // after the call may touch a member.
                if (closed)
                    closed();
            }
            std::function<void()> closed;
        };
    } // namespace

    HostedSynthStrip::HostedSynthStrip (SynthHost& h) : host (h)
    {
        addAndMakeVisible (nameLabel);
        addAndMakeVisible (openButton);
        addAndMakeVisible (learnButton);
        openButton.onClick = [this] { isPluginEditorOpen() ? closePluginEditor() : openPluginEditor(); };
        learnButton.onClick = [this]
        {
            if (onLearnClicked)
            {
                onLearnClicked();
                // Updates the caption at once instead of at the next timer tick.
                refresh();
            }
            else
                toggleLearn();
        };
        refresh();
        startTimerHz (30);
    }

    HostedSynthStrip::~HostedSynthStrip()
    {
        stopTimer();
        // A learn handed to the editor is the editor's to end.
        if (!onLearnClicked && host.isLearning())
        {
            juce::String ignored;
            host.stopParameterLearn (ignored);
        }
        closePluginEditor();
    }

    void HostedSynthStrip::resized()
    {
        auto area = getLocalBounds();
        // The caption callback is tested at layout time, so whoever sets learnCaption must call
        // resized() afterwards. With it set, a 500 pixel strip gives Learn 130, the gap 6, Open
        // 100 and the label the remaining 264.
        learnButton.setBounds (area.removeFromRight (learnCaption ? 130 : 70));
        area.removeFromRight (6);
        openButton.setBounds (area.removeFromRight (100));
        nameLabel.setBounds (area);
    }

    void HostedSynthStrip::openPluginEditor()
    {
        if (window != nullptr)
            return window->toFront (true);
        // The editor closed last may not be deleted yet: the plug-in makes no second one meanwhile.
        if (auto* instance = host.getPluginInstance(); RetiredEditors::isRetiring (instance))
            return RetiredEditors::whenGone (instance, [safe = juce::Component::SafePointer<HostedSynthStrip> (this)]
                                             {
                                                 // The strip may be gone by the time the old editor
                                                 // is. If it is still there, the whole method runs
                                                 // again, its checks included.
                                                 if (safe != nullptr)
                                                     safe->openPluginEditor();
                                             });
        auto* editor = host.createPluginEditor();
        // The window stays null and the caption unchanged, so the next click simply tries again.
        if (editor == nullptr)
            return;
        window = std::make_unique<PluginWindow> (host.getPluginName(), editor, [this] { closePluginEditor(); });
        openButton.setButtonText ("Close editor");
    }

    void HostedSynthStrip::closePluginEditor()
    {
        // The plug-in's editor goes with its window, before its instance may go.
        window = nullptr;
        // A hide belongs to the window it was applied to and must not carry over to the next one.
        hiddenForDialog = false;
        openButton.setButtonText ("Open editor");
    }

    void HostedSynthStrip::hidePluginEditor()
    {
        // Only a window that was visible sets the flag, so showPluginEditor() brings back nothing
        // that was hidden for another reason.
        if (window != nullptr && window->isVisible())
        {
            window->setVisible (false);
            hiddenForDialog = true;
        }
    }

    void HostedSynthStrip::showPluginEditor()
    {
        if (window != nullptr && hiddenForDialog)
            window->setVisible (true);
        hiddenForDialog = false;
    }

    // The first call starts a learn, the second ends it and takes what was found. A negative index
    // means nothing was found: the earlier learned name stays and onLearned is not called.
    void HostedSynthStrip::toggleLearn()
    {
        if (!host.isLearning())
        {
            host.startParameterLearn();
            learnButton.setButtonText ("Stop");
            return;
        }
        juce::String name;
        const int index = host.stopParameterLearn (name);
        learnButton.setButtonText ("Learn");
        if (index >= 0)
        {
            learnedName = name;
            if (onLearned)
                onLearned (index, name);
        }
        refresh();
    }

    void HostedSynthStrip::refresh()
    {
        // A learn handed to the editor is polled there: a poll here would take its result.
        if (!onLearnClicked && host.isLearning())
        {
            juce::String name;
            const int index = host.pollParameterLearn (name);
            // A negative index means no result yet, and the next tick asks again.
            if (index >= 0)
            {
                learnedName = name;
                learnButton.setButtonText ("Learn");
                if (onLearned)
                    onLearned (index, name);
            }
        }
        const auto name = host.getPluginName();
        juce::String text = name.isEmpty() ? juce::String ("No hosted synth")
                                           : name + "  (latency " + juce::String (host.getPluginLatencySamples()) +
                                                 " samples)";
        // With both parts the line reads, for example, "Name  (latency 64 samples)  learned:
        // Cutoff".
        if (learnedName.isNotEmpty())
            text << "  learned: " << learnedName;
        if (nameLabel.getText() != text)
            nameLabel.setText (text, juce::dontSendNotification);
        if (learnCaption)
            if (const auto caption = learnCaption(); learnButton.getButtonText() != caption)
                learnButton.setButtonText (caption);
        // An empty name stands for no plug-in, which leaves nothing to open or learn from.
        openButton.setEnabled (name.isNotEmpty());
        learnButton.setEnabled (name.isNotEmpty());
    }
} // namespace quillotone
