#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>

namespace quillotone
{
    // The "Scan Audio" entry (520 x 252): render the current track for a scan layer, or load or
    // drop an audio file; the range (whole track or loop) and whether the scan adds a layer or
    // replaces the active one. The two choices live in the editor and survive the panel. An option
    // that is not available keeps its button off and ignores clicks. Message thread.
    class ScanEntryComp : public juce::Component, public juce::FileDragAndDropTarget
    {
    public:
        ScanEntryComp (bool canRender, bool loopAvailable, bool hasLayers, int* rangeMode, bool* replaceLayer);

        std::function<void()> onRenderCurrentTrack, onLoadFile;
        std::function<void (const juce::File&)> onFileDropped;

        // Toggle states from the two choices (no notification), then a repaint.
        void refreshExportOptionButtons();

        juce::TextButton& getRenderButton() noexcept { return renderButton; }
        juce::TextButton& getLoadButton() noexcept { return loadButton; }
        juce::TextButton& getLoopButton() noexcept { return loopButton; }
        juce::TextButton& getWholeButton() noexcept { return wholeButton; }
        juce::TextButton& getNewLayerButton() noexcept { return newLayerButton; }
        juce::TextButton& getReplaceButton() noexcept { return replaceButton; }
        bool isDragOver() const noexcept { return dragOver; }

        // Audio the scan reads, by its extension (case-insensitive).
        static bool isScannableAudio (const juce::String& path);

        void paint (juce::Graphics&) override;
        bool isInterestedInFileDrag (const juce::StringArray& files) override;
        void fileDragEnter (const juce::StringArray&, int, int) override;
        void fileDragExit (const juce::StringArray&) override;
        void filesDropped (const juce::StringArray& files, int, int) override;

    private:
        juce::TextButton renderButton{"RENDER CURRENT TRACK"}, loadButton{"LOAD AUDIO FILE..."}, loopButton{"Loop"},
            wholeButton{"Whole track"}, newLayerButton{"New layer"}, replaceButton{"Replace active"};
        bool canRender, loopAvailable, hasLayers;
        int* rangeMode;
        bool* replaceLayer;
        bool dragOver = false;
    };

    // The body of the render's progress frame (360 x 62): the share done as a bar, repainted every
    // 66 ms while it shows. The value is written by the render thread, whose job may end and let go
    // of it while the frame still shows, so the frame keeps its own share.
    class ExportProgressComp : public juce::Component, private juce::Timer
    {
    public:
        ExportProgressComp (std::shared_ptr<const std::atomic<float>> progress, bool forScan);
        void paint (juce::Graphics&) override;
        juce::String titleText() const;

    private:
        void timerCallback() override { repaint(); }
        std::shared_ptr<const std::atomic<float>> progress;
        bool forScan;
    };

    // The body of the "Audio rendered" frame (380 x 190): what was rendered, a zone to drag the file
    // to another program, SAVE AS... and SHOW IN FOLDER.
    class AudioExportResultComp : public juce::Component
    {
    public:
        AudioExportResultComp (juce::File rendered, juce::String durationText, juce::String sizeText, juce::String description,
                               juce::String statistics);
        std::function<void()> onSaveAs;
        // SHOW IN FOLDER: opens the render's folder in the system's file browser; tests put a recorder
        // here.
        std::function<void (const juce::File& folder)> openFolder;
        // A drag out of the zone: hands the file to other programs as a copy (tests put a recorder).
        std::function<void (const juce::File&)> dragFileOut;
        bool isDragZoneHovered() const noexcept { return dragHover; }
        int getHoveredButton() const noexcept { return hoveredButton; }
        juce::String headerText() const;

        const juce::File& getFile() const noexcept { return file; }
        const juce::String& getStatistics() const noexcept { return statistics; }
        juce::Rectangle<int> getSaveAsBounds() const { return {0, getHeight() - 28, getWidth() / 2 - 4, 28}; }
        juce::Rectangle<int> getShowInFolderBounds() const { return {getWidth() / 2 + 4, getHeight() - 28, getWidth() / 2 - 4, 28}; }
        juce::Rectangle<int> getDragZone() const { return {0, 26, getWidth(), 92}; }

        void paint (juce::Graphics&) override;
        void mouseMove (const juce::MouseEvent&) override;
        void mouseExit (const juce::MouseEvent&) override;
        void mouseDown (const juce::MouseEvent&) override;
        void mouseDrag (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;

    private:
        void paintButton (juce::Graphics&, juce::Rectangle<int>, const juce::String&, bool hovered);
        juce::File file;
        juce::String duration, size, description, statistics;
        bool dragHover = false, dragStarted = false;
        int hoveredButton = 0;
    };
} // namespace quillotone
