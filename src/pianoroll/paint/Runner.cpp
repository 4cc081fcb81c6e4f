/*
 * Draws an animated figure at the playhead on the pitch curve of the primary selected note while
 * the transport plays. drawRunner loads the frames on first need, tints them for the note, then
 * picks a frame from beat and tempo and tilts it along the curve. RunnerState keeps both the plain
 * and the tinted frames between paints; cutting new frames drops the tinted ones.
 */
#include "pianoroll/paint/Runner.h"

#include "images/SafeImage.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "settings/ThemeColours.h"

#include "QuillotoneRollArt.h"

#include <algorithm>
#include <cmath>

namespace quillotone::runner
{
    // 120 BPM gives 0.6875 cycles a beat. The lower limit is reached at 74 BPM and the upper at
    // 202.
    float rate (double bpm) noexcept { return (float) std::clamp ((bpm - 90.0) * 0.00625 + 0.5, 0.4, 1.2); }

    int frameAt (double r, double beat) noexcept
    {
        // fmod keeps the sign of its input, so a beat before zero is moved up into the cycle. Rate
        // 0.5 at beat 3 is 1.5 cycles, half way through the second, which is frame 18. The final
        // modulo catches a cycle rounded up to exactly 1.
        double cycle = std::fmod (r * beat, 1.0);
        if (cycle < 0.0)
            cycle += 1.0;
        return ((int) (cycle * frameCount)) % frameCount;
    }

    float figureSize (float rowHeight) noexcept { return std::max (28.0f, rowHeight * 2.5f); }

    void cutFrames (RunnerState& s, const juce::Image& sheet)
    {
        // A sheet that is too small is refused before anything is cleared, so frames already held
        // survive.
        if (!sheet.isValid() || sheet.getWidth() < frameCount * frameSize || sheet.getHeight() < frameSize)
            return;
        const auto argb = sheet.convertedToFormat (juce::Image::ARGB);
        s.frames.clear();
        for (int k = 0; k < frameCount; ++k)
            s.frames.push_back (argb.getClippedImage ({k * frameSize, 0, frameSize, frameSize}).createCopy());
        // These came from the earlier frames. Emptying them makes tintRunnerFrames rebuild even
        // when the colour is unchanged.
        s.tinted.clear();
    }

    void loadRunnerFrames (RunnerState& s)
    {
        if (!s.frames.empty() || s.loadTried)
            return;
        // Set before decoding, so a failed decode is not repeated on every paint.
        s.loadTried = true;
        // Through the checked reader like every other picture, built in or not.
        cutFrames (s, safeimage::decode (QuillotoneRollArt::runner_png, (size_t) QuillotoneRollArt::runner_pngSize));
    }

    void tintRunnerFrames (RunnerState& s, juce::Colour tint)
    {
        if (!s.tinted.empty() && s.tint == tint)
            return;
        s.tint = tint;
        s.tinted.clear();
        for (const auto& frame : s.frames)
        {
            // Tinting works on a copy, leaving the plain frame intact for the next colour.
            auto out = frame.createCopy();
            juce::Image::BitmapData px (out, juce::Image::BitmapData::readWrite);
            for (int y = 0; y < out.getHeight(); ++y)
                for (int x = 0; x < out.getWidth(); ++x)
                {
                    const auto c = px.getPixelColour (x, y);
                    if (c.getAlpha() <= 4)
                        continue;
                    // The strongest channel serves as brightness: a white pixel takes the full
                    // tint, a black one stays black, and alpha is kept.
                    const float m = std::max ({c.getFloatRed(), c.getFloatGreen(), c.getFloatBlue()});
                    px.setPixelColour (x, y, juce::Colour::fromFloatRGBA (m * tint.getFloatRed(), m * tint.getFloatGreen(), m * tint.getFloatBlue(),
                                                                          c.getFloatAlpha()));
                }
            s.tinted.push_back (out);
        }
    }

    void drawRunner (juce::Graphics& g, const RollFrame& f, HitZones&)
    {
        if (f.panels == nullptr || !f.panels->runner.on || !f.playing)
            return;
        const int current = f.state.selection.primaryNoteId;
        const NoteData* note = nullptr;
        for (const auto& n : f.model.localNotes)
            if (n.id == current)
                note = &n;
        const double beat = f.playheadBeat;
        if (note == nullptr || note->pitchPoints.empty() || beat < note->startBeat || beat > note->startBeat + note->lengthBeats)
            return;
        auto& s = f.panels->runner;
        loadRunnerFrames (s);
        if (s.frames.empty())
            return;
        tintRunnerFrames (s, juce::Colour (note->customColours ? note->colourA : f.colours.accent));

        const auto& v = f.view;
        const float ppb = v.getPixelsPerBeat(), rowH = v.getRowHeight();
        // Keeps the division below defined for a note of zero length.
        const double len = std::max (note->lengthBeats, 1e-9);
        const double u = std::clamp ((beat - note->startBeat) / len, 0.0, 1.0);
        const double base = note->exactPitch();
        const float x = v.beatToX (beat);
        const float y = v.pitchToY (base) + rowH / 2.0f + v.pitchSpanToPixels (base, note->pitchOffsetAtFraction (u));
        // The slope is taken over one percent of the note around the playhead. At the ends the
        // clamp shortens that span, and dx shrinks with it, so the angle stays right. For 4 beats
        // at 100 pixels each, dx is 4 pixels.
        const double uA = std::clamp (u - 0.005, 0.0, 1.0), uB = std::clamp (u + 0.005, 0.0, 1.0);
        const float dy = v.pitchSpanToPixels (base, note->pitchOffsetAtFraction (uB)) - v.pitchSpanToPixels (base, note->pitchOffsetAtFraction (uA));
        const float dx = (float) (uB - uA) * ppb * (float) note->lengthBeats;
        const float angle = std::atan2 (dy, dx);
        const double bpm = f.processor != nullptr ? f.processor->getTempoBpm() : 120.0;
        const int k = frameAt (rate (bpm), beat);
        // Falls back to the plain frame if no tinted one exists at this index.
        const auto& frame = (size_t) k < s.tinted.size() ? s.tinted[(size_t) k] : s.frames[(size_t) k];
        const float size = figureSize (rowH);

        const auto a = v.getNoteArea();
        juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (juce::Rectangle<float> (a[0], a[1], a[2], std::max (0.0f, (float) v.height - a[1])).getSmallestIntegerContainer());
        const auto place = [&] (float scale, float ox, float oy, float opacity) {
            // The offset turns by the same angle as the picture, so the bottom centre of the
            // full-size figure stays on the curve at any tilt.
            const auto offset = juce::Point<float> (ox, oy).rotatedAboutOrigin (angle);
            const auto t = juce::AffineTransform::scale (scale).rotated (angle).translated (x + offset.x, y + offset.y);
            g.setOpacity (opacity);
            g.drawImageTransformed (frame, t);
        };
        // A faint copy 15 percent larger goes underneath. Its offsets make it stand out by 7.5
        // percent on all four sides: 3 pixels for a 40 pixel figure.
        place (size * 1.15f / frameSize, -0.575f * size, -1.075f * size, 0.3f);
        place (size / frameSize, -0.5f * size, -size, 1.0f);
    }
} // namespace quillotone::runner
