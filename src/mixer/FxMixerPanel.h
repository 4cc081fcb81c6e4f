#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "hosting/PluginScanner.h"
#include "mixer/FxPickerPopup.h"
#include "mixer/GenFloatWindow.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QuillotoneAudioProcessor;
namespace quillotone
{
    class FxChain;
}

// Exchanges two FX slots of the chain (FxChain::swapSlotsLocked), the name the strips' reordering
// calls.
void swapSlotsLocked (quillotone::FxChain& chain, int a, int b);

// The mixer floating over the editor: the learn row, the MIDI generator and sound-source rows, one
// strip per FX slot of the processor's chain up to the last occupied one plus an empty one, and the
// master fader with the output meter. Every control writes the chain's atomics directly; the audio
// thread takes them at its next block. The panel owns the slots' and the generator's editor windows
// and deletes them through the chain's callbacks before their plug-ins go. Message thread only; the
// main editor owns it.
class FxMixerPanel : public juce::Component, private juce::Timer
{
public:
    static constexpr int slots = 4;       // FX slots, and learn controls
    static constexpr int timerMs = 33;
    static constexpr juce::uint32 statusShowMs = 12000;
    // Which learn control a control index is (the editor hands them over in the strip's order).
    static constexpr int slotListControl = 0, learnControl = 1, helpControl = 2, clearControl = 3;

    // Drag modes and hover codes (what a press started, what the pointer is over).
    enum DragMode { dragGeneratorGain = 0, dragIdle = 1, dragMove = 2, dragMaster = 3, dragMix = 4, dragGain = 5, dragStrip = 6 };
    enum HoverCode { hoverNothing = 0, hoverTitle = 1, hoverClose = 2, hoverStrip = 3, hoverMaster = 4, hoverSource = 5 };

    // A slot's docked editor frame, its floating window with the window's header (mixer/FxEditorFrame.h,
    // mixer/FxFloatWindow.h) and the generator's window (mixer/GenFloatWindow.h).
    class FxEditorFrame;
    class FxFloatHost;
    class FxEditorWindow;
    using GenFloatWindow = ::GenFloatWindow;

    // Every rectangle the painter draws and the mouse tests, for a width, scale and strip rows.
    struct Areas
    {
        float scale = 1.0f, pad = 12.0f, learnLabelTop = 0.0f, masterTop = 0.0f;
        juce::Rectangle<float> close, fader, meter, learnRow, midiGenRow, bypassButton, generatorRemove, genRow,
            generatorKnob, source;
        std::array<juce::Rectangle<float>, slots> strip, mixKnob, gainBar, remove;
    };
    static Areas computeAreas (float width, float s, int rows);

    using FxPickerPopup = ::FxPickerPopup;
    using PickerEntries = std::vector<FxPickerPopup::Entry>;
    // The effect picker's rows from the scan: effects, then the unrated ones, each in scan order.
    static PickerEntries effectPickerEntries (const quillotone::PluginScanner::Entries& scanned);
    // The generator picker's rows: plug-ins whose name holds one of the fragments, with a file that
    // exists, each file once.
    static PickerEntries generatorPickerEntries (const quillotone::PluginScanner::Entries& scanned,
                                                 const std::vector<juce::String>& nameFragments);
    static const std::vector<juce::String>& knownGeneratorFragments();
    // The slot's menu as shown (ids: 1 open, 2 bypass, 5 up, 6 down, 7 replace, 8 remove).
    juce::PopupMenu makeSlotMenu (int slot) const;
    static constexpr const char* automateMixText = "Automate Mix in Expression Lane";

    explicit FxMixerPanel (QuillotoneAudioProcessor& processor);
    ~FxMixerPanel() override;

    std::function<void()> onClosed;      // the close button
    std::function<void()> onShowSynth;   // a click on the sound source's name
    // "Automate Mix in Expression Lane": the host-parameter slot and its name.
    std::function<void (int index, const juce::String& name)> onParameterToLane;
    std::function<void (juce::Point<int>)> onMoved;     // while dragged: the top-left in its parent
    std::function<void (juce::Point<int>)> onMoveEnded; // the panel's new top-left in its parent
    // The Learn glow: negative when not learning.
    std::function<float()> pulse;
    // The millisecond clock the status line and the activity lamp read (tests inject one).
    std::function<juce::uint32()> clock = [] { return juce::Time::getMillisecondCounter(); };

    // Strips shown: 4 when slot 3 holds a plug-in, else the highest occupied + 2 (at most 4), 1 with none.
    int getStripRowCount() const;
    int getPreferredHeight() const;
    int getPreferredWidth() const;
    juce::Rectangle<int> getCloseButtonArea() const { return areas.close.toNearestInt(); }

    // The learn controls while the editor has placed them here; laid out by resized.
    void setControl (int index, juce::Component* control);
    void clearControls();
    juce::Component* getControl (int index) const noexcept;
    void relayoutControls() { resized(); repaint(); }
    void releaseLearnControls();

    // Where docked FX editor frames go (the hosted panel).
    void setFrameHost (juce::Component* host) noexcept { frameHost = host; }
    juce::Component* getFrameHost() const noexcept { return frameHost.getComponent(); }

    // The windows the panel owns per slot and for the generator.
    void adoptSlotWindow (int slot, std::unique_ptr<FxEditorWindow> window);
    void adoptSlotFrame (int slot, std::unique_ptr<FxEditorFrame> frame);
    void adoptGeneratorWindow (std::unique_ptr<GenFloatWindow> window);
    FxEditorWindow* getSlotWindow (int slot) const noexcept;
    FxEditorFrame* getSlotFrame (int slot) const noexcept;
    GenFloatWindow* getGeneratorWindow() const noexcept { return generatorWindow.get(); }

    // The status line under the GEN row, shown for 12 seconds.
    void setStatus (const juce::String& text);
    const juce::String& getStatusText() const noexcept { return statusText; }
    // A slot whose plug-in is not there: said on the status line.
    void reportMissingSlot (int slot, const juce::String& name);

    // Picking and loading: the pickers open in a call-out box at the strip or the MIDI GEN row.
    void showFxPicker (int slot);
    void showGeneratorPicker();
    void loadEffect (int slot, const juce::File& file);
    void loadGenerator (const juce::File& file);
    // Closes every slot's frame or window and the generator's window (their editors are retired).
    void closeAllEditors();
    // A slot's editor (FxEditorDocking.cpp): opened docked in a frame, or only raised when it is
    // docked or floating already; nothing opens while the plug-in's editor is active elsewhere.
    void openSlotEditor (int slot);
    // Wraps the editor in a frame placed where it covers least of the parent's panels (the frame
    // host while it is visible, else the panel's parent); without a parent or a plug-in in the slot
    // the editor is retired.
    void dockSlotEditor (int slot, std::unique_ptr<juce::Component> editor);
    // Where a frame of w x h goes for a slot in a parent of the given size, given the obstacles:
    // the first of the candidate corners with the least total overlap.
    static juce::Point<int> dockPosition (int parentWidth, int parentHeight,
                                          const std::vector<juce::Rectangle<int>>& obstacles, int w, int h, int slot,
                                          float s);
    // The bounds of the parent's visible children of at least 160 x 120.
    static std::vector<juce::Rectangle<int>> dockObstacles (const juce::Component& parent);
    // Posted by the frames' and windows' buttons; each does nothing once the panel is gone.
    void postCloseDockedEditor (int slot);
    void postFloatSlotEditor (int slot);
    void postRedockSlotEditor (int slot);
    void postCloseGeneratorWindow();
    // What the posted calls do.
    void closeDockedEditor (int slot);
    void floatSlotEditor (int slot);
    void redockSlotEditor (int slot);
    void closeGeneratorWindow();
    // The slot whose frame or window this is now (slots exchange them), -1 for none.
    int slotOfFrame (const juce::Component* frame) const noexcept;
    int slotOfWindow (const juce::Component* window) const noexcept;
    // The slot's MIDI option as the frames and windows show it: false (and ignored) for a slot
    // without a plug-in.
    bool isSlotMidiOn (int slot) const;
    void setSlotMidiOn (int slot, bool on);
    void openGeneratorEditor();
    std::unique_ptr<GenFloatWindow> makeGeneratorWindow (const juce::String& name);
    // What the slot menu and the mix menu do with a chosen id (0: dismissed).
    void slotMenuChosen (int slot, int id);
    void automateMix (int slot);
    // Exchanges two slots in the chain and the editors that follow them.
    void exchangeSlots (int a, int b);
    // The picker open now (null when closed), and the last "Browse" chooser.
    FxPickerPopup* getOpenPicker() const noexcept { return picker.getComponent(); }
    juce::FileChooser* getFileChooser() const noexcept { return fileChooser.get(); }
    void showEffectChooser (int slot);
    void showGeneratorChooser();
    int getWheelSlot() const noexcept { return wheelSlot; }
    int getHoverSlot() const noexcept { return hoverSlot; }

    // The 33 ms duties (glow, size, meter, repaint on a chain change); the timer calls it.
    void tick();
    // Every repaint the panel asks for itself goes through one counter.
    int getRepaintCount() const noexcept { return repaintCount; }

    const Areas& getAreas() const noexcept { return areas; }
    void layoutAreas();
    void layoutLearnRow();
    int getHoverCode() const noexcept { return hoverCode; }
    int getDragMode() const noexcept { return dragMode; }
    bool isClipLatched() const noexcept { return clipLatched; }
    float getMeterLevel (int channel) const noexcept { return meterLevel[(size_t) (channel & 1)]; }
    float getPeakHold (int channel) const noexcept { return peakHold[(size_t) (channel & 1)]; }

    // The meter's position 0..1 for a level (-60..+6 dB), and a fader's for a gain (-24..+6 dB).
    static float meterPosition (float level) noexcept;
    static float faderPosition (float gain, float floorDb) noexcept;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void timerCallback() override { tick(); }
    void repaintArea (juce::Rectangle<int> area);
    void repaintAll() { repaintArea (getLocalBounds()); }
    void installChainCallbacks();
    void deleteSlotEditors (int slot);
    bool slotOccupied (int slot) const;
    void setGainFromX (float x);
    bool meterShowing() const;
    quillotone::PluginScanner::Entries copyScan (bool needEffects);
    void launchPicker (std::unique_ptr<FxPickerPopup> popup, juce::Rectangle<float> pointAt);
    void showSlotMenu (int slot);
    void showMixMenu (int slot);

    // FxMixerPaint.cpp
    void paintBody (juce::Graphics&) const;
    void paintGeneratorRows (juce::Graphics&) const;
    void paintLearnRow (juce::Graphics&) const;
    void paintStrip (juce::Graphics&, int slot) const;
    void paintMaster (juce::Graphics&) const;
    void paintLevelMeter (juce::Graphics&, juce::Rectangle<float> bar, float level, float hold) const;
    // Translucent layers that change with few inputs are painted once into an image per key and
    // then copied, which is far cheaper than filling their gradients and outlines again.
    struct CachedLayer
    {
        juce::Image image, opaque;
        juce::String key;
    };
    // The layer's part inside `opaque` is known to cover what is under it: copied, not blended.
    void drawCached (juce::Graphics&, CachedLayer&, juce::Rectangle<float> area, juce::Rectangle<float> opaque,
                     const juce::String& key, const std::function<void (juce::Graphics&)>& painter) const;
    juce::String stripBackgroundKey (int slot) const;
    void paintStripBackground (juce::Graphics&, int slot) const;
    mutable CachedLayer bodyLayer;

    juce::Component::SafePointer<juce::Component> frameHost;
    QuillotoneAudioProcessor& processor;
    std::array<std::unique_ptr<FxEditorWindow>, slots> slotWindows;
    std::array<std::unique_ptr<FxEditorFrame>, slots> slotFrames;
    std::shared_ptr<juce::FileChooser> fileChooser;
    Areas areas;
    std::array<juce::Component::SafePointer<juce::Component>, slots> controls;
    juce::String statusText;
    juce::uint32 statusTime = 0;
    std::unique_ptr<GenFloatWindow> generatorWindow;
    juce::Component::SafePointer<FxPickerPopup> picker;
    int sizeRevision = -1, paintRevision = -1;
    int hoverCode = hoverNothing, hoverSlot = -1;
    float wheelSum = 0.0f;
    juce::uint32 wheelTime = 0;
    int wheelSlot = -1;
    int dragMode = dragIdle, dragSlot = -1, clickSlot = -1;
    juce::Point<int> dragAnchor;
    float dragStartX = 0.0f, dragStartY = 0.0f, dragStartDb = 0.0f, dragStartMix = 1.0f;
    std::array<float, 2> meterLevel{}, peakHold{};
    bool clipLatched = false;
    bool meterWasActive = true, clipWasShown = false;
    int repaintCount = 0;
};
