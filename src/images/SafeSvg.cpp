#include "images/SafeImage.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <set>
#include <string>

namespace quillotone::safeimage
{
    namespace
    {
        // No point of a picture we accept may lie further out than this: the framework turns the
        // bounds of every part into integers, adds parents' origins to them and widens them by
        // strokes, all without range checks.
        constexpr double kMaxReach = 1.0e8;
        // The framework's default picture size, used where a file gives none.
        constexpr double kDefaultSize = 512.0;
        // A unit after a number multiplies it by at most this (inches at 96 a pixel).
        constexpr double kLargestUnit = 96.0;

        bool isDigit (char c) noexcept
        {
            return c >= '0' && c <= '9';
        }
        bool isLetter (char c) noexcept
        {
            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        }

        // Reads the number starting at text[i] (a sign, digits with one point, an exponent), or
        // answers false leaving i as it was. Every spelling the framework reads is a prefix of
        // what this reads, so its value is never smaller in size than the framework's.
        bool readNumber (const std::string& text, size_t& i, double& value)
        {
            size_t j = i;
            if (j < text.size() && (text[j] == '+' || text[j] == '-'))
                ++j;
            const size_t digitsFrom = j;
            while (j < text.size() && isDigit (text[j]))
                ++j;
            if (j < text.size() && text[j] == '.')
                ++j;
            while (j < text.size() && isDigit (text[j]))
                ++j;
            bool overlongExponent = false;
            const bool hasDigit = std::any_of (text.begin() + (long)digitsFrom, text.begin() + (long)j, isDigit);
            if (!hasDigit)
                return false;
            if (j < text.size() && (text[j] == 'e' || text[j] == 'E'))
            {
                size_t k = j + 1;
                if (k < text.size() && (text[k] == '+' || text[k] == '-'))
                    ++k;
                if (k < text.size() && isDigit (text[k]))
                {
                    while (k < text.size() && text[k] == '0')
                        ++k;
                    const size_t significant = k;
                    while (k < text.size() && isDigit (text[k]))
                        ++k;
                    overlongExponent = k - significant > 4;
                    j = k;
                }
            }
            // The framework sums an exponent's digits into an int without a check: a long one
            // overflows it, so it counts as endless.
            value = overlongExponent ? std::numeric_limits<double>::infinity()
                                     : std::fabs (std::strtod (text.substr (i, j - i).c_str(), nullptr));
            i = j;
            return true;
        }

        // How far the numbers of a picture can carry a point: the largest coordinate, the largest
        // run of path steps, the widest text, and what its transforms multiply and add.
        struct Reach
        {
            double largest = 0.0;
            double largestPercent = 0.0;
            double path = 0.0;
            double textChars = 0.0;
            double scale = 1.0;
            double shift = 0.0;
            bool refused = false;
        };

        // Numbers of a plain attribute or style text. Colours and links ("#1e5e5e", "url(#a1)")
        // are skipped whole; a number after letters is read, as the framework's lists read
        // letters as units and go on.
        void scanPlain (const std::string& text, Reach& reach)
        {
            for (size_t i = 0; i < text.size();)
            {
                if (text[i] == '#')
                {
                    while (i < text.size() && (isLetter (text[i]) || isDigit (text[i]) || text[i] == '_' ||
                                               text[i] == '-' || text[i] == '#'))
                        ++i;
                    continue;
                }
                double value = 0.0;
                if (!readNumber (text, i, value))
                {
                    ++i;
                    continue;
                }
                if (i < text.size() && text[i] == '%')
                    reach.largestPercent = std::max (reach.largestPercent, value);
                else if (i < text.size() && isLetter (text[i]))
                    reach.largest = std::max (reach.largest, value * kLargestUnit);
                else
                    reach.largest = std::max (reach.largest, value);
                if (!std::isfinite (value))
                    reach.refused = true;
            }
        }

        // Path data: an absolute move, line, curve or arc starts again from its own numbers; every
        // other step (relative ones, and the absolute ones that keep a coordinate or reflect a
        // control point) adds its numbers to where the pen could be.
        void scanPath (const std::string& d, Reach& reach)
        {
            double pen = 0.0;
            bool restart = false;
            for (size_t i = 0; i < d.size();)
            {
                const char c = d[i];
                if (isLetter (c))
                {
                    const bool absolute = c >= 'A' && c <= 'Z';
                    restart = absolute && std::string ("MLCQA").find (c) != std::string::npos;
                    if (restart)
                        pen = 0.0;
                    ++i;
                    continue;
                }
                double value = 0.0;
                if (!readNumber (d, i, value))
                {
                    ++i;
                    continue;
                }
                pen = restart ? std::max (pen, value) : pen + value;
                reach.path = std::max (reach.path, pen);
                if (!std::isfinite (value))
                    reach.refused = true;
            }
        }

        // The numbers of one call of a transform list, as the framework splits them: the text
        // between its "(" and ")", parted at commas and spaces; missing ones are 0.
        std::array<double, 6> transformNumbers (const juce::String& call)
        {
            std::array<double, 6> numbers{};
            juce::StringArray tokens;
            tokens.addTokens (call.fromFirstOccurrenceOf ("(", false, false).upToFirstOccurrenceOf (")", false, false),
                              ", ", "");
            tokens.removeEmptyStrings (true);
            for (int k = 0; k < (int)numbers.size() && k < tokens.size(); ++k)
            {
                const auto token = tokens[k].trimStart().toStdString();
                double value = 0.0;
                for (size_t i = 0; i < token.size() && !readNumber (token, i, value);)
                    ++i;
                numbers[(size_t)k] = value;
            }
            return numbers;
        }

        // A transform list read the way the framework reads it: its growth (how much it can
        // stretch a distance) multiplies the picture's, its offsets add to the picture's.
        void scanTransform (juce::String list, Reach& reach)
        {
            double growth = 1.0, offsets = 0.0;
            while (list.isNotEmpty())
            {
                const auto n = transformNumbers (list);
                // The framework reads the numbers of a call it does not know as well.
                if (!std::all_of (n.begin(), n.end(), [] (double v) { return std::isfinite (v); }))
                    reach.refused = true;
                double g = 1.0, t = 0.0;
                if (list.startsWithIgnoreCase ("matrix"))
                {
                    g = std::max (n[0] + n[2], n[1] + n[3]);
                    t = std::max (n[4], n[5]);
                }
                else if (list.startsWithIgnoreCase ("translate"))
                    t = std::max (n[0], n[1]);
                else if (list.startsWithIgnoreCase ("scale"))
                    g = std::max (n[0], n[1]);
                else if (list.startsWithIgnoreCase ("rotate"))
                {
                    g = std::sqrt (2.0);
                    t = 2.0 * (n[1] + n[2]);
                }
                else if (list.startsWithIgnoreCase ("skewX") || list.startsWithIgnoreCase ("skewY"))
                    g = 1.0 + std::fabs (std::tan (juce::degreesToRadians ((float)n[0])));
                growth *= std::max (1.0, g);
                offsets += t;
                list = list.fromFirstOccurrenceOf (")", false, false).trimStart();
            }
            reach.scale *= growth;
            reach.shift += growth * offsets;
        }

        // A length attribute's size at most (the framework reads percentages of an outer box).
        double lengthOf (const juce::XmlElement& e, const char* name, double fallback, double outer)
        {
            if (!e.hasAttribute (name))
                return fallback;
            Reach length;
            scanPlain (e.getStringAttribute (name).toStdString(), length);
            const double size = std::max (length.largest, length.largestPercent * 0.01 * outer);
            return size > 0.0 ? size : 100.0; // the framework's size for an empty one
        }

        // The fit of an svg element's viewBox into its width and height: the larger of their
        // ratios to the box's sides.
        void scanViewBox (const juce::XmlElement& e, bool outermost, Reach& reach)
        {
            const auto box = e.getStringAttribute ("viewBox");
            if (box.containsChar ('%'))
            {
                reach.refused = true; // sides relative to an outer box of unknown size
                return;
            }
            scanPlain (box.toStdString(), reach); // every number of it, for its size
            const auto text = box.toStdString();
            std::array<double, 4> n{};
            size_t count = 0;
            for (size_t i = 0; i < text.size() && count < n.size();)
                if (!readNumber (text, i, n[count]))
                    ++i;
                else
                    ++count;
            if (count < 4 || !(n[2] > 0.0) || !(n[3] > 0.0))
                return; // the framework ignores such a box
            const double outer = std::max (kDefaultSize, reach.largest);
            const double fallback = outermost ? kDefaultSize : outer;
            const double width = lengthOf (e, "width", fallback, outer),
                         height = lengthOf (e, "height", fallback, outer);
            const double growth = std::max ({1.0, width / n[2], height / n[3]});
            reach.scale *= growth;
            reach.shift += growth * (n[0] + n[1]) + width + height;
        }

        // Style text is read for its numbers, the text of text elements is counted; other text
        // (metadata) the framework never reads.
        enum class Within
        {
            other,
            style,
            text
        };

        void scanElement (const juce::XmlElement& e, Within within, Reach& reach)
        {
            if (e.isTextElement())
            {
                if (within == Within::style)
                    scanPlain (e.getText().toStdString(), reach);
                else if (within == Within::text)
                    reach.textChars += e.getText().length();
                return;
            }
            for (int a = 0; a < e.getNumAttributes(); ++a)
            {
                const auto name = e.getAttributeName (a);
                const auto value = e.getAttributeValue (a);
                // Names with a prefix (editors' own, and links) are never read for numbers.
                if (name == "id" || name == "class" || name.containsChar (':') || name.startsWith ("xmlns"))
                    continue;
                if (name == "d")
                    scanPath (value.toStdString(), reach);
                else if (name.endsWithIgnoreCase ("transform"))
                    scanTransform (value, reach);
                else if (name == "viewBox")
                    continue; // after the sizes, below
                else
                    scanPlain (value.toStdString(), reach);
            }
            const auto tag = e.getTagNameWithoutNamespace();
            const auto inner = tag == "style"                      ? Within::style
                               : (tag == "text" || tag == "tspan") ? Within::text
                                                                   : within;
            for (auto* child = e.getFirstChildElement(); child != nullptr; child = child->getNextElement())
                scanElement (*child, within == Within::other ? inner : within, reach);
        }

        void scanViewBoxes (const juce::XmlElement& e, bool outermost, Reach& reach)
        {
            if (e.hasAttribute ("viewBox"))
                scanViewBox (e, outermost, reach);
            for (auto* child = e.getFirstChildElement(); child != nullptr; child = child->getNextElement())
                scanViewBoxes (*child, false, reach);
        }

        void collectIds (const juce::XmlElement& e, std::set<juce::String>& useIds, bool& hasUse)
        {
            if (e.getTagNameWithoutNamespace() == "use")
            {
                hasUse = true;
                if (e.hasAttribute ("id"))
                    useIds.insert (e.getStringAttribute ("id"));
            }
            for (auto* child = e.getFirstChildElement(); child != nullptr; child = child->getNextElement())
                collectIds (*child, useIds, hasUse);
        }

        // A `use` of a `use` makes the framework follow links without end (one pointing at itself
        // overflows the stack), so such links are taken out.
        void removeLinksToLinks (juce::XmlElement& e, const std::set<juce::String>& useIds)
        {
            for (auto* child = e.getFirstChildElement(); child != nullptr;)
            {
                auto* next = child->getNextElement();
                const auto link = child->getStringAttribute ("xlink:href");
                if (child->getTagNameWithoutNamespace() == "use" && link.startsWithChar ('#') &&
                    useIds.count (link.substring (1)) > 0)
                    e.removeChildElement (child, true);
                else
                    removeLinksToLinks (*child, useIds);
                child = next;
            }
        }

        // Dash patterns are drawn solid: the framework cuts a path into as many dashes as its
        // pattern asks for, so a tiny dash on a long path takes gigabytes or never ends.
        void removeDashes (juce::XmlElement& e)
        {
            if (e.isTextElement())
            {
                if (e.getText().containsIgnoreCase ("dasharray"))
                    e.setText (e.getText().replace ("dasharray", "dasharray-dropped", true));
                return;
            }
            while (e.hasAttribute ("stroke-dasharray")) // the framework's parser keeps repeated attributes
                e.removeAttribute ("stroke-dasharray");
            for (int a = 0; a < e.getNumAttributes(); ++a)
                if (e.getAttributeValue (a).containsIgnoreCase ("dasharray"))
                    e.setAttribute (e.getAttributeName (a),
                                    e.getAttributeValue (a).replace ("dasharray", "dasharray-dropped", true));
            for (auto* child = e.getFirstChildElement(); child != nullptr; child = child->getNextElement())
                removeDashes (*child);
        }

        // How far out a point of the picture can lie, at most.
        double svgReach (const juce::XmlElement& svg)
        {
            Reach reach;
            scanElement (svg, Within::other, reach);
            reach.largest =
                std::max (reach.largest, reach.largestPercent * 0.01 * std::max (kDefaultSize, reach.largest));
            scanViewBoxes (svg, true, reach);
            if (reach.refused)
                return std::numeric_limits<double>::infinity();
            std::set<juce::String> useIds;
            bool hasUse = false;
            collectIds (svg, useIds, hasUse);
            // A `use` draws its target under its own transforms as well as the target's.
            const double scale = hasUse ? reach.scale * reach.scale : reach.scale;
            // Text as wide as four of its size a character; strokes, arcs and reflected control points
            // reach at most three times past the numbers that place them.
            const double text = reach.largest * 4.0 * (reach.textChars + 1.0);
            const double points = 4.0 * std::max ({reach.largest, reach.path, text});
            return scale * (points + (hasUse ? 2.0 : 1.0) * reach.shift);
        }

    } // namespace

    bool prepareOutsideSvg (juce::XmlElement& svg)
    {
        removeEmbeddedPictures (svg);
        endPathsOnTheirLastNumber (svg);
        removeDashes (svg);
        std::set<juce::String> useIds;
        bool hasUse = false;
        collectIds (svg, useIds, hasUse);
        removeLinksToLinks (svg, useIds);
        const double reach = svgReach (svg);
        return reach <= kMaxReach;
    }
} // namespace quillotone::safeimage
