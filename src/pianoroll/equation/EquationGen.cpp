/*
 * Turns an equation's text into notes in three stages: compile() parses it into a tree, evaluate()
 * walks the tree for one x, and generate() samples it step by step, maps the values to pitch and
 * builds notes. A parse failure travels up as a null node with an error text, while an undefined
 * value is NaN, which generate() turns into a gap. The tree isn't changed after parsing, so one
 * compiled equation serves any number of evaluations.
 */
#include "pianoroll/equation/EquationGen.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quillotone::equation
{
    // The kind decides which fields count: value for a number, name for a variable or call, op for
    // unary and binary. eval() indexes args without checking, so a unary node needs one child and
    // a binary node two.
    struct Node
    {
        enum Kind { number, variable, unary, binary, call } kind = number;
        double value = 0.0;
        char op = 0;         // unary '-', binary + - * / ^
        juce::String name;   // variable or function
        std::vector<std::shared_ptr<const Node>> args;
    };

    namespace
    {
        constexpr int maxDepth = 64; // nesting a typed equation never needs; keeps the parser's stack bounded

        // Recursive descent with one method per precedence level: expression, term, unaryTerm,
        // power, primary. In 2 + 3 * 4 the term level takes 3 * 4 whole before the sum is built. A
        // null return means failure, and callers pass it up at once.
        struct Parser
        {
            juce::String text;
            int pos = 0, depth = 0;
            juce::String error;

            // Skips spaces by moving pos itself, so afterwards text[pos] is the character it
            // reported. The operator loops rely on that when they read text[pos++]. 0 marks the
            // end.
            juce::juce_wchar peek()
            {
                while (pos < text.length() && juce::CharacterFunctions::isWhitespace (text[pos]))
                    ++pos;
                return pos < text.length() ? text[pos] : 0;
            }
            bool take (juce::juce_wchar c)
            {
                if (peek() != c)
                    return false;
                ++pos;
                return true;
            }
            std::shared_ptr<const Node> fail (const juce::String& why)
            {
                if (error.isEmpty())
                    error = why;
                return nullptr;
            }

            std::shared_ptr<const Node> expression()
            {
                // Brackets and function arguments come back through here, so this bounds their
                // recursion. The early returns leave depth raised, which has no effect because a
                // failure ends the whole parse.
                if (++depth > maxDepth)
                    return fail ("The equation is nested too deeply");
                auto left = term();
                while (left != nullptr && (peek() == '+' || peek() == '-'))
                {
                    const char op = (char) text[pos++];
                    auto right = term();
                    if (right == nullptr)
                        return nullptr;
                    // The result so far becomes the left child, so 8 - 3 - 2 groups as (8 - 3) - 2
                    // = 3.
                    left = binaryNode (op, left, right);
                }
                --depth;
                return left;
            }
            std::shared_ptr<const Node> term()
            {
                auto left = unaryTerm();
                while (left != nullptr && (peek() == '*' || peek() == '/'))
                {
                    const char op = (char) text[pos++];
                    auto right = unaryTerm();
                    if (right == nullptr)
                        return nullptr;
                    left = binaryNode (op, left, right);
                }
                return left;
            }
            // The power binds tighter than a sign in front (-x^2 is -(x^2)); its exponent may carry one.
            std::shared_ptr<const Node> power()
            {
                auto base = primary();
                if (base != nullptr && take ('^'))
                {
                    if (++depth > maxDepth)
                        return fail ("The equation is nested too deeply");
                    // Going back through unaryTerm makes powers group from the right, 2^3^2 being
                    // 2^9 = 512, and lets 2^-1 parse. Such a chain recurses without brackets, so
                    // it counts depth itself.
                    auto exponent = unaryTerm();
                    --depth;
                    if (exponent == nullptr)
                        return nullptr;
                    return binaryNode ('^', base, exponent);
                }
                return base;
            }
            std::shared_ptr<const Node> unaryTerm()
            {
                if (take ('-'))
                {
                    if (++depth > maxDepth)
                        return fail ("The equation is nested too deeply");
                    auto operand = unaryTerm();
                    --depth;
                    if (operand == nullptr)
                        return nullptr;
                    auto n = std::make_shared<Node>();
                    n->kind = Node::unary;
                    n->op = '-';
                    n->args = {operand};
                    return n;
                }
                if (take ('+'))
                    return unaryTerm();
                return power();
            }
            std::shared_ptr<const Node> primary()
            {
                const auto c = peek();
                if (c == '(')
                {
                    ++pos;
                    auto inner = expression();
                    if (inner == nullptr)
                        return nullptr;
                    if (!take (')'))
                        return fail ("A closing bracket is missing");
                    return inner;
                }
                if (juce::CharacterFunctions::isDigit (c) || c == '.')
                {
                    const int start = pos;
                    while (pos < text.length() && (juce::CharacterFunctions::isDigit (text[pos]) || text[pos] == '.'))
                        ++pos;
                    // An e belongs to the number when a digit or sign follows, so 4.7e3 is 4700.
                    // In 2e it is left over, and compile() reports it as unexpected, because
                    // multiplication has to be written with *.
                    if (pos < text.length() && (text[pos] == 'e' || text[pos] == 'E') && pos + 1 < text.length()
                        && (juce::CharacterFunctions::isDigit (text[pos + 1]) || text[pos + 1] == '-' || text[pos + 1] == '+'))
                    {
                        pos += 2;
                        while (pos < text.length() && juce::CharacterFunctions::isDigit (text[pos]))
                            ++pos;
                    }
                    auto n = std::make_shared<Node>();
                    n->value = text.substring (start, pos).getDoubleValue();
                    return n;
                }
                if (juce::CharacterFunctions::isLetter (c))
                {
                    const int start = pos;
                    while (pos < text.length() && (juce::CharacterFunctions::isLetterOrDigit (text[pos]) || text[pos] == '_'))
                        ++pos;
                    const auto name = text.substring (start, pos).toLowerCase();
                    // A bracket after a name makes it a function, so a(2) is reported as an
                    // unknown function and not read as a product.
                    if (take ('('))
                    {
                        auto n = std::make_shared<Node>();
                        n->kind = Node::call;
                        n->name = name;
                        if (!take (')'))
                        {
                            do
                            {
                                auto arg = expression();
                                if (arg == nullptr)
                                    return nullptr;
                                n->args.push_back (arg);
                            } while (take (','));
                            if (!take (')'))
                                return fail ("A closing bracket is missing after " + name);
                        }
                        if (arity (name) < 0)
                            return fail ("Unknown function: " + name);
                        // eval() reads args[0] of a call unchecked; this count check is what
                        // guarantees that it exists.
                        if ((int) n->args.size() != arity (name))
                            return fail (name + " takes " + juce::String (arity (name)) + " argument(s)");
                        return n;
                    }
                    if (name == "pi" || name == "e")
                    {
                        auto n = std::make_shared<Node>();
                        n->value = name == "pi" ? juce::MathConstants<double>::pi : std::exp (1.0);
                        return n;
                    }
                    // eval() treats a variable that isn't x, a, b or c as d, so a name added here
                    // needs a branch there too.
                    if (name == "x" || name == "a" || name == "b" || name == "c" || name == "d")
                    {
                        auto n = std::make_shared<Node>();
                        n->kind = Node::variable;
                        n->name = name;
                        return n;
                    }
                    return fail ("Unknown name: " + name);
                }
                if (c == 0)
                    return fail ("The equation ends too early");
                return fail ("Unexpected character: " + juce::String::charToString (c));
            }

            // Both a lookup and a count: -1 marks an unknown name. A name added here must also be
            // handled in call(), which otherwise gives NaN for it.
            static int arity (const juce::String& name)
            {
                static const juce::StringArray one {"sin", "cos", "tan", "asin", "acos", "atan", "abs", "sqrt", "exp", "log",
                                                    "floor", "ceil", "round", "sign"};
                static const juce::StringArray two {"min", "max", "pow", "mod"};
                return one.contains (name) ? 1 : two.contains (name) ? 2 : -1;
            }
            static std::shared_ptr<const Node> binaryNode (char op, std::shared_ptr<const Node> l, std::shared_ptr<const Node> r)
            {
                auto n = std::make_shared<Node>();
                n->kind = Node::binary;
                n->op = op;
                n->args = {std::move (l), std::move (r)};
                return n;
            }
        };

        double call (const juce::String& f, double u, double v)
        {
            if (f == "sin") return std::sin (u);
            if (f == "cos") return std::cos (u);
            if (f == "tan") return std::tan (u);
            if (f == "asin") return std::asin (u);
            if (f == "acos") return std::acos (u);
            if (f == "atan") return std::atan (u);
            if (f == "abs") return std::abs (u);
            if (f == "sqrt") return std::sqrt (u);
            if (f == "exp") return std::exp (u);
            if (f == "log") return std::log (u);
            if (f == "floor") return std::floor (u);
            if (f == "ceil") return std::ceil (u);
            if (f == "round") return std::round (u);
            if (f == "sign") return u > 0.0 ? 1.0 : u < 0.0 ? -1.0 : 0.0;
            if (f == "min") return std::min (u, v);
            if (f == "max") return std::max (u, v);
            if (f == "pow") return std::pow (u, v);
            // The result takes the sign of v, unlike std::fmod: mod(-1, 4) is -1 - 4 *
            // floor(-0.25) = 3, so a repeating pattern carries on evenly below zero.
            if (f == "mod") return v == 0.0 ? std::numeric_limits<double>::quiet_NaN() : u - v * std::floor (u / v);
            return std::numeric_limits<double>::quiet_NaN();
        }

        double eval (const Node& n, double x, const Values& v)
        {
            switch (n.kind)
            {
                case Node::number: return n.value;
                case Node::variable:
                    return n.name == "x" ? x : n.name == "a" ? v.a : n.name == "b" ? v.b : n.name == "c" ? v.c : v.d;
                case Node::unary: return -eval (*n.args[0], x, v);
                case Node::binary:
                {
                    const double l = eval (*n.args[0], x, v), r = eval (*n.args[1], x, v);
                    switch (n.op)
                    {
                        case '+': return l + r;
                        case '-': return l - r;
                        case '*': return l * r;
                        // NaN and not infinity, so that the gap survives an outer function:
                        // atan(1/x) is undefined at 0 and doesn't become pi/2 there.
                        case '/': return r == 0.0 ? std::numeric_limits<double>::quiet_NaN() : l / r;
                        default: return std::pow (l, r);
                    }
                }
                case Node::call:
                    return call (n.name, eval (*n.args[0], x, v), n.args.size() > 1 ? eval (*n.args[1], x, v) : 0.0);
            }
            return std::numeric_limits<double>::quiet_NaN();
        }
    } // namespace

    Compiled compile (const juce::String& source)
    {
        auto text = source.trim();
        // Drops a leading y = in either case, with or without spaces. A y without the = stays and
        // fails as an unknown name.
        if (text.startsWithIgnoreCase ("y") && text.substring (1).trimStart().startsWithChar ('='))
            text = text.substring (1).trimStart().substring (1);
        Compiled out;
        // Tested after the prefix is gone, so y = alone counts as empty. The comma expression sets
        // the error and then returns out, whose null root makes ok() false.
        if (text.trim().isEmpty())
            return out.error = "Type an equation, for example sin(x)", out;
        if (text.length() > 2000)
            return out.error = "The equation is too long", out;
        Parser p;
        p.text = text;
        auto root = p.expression();
        // expression() stops at the first character it can't use. Without this test 2 x would
        // compile as plain 2.
        if (root != nullptr && p.peek() != 0)
            root = p.fail ("Unexpected character: " + juce::String::charToString (p.peek()));
        if (root == nullptr)
            return out.error = p.error, out;
        out.root = root;
        return out;
    }

    double evaluate (const Compiled& eq, double x, const Values& values)
    {
        if (!eq.ok())
            return std::numeric_limits<double>::quiet_NaN();
        const double y = eval (*eq.root, x, values);
        // Infinity, for example from exp(1000), becomes NaN as well, so callers have one undefined
        // value to handle.
        return std::isfinite (y) ? y : std::numeric_limits<double>::quiet_NaN();
    }

    Result generate (const Settings& s)
    {
        Result result;
        const auto eq = compile (s.equation);
        if (!eq.ok())
            return result.error = eq.error, result;
        // Written as !(a > 0) so that NaN is refused too, since comparisons with it are false.
        // xFrom above xTo is allowed and runs the curve backwards.
        if (!(s.lengthBeats > 0.0) || !(s.stepBeats > 0.0) || !std::isfinite (s.xFrom) || !std::isfinite (s.xTo) || s.xFrom == s.xTo)
            return result.error = "The range is empty", result;
        // A partial step counts as one: length 1 with step 0.3 gives ceil(3.33) = 4. Taking off
        // 1e-9 keeps rounding noise in an exact ratio from adding a step.
        const int steps = std::clamp ((int) std::ceil (s.lengthBeats / s.stepBeats - 1e-9), 1, 4096);
        // One more sample than steps, because a glide needs the value at the end of its last step.
        std::vector<double> ys ((size_t) steps + 1);
        double lo = std::numeric_limits<double>::infinity(), hi = -lo;
        for (int i = 0; i <= steps; ++i)
        {
            // With length 1 and step 0.3 the fifth sample would fall at 1.2; the cap puts it at
            // the end of the range, on xTo.
            const double t = std::min (1.0, (double) i * s.stepBeats / s.lengthBeats);
            const double y = evaluate (eq, s.xFrom + (s.xTo - s.xFrom) * t, s.values);
            ys[(size_t) i] = y;
            if (std::isfinite (y))
                lo = std::min (lo, y), hi = std::max (hi, y);
        }
        if (!std::isfinite (lo))
            return result.error = "The equation has no value in this range", result;
        // Uses lo and hi, so call it only after the sampling loop. A fitted curve from -1 to 1
        // with span 12 and centre 60 puts 1 at 60 + 1 / 2 * 12 = 66 and -1 at 54. A constant curve
        // lands on the centre.
        auto pitchOf = [&] (double y) {
            if (s.fitSpan)
            {
                const double mid = (lo + hi) / 2.0, range = hi - lo;
                return s.centrePitch + (range > 0.0 ? (y - mid) / range * s.spanSemitones : 0.0);
            }
            return s.centrePitch + y * s.semitonesPerY;
        };
        auto inRange = [] (double p) { return p >= 0.0 && p <= 127.0; };

        if (s.notePerStep)
        {
            for (int i = 0; i < steps; ++i)
            {
                const double y = ys[(size_t) i];
                if (!std::isfinite (y) || !inRange (pitchOf (y)))
                    continue;
                NoteData n;
                n.noteNumber = (int) std::lround (pitchOf (y));
                n.startBeat = s.startBeat + (double) i * s.stepBeats;
                // Cuts the last note at the end of the range: with length 1 and step 0.3 it starts
                // at 0.9 and is cut to 0.1, subject to the minimum length.
                n.lengthBeats = std::max (NoteData::kMinLengthBeats, std::min (s.stepBeats, s.startBeat + s.lengthBeats - n.startBeat));
                result.notes.push_back (std::move (n));
            }
        }
        else
        {
            // One gliding note per defined run: its key the run's first pitch, the curve the rest.
            int i = 0;
            while (i <= steps)
            {
                // Skips to the next usable sample; the second loop then runs to the end of that
                // stretch. With samples 0 to 2 and 4 to 8 usable, this gives first 0, last 2, then
                // first 4, last 8.
                while (i <= steps && (!std::isfinite (ys[(size_t) i]) || !inRange (pitchOf (ys[(size_t) i]))))
                    ++i;
                const int first = i;
                while (i <= steps && std::isfinite (ys[(size_t) i]) && inRange (pitchOf (ys[(size_t) i])))
                    ++i;
                const int last = std::min (i - 1, steps);
                // A single usable sample has no length, so it makes no note. Since i has already
                // moved past it, continue can't loop forever.
                if (first > steps || last <= first)
                    continue;
                NoteData n;
                n.noteNumber = std::clamp ((int) std::lround (pitchOf (ys[(size_t) first])), 0, 127);
                n.startBeat = s.startBeat + (double) first * s.stepBeats;
                const double end = std::min (s.startBeat + s.lengthBeats, s.startBeat + (double) last * s.stepBeats);
                n.lengthBeats = std::max (NoteData::kMinLengthBeats, end - n.startBeat);
                for (int k = first; k <= last; ++k)
                {
                    PitchPoint p;
                    // The last sample can lie past the end of a shortened step: 1.2 of length 1 is
                    // clamped to 1.0, matching the cap used when sampling.
                    p.time = std::clamp ((s.startBeat + (double) k * s.stepBeats - n.startBeat) / n.lengthBeats, 0.0, 1.0);
                    // Relative to the rounded key, so the fraction isn't lost: a first pitch of
                    // 60.4 gives key 60 and a first value of 0.4.
                    p.value = pitchOf (ys[(size_t) k]) - (double) n.noteNumber;
                    n.pitchPoints.push_back (p);
                }
                result.notes.push_back (std::move (n));
            }
        }
        // With this, an empty note list always comes with an error text.
        if (result.notes.empty())
            result.error = "The curve leaves the keyboard everywhere";
        return result;
    }
} // namespace quillotone::equation
