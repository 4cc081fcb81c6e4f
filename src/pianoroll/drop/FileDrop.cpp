/*
 * Carries a file drag over the roll from entry to landing. On entry the first notes file is read
 * once into the roll's drop state as a ghost; moves only recompute where that ghost sits, and
 * leaving clears it. A drop saves the ghost's placement, clears the state, then offers the paths
 * to one kind of handler after another until one takes them. Notes are read again from disk at
 * that point, because the ghost's copy is gone. The last drop point and placement stay on the roll
 * so that a notes clip opened through the editor's callback can still land where it was dropped.
 */
#include "pianoroll/drop/FileDrop.h"

#include "pianoroll/PianoRollEditor.h"
#include "pianoroll/drop/DropReaders.h"
#include "images/GifDecoder.h"
#include "images/SafeImage.h"
#include "pianoroll/menus/RollMenus.h"

#include <algorithm>
#include <cmath>

namespace quillotone::drop
{
    namespace
    {
        juce::String nameOf (const juce::String& path)
        {
            // Without a separator sep is -1, so the substring starts at 0 and the whole text is
            // the name.
            const int sep = std::max (path.lastIndexOfChar ('/'), path.lastIndexOfChar ('\\'));
            return path.substring (sep + 1);
        }

        // The first path whose extension passes the test, or an empty string.
        template <typename Test>
        juce::String firstPath (const juce::StringArray& paths, Test test)
        {
            // Looks at the name alone, so the path returned may still be a folder or unreadable;
            // the readers find that out.
            for (const auto& p : paths)
                if (test (extensionOf (p)))
                    return p;
            return {};
        }

        NotesRead readForPreview (const juce::String& path)
        {
            const auto ext = extensionOf (path);
            return ext == ".qonotes" ? readNotesClip (juce::File (path)) : readNotesFile (juce::File (path));
        }

        void clearPreview (DropState& d)
        {
            // The beat, base pitch and pointer keep their old values. They mean something only
            // while dropPreviewVisible is set, and enter fills them in again before the next move
            // uses them.
            d.dropDragActive = d.dropPreviewVisible = false;
            d.dropPreviewNotes.clear();
            d.dropPreviewTranspose = 0;
        }

        void refuse (PianoRollEditor& roll, const juce::String& path, const juce::String& why)
        {
            showNotice (roll, "Could not read notes from " + nameOf (path), why);
        }

        bool designPanelOpen (PianoRollEditor& roll) { return roll.getPanels().designModalOpen; }

        // Every 30 ms the animated reference image steps on by the time that passed (the editor's loop
        // steps it too, on the same clock).
        struct Animation : juce::Timer
        {
            // Holds the roll by reference while the roll's drop state owns the timer, so it must
            // not be kept anywhere that outlives the roll.
            explicit Animation (PianoRollEditor& r) : roll (r) { startTimer (30); }
            void timerCallback() override
            {
                auto& ref = roll.getReferenceImage();
                if (!ref.isAnimated() || !ref.loaded)
                {
                    // Stops the ticking but leaves the object in place; the next startAnimation
                    // replaces it.
                    stopTimer();
                    return;
                }
                roll.advanceOverlayAnimation();
            }
            PianoRollEditor& roll;
        };

        void startAnimation (PianoRollEditor& roll) { roll.getDrop().animation = std::make_unique<Animation> (roll); }

        // The picture becomes the reference image under the notes: its left edge at the view's
        // left beat, its top at note 60, half opaque, sized for the zoom of now.
        bool showReferenceImage (PianoRollEditor& roll, const juce::File& file)
        {
            juce::String problem;
            if (!pictureWithinLimits (file, problem))
            {
                showNotice (roll, "Could not show " + file.getFileName(), problem);
                return false;
            }
            auto& ref = roll.getReferenceImage();
            // GIF by content, whatever the name says: the framework's GIF reader never sees it.
            std::vector<safeimage::GifFrame> gif;
            juce::MemoryBlock bytes;
            if (file.loadFileAsData (bytes) && safeimage::isGif (bytes.getData(), bytes.getSize()))
                gif = safeimage::decodeGif (bytes.getData(), bytes.getSize());
            juce::Image image;
            // The frame lists are emptied for every picture, so a still one that follows an
            // animation does not inherit its frames.
            ref.frames.clear();
            ref.frameDelaysMs.clear();
            // One frame is shown as a still picture: the frame lists stay empty and no timer is
            // started.
            if (gif.size() >= 2)
            {
                for (auto& f : gif)
                {
                    ref.frames.push_back (f.image);
                    ref.frameDelaysMs.push_back (f.delayMs);
                }
                ref.frameIndex = 0;
                ref.elapsedMs = 0.0;
                ref.lastTickMs = -1.0;
                ref.animationStartMs = juce::Time::getMillisecondCounterHiRes();
                image = ref.frames.front();
                // Starting the timer before loaded is set below is fine, because timer callbacks
                // arrive through the message loop and none can run until this function has
                // returned.
                startAnimation (roll);
            }
            else if (gif.size() == 1)
                image = gif.front().image;
            else
                image = safeimage::decode (bytes.getData(), bytes.getSize());
            if (!image.isValid())
                return false;
            const auto& v = roll.getView();
            ref.image = image;
            ref.loaded = true;
            ref.anchorBeat = v.scrollX;
            ref.anchorPitch = 60.0;
            ref.scaleX = ref.scaleY = 1.0f;
            ref.opacity = 0.5f;
            // The zoom is stored next to a scale of 1, so later drawing can relate the picture's
            // size to the zoom it was placed at.
            ref.zoomXAtPlacement = v.zoomX;
            ref.zoomYAtPlacement = v.zoomY;
            return true;
        }
    } // namespace

    int gifFrameAt (const std::vector<int>& delays, double elapsedMs)
    {
        // Each delay counts as at least 1 ms, here and in the loop below, so a zero delay still
        // gets a turn and the two sums agree. With delays 100, 50, 0 the total is 151; 260 ms
        // wraps to 109, less 100 leaves 9, less 50 is negative, so frame 1 shows.
        double total = 0.0;
        for (int d : delays)
            total += std::max (1, d);
        // An empty list gives 0 as well, which is no valid index into it, so callers check for
        // frames themselves.
        if (delays.empty() || !(total > 0.0) || !std::isfinite (elapsedMs))
            return 0;
        double t = std::fmod (std::max (0.0, elapsedMs), total);
        for (size_t i = 0; i < delays.size(); ++i)
        {
            t -= std::max (1, delays[i]);
            if (t < 0.0)
                return (int) i;
        }
        return (int) delays.size() - 1;
    }

    int lowestNoteNumber (const std::vector<NoteData>& notes)
    {
        // Starting at the top of the MIDI range makes 127 the answer for an empty list.
        int base = 127;
        for (const auto& n : notes)
            base = std::min (base, n.noteNumber);
        return base;
    }

    Placement placementAt (PianoRollEditor& roll, int basePitch, int x, int y)
    {
        const auto& v = roll.getView();
        Placement p;
        // Clamped after snapping, so a pointer left of beat 0 still places the notes at 0.
        p.beat = std::max (0.0, roll.snapBeat (v.xToBeat ((float) x), false));
        const int row = v.yToNoteNumber ((float) y);
        // Moves by whole octaves only, which keeps every note's name: the lowest note goes to the
        // octave under the pointer, not to the exact row. With row 67 and lowest note 50 this is
        // 12 * (5 - 4) = 12, so 50 lands on 62.
        p.transpose = 12 * (row / 12 - std::clamp (basePitch, 0, 127) / 12);
        return p;
    }

    bool isInterested (PianoRollEditor& roll, const juce::StringArray& paths)
    {
        const bool design = designPanelOpen (roll);
        // One acceptable file is enough to take the whole drag; the others are passed over when
        // the drop is sorted out.
        for (const auto& p : paths)
            if (isAccepted (extensionOf (p), design))
                return true;
        return false;
    }

    void enter (PianoRollEditor& roll, const juce::StringArray& paths, int x, int y)
    {
        auto& d = roll.getDrop();
        clearPreview (d);
        d.dropDragActive = true;
        const auto path = firstPath (paths, [] (const juce::String& e) { return isNoteFile (e) || e == ".qonotes"; });
        if (path.isNotEmpty())
        {
            // A read problem is not reported during the drag. The ghost just stays hidden and the
            // overlay shows its hint; the reason appears if the file is dropped.
            auto read = readForPreview (path);
            if (!read.notes.empty())
            {
                // The front note is only a starting value, as a clip's notes are not sorted here.
                // Taking the earliest start away puts the ghost at beat 0, so painting only has to
                // add dropPreviewBeat.
                double earliest = read.notes.front().startBeat;
                for (const auto& n : read.notes)
                    earliest = std::min (earliest, n.startBeat);
                for (auto& n : read.notes)
                    n.startBeat -= earliest;
                d.dropPreviewNotes = std::move (read.notes);
                d.dropPreviewVisible = true;
                // Reads the stored notes because read.notes has just been moved from.
                d.dropPreviewBasePitch = lowestNoteNumber (d.dropPreviewNotes);
                d.dropPointerX = x;
                d.dropPointerY = y;
                const auto at = placementAt (roll, d.dropPreviewBasePitch, x, y);
                d.dropPreviewBeat = at.beat;
                d.dropPreviewTranspose = at.transpose;
            }
        }
        roll.repaint();
    }

    void move (PianoRollEditor& roll, const juce::StringArray&, int x, int y)
    {
        auto& d = roll.getDrop();
        d.dropPointerX = x;
        d.dropPointerY = y;
        // Uses the base pitch kept by enter, so moving the pointer never touches the file again.
        if (d.dropPreviewVisible)
        {
            const auto at = placementAt (roll, d.dropPreviewBasePitch, x, y);
            d.dropPreviewBeat = at.beat;
            d.dropPreviewTranspose = at.transpose;
        }
        roll.repaint();
    }

    void exit (PianoRollEditor& roll, const juce::StringArray&)
    {
        clearPreview (roll.getDrop());
        roll.repaint();
    }

    int insertNotes (PianoRollEditor& roll, const std::vector<NoteData>& notes, Placement at)
    {
        // Leaves before the undo state is pushed, so an empty insert adds no undo step.
        if (notes.empty())
            return 0;
        double earliest = notes.front().startBeat;
        for (const auto& n : notes)
            earliest = std::min (earliest, n.startBeat);
        auto& sequence = roll.getSequence();
        // Pushed once, ahead of the first change, so a single undo takes back the whole drop.
        sequence.pushUndoState();
        {
            ModelBatch batch (sequence);
            for (auto n : notes)
            {
                // Keeps the spacing between notes: starts of 3.5 and 5 placed at beat 8 become 8
                // and 9.5.
                n.startBeat = n.startBeat - earliest + at.beat;
                // Notes pushed past either end gather on 0 or 127 instead of being lost, the same
                // limit the ghost is drawn with.
                n.noteNumber = std::clamp (n.noteNumber + at.transpose, 0, 127);
                sequence.insertNote (std::move (n));
            }
        }
        // Comes after the inner scope so that the batch is closed before the roll reads the
        // sequence.
        roll.resyncFromSequence();
        roll.repaint();
        return (int) notes.size();
    }

    void dropped (PianoRollEditor& roll, const juce::StringArray& paths, int x, int y)
    {
        auto& d = roll.getDrop();
        const bool fromPreview = d.dropPreviewVisible;
        // Copied before clearPreview, which resets the transpose and hides the preview.
        Placement at { d.dropPreviewBeat, d.dropPreviewTranspose };
        clearPreview (d);
        // Both are recorded before any callback below runs, since opening a clip may lead to
        // importNotesClip, which reads them. Without a ghost the placement is empty and the point
        // is used instead.
        roll.lastDropPoint = { x, y };
        roll.lastDropPlacement = fromPreview ? std::optional<Placement> (at) : std::nullopt;

        // 2. A sketch or a notes clip goes to the editor.
        if (const auto path = firstPath (paths, [] (const juce::String& e) { return e == ".qo" || e == ".qonotes"; }); path.isNotEmpty())
        {
            const juce::File file (path);
            const auto& callback = extensionOf (path) == ".qo" ? roll.onOpenSketchFile : roll.onOpenNotesClip;
            if (callback)
                callback (file);
            roll.repaint();
            return;
        }
        // 3. A picture over the open design panel: the playhead's own picture.
        if (designPanelOpen (roll) && roll.getPanels().design.panel.contains ((float) x, (float) y))
        {
            // ".bmp" is not in this list, so a BMP dropped on the panel goes on to become the
            // reference image.
            const auto path = firstPath (paths, [] (const juce::String& e) { return e == ".svg" || e == ".png" || e == ".jpg" || e == ".jpeg" || e == ".gif"; });
            if (path.isNotEmpty())
            {
                juce::String problem;
                // A picture over the limits ends the drop here with a notice; it does not fall
                // through to the reference image.
                if (extensionOf (path) != ".svg" && !pictureWithinLimits (juce::File (path), problem))
                    showNotice (roll, "Could not show " + nameOf (path), problem);
                else
                    roll.getTimelinePaint().playheadPicture.load (juce::File (path));
                roll.repaint();
                return;
            }
        }
        // 4. Pictures: the first that loads becomes the reference image.
        for (const auto& p : paths)
            if (isImageFile (extensionOf (p)) && showReferenceImage (roll, juce::File (p)))
            {
                roll.repaint();
                return;
            }
        // 5. Audio is scanned for notes.
        if (roll.getProcessor() != nullptr)
            if (const auto path = firstPath (paths, isAudioFile); path.isNotEmpty())
            {
                roll.beginAudioScan (juce::File (path));
                roll.repaint();
                return;
            }
        // 6. Notes.
        if (const auto path = firstPath (paths, isNoteFile); path.isNotEmpty())
        {
            const juce::File file (path);
            // Tested first because readNotesFile would report a folder as a problem; a folder
            // named like a notes file is ignored quietly.
            if (file.isDirectory())
            {
                roll.repaint();
                return;
            }
            const auto read = readNotesFile (file);
            if (read.notes.empty())
            {
                if (read.problem.isNotEmpty())
                    refuse (roll, path, read.problem);
                roll.repaint();
                return;
            }
            // With a ghost on screen its placement is kept, so the notes land exactly where they
            // were shown even if x and y differ slightly from the last move.
            if (!fromPreview)
                at = placementAt (roll, lowestNoteNumber (read.notes), x, y);
            const int count = insertNotes (roll, read.notes, at);
            if (read.midi && read.withExpression > 0)
                showNotice (roll, juce::String (count) + " notes imported, " + juce::String (read.withExpression) + " with MPE expression",
                            "Pitch bend read at +/-" + juce::String ((int) read.bendRange) + " st");
            // Needs no repaint of its own, as insertNotes has already asked for one.
            return;
        }
        roll.repaint();
    }

    void importNotesClip (PianoRollEditor& roll, const juce::File& file)
    {
        const auto read = readNotesClip (file);
        if (read.notes.empty())
        {
            if (read.problem.isNotEmpty())
                refuse (roll, file.getFullPathName(), read.problem);
            return;
        }
        // Relies on dropped having stored the point and placement of the latest drop; the pointer
        // position is worked out again only when that drop showed no ghost.
        const auto at = roll.lastDropPlacement.value_or (
            placementAt (roll, lowestNoteNumber (read.notes), roll.lastDropPoint.x, roll.lastDropPoint.y));
        insertNotes (roll, read.notes, at);
    }

    void showNotice (PianoRollEditor& roll, const juce::String& title, const juce::String& subtitle)
    {
        roll.showStatusToast (title, subtitle);
    }
} // namespace quillotone::drop
