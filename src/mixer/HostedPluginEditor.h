#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "mixer/DetachedSynthWindow.h"
#include "mixer/TierPanel.h"

#include <array>
#include <functional>
#include <memory>

class ConfirmDialog;
class MpeGuideDialog;

// The hosted plug-in's panel in the synth view: a strip on top with the plug-in's name and the
// synth button (which picks another synth), and under it the plug-in's own editor. It can float in
// a window of its own, hides its editor while a modal panel is over it, and says when a load runs.
// While no plug-in editor fills it, it shows the synth browser: the scanner's list in four MPE
// columns under a search box and the two scan buttons. Message thread only.
class HostedPluginEditor : public juce::Component,
                           public juce::TooltipClient,
                           private juce::Timer,
                           private juce::ComponentListener
{
public:
    HostedPluginEditor();
    ~HostedPluginEditor() override;

    // The plug-in's editor, owned here (null: none), under the given name.
    void setPluginEditor (std::unique_ptr<juce::AudioProcessorEditor> editor, const juce::String& name);
    void clearPluginEditor();
    juce::AudioProcessorEditor* getPluginEditor() const noexcept { return pluginEditor.get(); }
    bool hasPluginEditor() const noexcept { return pluginEditor != nullptr; }
    // Drops the editor and docks a fresh one from createPluginEditor once the old one is deleted.
    void recreatePluginEditor (const juce::String& name);
    // Makes the plug-in's editor where none shows or is on its way: at once, or once an editor still
    // being retired has gone (a plug-in makes no second editor while one of it lives).
    void makeEditorOnceFree (const juce::String& name);
    // A dropped editor's replacement (after a float, a dock or a recreate) waits for the old one
    // to be deleted, which happens from a posted message (mixer/RetiredEditors.h).
    bool isAwaitingEditor() const noexcept { return awaitingEditor; }
    const juce::String& getPluginName() const noexcept { return pluginName; }

    // A modal panel over the synth view hides the plug-in's editor (a native window would stay on
    // top of it); showAfterModal brings it back only when it was hidden so.
    void hideForModal();
    void showAfterModal();
    bool isHiddenForModal() const noexcept { return hiddenForModal; }

    // While a load runs the panel says so instead of showing an editor.
    void setLoading (bool loading, const juce::String& text = {});
    bool isLoading() const noexcept { return loading; }
    const juce::String& getLoadingText() const noexcept { return loadingText; }

    // The synth browser. The scanner is the processor's (not owned); without one the columns list
    // only the built-in synth and the scans do nothing.
    void setScanner (quillotone::PluginScanner* scannerToUse);
    quillotone::PluginScanner* getScanner() const noexcept { return scanner; }
    // A quick scan ("Scanning..." on its button meanwhile); a second start while one runs does nothing.
    void startQuickScan (bool forced);
    // Asks "Deep Scan?" over the panel; onDeepScanConfirmed starts the scan when answered yes.
    void confirmDeepScan();
    void onDeepScanConfirmed (bool ok);
    // The scans' completions (posted by the scan threads).
    void onQuickScanFinished();
    void onDeepScanFinished();
    // Fills the four columns from the scanner's list and the search text.
    void refreshSynthBrowser();
    // The browser comes into view: the list, and a quick scan when there is none to be had.
    void showBrowser();
    bool isScanning() const noexcept { return quickScanRunning; }
    bool isQuickScanRunning() const noexcept { return quickScanRunning; }
    bool isDeepScanRunning() const noexcept { return deepScanRunning; }
    bool isBrowserShown() const noexcept { return browserShown; }

    // The browser buttons' look: a chamfered dark box, lighter while hovered and darker while
    // pressed, outlined in the theme's accent while hovered; the text in capitals.
    class BevelLF : public juce::LookAndFeel_V4
    {
    public:
        void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour&, bool hovered, bool down) override;
        void drawButtonText (juce::Graphics&, juce::TextButton&, bool hovered, bool down) override;
    };

    // The gear button's look: the same box with a gear drawn in it.
    class GearBtnLF : public BevelLF
    {
    public:
        void drawButtonText (juce::Graphics&, juce::TextButton&, bool hovered, bool down) override;
    };

    static constexpr int numColumns = 4;
    quillotone::TierPanel& getColumn (int index) { return *columns[(size_t) index]; }
    juce::TextButton& getQuickScanButton() noexcept { return quickScanButton; }
    juce::TextButton& getDeepScanButton() noexcept { return deepScanButton; }
    juce::TextEditor& getSearchBox() noexcept { return searchBox; }
    juce::TextButton& getHelpButton() noexcept { return helpButton; }
    juce::TextButton& getBrowseButton() noexcept { return browseButton; }
    juce::TextButton& getScanPathsButton() noexcept { return scanPathsButton; }
    ConfirmDialog* getConfirmDialog() const noexcept { return confirmSlot.get(); }
    MpeGuideDialog* getGuideDialog() const noexcept { return guideSlot.get(); }

    // The rows of the built-in synth and the built-in sampler, first in the MPE column. The
    // sampler's row has no plug-in file, only one named by the sentinel.
    static quillotone::PluginScanner::PluginEntry builtInSynthRow();
    static quillotone::PluginScanner::PluginEntry builtInSamplerRow();
    static bool isSamplerRow (const quillotone::PluginScanner::PluginEntry& entry);
    // The rows whose lower-cased name holds the (trimmed, lower-cased) filter; all for an empty one.
    static quillotone::PluginScanner::Entries filterEntriesByName (const juce::String& filter,
                                                                   const quillotone::PluginScanner::Entries& rows);

    // Where the browser's card, button row and columns lie in the area below the top strip.
    struct BrowserLayout
    {
        int x = 0, width = 0, top = 0, buttonRowY = 0, listTop = 0, bottom = 0;
    };
    // Compact: the card's title lines are left out and the button row moves up.
    static BrowserLayout computeBrowserLayout (int width, int height, float scale, bool compact = false);
    BrowserLayout getBrowserLayout() const;
    void setBrowserCompact (bool compact);
    bool isBrowserCompact() const noexcept { return browserCompact; }
    // The file name that marks the built-in sampler's row.
    static constexpr const char* samplerSentinel = "__quillotone_sampler_sentinel__";

    // The column menu of a row: move it to the first or second column, or back to its rating.
    enum ColumnMenuIds
    {
        moveToMpeId = 1,
        moveToBasicId = 2,
        useRatingId = 3
    };
    static juce::PopupMenu buildColumnMenu (int storedChoice);
    void showColumnMenu (const quillotone::PluginScanner::PluginEntry& entry);
    void handleColumnMenuResult (const juce::String& synthName, int result);
    // Shows a menu and hands back the chosen id (0: dismissed); default: the framework's popup.
    std::function<void (const juce::PopupMenu&, std::function<void (int)>)> showMenu;
    // The built-in synth's or sampler's row was clicked.
    std::function<void()> onPickBuiltInSynth, onPickBuiltInSampler;

    static int stripHeight();
    // Shared measures of the synth view's panels: 32 and 220 times the interface scale, rounded.
    static int scaledStripHeight();
    static int scaledSidePanelWidth();
    juce::Rectangle<int> getSynthButtonArea() const;
    juce::Rectangle<int> getGearButtonArea() const;
    juce::Rectangle<int> getBuiltInButtonArea() const;

    // The plug-in's editor in a window of its own (HostedFloating.cpp). Detaching makes the window
    // and a fresh editor for it (a plug-in editor does not move between native parents); docking
    // back deletes both and docks a fresh editor. Each fresh editor is made once the one it replaces
    // has been deleted. The panel shows the "Synth Detached" card meanwhile.
    void setFloating (bool shouldFloat);
    bool isFloating() const noexcept { return floating; }
    // Deletes the window, keeping its bounds for the next detach; the panel no longer floats.
    void destroyFloatWindow();
    // Lifts a window the roll's pointer lowered (not over a modal).
    void raiseFloatWindow();
    // The pointer entered the roll: an unpinned window goes behind the main window until it leaves.
    bool lowerFloatWindow (juce::Component& mainWindow);
    bool isFloatRaisePending() const noexcept { return floatRaisePending; }
    DetachedSynthWindow* getFloatWindow() const noexcept { return floatWindow.get(); }
    FloatContentHost* getFloatContentHost() const noexcept { return floatHost.get(); }
    FloatEditorConstrainer* getFloatConstrainer() const noexcept { return floatConstrainer.get(); }
    juce::Rectangle<int> getLastFloatBounds() const noexcept { return lastFloatBounds; }
    // Where a detached window of the given size goes: the remembered position or centred on the
    // display of the panel (of the remembered centre), inside that display's user area.
    juce::Rectangle<int> placeFloatWindow (int width, int height) const;
    // The floating card's buttons as the last paint laid them out.
    enum CardButton
    {
        cardRedock = 0,
        cardShowSynth,
        cardPinned,
        numCardButtons
    };
    juce::Rectangle<float> getCardButton (int index) const { return cardButtons[(size_t) index]; }
    // The native window registered for the plug-in window hooks (null: none).
    void* getHookedWindow() const noexcept { return hookedWindow; }
    // The top strip (name and buttons); hidden while a load runs.
    void setChromeVisible (bool visible);
    bool isChromeVisible() const noexcept { return chromeVisible; }
    // The mapping strip shows under the panel (the editor's layout reads it).
    void setStripFlag (bool on);
    bool stripFlag = false;
    // The recent plug-in paths the host keeps, copied in after a load.
    juce::StringArray recentPaths;

    std::function<void()> onSynthButton; // the picker (or the chooser) for another synth
    std::function<void()> onFitWindow;   // size the window to show the plug-in's editor whole
    std::function<void()> onGear, onBackToBuiltIn, onQuickStart, onMpeGuide, onMpeCheck, onParametersChanged, onSwitchSynth;
    std::function<void (const juce::File&)> onPluginFileChosen;
    std::function<void (bool)> onStripFlag;
    std::function<juce::AudioProcessorEditor*()> createPluginEditor;
    std::function<void()> onDragResizeStart, onDragResizeEnd;
    std::function<void (int, int)> onDragResizeMove;

    // How the plug-in's editor is hosted: as a child component of this panel (embedded) or as a
    // native child window of the program's top-level window. "pluginHostingMode" 1 embeds, 2 hosts
    // natively, anything else decides by the plug-in's name.
    static bool usesNativeWindowHosting (const juce::String& pluginName, int hostingMode);
    bool usesNativeWindowHosting() const;
    bool isNativeChild() const noexcept { return nativeChild; }
    void* getNativeChildParent() const noexcept { return nativeParent; }
    // The native window the hosted editor draws into (its own when native, the float window's while
    // floating, else null).
    void* getHostedEditorWindow() const;

    // The owner's strips along the bottom and right edges; the docked editor stays clear of them.
    // With a top inset the panel's own top strip (name, synth button, gear) stays above the docked
    // frame, and the area starts below it.
    int bottomInset = 0, rightInset = 0, topInset = 0;
    void setInsets (int bottom, int right);
    juce::Rectangle<int> getAvailableArea() const;
    // Where the docked editor goes (centred once, then where the user panned it, clamped), and the
    // frame around it with its title strip on top.
    juce::Rectangle<int> getDockedEditorBounds();
    static juce::Rectangle<int> frameAround (juce::Rectangle<int> editorBounds) { return editorBounds.withTrimmedLeft (-5).withTrimmedRight (-5).withTrimmedTop (-32).withTrimmedBottom (-5); }
    void clampEditorOffset();
    juce::Point<int> getPanOffset() const noexcept { return panOffset; }
    juce::Point<int> getNaturalSize() const noexcept { return naturalSize; }
    bool isFitPending() const noexcept { return fitPending; }
    bool isUserMoved() const noexcept { return userMoved; }
    // Larger than the area's (A.w - 20) x (A.h - 47): shown cropped, with "Fit window" and "Float".
    bool isCropped() const;
    // One pass of the 33 ms timer: the dock fit, then the native child's upkeep and the focus raise.
    void tick();
    // Whether a mouse button is held (the user resizing the window); tests put in their own.
    std::function<bool()> isMouseButtonDown;
    std::function<juce::uint32()> clock;

    // The docked frame's title strip, as the last paint laid it out. The indexed buttons: 0 tier
    // badge, 1 "Check MPE", 2 Space toggle, 3 "Reset Size", 4 resize grip, 5 "Float", 6 "Fit window";
    // an empty rectangle is absent.
    enum TitleButton
    {
        tierBadge = 0,
        checkMpeButton,
        spaceToggle,
        resetSizeButton,
        resizeGrip,
        floatTextButton,
        fitWindowButton,
        numTitleButtons
    };
    struct TitleStrip
    {
        juce::Rectangle<float> strip, floatButton, closeButton;
        std::array<juce::Rectangle<float>, numTitleButtons> buttons;
        bool cropped = false;
    };
    const TitleStrip& getTitleStrip() const noexcept { return titleStrip; }
    int getHoveredIndex() const noexcept { return hoveredIndex; }
    // The MPE tier shown by the badge: 0 MPE compatible, 1 basic MIDI, 2 not compatible, else unrated.
    int synthTier = 3;
    std::function<void()> onCloseSynth, onSpaceTargetChanged;
    std::function<void (bool)> onFloatingChanged;
    // The browser's "?", "Browse..." and gear buttons.
    std::function<void()> onShowBrowserHelp, onBrowse, onOpenScanSettings;

    juce::String getTooltip() override;
    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void visibilityChanged() override;
    void parentHierarchyChanged() override;
    void moved() override;

private:
    void timerCallback() override { tick(); }
    void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;
    void componentBeingDeleted (juce::Component&) override;
    void dockFit();
    void nativeChildUpkeep();
    void attachAsNativeChild();
    void placeDockedEditor();
    void takePluginWindowAlong();
    void followEmbeddedVisibility();
    void placeNativeChild();
    void syncNativeChildVisibility();
    bool mouseHeld() const;
    juce::uint32 now() const;
    bool editorIsResizable() const;
    bool fitsArea (juce::Point<int> size) const;
    void setEditorSizeForFit (juce::Point<int> size);
    void* topLevelWindow() const;
    void paintDockedFrame (juce::Graphics&);
    void paintLoadingPlaceholder (juce::Graphics&);
    void paintFloatingCard (juce::Graphics&);
    bool floatingCardMouseDown (juce::Point<float>);
    void floatingCardMouseMove (juce::Point<float>);
    void floatHug();
    void togglePinned();
    // Lets go of the editor wherever it lies (panel, window, desktop) and retires it.
    void dropFloatEditor();
    void postRedock();
    // Runs make once no retired editor of owner is left, unless another drop, float or dock came first.
    void afterEditorGone (const juce::AudioProcessor* owner, std::function<void (HostedPluginEditor&)> make);
    void floatFreshEditor();
    void dockFreshEditor (const juce::String& name);
    juce::uint64 editorRequest = 0;
    bool awaitingEditor = false;
    void paintTopStrip (juce::Graphics&);
    void paintHeaderButton (juce::Graphics&, juce::Rectangle<float>, const juce::String&, bool active, bool hovered) const;
    void repaintTitleStrip();
    bool dockedWithEditor() const { return pluginEditor != nullptr && !floating; }

    // Docked layout and fit.
    juce::Point<int> panOffset, dragAnchor, lastAvailable, lastEditorSize, naturalSize, sizeBeforeFit;
    bool layoutInitialised = false, draggingEditor = false, resizingWindow = false, userMoved = false;
    bool fitPending = false, resizingForFit = false, restoreDone = false, fixedByProbe = false;
    juce::uint32 lastFitTime = 0;
    juce::Point<int> resizePressScreen;
    TitleStrip titleStrip;
    bool floatHover = false, closeHover = false;
    int hoveredIndex = -1;
    // Native child hosting.
    bool nativeChild = false, focusInEditor = false;
    // The floating window and the hug that sizes it after the plug-in's editor.
    bool floating = false, floatRaisePending = false, hugging = false, floatRelayout = false;
    std::unique_ptr<DetachedSynthWindow> floatWindow;
    std::unique_ptr<FloatContentHost> floatHost;
    std::unique_ptr<FloatEditorConstrainer> floatConstrainer;
    juce::Rectangle<int> lastFloatBounds;
    juce::uint32 hugWindowStart = 0, hugPausedUntil = 0;
    int hugCount = 0, hugBudget = 0;
    std::array<juce::Rectangle<float>, numCardButtons> cardButtons;
    std::array<bool, numCardButtons> cardHover {};
    void* nativeParent = nullptr;

    void placePluginEditor();
    void updateBrowserVisibility();
    void layoutBrowser();
    void showGuide (const juce::String& name, const juce::String& text);
    void rowChosen (const juce::File& file);

    std::unique_ptr<juce::AudioProcessorEditor> pluginEditor;
    juce::String pluginName;
    bool hiddenForModal = false;
    bool chromeVisible = true;
    bool loading = false;
    juce::String loadingText;
    void* hookedWindow = nullptr;
    void registerHookedWindow();
    void releaseHookedWindow();

    quillotone::PluginScanner* scanner = nullptr;
    bool quickScanRunning = false, deepScanRunning = false, browserShown = false;
    BevelLF quickScanLook, deepScanLook, helpLook; // before the buttons: they outlive them
    GearBtnLF gearLook;
    juce::TextButton quickScanButton {"Quick Scan"}, deepScanButton {"Deep Scan"}, helpButton {"?"}, browseButton {"Browse..."};
    juce::TextButton scanPathsButton;
    bool browserCompact = false;
    juce::TextEditor searchBox;
    std::array<std::unique_ptr<quillotone::TierPanel>, numColumns> columns;
    std::unique_ptr<ConfirmDialog> confirmSlot;
    std::unique_ptr<MpeGuideDialog> guideSlot;
};
