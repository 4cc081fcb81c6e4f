#pragma once

// The "Scan Audio" dialog between choosing a file and scanning it: a waveform of the file with a
// section to choose, the channel, the file's own tempo (a real text field the roll lays over the
// painted box), the FFT detail, new layer or replace, and in the standalone program whether the
// transport follows the file's tempo. Painted by the roll like its other modal panels; the press,
// drag, release and double-click go to it while it is open. Message thread only.

#include "pianoroll/mouse/DragStates.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <vector>

namespace quillotone::scan
{
    // "1:05.3" for 65.3 s; below 0 counts as 0.
    juce::String formatScanTime (double seconds);
    // The base name a tempo is guessed from: after the last "\" or "/", before the last "." after it.
    juce::String scanFileBaseName (const juce::String& path);

    struct ScanConfirmRects
    {
        juce::Rectangle<float> dialog, scan, cancel, match, strip, bpmBox;
        std::array<juce::Rectangle<float>, 3> channels;
        std::array<juce::Rectangle<float>, 6> details;
        std::array<juce::Rectangle<float>, 2> addAs;
    };

    struct ScanAudioScene
    {
        juce::Rectangle<float> area; // the whole roll
        float scale = 1.0f;
        juce::Colour accent { 0xFF22C55E };
        bool standalone = false;
        bool canReplace = false; // the layer list has an active layer
        bool bpmFocused = false;
    };

    // The parts of the dialog that change on their own: a change inside one is drawn again inside
    // its area alone. A change of the whole (size, scale, theme, file) draws everything again.
    enum ScanDialogPart
    {
        partWhole,
        partSection,
        partBpm,
        partChannel,
        partDetail,
        partAddAs,
        partMatch,
        scanDialogParts
    };
    using ScanDialogKeys = std::array<juce::uint64, scanDialogParts>;

    // The dim laid over the roll around and under the dialog.
    constexpr juce::uint32 scanDialogDim = 0xB8000208u;
    // The dialog with the whole of its outline, in whole pixels of the roll.
    juce::Rectangle<int> scanDialogArea (const ScanAudioScene& scene);

    // The detail segments in their shown order: labels, the analyser's detail codes, the hints.
    constexpr std::array<int, 6> kDetailCodes { 4, 0, 1, 2, 3, 5 };
    int detailSegmentFor (int code); // a code outside 0..5 shows the first segment
    juce::String detailHint (int code);

    class ScanAudioDialog
    {
    public:
        explicit ScanAudioDialog (ScanSectionStrip& sectionState) : section (sectionState) {}

        enum class Press
        {
            nothing,
            changed,
            confirm,
            cancel,
        };

        // Opening: the choices back to their defaults, the overview waits for its answer.
        void reset (const juce::String& filePath, int activeDetail);
        // The overview's answer for request number n (dropped when a newer one was asked for).
        bool acceptOverview (uint32_t n, std::vector<float> peaks, double duration);
        uint32_t nextRequest();

        void paint (juce::Graphics& g, const ScanAudioScene& scene);
        // The dialog alone over what is already there (the dim included), drawn only where the
        // clip reaches; lays out its rectangles and part areas either way.
        void paintDialog (juce::Graphics& g, const ScanAudioScene& scene);
        // What each part shows now, at a device scale: equal keys, equal pixels.
        ScanDialogKeys partKeys (const ScanAudioScene& scene, float device) const;
        // The area each part covers, from the last paint; the whole is the dialog with its outline.
        const std::array<juce::Rectangle<int>, scanDialogParts>& partAreas() const noexcept { return areas; }
        // The same frame without the kept picture: the dim over the whole roll, then the dialog
        // drawn in place. Slower; what the kept picture's frame is held to.
        void paintInPlace (juce::Graphics& g, const ScanAudioScene& scene);
        Press press (juce::Point<float> p, const ScanAudioScene& scene);
        void release() { section.dragPart = 0; }
        // Inside the strip: the section becomes the whole file.
        bool doubleClick (juce::Point<float> p);
        juce::MouseCursor::StandardCursorType cursorAt (juce::Point<float> p) const;

        bool hasOverview() const noexcept { return !peaks.empty() && section.fileSeconds > 0.0; }
        // The section a scan uses: -1, -1 for the whole file (or a file not read).
        std::pair<double, double> sectionForScan() const;
        juce::String layerName() const;

        bool open = false;
        juce::String path;
        bool matchTempo = false;
        bool addAsNewLayer = true;
        int channel = 0;
        int detail = 4;
        std::vector<float> peaks;
        uint32_t request = 0;
        ScanConfirmRects rects;
        juce::Rectangle<int> bpmFieldBounds; // where the "Audio BPM" field goes, from the last paint

        ScanSectionStrip& section; // start, end, the file's length and the drag (the drag chain's)

    private:
        std::array<juce::Rectangle<int>, scanDialogParts> areas;
        // The dialog's picture, drawn again only when something it shows changes.
        juce::Image picture;
        juce::uint64 pictureKey = 0;
        float pictureScale = 0.0f;
        juce::Rectangle<int> pictureArea;
    };
} // namespace quillotone::scan
