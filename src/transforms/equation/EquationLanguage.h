#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The curve language of the equation dialog: statements ("y = ...", named values, functions of 1
// to 4 inputs, constant lists, a "defined for" clause), piecewise braces, comparisons and logic,
// implicit products and the built-in functions. The text comes from the user: it is length-limited,
// the parser's recursion is bounded (chains of prefix and power operators are read in a loop), the
// evaluator walks the tree on an explicit stack owned by the compiled record, and evaluation is
// budgeted per sample, so no text can exhaust the thread's stack or run unbounded.
namespace quillotone::equation
{
    // The stack of a thread that compiles and generates in the background. The parser's deepest
    // nesting fits in a fraction of it; where the address sanitizer guards every frame, each is
    // several times larger, so that build gives the thread the same headroom.
#if defined(__SANITIZE_ADDRESS__)
    inline constexpr std::size_t workerStackBytes = std::size_t (4) << 20;
#else
    inline constexpr std::size_t workerStackBytes = std::size_t (1) << 20;
#endif

    enum class Kind : std::uint8_t
    {
        Number, X, SliderA, SliderB, SliderC, SliderD,
        Add, Subtract, Multiply, Divide, Modulo, Power,
        Negate, Not,
        Less, LessEqual, Greater, GreaterEqual, Equal, NotEqual,
        And, Or, Conditional,
        Builtin1, Builtin2, Builtin3,
        ValueRef, InputRef, UserCall, ListItem,
    };

    struct ExprNode
    {
        Kind kind = Kind::Number;
        std::uint8_t builtin = 0;
        double value = 0.0;
        int a = -1, b = -1, c = -1;
    };

    struct ValueDefinition
    {
        std::string name, body;
        int root = -1;
    };
    struct FunctionDefinition
    {
        std::string name;
        std::vector<std::string> inputs;
        std::string body;
        int root = -1;
    };
    struct ListDefinition
    {
        std::string name;
        std::vector<std::string> items;
        std::vector<int> roots;
    };

    // One node in evaluation on the evaluator's explicit stack: what of it is done, the operand
    // values it keeps, and (for a user call) the argument slots its function body reads.
    struct EvaluationFrame
    {
        int node = -1, depth = 0, stage = 0;
        const double* args = nullptr;
        double first = 0.0, second = 0.0;
        double slots[4] {};
    };

    // A named value worked out once in a walk: it reads no inputs, so within one walk its value
    // depends only on the depth it is reached at. With it, the node visits walking it again would
    // have cost, so a reuse spends the budget as the walk itself would.
    struct ValueMemo
    {
        std::uint64_t walk = 0; // the walk it belongs to; 0 never is one
        int depth = 0, steps = 0;
        double value = 0.0;
    };

    // The evaluator's stack, reserved once per compile for the deepest walk the record allows, so
    // that a sample allocates nothing. A copy reserves as much as its original.
    struct EvaluationStack
    {
        std::vector<EvaluationFrame> frames;
        std::vector<ValueMemo> memos; // one per named value
        std::uint64_t walk = 0;

        EvaluationStack() = default;
        EvaluationStack (const EvaluationStack& other) : memos (other.memos.size())
        {
            frames.reserve (other.frames.capacity());
        }
        EvaluationStack (EvaluationStack&&) noexcept = default;
        EvaluationStack& operator= (const EvaluationStack& other)
        {
            if (this != &other)
            {
                frames.clear();
                frames.reserve (other.frames.capacity());
                memos.assign (other.memos.size(), {});
                walk = 0;
            }
            return *this;
        }
        EvaluationStack& operator= (EvaluationStack&&) noexcept = default;
    };

    struct CompiledEquation
    {
        std::vector<ExprNode> nodes;
        std::vector<int> argumentIndexes;
        mutable int stepCounter = 0; // node visits in the current sample
        std::vector<ValueDefinition> values;
        std::vector<FunctionDefinition> functions;
        std::vector<ListDefinition> lists;
        juce::String error;     // empty on success
        int errorPosition = -1; // byte offset in the body where an expression error arose
        int yRoot = -1, conditionRoot = -1;
        bool usesA = false, usesB = false, usesC = false, usesD = false;
        mutable EvaluationStack evaluation; // evaluator scratch, like stepCounter

        bool ok() const noexcept { return error.isEmpty() && yRoot >= 0; }
        int slidersUsed() const noexcept { return (int) usesA + (int) usesB + (int) usesC + (int) usesD; }
    };

    CompiledEquation compileEquation (const juce::String& text);

    // One node's value; NaN wherever there is no sensible value. `args` holds four slots or is null.
    // Not for two threads at once on one record (it writes the step counter and the stack).
    double evaluateEquation (const CompiledEquation& eq, int node, const double vars[5], const double* args, int depth);
    // The equation's value at x with the four slider values: NaN on a compile error, where the
    // "defined for" condition is 0 or NaN, and where the curve has no value.
    double equationValueAt (const CompiledEquation& eq, double x, double a, double b, double c, double d);
} // namespace quillotone::equation
