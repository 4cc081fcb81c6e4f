/*
 * Rewrites typed symbols as parser text, cuts strings at separators outside brackets, and looks
 * for definitions that lead back to themselves. The first two work on strings alone. The cycle
 * search needs the record's nodes, argument indexes and roots filled in first: collect lists the
 * definitions each tree refers to, and findDefinitionCycle follows those lists depth first. Both
 * walks keep their stacks on the heap, so depth costs memory, not thread stack.
 */
#include "transforms/equation/EquationText.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace quillotone::equation::detail
{
    namespace
    {
        // Edges of one definition's trees to the definitions they use, in the order a walk from
        // the root meets them (children a, b, c in turn). On a stack of its own: a tree of a
        // 4000-byte text can be thousands of nodes deep.
        void collect (const CompiledEquation& eq, int root, std::vector<int>& out)
        {
            // Values, functions and lists share one numbering in that order: with 2 values and 3
            // functions, function 1 is vertex 3 and list 0 is vertex 5. findDefinitionCycle
            // numbers its vertices the same way, so both must change together.
            const int nv = (int) eq.values.size(), nf = (int) eq.functions.size();
            std::vector<int> pending {root};
            while (!pending.empty())
            {
                const int node = pending.back();
                pending.pop_back();
                // Absent children are -1 and the default case pushes them unchecked, so they are
                // dropped here; a root of -1 gives no edges.
                if (node < 0 || node >= (int) eq.nodes.size())
                    continue;
                const auto& n = eq.nodes[(size_t) node];
                switch (n.kind)
                {
                    case Kind::ValueRef: out.push_back ((int) n.value); break;
                    case Kind::UserCall:
                        out.push_back (nv + (int) n.value);
                        // The arguments are n.c entries from n.b on, pushed last to first so that
                        // they pop in order. The function's body is not entered: it is a vertex of
                        // its own.
                        for (int i = n.c - 1; i >= 0; --i)
                            pending.push_back (eq.argumentIndexes[(size_t) (n.b + i)]);
                        break;
                    case Kind::ListItem:
                        out.push_back (nv + nf + (int) n.value);
                        pending.push_back (n.a);
                        break;
                    default:
                        pending.push_back (n.c);
                        pending.push_back (n.b);
                        pending.push_back (n.a);
                }
            }
        }

    } // namespace

    // Typed mathematical symbols become the ASCII the parser reads; an unknown one is a blank.
    std::string normalise (const std::string& text)
    {
        // The blanks around a word keep it apart from its neighbours: x before the symbol for pi
        // gives "x pi ", not the single name "xpi". Replacements can change the length, so byte
        // offsets shift.
        static const std::pair<const char*, const char*> table[] = {
            {"\xcf\x80", " pi "},   {"\xcf\x84", " tau "},  {"\xc2\xb7", "*"},      {"\xc3\x97", "*"},
            {"\xe2\x8b\x85", "*"},  {"\xe2\x88\x99", "*"},  {"\xc3\xb7", "/"},      {"\xe2\x88\x92", "-"},
            {"\xe2\x80\x93", "-"},  {"\xe2\x89\xa4", "<="}, {"\xe2\x89\xa5", ">="}, {"\xe2\x89\xa0", "!="},
            {"\xe2\x8c\x8a", " floor("}, {"\xe2\x8c\x8b", ")"}, {"\xe2\x8c\x88", " ceil("}, {"\xe2\x8c\x89", ")"},
            {"\xe2\x88\x9a", " sqrt "}, {"\xc2\xb2", "^2"},  {"\xc2\xb3", "^3"},
            {"\xe2\x82\x80", "_0"}, {"\xe2\x82\x81", "_1"}, {"\xe2\x82\x82", "_2"}, {"\xe2\x82\x83", "_3"},
            {"\xe2\x82\x84", "_4"}, {"\xe2\x82\x85", "_5"}, {"\xe2\x82\x86", "_6"}, {"\xe2\x82\x87", "_7"},
            {"\xe2\x82\x88", "_8"}, {"\xe2\x82\x89", "_9"}, {"\xe2\x82\x96", "_k"}, {"\xe2\x82\x99", "_n"},
            {"\xe2\x80\x99", "'"},  {"\xc2\xa0", " "},
        };
        std::string out;
        out.reserve (text.size());
        int braces = 0;
        for (size_t i = 0; i < text.size();)
        {
            // Runs of bytes kept as they are go over whole.
            size_t plain = i;
            while (plain < text.size() && (unsigned char) text[plain] < 128 && text[plain] != '{' && text[plain] != '}'
                   && (braces == 0 || (text[plain] != '\n' && text[plain] != '\r')))
                ++plain;
            if (plain > i)
            {
                out.append (text, i, plain - i);
                i = plain;
                continue;
            }
            const auto byte = (unsigned char) text[i];
            if (byte < 128)
            {
                if (byte == '{')
                    ++braces;
                else if (byte == '}')
                    braces = std::max (0, braces - 1);
                out += (braces > 0 && (byte == '\n' || byte == '\r')) ? ',' : (char) byte;
                ++i;
                continue;
            }
            bool matched = false;
            for (const auto& [from, to] : table)
            {
                const size_t n = std::char_traits<char>::length (from);
                // compare shortens n at the end of the text, so a sequence cut off there fails to
                // match and nothing past the end is read.
                if (text.compare (i, n, from) == 0)
                {
                    out += to;
                    i += n;
                    matched = true;
                    break;
                }
            }
            if (matched)
                continue;
            // One blank stands for the whole unknown character: the loop skips its UTF-8
            // continuation bytes (10xxxxxx), so three bytes do not become three blanks.
            out += ' ';
            ++i;
            while (i < text.size() && ((unsigned char) text[i] & 0xC0) == 0x80)
                ++i;
        }
        return out;
    }

    // Splits where no bracket of any kind is open; the separators are dropped.
    std::vector<std::string> splitTopLevel (const std::string& s, const char* separators)
    {
        // Split on ",", "a,(b,c),,d" gives "a", "(b,c)", "" and "d": empty pieces stay, and an
        // empty s gives one empty piece. Bracket kinds share one count and are not matched with
        // each other.
        std::vector<std::string> pieces;
        size_t start = 0; // of the current piece
        int depth = 0;
        for (size_t i = 0; i < s.size(); ++i)
        {
            const char c = s[i];
            if (c == '(' || c == '[' || c == '{')
                ++depth;
            else if (c == ')' || c == ']' || c == '}')
                depth = std::max (0, depth - 1);
            // strchr also finds the terminating zero of separators, so a zero byte in s has to be
            // ruled out first.
            if (depth == 0 && c != 0 && std::strchr (separators, c) != nullptr)
            {
                pieces.push_back (s.substr (start, i - start));
                start = i + 1;
            }
        }
        pieces.push_back (s.substr (start));
        return pieces;
    }


    // The name of a definition that reaches itself, or empty.
    std::string findDefinitionCycle (const CompiledEquation& eq)
    {
        const int nv = (int) eq.values.size(), nf = (int) eq.functions.size(), nl = (int) eq.lists.size();
        const int count = nv + nf + nl;
        std::vector<std::vector<int>> edges ((size_t) count);
        for (int i = 0; i < count; ++i)
        {
            if (i < nv)
                collect (eq, eq.values[(size_t) i].root, edges[(size_t) i]);
            else if (i < nv + nf)
                collect (eq, eq.functions[(size_t) (i - nv)].root, edges[(size_t) i]);
            else
                for (int r : eq.lists[(size_t) (i - nv - nf)].roots)
                    collect (eq, r, edges[(size_t) i]);
        }
        auto nameOf = [&] (int v) {
            return v < nv ? eq.values[(size_t) v].name : v < nv + nf ? eq.functions[(size_t) (v - nv)].name : eq.lists[(size_t) (v - nv - nf)].name;
        };
        std::vector<int> state ((size_t) count, 0); // 0 unvisited, 1 in progress, 2 done
        // An explicit stack of (vertex, next edge).
        for (int startVertex = 0; startVertex < count; ++startVertex)
        {
            if (state[(size_t) startVertex] != 0)
                continue;
            std::vector<std::pair<int, size_t>> stack {{startVertex, 0}};
            state[(size_t) startVertex] = 1;
            while (!stack.empty())
            {
                // Both names refer into the stack. next moves on before w is pushed, so the walk
                // resumes at the following edge; emplace_back may move the storage, so neither is
                // used after it.
                auto& [v, next] = stack.back();
                if (next < edges[(size_t) v].size())
                {
                    const int w = edges[(size_t) v][next++];
                    // In progress means w is on the current path, so this edge closes a loop. If a
                    // uses b and b uses a, the walk from a marks both 1 and returns "a" at b's
                    // edge; self-reference is caught likewise.
                    if (state[(size_t) w] == 1)
                        return nameOf (w);
                    if (state[(size_t) w] == 0)
                    {
                        state[(size_t) w] = 1;
                        stack.emplace_back (w, 0);
                    }
                }
                else
                {
                    // No cycle can be reached from v any more, so a second path to it, as when two
                    // values use the same function, is skipped and not reported.
                    state[(size_t) v] = 2;
                    stack.pop_back();
                }
            }
        }
        return {};
    }

} // namespace quillotone::equation::detail
