/*
 * Mostly stateless helpers the roll calls for key bindings, tuning pitches, hit tests and icons.
 * Each works from its arguments alone, apart from the two binding orders, which are fixed lists
 * built on first use. The picture helpers form a chain: bytes are decoded to an image, and a valid
 * image is scaled into a drawable, while a failed decode ends in a null result.
 */
#include "pianoroll/settings/RollServices.h"

#include "ui/StyleDrawing.h"
#include "images/SafeImage.h"

#include <cmath>

namespace quillotone
{
    bool keyPressMatchesBinding (const juce::KeyPress& stored, const juce::KeyPress& press)
    {
        // The mouse button bits of JUCE's modifier flags, masked out of both sides so a button
        // held during the press does not spoil the match.
        constexpr int mouseButtons = 0x1F0;
        if ((stored.getModifiers().getRawFlags() & ~mouseButtons) != (press.getModifiers().getRawFlags() & ~mouseButtons))
            return false;
        const int a = stored.getKeyCode(), b = press.getKeyCode();
        if (a == b)
            return true;
        // Only codes below 256 are folded to lower case, so 'A' matches 'a' while larger codes
        // must be equal.
        return a < 256 && b < 256 && juce::CharacterFunctions::toLowerCase ((juce::juce_wchar)a)
                                         == juce::CharacterFunctions::toLowerCase ((juce::juce_wchar)b);
    }

    juce::String formatIntPair (int a, int b)
    {
        return juce::String (a) + ", " + juce::String (b);
    }

    TuningStep tuningStepPitch (const std::vector<double>& cents, TuningDivision division, int step, int root,
                                double offset)
    {
        TuningStep r;
        // A division of zero or less falls back to 12, which keeps the divisions below valid.
        const int n = division.divisions > 0 ? division.divisions : 12;
        const int d = step - root;
        // Floor, not integer division, keeps the degree from going negative below the root. With
        // 12 divisions, root 2 and step 1, d is -1, the octave -1 and the degree 11.
        r.octave = (int)std::floor ((double)d / (double)n);
        r.degree = d - r.octave * n;
        const double degreeCents = r.degree < (int)cents.size() ? cents[(size_t)r.degree] : 0.0;
        // The root is placed in equal steps of 12 / n semitones, the degree by the table. In the
        // example above, 1100 cents for degree 11 give 11 + 2 - 12 = 1 semitone before base and
        // offset.
        r.semitones = degreeCents / 100.0 + (12.0 / n) * root + division.base + 12.0 * r.octave + offset;
        return r;
    }

    bool isSetEqual (const std::set<int>& a, const std::set<int>& b)
    {
        return a.size() == b.size() && a == b;
    }
} // namespace quillotone

namespace quillotone
{
    bool isEditingToolId (int tool)
    {
        return tool < 8 && tool != 6;
    }

    bool pairsDiffer (std::pair<int, int> a, std::pair<int, int> b)
    {
        return a.first != b.first || a.second != b.second;
    }

    const std::vector<int>& bindingDisplayOrder()
    {
        // Display order differs from number order: 22 and 23 come straight after 13, and 20 is not
        // listed.
        static const std::vector<int> order{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 22, 23, 14, 15, 16, 17, 18, 19, 21};
        return order;
    }

    const std::vector<int>& secondaryBindingOrder()
    {
        static const std::vector<int> order{0, 1};
        return order;
    }

    bool isOverButtonRow (const ButtonRow& row, float x, float y)
    {
        // The last button has no gap after it: three buttons of 20 with a gap of 4 end at left +
        // 68. The gaps between buttons count as part of the row.
        const float right = row.left + (float)row.count * (row.size + row.gap) - row.gap;
        return x >= row.left && x <= right && y >= row.top && y <= row.top + row.height;
    }
} // namespace quillotone

namespace quillotone
{
    bool isPointSelectionActive (int tool, const std::set<std::pair<int, int>>& points, bool groupSelected)
    {
        return !points.empty() && (tool == 1 || groupSelected);
    }

    void drawIconButton (juce::Graphics& g, const char* svgPath, juce::Rectangle<float> r, bool highlighted)
    {
        if (highlighted)
        {
            g.setColour (juce::Colour (0x18FFFFFFu));
            g.fillRoundedRectangle (r, 4.0f);
        }
        const float inset = r.getWidth() * 0.22f;
        // The inset comes from the width on both axes, so a low, wide rectangle could give a
        // negative height; it stops at zero.
        const juce::Rectangle<float> icon (r.getX() + inset, r.getY() + inset, std::max (0.0f, r.getWidth() - 2.0f * inset),
                                           std::max (0.0f, r.getHeight() - 2.0f * inset));
        drawSvgIcon (g, svgPath, icon, highlighted ? juce::Colours::white : juce::Colour (0xFF7C8AA0u), 2.0f);
    }

    juce::Image loadImageFromMemory (const void* data, size_t size)
    {
        return safeimage::decode (data, size);
    }

    std::unique_ptr<juce::Drawable> makeIconImage (const void* data, size_t size)
    {
        const auto image = loadImageFromMemory (data, size);
        if (!image.isValid())
            return nullptr;
        auto drawable = std::make_unique<juce::DrawableImage>();
        // Both sides become 48 whatever the source's shape, so a picture that is not square is
        // stretched.
        drawable->setImage (image.rescaled (48, 48, juce::Graphics::highResamplingQuality));
        return drawable;
    }
} // namespace quillotone
