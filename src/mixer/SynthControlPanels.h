#pragma once

#include "ui/SetupLookAndFeels.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <utility>
#include <vector>

class QuillotoneAudioProcessor;

// The synth area's header bar and the automation side panel beside the synth. With no synth the
// strip is the synth browser's title; with one it shows the synth's name, its guide and "Check MPE"
// on the left, the four learn controls (help, slot list, clear, Learn) in the middle and "New Synth",
// "Detach", "Reset Size" and the Space lock on the right. The editor may move the learn controls
// into the side panel or the mixer; then learnRowElsewhere is set and the strip lays out only its
// header controls.
//
// Learn binds one of the processor's 128 automation slots to the first synth or FX parameter the
// user touches within 12 seconds: a change gesture wins at once, else a value that moves (after
// the first 8 ticks, which mark the parameters that move by themselves). Message thread.
class ParamMappingStrip : public juce::Component, private juce::Timer
{
public:
    static constexpr int numSlots = 128;
    static constexpr int numControls = 4;
    // The learn controls' order in getControls, as the side panel and the mixer place them.
    static constexpr int slotListControl = 0, learnControl = 1, helpControl = 2, clearControl = 3;
    // Timer ticks of a learn before it gives up, and of the captions that follow one.
    static constexpr int learnTickLimit = 360, boundMessageTicks = 60, missMessageTicks = 45, loadMessageTicks = 60;

    ParamMappingStrip();
    ~ParamMappingStrip() override;

    // What learn binds to and maps in; null: learn, clear and the slot list do nothing.
    void setProcessor (QuillotoneAudioProcessor* p) noexcept { processor = p; }

    // The Learn button's click: starts a learn, or cancels the one under way (binding nothing).
    void toggleLearn();
    // One 33 ms step of the learn and of the caption's countdown (the timer's work; tests drive it).
    void learnTick();
    bool isLearning() const noexcept { return learning; }
    int getLearnTicks() const noexcept { return learnTicks; }
    juce::String getLearnCaption() const { return learnButton.getButtonText(); }
    juce::TextButton& getLearnButton() noexcept { return learnButton; }
    // The learn glow's strength now, 0.05 .. 0.55; negative while not learning.
    float learnPulse() const noexcept;
    // The glow's phase in radians (tests set it to paint a known glow).
    float glowPhase = 0.0f;
    // The slot list's chosen slot (-1 none); choosing sends no notification.
    int getSelectedSlot() const noexcept { return paramChoice.getSelectedId() - 1; }
    void selectSlot (int slot);
    juce::ComboBox& getSlotList() noexcept { return paramChoice; }
    // The clear button: unmaps the chosen slot (nothing chosen: nothing).
    void clearSelectedMapping();

    // What the strip is for: the synth's name, its guide text and its MPE tier (0 green .. 3 slate).
    // An empty name hides every control and shows the synth browser's title.
    void setTarget (const juce::String& name, const juce::String& guide, int level);
    const juce::String& getPluginName() const noexcept { return pluginName; }
    const juce::String& getTargetName() const noexcept { return pluginName; }
    const juce::String& getGuideText() const noexcept { return guideText; }
    int getGuideLevel() const noexcept { return guideLevel; }

    // The slot list: all 128 slots, "Param " + slot number or the mapped name (mappedName answers
    // empty for a slot that is not mapped), the chosen one kept without notification; the mapped
    // slots with their names also in getParamNames. The form without a function asks the processor.
    void refreshParamNames (const std::function<juce::String (int slot)>& mappedName);
    void refreshParamNames();
    const std::vector<std::pair<int, juce::String>>& getParamNames() const noexcept { return paramNames; }

    // The Space lock button: "Space: Roll" while on; its state is the setting "synthSpaceLock",
    // saved at every click.
    void toggleSpaceLock();
    juce::TextButton& getSpaceLockButton() noexcept { return spaceLockButton; }

    // The four learn controls in their fixed order; the editor re-homes them.
    std::array<juce::Component*, numControls> getControls() noexcept;
    juce::Button& getCheckMpeButton() noexcept { return checkButton; }
    juce::TextButton& getHelpButton() noexcept { return helpButton; }
    juce::TextButton& getClearButton() noexcept { return removeButton; }
    juce::TextButton& getGuideButton() noexcept { return guideButton; }
    juce::TextButton& getNewSynthButton() noexcept { return newSynthButton; }
    juce::TextButton& getDetachButton() noexcept { return detachButton; }
    juce::TextButton& getResetSizeButton() noexcept { return resetSizeButton; }
    // The guide button's colour for a tier (0 green, 1 amber, 2 red, anything else slate).
    static juce::uint32 tierColour (int tier) noexcept;

    // The synth's editor floats in a window of its own; the owner sets it, then lays out and repaints.
    bool detached = false;
    // The learn controls live in another parent; written by the owner.
    bool learnRowElsewhere = false;
    bool stripFlag = false;
    // A second line under the synth's name (a note such as a pending load); empty: none.
    juce::String secondaryLabel;

    // onSwitchSynth: "New Synth"; onDetachOrDock: "Detach"; onFit: "Reset Size"; onAutomationGuide:
    // the help button; onMpeGuide: the guide button (name, guide text); onTierChanged: after setTarget.
    std::function<void()> onMixer, onMpeCheck, onRouting, onSwitchSynth, onDetachOrDock, onAutomationGuide, onFit;
    std::function<void (const juce::String& title, const juce::String& text)> onMpeGuide;
    std::function<void (int tier)> onTierChanged;

    // The slot list's and its drop-down menu's look: a chamfered glass box with a chevron.
    class GlassComboLF : public juce::LookAndFeel_V4
    {
    public:
        void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY, int buttonW,
                           int buttonH, juce::ComboBox&) override;
        juce::Font getComboBoxFont (juce::ComboBox&) override;
        void positionComboBoxText (juce::ComboBox&, juce::Label&) override;
        void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
        void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                                bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                                const juce::String& shortcutKeyText, const juce::Drawable* icon,
                                const juce::Colour* textColour) override;
        int getPopupMenuBorderSize() override;
    };

    void visibilityChanged() override;
    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void timerCallback() override { learnTick(); }
    void finishLearn (bool found, int index, const juce::String& label, int kind, bool timedOut);
    void showMessage (const juce::String& caption, int ticks);
    void showGuide();
    void setLearnLook (bool active);
    int captionWidth (juce::TextButton& button, const juce::String& caption) const;
    int nameWidth() const;

    QuillotoneAudioProcessor* processor = nullptr;
    bool learning = false;
    int learnTicks = 0, messageTicks = 0;
    juce::String pluginName, guideText;
    int guideLevel = 3;
    std::vector<std::pair<int, juce::String>> paramNames;

    // The looks outlive the controls that use them (declared first, destroyed last).
    GlassComboLF comboLook;
    VoiceStyle::ModalBtnLF learnLook { 0xFF38BDF8u, true }, learningLook { 0xFF22C55Eu, true }, plainLook { 0xFF94A3B8u, false },
        newSynthLook { 0xFFEF4444u, true }, spaceLook { 0xFF4ADE80u, true };
    std::array<VoiceStyle::ModalBtnLF, 4> tierLooks { VoiceStyle::ModalBtnLF { 0xFF4ADE80u, true }, VoiceStyle::ModalBtnLF { 0xFFF59E0Bu, false },
                                                      VoiceStyle::ModalBtnLF { 0xFFEF4444u, true }, VoiceStyle::ModalBtnLF { 0xFF64748Bu, false } };

    juce::ComboBox paramChoice;
    juce::TextButton learnButton { "Learn" }, removeButton { juce::String::fromUTF8 ("\xc3\x97") }, helpButton { "?" };
    juce::TextButton guideButton { "?" };
    // Shown while the strip names a synth; tests a hidden copy of it.
    juce::TextButton checkButton { "Check MPE" };
    juce::TextButton newSynthButton { "New Synth" }, detachButton { "Detach" }, resetSizeButton { "Reset Size" },
        spaceLockButton { "Space: Synth" };
};

// The automation side panel along the synth area's left edge: a thin tab reading AUTOMATION while
// closed, and while open a title, a hint and the strip's four learn controls (set by the editor,
// not owned), with the learn glow around Learn. Open or closed is the setting
// "automationPanelOpen", saved at every toggle. Message thread.
class AutomationSidePanel : public juce::Component, private juce::Timer
{
public:
    static constexpr int numControls = ParamMappingStrip::numControls;

    AutomationSidePanel();
    ~AutomationSidePanel() override;

    // Takes (or with null, lets go of) a control, in the strip's control order; then call layout.
    void setControl (int slot, juce::Component* control);
    void clearControls();
    juce::Component* getControl (int slot) const noexcept;
    void layout();

    static bool isOpen();
    // The clickable area that opens or closes the panel, as the last paint left it.
    juce::Rectangle<float> getToggleArea() const noexcept { return toggleArea; }
    bool isHovered() const noexcept { return hovered; }

    // The learn glow: negative while not learning, else 0.05 .. 0.55.
    std::function<float()> learnPulse;
    // After the panel opened or closed: the owner lays out again.
    std::function<void()> onRelayout;
    // Repaints the timer asked for (tests read it).
    int timerRepaints = 0;
    // The timer's work, callable by tests.
    void runTimerTick() { timerCallback(); }

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override { layout(); }

private:
    void timerCallback() override;
    void computeToggleArea();

    std::array<juce::Component::SafePointer<juce::Component>, numControls> controls;
    juce::Rectangle<float> toggleArea;
    bool hovered = false, wasGlowing = false;
};
