/*
 * Writes and paints the small text tags above pitch points that are selected or being dragged. For
 * a note near the visible area, drawPitchPointLabels asks labelledPoints which points qualify,
 * turns their values into text with labelLines, merges equal texts, places the boxes clear of LFO
 * curves and fades overlapping ones. Measured widths and painted pictures are kept between frames
 * in a map keyed by text, scale and colour. That map and the scratch vectors are function statics
 * without a lock, so painting must stay on the message thread.
 */
#include "pianoroll/paint/PitchPointLabels.h"

#include "model/CurveEvaluation.h"
#include "pianoroll/core/EdoNames.h"
#include "pianoroll/core/PitchNames.h"
#include "pianoroll/mouse/BoxGeometry.h"
#include "pianoroll/mouse/RollMouse.h"
#include "pianoroll/paint/KeptStamps.h"
#include "pianoroll/paint/NotesDamage.h"
#include "pianoroll/paint/TimelinePaint.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "settings/AppSettings.h"
#include "settings/ThemeColours.h"
#include "ui/StyleFonts.h"

#include <algorithm>
#include <unordered_map>
#include <cmath>

namespace quillotone::pointlabels
{
    namespace
    {
        // Both signs are built from their code points, so they don't depend on how the source file
        // is encoded.
        const juce::String cent = juce::String::charToString ((juce::juce_wchar) 0x00A2);
        const juce::String middot = juce::String::charToString ((juce::juce_wchar) 0x00B7);

        // Division counts below 2 are treated as ordinary twelve-tone. This also keeps zero away
        // from the 12.0 / N step in labelLines.
        bool twelveTone (int divisions) { return divisions < 2 || divisions == 12; }

        float lineWidth (const juce::String& text, const juce::Font& font)
        {
            // Widths are rounded up to whole pixels so that text isn't cut by a fraction.
            return text.isEmpty() ? 0.0f : std::ceil (textWidthWithMarks (text, font));
        }

        // The pitch class of the lowest other note sounding at a note's start (-1: none).
        int bassUnder (const std::vector<NoteData>& notes, const NoteData& note, double referenceOffset)
        {
            // The huge start value doubles as the mark for no note found, tested after the loop.
            double lowest = 1e9;
            // A note counts if it has started by this note's start and hasn't ended by then. Chord
            // notes that start together count, while one that ends exactly where this note begins
            // doesn't; the 1e-6 beat slack absorbs rounding in both cases.
            for (const auto& o : notes)
                if (o.id != note.id && !o.ghosted && o.startBeat <= note.startBeat + 1e-6 && note.startBeat < o.startBeat + o.lengthBeats - 1e-6)
                    lowest = std::min (lowest, o.exactPitch());
            if (lowest > 1e8)
                return -1;
            // The tuning's offset is removed before rounding to a semitone: 59.98 with no offset
            // becomes 60, class 0. The double modulo below keeps negative pitches in range, so -1
            // becomes 11.
            const int k = (int) std::lround (lowest - referenceOffset);
            return ((k % 12) + 12) % 12;
        }

        // Here t is a position within the note on the same scale as the LFO's start and end times.
        // An LFO without generated points covers nothing, and both ends count as inside.
        bool underLfo (const NoteData& n, double t)
        {
            for (const auto& l : n.pitchLfos)
                if (!l.generatedPoints.empty() && t >= l.startTime - 1e-6 && t <= l.endTime + 1e-6)
                    return true;
            return false;
        }
    } // namespace

    juce::String centsText (double c)
    {
        // Rounding comes before the sign is chosen, so -0.004 prints as 0.00 without a minus,
        // while 13.686 prints as +13.69.
        const double r = std::round (c * 100.0) / 100.0;
        const juce::String sign = r > 0.0 ? "+" : r < 0.0 ? "-" : "";
        return sign + juce::String (std::abs (r), 2) + cent;
    }

    // Looks for the degree of the tuning that lies at this pitch above the root and returns its
    // name, or an empty string if none is within about 0.01 cent. Octaves are folded away, so the
    // root may be a bare pitch class.
    juce::String degreeNameFrom (const KeyTuning& t, int root, double pitch)
    {
        if (t.period <= 0)
            return {};
        constexpr double tolerance = 0.01 + 1e-7;
        // With root 0 and no offset, pitch 63.8631 is 6386.31 cents, which folds to 386.31. fmod
        // keeps the sign of its input, so pitches below the root need the added 1200.
        double c = std::fmod ((pitch - t.referenceOffsetSemitones - root) * 100.0, 1200.0);
        if (c < 0.0)
            c += 1200.0;
        for (int d = 0; d < t.period; ++d)
        {
            // Degrees without an entry in degreeCents fall back to equal steps of the octave.
            const double degree = d < (int) t.degreeCents.size() ? t.degreeCents[(size_t) d] : d * 1200.0 / t.period;
            const double off = std::abs (c - degree);
            // Distance is measured round the octave: 1199.995 is 0.005 cent from degree 0, not
            // 1199.995. The first matching degree wins.
            if (std::min (off, 1200.0 - off) <= tolerance)
                return keyIntervalText (t, d);
        }
        return {};
    }

    // Tries several roots in turn and returns the first interval name found. An empty result is
    // normal: it means interval labels are off, the grid isn't twelve-tone, or the pitch lies on
    // no degree.
    juce::String tuningIntervalLabel (const TextInputs& in, int baseNote, double pitch)
    {
        if (!twelveTone (in.divisions) || in.tuning == nullptr || !in.tuning->labelsOn())
            return {};
        const auto pc = [] (int n) { return ((n % 12) + 12) % 12; };
        std::vector<int> roots;
        // Roots are reduced to pitch classes and repeats dropped, keeping the order of arrival,
        // since that order decides which name wins.
        const auto add = [&roots, &pc] (int r) {
            if (std::find (roots.begin(), roots.end(), pc (r)) == roots.end())
                roots.push_back (pc (r));
        };
        // In mode 1 the key root is the sole candidate. Otherwise the harmony roots come first,
        // then the note's own row, then the semitone nearest the pitch.
        if (in.tuning->mode == 1)
            add (in.keyRoot);
        else
        {
            for (const int r : in.harmonyRoots)
                add (r);
            add (baseNote);
            add ((int) std::lround (pitch - in.tuning->referenceOffsetSemitones));
        }
        for (const int r : roots)
            if (auto name = degreeNameFrom (*in.tuning, r, pitch); name.isNotEmpty())
                return name;
        return {};
    }

    // Builds a tag's text in one of three forms: plain semitones when cents are off, row name with
    // semitones and cents for twelve-tone, and grid step with cents for other divisions. The
    // note's pitch is base plus mp, and v is the point's offset from it, in semitones.
    Lines labelLines (const TextInputs& in, int base, double mp, double v)
    {
        Lines out;
        const auto row = [&in] (int note) { return in.rowLabel ? in.rowLabel (std::clamp (note, 0, 127)) : juce::String (note); };
        // Without a naming function of its own, the input falls back to edoNoteName.
        const auto edo = [&in] (double p) { return in.edoName ? in.edoName (p) : edoNoteName (p, in.divisions); };
        if (!in.cents)
        {
            out.name = twelveTone (in.divisions) ? row ((int) std::lround (base + v)) : edo (base + mp + v);
            // The plus is added by hand because a negative number brings its own minus; zero reads
            // +0.0st.
            out.detail = (v >= 0.0 ? "+" : "") + juce::String (v, 1) + "st";
            return out;
        }
        const double p = base + mp + v;
        if (twelveTone (in.divisions))
        {
            // With base 60, mp 0 and v 3.8631 the pitch is 63.8631, so the name is row 64, the
            // detail +4st and the extra -13.69 cents. The clamp keeps the row within the 128 note
            // numbers.
            const int n = std::clamp ((int) std::lround (p), 0, 127);
            out.name = row (n);
            out.detail = (n - base > 0 ? "+" : "") + juce::String (n - base) + "st";
            const double c = (p - n) * 100.0;
            // Offsets under half a hundredth of a cent would print as zero, so they are left out.
            if (std::abs (c) >= 0.005)
                out.extra = centsText (c);
            // The dot separator is added only if cents are already there, so an exact pitch shows
            // the interval name alone.
            if (const auto interval = tuningIntervalLabel (in, base, p); interval.isNotEmpty())
                out.extra << (out.extra.isNotEmpty() ? " " + middot + " " : juce::String()) << interval;
            return out;
        }
        const int N = in.divisions;
        const double step = 12.0 / N;
        // Steps are counted from pitch 60. In 19 divisions a step is about 0.6316 semitones, so
        // pitch 64 is 6.33 steps up and k is 6.
        const int k = (int) std::lround ((p - 60.0) / step);
        // The inner remainder can be negative, so N is added before the second one: k of -1 with a
        // root degree of 0 gives 18 in 19 divisions.
        const int d = (N + ((k - in.keyRootDegree) % N)) % N;
        // The grid pitch for k of 6 is 63.789, which leaves pitch 64 at +21.05 cents. The name is
        // taken from the grid pitch so that the leftover shows once, in the detail.
        const double grid = 60.0 + k * step;
        out.name = edo (grid) + "  " + juce::String (d) + "\\" + juce::String (N);
        const double c = (p - grid) * 100.0;
        if (std::abs (c) >= 0.005)
            out.detail = centsText (c);
        return out;
    }

    // The key is the visible text itself, so two points merge exactly when a reader couldn't tell
    // their tags apart.
    juce::String keyOf (const Lines& l)
    {
        auto key = l.name + "  " + l.detail;
        if (l.extra.isNotEmpty())
            key << "  " << l.extra;
        return key;
    }

    std::vector<Tag> mergeTags (const std::vector<Tag>& tags)
    {
        std::vector<Tag> out;
        mergeTagsInto (tags, out);
        return out;
    }

    // Joins tags with equal keys and keeps the order in which keys first appear. The two vectors
    // must be different objects, because out is cleared before tags is read.
    void mergeTagsInto (const std::vector<Tag>& tags, std::vector<Tag>& out)
    {
        out.clear();
        for (const auto& t : tags)
        {
            const auto it = std::find_if (out.begin(), out.end(), [&t] (const Tag& o) { return o.key == t.key; });
            if (it == out.end())
            {
                out.push_back (t);
                continue;
            }
            // A running mean: x of 100, 110 and 120, each coming in with a count of 1, gives 105
            // and then 110. The count must be raised after this line, as it weighs the tags joined
            // so far.
            it->x = (it->x * (float) it->count + t.x) / (float) (it->count + 1);
            // The smallest y is the highest point on screen, so the tag clears every point it
            // stands for.
            it->y = std::min (it->y, t.y);
            ++it->count;
        }
    }

    Widths measure (const Lines& l, float s)
    {
        juce::ignoreUnused (s); // the fonts carry the interface scale
        // These fonts must match the ones in paintTag, or the boxes won't fit the text drawn in
        // them.
        const auto nameFont = juraSemiBoldFont (16.0f), detailFont = juraMediumFont (13.0f);
        Widths w;
        // The two trailing spaces are part of the measured name, so the gap before the detail
        // needs no separate width.
        w.name = lineWidth (l.name + "  ", nameFont);
        w.detail = lineWidth (l.detail, detailFont);
        if (l.extra.isNotEmpty())
        {
            w.sep = lineWidth ("  ", detailFont);
            w.extra = lineWidth (l.extra, detailFont);
        }
        return w;
    }

    // Places a tag centred above its point, in the same units as the view. The size depends on the
    // widths and the scale alone, which is what lets one kept picture serve wherever the tag
    // appears.
    juce::Rectangle<float> tagBox (const Tag& t, const Widths& w, const Placement& p)
    {
        const float s = p.uiScale;
        const float W = w.name + w.detail + w.sep + w.extra + 14.0f * s + 2.0f, H = 26.0f * s;
        // The left limit is applied last, so it wins if the area is too narrow for the tag. At
        // scale 1 with an area ending at 800, a 120 px tag for a point at 790 would start at 730
        // and is moved back to 676.
        const float x = std::max (p.keyWidth + 4.0f * s, std::min (p.areaRight - W - 4.0f * s, t.x - W / 2.0f));
        // For a point at y 300 with a 10 px marker at scale 1, the top is 300 - 5 - 26 - 11 = 258.
        // A merged tag goes 9 px higher still.
        const float y = t.y - p.markerSize / 2.0f - H - 11.0f * s - (t.count >= 2 ? 9.0f * s : 0.0f);
        return {x, y, W, H};
    }

    std::vector<float> fades (const std::vector<juce::Rectangle<float>>& boxes)
    {
        std::vector<float> k;
        fadesInto (boxes, k);
        return k;
    }

    // Compares each box with the one just before it, not with the rest, and dims the later of the
    // two. In a chain where neighbours overlap, everything after the first is dimmed to the same
    // 0.35.
    void fadesInto (const std::vector<juce::Rectangle<float>>& boxes, std::vector<float>& k)
    {
        k.assign (boxes.size(), 1.0f);
        for (size_t i = 1; i < boxes.size(); ++i)
        {
            const auto& a = boxes[i];
            const auto& b = boxes[i - 1];
            // Boxes without a size neither dim nor cause dimming, and boxes that just touch don't
            // count as overlapping.
            const bool sized = a.getWidth() > 0 && a.getHeight() > 0 && b.getWidth() > 0 && b.getHeight() > 0;
            if (sized && a.getX() < b.getRight() && b.getX() < a.getRight() && a.getY() < b.getBottom() && b.getY() < a.getBottom())
                k[i] = 0.35f;
        }
    }

    // Returns the indexes of the points to label, in rising order. That order carries through
    // merging to the fades, so it decides which of two overlapping tags is dimmed.
    std::vector<int> labelledPoints (const RollFrame& f, const NoteData& n)
    {
        std::vector<int> out;
        // A note whose LFO is selected or being dragged shows no point tags at all.
        if (f.mouse == nullptr || n.id == f.state.lfoDragNote || n.id == f.state.selectedLfoNote)
            return out;
        const auto& g = f.mouse->gestures;
        const int current = f.state.selection.primaryNoteId;
        const int count = (int) n.pitchPoints.size();
        // Moving a single note with exactly two points labels both, so its start and end pitches
        // can be read while it moves.
        const bool pairOnMove = !g.segmentDragActive && g.moveActive && g.moveNoteId == n.id && count == 2
                                && (int) f.state.selection.noteIds.size() <= 1;
        for (int i = 0; i < count; ++i)
        {
            // The reasons are alternatives: the dragged point of the primary note, a selected
            // point, an end of the dragged segment (segment i joins points i and i + 1), or the
            // pair on a moved note.
            bool wanted = (g.pointDragActive && g.pointIndex == i && n.id == current)
                          || (f.selectedPoints != nullptr && f.selectedPoints->count ({n.id, i}) != 0)
                          || (g.segmentDragActive && g.segmentNoteId == n.id && (i == g.segmentIndex || i == g.segmentIndex + 1))
                          || pairOnMove;
            // Points under an LFO are dropped even when they are selected or dragged.
            if (wanted && !underLfo (n, n.pitchPoints[(size_t) i].time))
                out.push_back (i);
        }
        return out;
    }

    namespace
    {
        // Paints one whole tag. k scales the alpha of the fill, the outline and the texts alike,
        // so the tag fades as a unit.
        void paintTag (juce::Graphics& g, juce::Rectangle<float> box, const Widths& wd, const Lines& l, float k, float s, juce::Colour detailColour)
        {
            const auto nameFont = juraSemiBoldFont (16.0f), detailFont = juraMediumFont (13.0f);
            // The base colour is written without alpha, so withAlpha supplies it: 221 at full
            // strength and 77 at a fade of 0.35.
            g.setColour (juce::Colour (0x0A0F1Au).withAlpha ((juce::uint8) std::min (255, (int) std::lround (221.0f * k))));
            g.fillRoundedRectangle (box, 5.0f * s);
            g.setColour (juce::Colours::white.withAlpha ((juce::uint8) std::lround (68.0f * k)));
            g.drawRoundedRectangle (box, 5.0f * s, 0.7f);
            // Text rectangles use whole pixels, while the frame keeps the box's fractional
            // position.
            const int y = (int) box.getY(), H = (int) box.getHeight();
            drawTextWithMarks (g, l.name, nameFont, juce::Colours::white.withAlpha (k),
                               juce::Rectangle<int> ((int) (box.getX() + 7.0f * s), y, (int) wd.name, H).toFloat(), juce::Justification::centredLeft);
            if (l.detail.isNotEmpty())
                drawTextWithMarks (g, l.detail, detailFont, detailColour.withMultipliedAlpha (k),
                                   juce::Rectangle<int> ((int) (box.getX() + 7.0f * s + wd.name), y, (int) wd.detail + 2, H).toFloat(),
                                   juce::Justification::centredLeft);
            if (l.extra.isNotEmpty())
                drawTextWithMarks (g, l.extra, detailFont, juce::Colours::white.withAlpha ((juce::uint8) std::lround (0x73 * k)),
                                   juce::Rectangle<int> ((int) (box.getX() + 7.0f * s + wd.name + wd.detail + wd.sep), y, (int) wd.extra + 2, H).toFloat(),
                                   juce::Justification::centredLeft);
        }

        // Tags repeat their texts frame after frame: each look is measured and drawn once into a
        // small picture (trimmed to what it paints), which later frames copy at the tag's fade.
        struct LookKey
        {
            // These are the inputs that change how a tag looks. Anything new that affects
            // paintTag's result must be added here, to the comparison and to the hash, or old
            // pictures will be reused for the new look.
            juce::String name, detail, extra;
            float scale = 1.0f;
            juce::uint32 colour = 0;
            bool operator== (const LookKey& o) const
            {
                return scale == o.scale && colour == o.colour && name == o.name && detail == o.detail && extra == o.extra;
            }
        };
        struct LookHash
        {
            size_t operator() (const LookKey& k) const noexcept
            {
                const std::hash<juce::String> h;
                size_t v = h (k.name);
                // The parts are mixed in one after another, so the same text in a different field
                // gives a different sequence. The hash uses the same five fields as the
                // comparison, so equal keys hash alike.
                for (const size_t part : {h (k.detail), h (k.extra), std::hash<float>() (k.scale), (size_t) k.colour})
                    v ^= part + 0x9E3779B97F4A7C15ull + (v << 6) + (v >> 2);
                return v;
            }
        };
        struct Kept
        {
            // The widths are needed to place the box, but the picture only once the tag is seen to
            // be inside the clip, so the two are filled at different times.
            Widths widths;
            stamps::KeptStamp stamp;
        };
        // Entries stay where they are while others are added (the pass holds pointers to them
        // for one note); the pass empties a full map only before it starts.
        std::unordered_map<LookKey, Kept, LookHash>& keptTags()
        {
            static std::unordered_map<LookKey, Kept, LookHash> kept; // message thread only
            return kept;
        }

        Kept& keptFor (const Lines& l, float s, juce::Colour detailColour)
        {
            auto& kept = keptTags()[LookKey {l.name, l.detail, l.extra, s, detailColour.getARGB()}];
            // A name width of zero or less marks an entry that hasn't been measured yet.
            if (kept.widths.name <= 0.0f)
                kept.widths = measure (l, s);
            return kept;
        }

        stamps::KeptStamp& stampFor (Kept& kept, const Lines& l, float W, float H, float s, juce::Colour detailColour)
        {
            // The picture is painted at the origin and at full strength; the fade is applied when
            // it is copied, so one picture serves both fades. The extra pixel leaves room for the
            // outline at the right and bottom edges.
            if (!kept.stamp.painted)
                kept.stamp = stamps::makeStamp ((int) std::ceil (W) + 1, (int) std::ceil (H) + 1, [&] (juce::Graphics& gi) {
                    paintTag (gi, {0.0f, 0.0f, W, H}, kept.widths, l, 1.0f, s, detailColour);
                });
            return kept.stamp;
        }

        // One note's tags, kept from note to note and frame to frame so the pass allocates
        // nothing once warm.
        struct Scratch
        {
            // The tags are one per point and merged one per distinct text. The boxes, kept entries
            // and fades run parallel to merged, so they must be filled in the same order.
            std::vector<Tag> tags, merged;
            std::vector<juce::Rectangle<float>> boxes;
            std::vector<Kept*> kept;
            std::vector<float> fades;
            std::vector<std::uint32_t> near;
        };
    } // namespace

    // The result holds a reference to the frame and a pointer into its timeline, so it must not
    // outlive the frame it was made from.
    TextInputs textInputsFor (const RollFrame& f)
    {
        TextInputs in;
        in.divisions = f.view.edoDivisions;
        in.cents = AppSettings::instance().pitchLabelsCents;
        in.rowLabel = [&f] (int note) {
            juce::String custom;
            // A custom row name is looked up if there is a processor; otherwise rowLabelFor
            // receives an empty one.
            if (f.processor != nullptr)
                if (const auto it = f.processor->getCustomNoteRows().find (note); it != f.processor->getCustomNoteRows().end())
                    custom = it->second.name;
            return rowLabelFor (f.state.naming.cached, note, custom, f.state.naming.showScaleDegrees, f.state.scaleMask, f.state.scaleRoot);
        };
        // Interval names come from the tuning the key column labels with.
        if (f.timeline != nullptr && f.timeline->keyTuning.labelsOn())
        {
            // The tuning is set only when its labels are on, so the functions that test this
            // pointer can skip the interval work.
            in.tuning = &f.timeline->keyTuning;
            in.keyRoot = f.state.scaleRoot;
        }
        return in;
    }

    void harmonyRootsInto (TextInputs& in, const RollFrame& f, const NoteData& n)
    {
        // The same inputs are reused from note to note, so the previous note's bass has to be
        // cleared first. Mode 1 measures from the key root, so the search through the notes is
        // skipped there.
        in.harmonyRoots.clear();
        if (in.tuning != nullptr && in.tuning->mode != 1)
            if (const int bass = bassUnder (f.model.localNotes, n, in.tuning->referenceOffsetSemitones); bass >= 0)
                in.harmonyRoots.push_back (bass);
    }

    Lines labelLinesFor (const RollFrame& f, const NoteData& n, double value)
    {
        // Builds the text by the same steps as the painter, so a label asked for on its own reads
        // the same as the tag.
        auto in = textInputsFor (f);
        harmonyRootsInto (in, f, n);
        return labelLines (in, n.noteNumber, n.microPitch, value);
    }

    bool hasGroupSelection (const RollFrame& f)
    {
        // A group needs at least two points, so the box isn't worked out for less.
        if (f.mouse == nullptr || f.mouse->selectedPoints.size() < 2)
            return false;
        // The points' box shows: it carries the group's handles, which tags would cover.
        const auto& m = *f.mouse;
        // The box comes from the frame's own view mapping, so the answer matches where the points
        // are drawn in this frame.
        const auto& view = f.view;
        const int tool = f.state.currentTool;
        const boxes::Inputs in {f.model.localNotes, f.state.selection.noteIds, m.selectedPoints, m.selectedSegments,
                                [&view] (double b) { return view.beatToX (b); }, [&view] (double p) { return view.pitchToY (p); },
                                view.getRowHeight(), tool == 0 || tool == 1, tool == 1,
                                !m.selectedPoints.empty() && m.selectedPoints == m.gestures.pointsFromBox};
        return !boxes::pointBox (in).isEmpty();
    }

    void drawPitchPointLabels (juce::Graphics& g, const RollFrame& f, HitZones&)
    {
        // Tags give way both when points are hidden and when a group box shows.
        if (f.state.pointsHidden || hasGroupSelection (f))
            return;
        // A point is labelled only while it is selected or a point, segment or note drag holds it
        // (see labelledPoints): with none of those there is nothing to look for in the notes.
        if (f.mouse == nullptr)
            return;
        {
            const auto& gs = f.mouse->gestures;
            // These conditions must cover each reason labelledPoints has for wanting a point. A
            // new reason there needs one here too, or its tags will be skipped before any note is
            // looked at.
            if (!gs.pointDragActive && !gs.segmentDragActive && !gs.moveActive && (f.selectedPoints == nullptr || f.selectedPoints->empty()))
                return;
        }
        const auto a = f.view.getNoteArea();
        const float areaRight = a[0] + a[2];
        const float s = f.uiScale;
        const float rowH = f.view.getRowHeight(), ppb = f.view.getPixelsPerBeat();

        auto in = textInputsFor (f);
        const Placement place {(float) f.view.keyColumnWidth, areaRight, f.state.pitchPointSize, s};
        const auto accent = juce::Colour (f.colours.accent);
        // Mixes the accent towards white by shrinking each channel's distance from 255: a channel
        // of 100 becomes 135, and 255 stays as it is. The alpha is kept.
        const auto detailColour = juce::Colour ((juce::uint8) (255 - (255 - accent.getRed()) * 0.7692308f),
                                                (juce::uint8) (255 - (255 - accent.getGreen()) * 0.7692308f),
                                                (juce::uint8) (255 - (255 - accent.getBlue()) * 0.7692308f), accent.getAlpha());

        juce::Graphics::ScopedSaveState saved (g);
        // The top is held at the view's height so that the clip height below can't turn negative.
        const float top = std::min (a[1], (float) f.view.height);
        g.reduceClipRegion (juce::Rectangle<float> (a[0], top, a[2], (float) f.view.height - top).getSmallestIntegerContainer());

        static Scratch scratch; // message thread only
        // The map can grow past 512 during a pass; it is emptied at the start of a later one, and
        // the looks still in use are then painted again.
        if (keptTags().size() > 512)
            keptTags().clear();
        // Read after the clip was reduced, so it reflects both the note area and the region being
        // repainted.
        const auto clip = g.getClipBounds();
        // Only the notes whose span meets the note area, from the notes' index over time.
        notesNear (f, a[0], areaRight, scratch.near);
        for (const auto index : scratch.near)
        {
            const auto& n = f.model.localNotes[index];
            if (n.ghosted || n.pitchPoints.empty())
                continue;
            // The note's own left edge and width are checked once more, so a note ending before
            // the area or starting after it is skipped.
            const float x0 = f.view.beatToX (n.startBeat), w = ppb * (float) n.lengthBeats;
            if (x0 > areaRight || x0 + w < a[0])
                continue;
            const auto points = labelledPoints (f, n);
            if (points.empty())
                continue;
            const double exact = n.exactPitch();
            // The centre of the row at the note's exact pitch is the base line from which the
            // points' offsets are measured.
            const float centreY = f.view.pitchToY (exact) + rowH / 2.0f;
            harmonyRootsInto (in, f, n);
            auto& tags = scratch.tags;
            tags.clear();
            for (const int i : points)
            {
                const auto& pt = n.pitchPoints[(size_t) i];
                // An automatic end point takes its value from the curve at its time instead of its
                // stored value, so the tag agrees with what the curve gives there.
                const double v = pt.autoEndPoint ? evaluatePitchPoints (n.pitchPoints, pt.time) : pt.value;
                Tag t;
                // Point time is a share of the note's length: with x0 at 200 and w at 80, a time
                // of 0.25 lands at 220.
                t.x = x0 + w * (float) pt.time;
                t.y = centreY + f.view.pitchSpanToPixels (exact, v);
                t.lines = labelLines (in, n.noteNumber, n.microPitch, v);
                t.key = keyOf (t.lines);
                tags.push_back (std::move (t));
            }
            mergeTagsInto (tags, scratch.merged);
            const auto& merged = scratch.merged;
            auto& boxes = scratch.boxes;
            auto& kept = scratch.kept;
            boxes.clear();
            kept.clear();
            for (const auto& t : merged)
            {
                // The pointer stays valid while later tags add entries, because an unordered_map
                // doesn't move its elements when it grows.
                kept.push_back (&keptFor (t.lines, s, detailColour));
                auto box = tagBox (t, kept.back()->widths, place);
                // Clear of the note's LFO curves under the tag.
                float lowest = 1e9f;
                // Finds the smallest y, so the highest spot on screen, among the LFO curves that
                // pass under this box, with 10 px of margin at both ends of a curve.
                for (const auto& l : n.pitchLfos)
                {
                    if (l.generatedPoints.empty())
                        continue;
                    const float lx0 = x0 + w * (float) l.startTime - 10.0f, lx1 = x0 + w * (float) l.endTime + 10.0f;
                    if (lx1 < box.getX() || lx0 > box.getRight())
                        continue;
                    for (const auto& gp : l.generatedPoints)
                        lowest = std::min (lowest, centreY + f.view.pitchSpanToPixels (exact, gp.value));
                }
                // Without a curve the start value stays and the box is left alone. Otherwise it
                // may only move up: with a 26 px box at scale 1 and a curve reaching y 200, a top
                // of 258 becomes 160, leaving 14 px between them.
                if (lowest < 1e8f)
                    box.setY (std::min (box.getY(), lowest - box.getHeight() - 14.0f * s));
                boxes.push_back (box);
            }
            // Fades are worked out after the boxes have been lifted, since lifting can create or
            // remove overlaps.
            fadesInto (boxes, scratch.fades);
            const auto& k = scratch.fades;
            for (size_t i = 0; i < merged.size(); ++i)
            {
                const auto& box = boxes[i];
                // The kept pictures are sized in logical units, so at any other physical scale the
                // tag is painted directly instead of stretching a picture.
                if (f.physicalScale != 1.0f)
                {
                    paintTag (g, box, kept[i]->widths, merged[i].lines, k[i], s, detailColour);
                    continue;
                }
                // Off the clip nothing is drawn, so nothing needs painting into a picture either.
                const juce::Rectangle<int> cover ((int) std::floor (box.getX()), (int) std::floor (box.getY()),
                                                  (int) std::ceil (box.getWidth()) + 1, (int) std::ceil (box.getHeight()) + 1);
                // The cover rectangle rounds the size up and adds a pixel just as stampFor does,
                // so it matches the area the picture will fill.
                if (!clip.intersects (cover))
                    continue;
                // The copy lands on whole pixels: a box at 676.4 is drawn from 676, since the
                // picture was painted without the fraction.
                stamps::drawStampKeptFade (g, stampFor (*kept[i], merged[i].lines, box.getWidth(), box.getHeight(), s, detailColour),
                                   cover.getX(), cover.getY(), k[i], clip);
            }
        }
    }
} // namespace quillotone::pointlabels
