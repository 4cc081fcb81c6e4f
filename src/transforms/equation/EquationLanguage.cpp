/*
 * Compiles typed equation text into nodes that refer to each other by index. The text is
 * normalised and cut into statements, which are sorted into functions, values, lists, an optional
 * condition and the y line; only then does a Parser read each body, so a definition may use names
 * that come later. The parser descends from the loosest operator to the tightest and appends to
 * one shared node list. The first error is kept in the compiled equation and ends the work at
 * every stage. Evaluation storage is sized last, when the node and value counts are final.
 */
#include "transforms/equation/EquationLanguage.h"
#include "transforms/equation/EquationText.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string_view>

namespace quillotone::equation
{
    namespace
    {
        using detail::normalise;
        using detail::splitTopLevel;
        using detail::findDefinitionCycle;
        constexpr double nan = std::numeric_limits<double>::quiet_NaN();
        constexpr int maxLevels = 200;      // expression levels a body may nest
        constexpr int maxChain = 1000;      // prefix, bare built-in and power chains (read in a loop)

        struct Builtin
        {
            std::string_view name; // of a literal, so also NUL-terminated
            // The id is stored in a node as one byte, so it has to stay below 256.
            int arity, id;
        };
        // Names that share an id, such as log and ln, compile to the same node. Names must be
        // lower case, because the text is lowered before it is looked up.
        constexpr Builtin builtins[] = {
            {"sin", 1, 0},    {"cos", 1, 1},   {"tan", 1, 2},    {"asin", 1, 3},  {"acos", 1, 4},  {"atan", 1, 5},
            {"sinh", 1, 6},   {"cosh", 1, 7},  {"tanh", 1, 8},   {"abs", 1, 9},   {"sqrt", 1, 10}, {"cbrt", 1, 11},
            {"exp", 1, 12},   {"log", 1, 13},  {"ln", 1, 13},    {"log10", 1, 14}, {"log2", 1, 15}, {"floor", 1, 16},
            {"ceil", 1, 17},  {"round", 1, 18}, {"frac", 1, 19}, {"sign", 1, 20}, {"min", 2, 21},  {"max", 2, 22},
            {"pow", 2, 23},   {"mod", 2, 24},  {"atan2", 2, 25}, {"clamp", 3, 26}, {"if", 3, 27},
        };
        // Must equal the id of abs in the table above: bars around an expression compile to the
        // same node as abs(...).
        constexpr int absId = 9;
        // Names that are neither built-in functions nor defined: the variables and constants.
        constexpr std::string_view fixedNames[] = {"x", "t", "a", "b", "c", "d", "pi", "tau", "e"};

        // The built-in and fixed names by first letter: a run of letters is looked up once for
        // each of its leading parts, so only the few names that could match are compared.
        struct NamesByFirst
        {
            // One slot for each value of an unsigned char, so any byte can index it. The pointers
            // go into the constant table and stay valid.
            std::array<std::vector<const Builtin*>, 256> builtins;
            std::array<std::vector<std::string_view>, 256> fixed;
        };
        const NamesByFirst& namesByFirst()
        {
            // A local static is initialised once even when several threads compile at the same
            // time.
            static const auto index = []
            {
                NamesByFirst t;
                for (const auto& b : builtins)
                    t.builtins[(unsigned char) b.name[0]].push_back (&b);
                for (auto f : fixedNames)
                    t.fixed[(unsigned char) f[0]].push_back (f);
                return t;
            }();
            return index;
        }

        // An exact match, so the name has to be lower case already; null when there is none.
        const Builtin* findBuiltin (std::string_view name)
        {
            if (name.empty())
                return nullptr;
            for (const auto* b : namesByFirst().builtins[(unsigned char) name[0]])
                if (name == b->name)
                    return b;
            return nullptr;
        }
        bool isFixedName (std::string_view name)
        {
            if (name.empty())
                return false;
            const auto& candidates = namesByFirst().fixed[(unsigned char) name[0]];
            return std::find (candidates.begin(), candidates.end(), name) != candidates.end();
        }

        // The longest built-in name or fixed name ("pi", "tau", the variables) starting with a
        // lower-case letter; 0 for none.
        size_t longestBuiltinFrom (char first)
        {
            // For example 's' gives 4, from sinh, sqrt and sign, and 'x' gives 1. readName uses it
            // to bound how long a leading part is worth trying.
            static const auto table = []
            {
                std::array<std::uint8_t, 256> t {};
                const auto note = [&t] (std::string_view n) { t[(unsigned char) n[0]] = (std::uint8_t) std::max<size_t> (t[(unsigned char) n[0]], n.size()); };
                for (const auto& b : builtins)
                    note (b.name);
                for (auto f : fixedNames)
                    note (f);
                return t;
            }();
            return table[(unsigned char) first];
        }

        // The cast matters: passing a negative char, such as a byte of a non-ASCII letter, to
        // isalpha is undefined.
        bool isIdentStart (char c) { return std::isalpha ((unsigned char) c) != 0; }
        bool isIdentChar (char c) { return std::isalnum ((unsigned char) c) != 0 || c == '_'; }
        bool isIdentifier (const std::string& s)
        {
            if (s.empty() || !isIdentStart (s[0]))
                return false;
            return std::all_of (s.begin(), s.end(), isIdentChar);
        }
        std::string lower (std::string s)
        {
            for (auto& c : s)
                c = (char) std::tolower ((unsigned char) c);
            return s;
        }
        std::string trim (const std::string& s)
        {
            size_t b = 0, e = s.size();
            while (b < e && std::isspace ((unsigned char) s[b]))
                ++b;
            while (e > b && std::isspace ((unsigned char) s[e - 1]))
                --e;
            return s.substr (b, e - b);
        }
        // Gives a subscripted name one spelling: v_{max} and v_max both become v_max, so a
        // definition and its uses meet.
        std::string withoutSpaceAndBraces (const std::string& s)
        {
            std::string out;
            for (char c : s)
                if (!std::isspace ((unsigned char) c) && c != '{' && c != '}')
                    out += c;
            return out;
        }

        // Each reader of an operator level returns the index of the node it made, or -1 after an
        // error, and leaves pos behind what it read. Operands are added before the node that uses
        // them. The calls run expression, ternary, or, and, comparison, sum, product, unary,
        // primary, so whatever is read deeper binds tighter.
        struct Parser
        {
            // The names are copied, so all definitions have to be in eq before a Parser is made;
            // readName measures its candidates against this copy.
            explicit Parser (CompiledEquation& compiled) : eq (compiled)
            {
                for (const auto& v : eq.values)
                    definedNames.push_back (v.name);
                for (const auto& f : eq.functions)
                    definedNames.push_back (f.name);
                for (const auto& l : eq.lists)
                    definedNames.push_back (l.name);
            }

            CompiledEquation& eq;
            std::string src;
            size_t pos = 0;
            int depth = 0, chain = 0;
            // A bare built-in name met by `primary (true)`: `unary` reads it as a prefix operator.
            static constexpr int bareBuiltin = -2;
            // Valid only right after primary returned bareBuiltin; the next bare built-in
            // overwrites it.
            const Builtin* pendingBuiltin = nullptr;
            // Set only while a function's body is read, null otherwise. These names are looked up
            // before all others.
            const std::vector<std::string>* inputs = nullptr;
            std::vector<std::string> definedNames; // every value, function and list name
            // Offsets into src, so body clears them when the text changes.
            size_t runStart = 0, runEnd = 0;       // the last run of letters and digits met in `src`
            std::string context;

            // The error text is the failure flag. Some readers add a node before testing it, so
            // after an error the node list may hold nodes with -1 as an operand.
            bool failed() const { return eq.error.isNotEmpty(); }
            [[gnu::noinline]] int fail (const char* message) { return fail (std::string (message)); }
            [[gnu::noinline]] int fail (const std::string& message)
            {
                // Only the first error is kept; those raised while the readers unwind are
                // consequences of it.
                if (!failed())
                {
                    // The context names the definition being read, as in "k(...): unexpected ')'".
                    // The position is an offset into that body's text.
                    eq.error = juce::String (context.empty() ? message : context + ": " + message);
                    eq.errorPosition = (int) pos;
                }
                return -1;
            }
            // a, b and c are operand nodes, -1 for none, and value is a number. Some kinds use
            // them otherwise: references, list items and calls keep the index of their definition
            // in value, and a call keeps its first argument slot in b and its argument count in c.
            int add (Kind kind, int a = -1, int b = -1, int c = -1, double value = 0.0, std::uint8_t builtin = 0)
            {
                eq.nodes.push_back ({kind, builtin, value, a, b, c});
                return (int) eq.nodes.size() - 1;
            }
            // Stands in where no branch applies. It evaluates to NaN, which the note generator
            // treats as a gap.
            int noValue() { return add (Kind::Number, -1, -1, -1, nan); }

            // The messages built out of line: the recursive readers keep small frames.
            [[gnu::noinline]] int tooDeep() { return fail ("the equation is nested too deeply"); }
            [[gnu::noinline]] int unexpected (char c) { return fail (std::string ("unexpected '") + c + "'"); }
            [[gnu::noinline]] int expected (const char* what) { return fail (std::string ("expected '") + what + "'"); }
            [[gnu::noinline]] int wrongBuiltinCount (const char* n, int arity)
            {
                return fail (std::string (n) + "() takes " + std::to_string (arity) + (arity == 1 ? " value" : " values"));
            }
            [[gnu::noinline]] int wrongInputCount (const std::string& n, size_t inputs)
            {
                return fail (n + "() takes " + std::to_string (inputs) + " input(s)");
            }
            [[gnu::noinline]] int notWritten (const std::string& n, bool function)
            {
                return fail (function ? n + " is a function: write " + n + "(...)" : n + " is a list: write " + n + "[i]");
            }
            [[gnu::noinline]] int unknownName (const std::string& n) { return fail ("unknown name '" + n + "'"); }
            [[gnu::noinline]] int missingClose (const char* n) { return fail (std::string ("expected ')' after ") + n + "(...)"); }

            void skip()
            {
                while (pos < src.size() && std::isspace ((unsigned char) src[pos]))
                    ++pos;
            }
            char peek()
            {
                skip();
                return pos < src.size() ? src[pos] : 0;
            }
            // Spaces before the character are skipped even when it doesn't match, so a failed take
            // may still move pos, but never past anything but space.
            bool take (char c)
            {
                if (peek() != c)
                    return false;
                ++pos;
                return true;
            }
            // Compares plain characters with no word boundary, so of two operators that start
            // alike the longer has to be tried first.
            bool takeText (const char* t)
            {
                skip();
                const size_t n = std::char_traits<char>::length (t);
                if (src.compare (pos, n, t) != 0)
                    return false;
                pos += n;
                return true;
            }
            // Ignores the case of the text; the word itself must be given in lower case. The
            // character after it must not continue a name, so "or" isn't found at the start of
            // "order".
            bool wordAt (size_t at, const char* w) const
            {
                const size_t n = std::char_traits<char>::length (w);
                if (at + n > src.size())
                    return false;
                for (size_t i = 0; i < n; ++i)
                    if (std::tolower ((unsigned char) src[at + i]) != w[i])
                        return false;
                return at + n == src.size() || !isIdentChar (src[at + n]);
            }
            bool keyword (const char* w)
            {
                skip();
                if (!wordAt (pos, w))
                    return false;
                pos += std::char_traits<char>::length (w);
                return true;
            }

            // Reads one text completely and returns its root. The nodes go into the list shared by
            // all bodies; only the reading state starts afresh.
            int body (const std::string& text)
            {
                src = text;
                pos = 0;
                depth = chain = 0;
                runStart = runEnd = 0;
                const int root = expression();
                if (failed())
                    return -1;
                skip();
                // Text left over means the grammar stopped early: "x)" ends after x and reports
                // the bracket.
                if (pos < src.size())
                    return unexpected (src[pos]);
                return root;
            }

            // Entries into a level that recursion reaches: expressions, and also piecewise braces and
            // subscript operands, which do not pass through the expression level.
            bool enterLevel()
            {
                // Each level costs a series of nested calls, so the limit bounds the stack. A
                // refused level is given back here, since the caller then returns without lowering
                // depth itself.
                if (++depth > maxLevels)
                {
                    --depth;
                    tooDeep();
                    return false;
                }
                return true;
            }

            // Adds the trailing form "v if c else w" to a ternary. The part after else is an
            // expression again, so "1 if x < 0 else 2 if x < 1 else 3" nests to the right, one
            // level for each else.
            int expression()
            {
                if (!enterLevel())
                    return -1;
                int v = ternary();
                if (!failed() && keyword ("if"))
                {
                    const int c = ternary();
                    int e = -1;
                    // Without an else the other branch has no value.
                    if (!failed())
                        e = (keyword ("else") || keyword ("otherwise")) ? expression() : noValue();
                    // The condition is the first operand although it is typed after the value.
                    v = add (Kind::Conditional, c, v, e);
                }
                --depth;
                return failed() ? -1 : v;
            }
            // Both branches are full expressions, so "p ? 1 : q ? 2 : 3" reads the second test as
            // part of the first one's last branch.
            int ternary()
            {
                const int o = orChain();
                if (failed() || !take ('?'))
                    return o;
                const int b = expression();
                if (failed())
                    return -1;
                if (!take (':'))
                    return fail ("expected ':'");
                const int c = expression();
                return failed() ? -1 : add (Kind::Conditional, o, b, c);
            }
            // "or" binds looser than "and", so "p or q and r" groups as p or (q and r). Like sums,
            // the chain is built from the left.
            int orChain()
            {
                int l = andChain();
                while (!failed() && (takeText ("||") || keyword ("or")))
                    l = add (Kind::Or, l, andChain());
                return failed() ? -1 : l;
            }
            int andChain()
            {
                int l = comparison();
                while (!failed() && (takeText ("&&") || keyword ("and")))
                    l = add (Kind::And, l, comparison());
                return failed() ? -1 : l;
            }
            // Takes one operator at most: in "0 < x < 1" the second "<" is not read here and stays
            // in the text.
            int comparison()
            {
                const int l = sum();
                if (failed())
                    return -1;
                // Tried in order, so "<=" comes before "<" and "==" before "=". A single "=" also
                // tests equality, as in "floor(x) mod 4 = 3".
                static const std::pair<const char*, Kind> ops[] = {{"<=", Kind::LessEqual}, {">=", Kind::GreaterEqual}, {"==", Kind::Equal},
                                                                   {"!=", Kind::NotEqual}, {"<", Kind::Less},         {">", Kind::Greater},
                                                                   {"=", Kind::Equal}};
                for (const auto& [text, kind] : ops)
                    if (takeText (text))
                    {
                        const int r = sum();
                        return failed() ? -1 : add (kind, l, r);
                    }
                return l;
            }
            // Builds from the left: 8 - 3 - 2 becomes (8 - 3) - 2 = 3.
            int sum()
            {
                int l = product();
                while (!failed())
                {
                    const char c = peek();
                    if (c != '+' && c != '-')
                        break;
                    ++pos;
                    l = add (c == '+' ? Kind::Add : Kind::Subtract, l, product());
                }
                return failed() ? -1 : l;
            }
            // Decides whether what follows multiplies without a sign, as in 2x or 3(x + 1). Plus
            // and minus are left to sum. A bar doesn't count, or the closing bar of |x| would be
            // taken for the start of another factor.
            bool startsImplicitFactor()
            {
                const char c = peek();
                if (std::isdigit ((unsigned char) c) || c == '.' || c == '(' || c == '{')
                    return true;
                if (!isIdentStart (c))
                    return false;
                // These words end the product; taken as names, the "and" in "x and t" would become
                // a factor. "mod" and "if" need this most, as they are built-in names as well.
                for (const char* w : {"mod", "if", "else", "otherwise", "and", "or", "not"})
                    if (wordAt (pos, w))
                        return false;
                return true;
            }
            // Written and implied multiplication, division and modulo share one level and group
            // from the left, so 1/2x is (1/2) * x.
            int product()
            {
                int l = unary();
                while (!failed())
                {
                    const char c = peek();
                    Kind kind;
                    if (c == '*' || c == '/' || c == '%')
                    {
                        ++pos;
                        kind = c == '*' ? Kind::Multiply : c == '/' ? Kind::Divide : Kind::Modulo;
                    }
                    else if (keyword ("mod"))
                        kind = Kind::Modulo;
                    else if (startsImplicitFactor())
                        kind = Kind::Multiply;
                    else
                        break;
                    const int r = unary();
                    if (failed())
                        return -1;
                    l = add (kind, l, r);
                }
                return failed() ? -1 : l;
            }
            // unary: prefix operators and bare built-ins, a primary, then "^" and the next unary.
            // Read in a loop, not by recursion, so a 4000-byte «------x», «sin sin ... x» or «x^x^...»
            // needs no stack: the prefixes and the bases are kept, and the nodes are made from the
            // last base back, innermost operator first, as a recursive reading would make them.
            // Every prefix and "^" counts against `chain` while what follows it is read.
            struct Prefix
            {
                Kind kind;
                const Builtin* builtin; // a bare built-in (Builtin1), else null
            };
            int unary()
            {
                // Prefixes and bases are stored in reading order and combined afterwards. For -x^2
                // the lists are one minus and the bases x and 2; working back gives x^2 first and
                // then its negative.
                std::vector<Prefix> prefixes;
                // The prefixes of base k run from the count stored with base k - 1 up to its own
                // count. In 2^-x the counts are 0 and 1, so the minus belongs to x and the result
                // is 2^(-x).
                std::vector<std::pair<int, size_t>> bases; // a primary, and the prefixes read before it
                int links = 0;
                // Gives back the links this call took. Brackets lead back into unary while an
                // outer chain is still open, so the counter covers all chains open at once.
                auto done = [&] (int result) {
                    chain -= links;
                    return failed() ? -1 : result;
                };
                auto link = [&] {
                    ++links;
                    return ++chain <= maxChain;
                };
                for (;;)
                {
                    const char c = peek();
                    if (c == '+')
                    {
                        // A plus makes no node, but it counts as a link like the other prefixes.
                        ++pos;
                        if (!link())
                            return done (tooDeep());
                        continue;
                    }
                    // Number stands for "no prefix found"; it is never a prefix itself.
                    Kind prefix = Kind::Number;
                    if (c == '-')
                        ++pos, prefix = Kind::Negate;
                    else if (c == '!' && !(pos + 1 < src.size() && src[pos + 1] == '='))
                        ++pos, prefix = Kind::Not;
                    else if (keyword ("not"))
                        prefix = Kind::Not;
                    if (prefix != Kind::Number)
                    {
                        if (!link())
                            return done (tooDeep());
                        prefixes.push_back ({prefix, nullptr});
                        continue;
                    }
                    const int p = primary (true);
                    if (failed())
                        return done (-1);
                    if (p == bareBuiltin)
                    {
                        if (!link())
                            return done (tooDeep());
                        // The operand follows in this same loop, so "sin x^2" becomes sin(x^2),
                        // while "sin(x)^2" arrives as a finished call and is squared.
                        prefixes.push_back ({Kind::Builtin1, pendingBuiltin});
                        continue;
                    }
                    bases.emplace_back (p, prefixes.size());
                    // Taking "**" here keeps product from seeing its first star as a
                    // multiplication.
                    if (!(takeText ("**") || takeText ("^")))
                        break;
                    if (!link())
                        return done (tooDeep());
                }
                int result = -1;
                for (size_t k = bases.size(); k-- > 0;)
                {
                    // The last base starts the result and each earlier one is raised to it, so
                    // 2^3^2 is 2^9 = 512.
                    result = result < 0 ? bases[k].first : add (Kind::Power, bases[k].first, result);
                    const size_t from = k == 0 ? 0 : bases[k - 1].second;
                    for (size_t i = bases[k].second; i-- > from;)
                    {
                        const auto& op = prefixes[i];
                        if (op.builtin == nullptr)
                            result = add (op.kind, result);
                        else if (op.builtin->arity != 1)
                            return done (wrongBuiltinCount (op.builtin->name.data(), op.builtin->arity));
                        else
                            result = add (Kind::Builtin1, result, -1, -1, 0.0, (std::uint8_t) op.builtin->id);
                    }
                }
                return done (result);
            }

            // `prefixAllowed`: the caller is `unary`, which takes a bare built-in as a prefix.
            int primary (bool prefixAllowed = false)
            {
                const char c = peek();
                if (c == 0)
                    return fail ("the equation ends too early");
                if (c == '(' || c == '|')
                {
                    // Brackets and bars share this path: both hold a full expression, and the
                    // character that opened it decides which one must close it.
                    ++pos;
                    const int e = expression();
                    if (failed())
                        return -1;
                    if (c == '(')
                        return take (')') ? e : expected (")");
                    return take ('|') ? add (Kind::Builtin1, e, -1, -1, 0.0, (std::uint8_t) absId) : expected ("|");
                }
                if (c == '{')
                {
                    ++pos;
                    return piecewise();
                }
                if (std::isdigit ((unsigned char) c) || c == '.')
                    return number();
                if (isIdentStart (c))
                    return name (prefixAllowed);
                return unexpected (c);
            }

            // A C number with "." whatever the process's locale: the longest run of digits and ".",
            // and an exponent when a digit (or a sign and a digit) follows the "e". The value is that
            // of the run's longest valid leading part («1.2.3» is 1.2); none, or one past the range
            // of a double (overflow, or underflow to zero or below the normal range), is a bad number.
            int number()
            {
                const size_t start = pos;
                while (pos < src.size() && (std::isdigit ((unsigned char) src[pos]) || src[pos] == '.'))
                    ++pos;
                // An exponent only when digits follow the "e" (3e^2 is 3 times e squared).
                if (pos < src.size() && (src[pos] == 'e' || src[pos] == 'E'))
                {
                    // In "1e-5" the digit after the sign makes it an exponent. In "2ex" nothing
                    // qualifies, so the number ends at 2 and the e is read later as a name.
                    const size_t at = pos + 1;
                    size_t digits = std::string::npos;
                    if (at < src.size() && std::isdigit ((unsigned char) src[at]))
                        digits = at;
                    else if (at + 1 < src.size() && (src[at] == '+' || src[at] == '-') && std::isdigit ((unsigned char) src[at + 1]))
                        digits = at + 1;
                    if (digits != std::string::npos)
                    {
                        pos = digits;
                        while (pos < src.size() && std::isdigit ((unsigned char) src[pos]))
                            ++pos;
                    }
                }
                double v = 0.0;
                // Conversion may stop before pos, but pos stays behind the whole run, so the
                // unused tail isn't read again as another number.
                const auto read = std::from_chars (src.data() + start, src.data() + pos, v, std::chars_format::general);
                if (read.ec != std::errc() || (v != 0.0 && v < std::numeric_limits<double>::min()))
                    return fail ("bad number");
                return add (Kind::Number, -1, -1, -1, v);
            }

            // A null list is allowed and means no inputs, so callers needn't test whether a
            // function is being read.
            int findIn (const std::vector<std::string>* names, std::string_view n) const
            {
                if (names != nullptr)
                    for (size_t i = 0; i < names->size(); ++i)
                        if ((*names)[i] == n)
                            return (int) i;
                return -1;
            }
            // The first match wins, so if a name is defined twice in one table the earlier
            // definition is used.
            template <typename Defs>
            static int findDef (const Defs& defs, std::string_view n)
            {
                for (size_t i = 0; i < defs.size(); ++i)
                    if (defs[i].name == n)
                        return (int) i;
                return -1;
            }
            bool defined (std::string_view n) const
            {
                return findDef (eq.values, n) >= 0 || findDef (eq.functions, n) >= 0 || findDef (eq.lists, n) >= 0;
            }
            bool known (std::string_view n) const
            {
                if (findIn (inputs, n) >= 0 || defined (n) || findBuiltin (n) != nullptr)
                    return true;
                return isFixedName (n);
            }

            // Appends the argument nodes and returns 0 or -1, not a node. "()" yields no arguments
            // and is left to the caller's count check.
            int arguments (std::vector<int>& args, const char* n)
            {
                // The "(" is taken.
                if (take (')'))
                    return 0;
                for (;;)
                {
                    const int e = expression();
                    if (failed())
                        return -1;
                    args.push_back (e);
                    if (take (','))
                        continue;
                    if (take (')'))
                        return 0;
                    return missingClose (n);
                }
            }

            // The name at `pos`, lower-cased: the run of letters and digits, or its longest known
            // leading part; then a subscript that completes a defined name is joined to it. True
            // when a "_" that was not joined follows (its operand is read next).
            [[gnu::noinline]] bool readName (std::string& n)
            {
                // A run of thousands of letters («xxxx...») is read as thousands of names, each
                // the rest of the same run: its end is found once, and only leading parts as long
                // as some known name are lowered and tried, so the whole run reads in linear time.
                const size_t start = pos;
                // An earlier name may have taken only part of the run. In "xsin(x)" the first call
                // finds the run's end and takes x; the second starts inside the same run and
                // reuses that end.
                if (start < runStart || start >= runEnd)
                {
                    runStart = runEnd = start;
                    while (runEnd < src.size() && std::isalnum ((unsigned char) src[runEnd]))
                        ++runEnd;
                }
                const size_t length = runEnd - start;
                // Only leading parts as long as some known name with the same first letter can be
                // known: «xxxx...» tries "x" alone, not five lengths of it a name.
                const auto first = (char) std::tolower ((unsigned char) src[start]);
                size_t longest = longestBuiltinFrom (first);
                for (const std::vector<std::string>* names : {static_cast<const std::vector<std::string>*> (&definedNames), inputs})
                    if (names != nullptr)
                        for (const auto& name : *names)
                            if (!name.empty() && std::tolower ((unsigned char) name[0]) == first)
                                longest = std::max (longest, name.size());
                if (longest == 0)
                    longest = 1; // nothing known starts so: the run stays whole, as before
                const auto head = lower (src.substr (start, std::min (length, longest)));
                // Assumes the whole run is taken; a shorter match below moves pos back.
                pos = runEnd;
                // The whole run is tried before its leading parts, so a defined name "sinx" wins
                // over sin followed by x.
                if (length <= longest && known (head))
                    n = head;
                else
                {
                    n.clear();
                    // From the longest part down: with nothing else defined, "pix" fails, "pi"
                    // matches and x is left for the next factor. A run holds at least one letter
                    // here, so length - 1 can't wrap, and a single unknown letter skips the loop.
                    for (size_t len = std::min (length - 1, longest); len >= 1 && len <= head.size(); --len)
                        if (known (std::string_view (head).substr (0, len)))
                        {
                            n = head.substr (0, len);
                            pos = start + len;
                            break;
                        }
                    if (n.empty())
                        n = lower (src.substr (start, length)); // nothing known: the whole run stays
                }
                if (pos >= src.size() || src[pos] != '_')
                    return false;
                size_t after = pos + 1;
                std::string sub;
                if (after < src.size() && src[after] == '{')
                {
                    // Without a closing brace the subscript stays empty, nothing is joined, and
                    // the operand reader reports the missing brace.
                    const auto close = src.find ('}', after + 1);
                    sub = close == std::string::npos ? std::string() : src.substr (after + 1, close - after - 1);
                    after = close == std::string::npos ? after : close + 1;
                }
                else
                {
                    while (after < src.size() && std::isalnum ((unsigned char) src[after]))
                        sub += src[after++];
                }
                sub = lower (withoutSpaceAndBraces (sub));
                const std::string joined = n + "_" + sub;
                // Joined only when that name is defined. With v_max defined, "v_{max}" becomes one
                // name; with a list c and no c_2, "c_2" stays c with the operand 2.
                if (!sub.empty() && isIdentifier (joined) && defined (joined))
                {
                    n = joined;
                    pos = after;
                    return false;
                }
                return true;
            }

            // The operand after a "_": a level of its own, as «x_x_x_...» nests one in the next.
            int subscriptOperand()
            {
                // Steps over the "_" that readName left at pos.
                ++pos;
                if (!enterLevel())
                    return -1;
                int operand = -1;
                if (take ('('))
                {
                    operand = expression();
                    if (!failed() && !take (')'))
                        expected (")");
                }
                else if (take ('{'))
                {
                    // Braces after "_" only group. They have to be taken before primary sees them,
                    // which would read a piecewise.
                    operand = expression();
                    if (!failed() && !take ('}'))
                        expected ("}");
                }
                else
                    operand = primary();
                --depth;
                return failed() ? -1 : operand;
            }

            // For a value, x, a slider or a constant, a subscript operand multiplies.
            int times (int node, int operand) { return operand >= 0 ? add (Kind::Multiply, node, operand) : node; }

            // The order of the lookups decides what hides what: inputs, functions, lists, values,
            // built-ins, then the fixed names. A list called c therefore replaces the slider c, as
            // one of the presets relies on, and the d in "K(d) = ..." is the input and not the
            // slider.
            int name (bool prefixAllowed)
            {
                std::string n;
                int operand = -1;
                if (readName (n))
                {
                    operand = subscriptOperand();
                    if (failed())
                        return -1;
                }
                if (const int input = findIn (inputs, n); input >= 0 && operand < 0)
                    return add (Kind::InputRef, -1, -1, -1, input);
                if (const int f = findDef (eq.functions, n); f >= 0)
                    return userCall (n, f, operand);
                if (const int l = findDef (eq.lists, n); l >= 0)
                    return listItem (n, l, operand);
                if (const int v = findDef (eq.values, n); v >= 0)
                    return times (add (Kind::ValueRef, -1, -1, -1, v), operand);
                if (const auto* b = findBuiltin (n))
                    return builtinCall (*b, prefixAllowed);
                if (n == "x" || n == "t")
                    return times (add (Kind::X), operand);
                if (n == "a" || n == "b" || n == "c" || n == "d")
                {
                    // Records which sliders the compiled equation refers to. A slider letter
                    // hidden by a definition doesn't get this far.
                    const int k = n[0] - 'a';
                    (k == 0 ? eq.usesA : k == 1 ? eq.usesB : k == 2 ? eq.usesC : eq.usesD) = true;
                    // Relies on the four slider kinds standing next to each other in Kind, in the
                    // order a to d.
                    return times (add ((Kind) ((int) Kind::SliderA + k)), operand);
                }
                if (n == "pi")
                    return times (add (Kind::Number, -1, -1, -1, 3.141592653589793), operand);
                if (n == "tau")
                    return times (add (Kind::Number, -1, -1, -1, 6.283185307179586), operand);
                if (n == "e")
                    return times (add (Kind::Number, -1, -1, -1, 2.718281828459045), operand);
                return unknownName (n);
            }

            // A subscript counts as the only argument, so f_2 means f(2); otherwise the bracket is
            // required.
            int userCall (const std::string& n, int f, int operand)
            {
                std::vector<int> args;
                if (operand >= 0)
                    args.push_back (operand);
                else if (!take ('('))
                    return notWritten (n, true);
                else if (arguments (args, n.c_str()) < 0)
                    return -1;
                const auto& fn = eq.functions[(size_t) f];
                if (args.size() != fn.inputs.size())
                    return wrongInputCount (n, fn.inputs.size());
                // All arguments have been read by now, so nested calls have already stored theirs
                // and this call's slots stay in one block. In f(g(x), 2) g's argument takes slot 0
                // and f's take 1 and 2.
                const int first = (int) eq.argumentIndexes.size();
                eq.argumentIndexes.insert (eq.argumentIndexes.end(), args.begin(), args.end());
                return add (Kind::UserCall, -1, first, (int) args.size(), f);
            }

            // Accepts c_2, c[2] and c(2); each leaves one index node, which may be any expression
            // and not just a constant.
            int listItem (const std::string& n, int l, int operand)
            {
                int index = operand;
                if (index < 0)
                {
                    if (take ('['))
                    {
                        index = expression();
                        if (!failed() && !take (']'))
                            return expected ("]");
                    }
                    else if (take ('('))
                    {
                        index = expression();
                        if (!failed() && !take (')'))
                            return expected (")");
                    }
                    else
                        return notWritten (n, false);
                }
                return failed() ? -1 : add (Kind::ListItem, index, -1, -1, l);
            }

            // A built-in with its arguments in "(...)", or with one unary-level operand: that one is
            // left to `unary` as a prefix when it asked for it.
            int builtinCall (const Builtin& b, bool prefixAllowed)
            {
                std::vector<int> args;
                if (take ('('))
                {
                    if (arguments (args, b.name.data()) < 0)
                        return -1;
                }
                else if (prefixAllowed)
                {
                    // Hands the name back unread past its end, so a long row of bare names is a
                    // loop in unary and not a recursion.
                    pendingBuiltin = &b;
                    return bareBuiltin;
                }
                else
                {
                    // Reached when primary was called for a subscript operand, where no unary
                    // waits to take the prefix.
                    const int a = unary();
                    if (failed())
                        return -1;
                    args.push_back (a);
                }
                // Checked before the nodes are picked out below, which index args by the arity.
                if ((int) args.size() != b.arity)
                    return wrongBuiltinCount (b.name.data(), b.arity);
                const Kind kind = b.arity == 1 ? Kind::Builtin1 : b.arity == 2 ? Kind::Builtin2 : Kind::Builtin3;
                return add (kind, args[0], b.arity > 1 ? args[1] : -1, b.arity > 2 ? args[2] : -1, 0.0, (std::uint8_t) b.id);
            }

            // Braces nest without passing through the expression level, so each counts as a level.
            int piecewise()
            {
                if (!enterLevel())
                    return -1;
                // Three kinds of entry are read: "condition: value", "value if condition", and a
                // value on its own, which becomes the fallback.
                std::vector<std::pair<int, int>> entries; // (condition, value)
                int otherwise = -1;
                for (;;)
                {
                    const char c = peek();
                    // Separators may repeat or trail, so "{ 1 if x < 0, }" is accepted.
                    if (c == ',' || c == ';')
                    {
                        ++pos;
                        continue;
                    }
                    if (c == '}')
                    {
                        ++pos;
                        break;
                    }
                    // ternary and not expression, because expression would take the "if" that has
                    // to be matched to the entry here.
                    const int v = ternary();
                    if (failed())
                        return -1;
                    // A colon shows that what was just read is the condition, so the value is
                    // still to come.
                    if (take (':'))
                    {
                        const int w = ternary();
                        if (failed())
                            return -1;
                        entries.emplace_back (v, w);
                    }
                    else if (keyword ("if"))
                    {
                        const int cond = ternary();
                        if (failed())
                            return -1;
                        entries.emplace_back (cond, v);
                    }
                    else
                    {
                        // The word after the fallback is optional, and a later fallback replaces
                        // an earlier one.
                        otherwise = v;
                        if (!keyword ("otherwise"))
                            keyword ("else");
                    }
                    if (take (',') || take (';'))
                        continue;
                    if (take ('}'))
                        break;
                    return fail ("expected ',' or '}' in { ... }");
                }
                --depth;
                // With no fallback the result has no value where no condition holds, which leaves
                // a gap in the curve.
                int result = otherwise >= 0 ? otherwise : noValue();
                // Built from the last entry to the first, so the first ends up outermost and wins
                // where several hold: in "{ 1 if x < 2, 5 if x < 3 }" x = 1 gives 1.
                for (auto it = entries.rbegin(); it != entries.rend(); ++it)
                    result = add (Kind::Conditional, it->first, it->second, result);
                return result;
            }
        };

    } // namespace

    static CompiledEquation compileText (const juce::String& text);

    CompiledEquation compileEquation (const juce::String& text)
    {
        auto eq = compileText (text);
        // A walk holds at most one frame per node: no definition reaches itself.
        eq.evaluation.frames.reserve (eq.nodes.size() + 1);
        // One memo for each value, matched by index, so this has to follow compileText, which adds
        // the values.
        eq.evaluation.memos.assign (eq.values.size(), {});
        return eq;
    }

    static CompiledEquation compileText (const juce::String& text)
    {
        CompiledEquation eq;
        const std::string typed = text.toStdString();
        // Tested before normalising, so every later step works on bounded input.
        if (typed.size() > 4000)
        {
            eq.error = "the equation is too long (4000 characters at most)";
            return eq;
        }
        const auto normalised = normalise (typed);
        std::vector<std::string> statements;
        // Lines are split first, then commas outside brackets, so "n = floor(4x), m = n mod 2" is
        // two statements while the commas of a list stay inside it.
        for (const auto& line : splitTopLevel (normalised, "\n\r;"))
            for (const auto& piece : splitTopLevel (line, ","))
                if (auto t = trim (piece); !t.empty())
                    statements.push_back (t);
        if (statements.empty())
        {
            eq.error = "type an equation, for example y = sin(x)";
            return eq;
        }

        // Set aside as text and read last, once every definition is compiled. An empty string
        // means that no such line was found.
        std::string yText, conditionText;
        auto failWith = [&eq] (const std::string& message) { eq.error = juce::String (message); return eq; };
        for (const auto& st : statements)
        {
            const auto lowered = lower (st);
            bool clause = false;
            for (const char* prefix : {"defined for ", "for ", "where ", "when "})
                if (lowered.rfind (prefix, 0) == 0)
                {
                    // Cut from the statement as typed; lowering doesn't change the length, so the
                    // prefix is as long in both. A later clause replaces an earlier one.
                    conditionText = st.substr (std::char_traits<char>::length (prefix));
                    clause = true;
                    break;
                }
            if (clause)
                continue;
            // Looks for the first "=" outside brackets that isn't part of "<=", ">=", "==" or
            // "!=". In "x == 2" the first sign is followed by another and the second preceded by
            // one, so the statement has no left side.
            size_t split = std::string::npos;
            int depth = 0;
            for (size_t i = 0; i < st.size(); ++i)
            {
                const char c = st[i];
                if (c == '(' || c == '[' || c == '{')
                    ++depth;
                else if (c == ')' || c == ']' || c == '}')
                    depth = std::max (0, depth - 1);
                else if (c == '=' && depth == 0)
                {
                    const char before = i > 0 ? st[i - 1] : 0, after = i + 1 < st.size() ? st[i + 1] : 0;
                    if (before != '<' && before != '=' && before != '>' && before != '!' && after != '=')
                    {
                        split = i;
                        break;
                    }
                }
            }
            // Takes the whole statement as the curve. It returns false with the error set when
            // there is a curve already, and the caller then has to return eq.
            auto bare = [&]() -> bool {
                if (!yText.empty())
                {
                    eq.error = "more than one equation for y - define the others with a name";
                    return false;
                }
                yText = st;
                return true;
            };
            if (split == std::string::npos)
            {
                if (!bare())
                    return eq;
                continue;
            }
            // The typed form is kept for messages only. Names are compared in lower case, here as
            // in readName, so K and k are the same name.
            const std::string leftTyped = trim (st.substr (0, split));
            const std::string left = lower (leftTyped);
            const std::string right = trim (st.substr (split + 1));
            std::string leftBare;
            for (char c : left)
                if (!std::isspace ((unsigned char) c))
                    leftBare += c;
            // Tested before the function form, so "f(x) = ..." sets the curve, while "f(u) = ..."
            // goes on to define a function f.
            if (leftBare == "y" || leftBare == "f(x)" || leftBare == "f(t)" || leftBare == "y(x)" || leftBare == "pitch")
            {
                if (!yText.empty())
                    return failWith ("y is defined twice");
                yText = right;
                continue;
            }
            const auto open = left.find ('(');
            if (open != std::string::npos && !left.empty() && left.back() == ')'
                && isIdentifier (withoutSpaceAndBraces (left.substr (0, open))))
            {
                FunctionDefinition f;
                f.name = withoutSpaceAndBraces (left.substr (0, open));
                // The text between the brackets: "k(d)" has its bracket at 1 and a size of 4, so
                // one character from position 2 is taken.
                for (const auto& input : splitTopLevel (left.substr (open + 1, left.size() - open - 2), ","))
                {
                    const auto name = trim (input);
                    if (!isIdentifier (name))
                        return failWith ("a function's inputs must be names: " + leftTyped);
                    f.inputs.push_back (name);
                }
                if (f.inputs.size() > 4)
                    return failWith ("a function takes 1 to 4 inputs: " + leftTyped);
                // Kept as text for now: it may use names from statements not yet seen, and inputs
                // are known only to the parser.
                f.body = right;
                eq.functions.push_back (std::move (f));
                continue;
            }
            const auto name = withoutSpaceAndBraces (left);
            if (!isIdentifier (name))
            {
                // A left side that isn't a name makes the statement an expression: "2x = 4"
                // becomes the curve, with "=" read as a comparison.
                if (!bare())
                    return eq;
                continue;
            }
            // The sliders a to d are missing from this test, so a definition may take over their
            // letters.
            if (name == "x" || name == "t" || name == "pi" || name == "e" || name == "tau")
                return failWith ("'" + leftTyped + "' cannot be redefined");
            if (right.size() >= 2 && ((right.front() == '(' && right.back() == ')') || (right.front() == '[' && right.back() == ']')))
            {
                const auto items = splitTopLevel (right.substr (1, right.size() - 2), ",");
                // One item means the brackets only group, so "(x + 1)" stays a value. That also
                // covers "(x + 1)(x - 1)", which merely begins and ends with brackets.
                if (items.size() >= 2)
                {
                    ListDefinition l;
                    l.name = name;
                    for (const auto& item : items)
                        l.items.push_back (trim (item));
                    eq.lists.push_back (std::move (l));
                    continue;
                }
            }
            eq.values.push_back ({name, right, -1});
        }
        if (yText.empty())
            return failWith ("no y = ... line");

        // Made once all definitions are collected. From here on none may be added: the parser has
        // copied the names, and the loops below hold references into the vectors it reads.
        Parser p {eq};
        for (auto& f : eq.functions)
        {
            p.context = f.name + "(...)";
            p.inputs = &f.inputs;
            f.root = p.body (f.body);
            // Cleared so that the values and lists read next don't see this function's inputs.
            p.inputs = nullptr;
            if (p.failed())
                return eq;
        }
        for (auto& v : eq.values)
        {
            p.context = v.name;
            v.root = p.body (v.body);
            if (p.failed())
                return eq;
        }
        for (auto& l : eq.lists)
        {
            p.context = l.name;
            for (const auto& item : l.items)
            {
                // Roots are added in the order of the items, so both vectors share their indexes.
                l.roots.push_back (p.body (item));
                if (p.failed())
                    return eq;
            }
        }
        // Needs the compiled bodies, so it follows all three loops. A definition that reached
        // itself would never finish evaluating, and the frame count reserved in compileEquation
        // depends on there being none. The condition and the curve can wait until after it, as no
        // definition can refer to them.
        if (const auto cycle = findDefinitionCycle (eq); !cycle.empty())
            return failWith ("'" + cycle + "' refers to itself - a definition can't use its own name");
        if (!conditionText.empty())
        {
            p.context = "defined for";
            eq.conditionRoot = p.body (conditionText);
            if (p.failed())
                return eq;
        }
        // Errors in the curve itself are shown without a name in front.
        p.context.clear();
        const int y = p.body (yText);
        eq.yRoot = p.failed() ? -1 : y;
        return eq;
    }

} // namespace quillotone::equation
