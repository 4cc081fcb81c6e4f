#!/usr/bin/python3
# Writes equation_oracle.tsv: the value of every built-in function of the equation language over
# ordinary and domain-edge arguments, as Debian's Python `math` module computes it, each finite value
# checked against `bc -l` (a second, arbitrary-precision opinion) where bc can express the function.
#
#     /usr/bin/python3 tests/transforms/equation_oracle.py > tests/transforms/equation_oracle.tsv
#
# One row per call: the equation text, a tab, the value ("nan", "inf", "-inf" or a float that reads
# back exactly). The language's own rules are applied where it departs from Python or from C's bare
# function: "no value" (NaN) for sqrt and the logarithms outside their domain, floored modulo as
# Python's float %, C's round (halves away from zero, where Python rounds half to even), the built-in
# if and the NaN choices of min, max, sign and clamp.
import decimal
import math
import subprocess
import sys

nan = float("nan")
inf = float("inf")

# Arguments as the equation text writes them, with their value.
A = {
    "0": 0.0, "-0": -0.0, "0.5": 0.5, "-0.5": -0.5, "1": 1.0, "-1": -1.0, "2": 2.0, "-2": -2.0,
    "2.5": 2.5, "-2.5": -2.5, "3": 3.0, "-3": -3.0, "4": 4.0, "5": 5.0, "-5": -5.0, "8": 8.0, "-8": -8.0,
    "10": 10.0, "0.1": 0.1, "1e-300": 1e-300, "1e300": 1e300, "1000": 1000.0, "-1000": -1000.0,
    "710": 710.0, "-710": -710.0, "0.49999999999999994": 0.49999999999999994, "1.0000001": 1.0000001, "-1.0000001": -1.0000001,
    "0.75": 0.75, "-0.25": -0.25, "7": 7.0, "-7": -7.0, "5.5": 5.5, "-5.5": -5.5, "1e-20": 1e-20, "-1e-20": -1e-20,
    "pi": math.pi, "pi/2": math.pi / 2, "pi/4": math.pi / 4, "-pi/3": -math.pi / 3, "e": math.e, "1/3": 1 / 3,
    "(0/0)": nan, "1e308*10": inf, "-1e308*10": -inf, "123.456": 123.456, "-123.456": -123.456,
}


def c_overflow(f, sign=1.0):
    """C's result where Python's math raises OverflowError: an infinity."""
    try:
        return f()
    except OverflowError:
        return math.copysign(inf, sign)


def domain(f):
    """C's result where Python's math raises ValueError for an argument outside the domain: NaN."""
    try:
        return f()
    except ValueError:
        return nan


def c_round(u):
    if math.isnan(u) or math.isinf(u):
        return u
    whole = math.floor(abs(u))
    if abs(u) - whole >= 0.5:  # exact for doubles: no rounding in the subtraction
        whole += 1
    return math.copysign(float(whole), u)


def floored_mod(u, v):
    if v == 0 or math.isnan(u) or math.isnan(v):
        return nan
    return u % v


def c_pow(u, v):
    # C's pole: 0 to a negative power is an infinity (signed for -0 and an odd whole power), where
    # Python raises.
    if u == 0 and v < 0:
        odd = math.isfinite(v) and v == math.floor(v) and math.fmod(v, 2) != 0
        return math.copysign(inf, u) if odd else inf
    return c_overflow(lambda: domain(lambda: math.pow(u, v)), 1.0)


BUILTINS = {
    "sin": (1, lambda u: domain(lambda: math.sin(u))),
    "cos": (1, lambda u: domain(lambda: math.cos(u))),
    "tan": (1, lambda u: domain(lambda: math.tan(u))),
    "asin": (1, lambda u: domain(lambda: math.asin(u))),
    "acos": (1, lambda u: domain(lambda: math.acos(u))),
    "atan": (1, lambda u: math.atan(u)),
    "sinh": (1, lambda u: c_overflow(lambda: math.sinh(u), u)),
    "cosh": (1, lambda u: c_overflow(lambda: math.cosh(u))),
    "tanh": (1, lambda u: math.tanh(u)),
    "abs": (1, lambda u: abs(u)),
    "sqrt": (1, lambda u: nan if u < 0 else math.sqrt(u)),
    "cbrt": (1, lambda u: math.cbrt(u)),
    "exp": (1, lambda u: c_overflow(lambda: math.exp(u))),
    "log": (1, lambda u: nan if u <= 0 else math.log(u)),
    "ln": (1, lambda u: nan if u <= 0 else math.log(u)),
    "log10": (1, lambda u: nan if u <= 0 else math.log10(u)),
    "log2": (1, lambda u: nan if u <= 0 else math.log2(u)),
    "floor": (1, lambda u: u if math.isnan(u) or math.isinf(u) else float(math.floor(u))),
    "ceil": (1, lambda u: u if math.isnan(u) or math.isinf(u) else float(math.ceil(u))),
    "round": (1, c_round),
    "frac": (1, lambda u: nan if math.isnan(u) or math.isinf(u) else u - math.floor(u)),
    "sign": (1, lambda u: 1.0 if u > 0 else -1.0 if u < 0 else 0.0),
    "min": (2, lambda u, v: v if v < u else u),
    "max": (2, lambda u, v: v if v > u else u),
    "pow": (2, c_pow),
    "mod": (2, floored_mod),
    "atan2": (2, lambda u, v: math.atan2(u, v)),
    "clamp": (3, lambda v, lo, hi: (lambda t: hi if hi < t else t)(lo if lo > v else v)),
    "if": (3, lambda c, t, e: e if math.isnan(c) or c == 0 else t),
}

ONE = ["0", "-0", "0.5", "-0.5", "1", "-1", "2", "-2.5", "pi/2", "pi/4", "-pi/3", "e", "10", "1e-300", "1e300",
       "(0/0)", "1e308*10", "-1e308*10"]
EXTRA = {
    "sin": ["1000", "123.456"], "cos": ["1000", "pi"], "tan": ["1.0000001", "-123.456"],
    "asin": ["1.0000001", "-1.0000001", "0.1"], "acos": ["1.0000001", "-1.0000001", "0.1"],
    "sinh": ["710", "-710", "3"], "cosh": ["710", "-710", "3"], "tanh": ["1000", "-1000", "3"],
    "sqrt": ["8", "0.1"], "cbrt": ["-8", "8", "3"], "exp": ["710", "-1000", "3"],
    "log": ["0.1", "8"], "ln": ["0.1"], "log10": ["1000", "0.1"], "log2": ["8", "0.1"],
    "floor": ["-0.25", "2.5", "-5.5"], "ceil": ["-0.25", "2.5", "-5.5"],
    "round": ["2.5", "-2.5", "0.49999999999999994", "5.5", "-5.5", "3", "-0.25"],
    "frac": ["-0.25", "5.5", "-5.5", "-1e-20"], "sign": ["-1e-20", "-0"],
}
TWO = [("1", "2"), ("2", "1"), ("-1", "4"), ("5", "-3"), ("-7", "3"), ("7", "-3"), ("5.5", "2"), ("-5.5", "2"),
       ("-1e-20", "1"), ("1", "0"), ("0", "0"), ("(0/0)", "1"), ("1", "(0/0)"), ("2", "0.5"), ("-8", "1/3"),
       ("2", "-2"), ("10", "1000"), ("-2", "3"), ("0", "-1"), ("-0", "-1"), ("-1", "0"), ("1e300", "1e-300"),
       ("123.456", "7")]
THREE = [("0.5", "0", "1"), ("5", "0", "1"), ("-5", "0", "1"), ("0.5", "1", "0"), ("(0/0)", "0", "1"),
         ("2", "(0/0)", "1"), ("2", "0", "(0/0)"), ("0", "2", "3"), ("1", "2", "3"), ("-0.5", "2", "3")]

# bc -l: s, c, a (atan), l (ln), e (exp) and sqrt, and what follows from them.
BC = {
    "sin": "s({0})", "cos": "c({0})", "tan": "s({0})/c({0})", "atan": "a({0})",
    "asin": "a({0}/sqrt(1-({0})^2))", "acos": "2*a(1)-a({0}/sqrt(1-({0})^2))",
    "sinh": "(e({0})-e(-({0})))/2", "cosh": "(e({0})+e(-({0})))/2", "tanh": "(e(2*({0}))-1)/(e(2*({0}))+1)",
    "sqrt": "sqrt({0})", "exp": "e({0})", "log": "l({0})", "ln": "l({0})", "log10": "l({0})/l(10)",
    "log2": "l({0})/l(2)", "cbrt": "e(l({0})/3)", "pow": "e(({1})*l({0}))",
}


def bc_value(expression):
    out = subprocess.run(["bc", "-l"], input="scale=60\n" + expression + "\n", capture_output=True, text=True,
                         check=True, timeout=60).stdout
    return float(out.replace("\\\n", "").strip())


def bc_number(x):
    """A double as bc reads it: plain decimal notation, 60 significant digits of its exact value."""
    with decimal.localcontext() as context:
        context.prec = 60
        return format(+decimal.Decimal(x), "f")


def rows():
    for name, (arity, f) in BUILTINS.items():
        if arity == 1:
            calls = [(a,) for a in ONE + EXTRA.get(name, [])]
        elif arity == 2:
            calls = TWO
        else:
            calls = THREE
        for call in calls:
            value = f(*(A[a] for a in call))
            text = name + "(" + ", ".join(call) + ")"
            checked = "python"
            if name in BC and math.isfinite(value) and all(math.isfinite(A[a]) for a in call):
                args = [A[a] for a in call]
                ok_domain = {
                    "cbrt": args[0] > 0, "pow": args[0] > 0, "asin": abs(args[0]) < 1, "acos": abs(args[0]) < 1,
                    "sinh": abs(args[0]) < 700, "cosh": abs(args[0]) < 700, "tanh": abs(args[0]) < 300,
                    "exp": abs(args[0]) < 700, "tan": abs(args[0]) < 1e6, "sin": abs(args[0]) < 1e6,
                    "cos": abs(args[0]) < 1e6,
                }.get(name, True) and (name != "pow" or abs(args[1] * math.log(args[0])) < 700)
                if ok_domain and not (name in ("log", "ln", "log10", "log2", "sqrt") and args[0] <= 0):
                    second = bc_value(BC[name].format(*(bc_number(a) for a in args)))
                    tolerance = 1e-14 * max(1.0, abs(value)) if name not in ("tan",) else 1e-12 * max(1.0, abs(value))
                    if abs(second - value) > tolerance:
                        sys.exit(f"bc disagrees on {text}: python {value!r}, bc {second!r}")
                    checked = "python+bc"
            yield text, value, checked
    # The same functions through the operators and the bars.
    for u, v in TWO:
        right = f"({v})" if "/" in v else v  # «-8 mod 1/3» is (-8 mod 1) / 3
        yield f"{u} mod {right}", floored_mod(A[u], A[v]), "python"
    for u in ["-2.5", "0", "-0", "(0/0)", "1e308*10", "-1e308*10"]:
        yield f"|{u}|", abs(A[u]), "python"


def main():
    print("# Generated by equation_oracle.py (Debian python3 math, checked with bc -l): text, value, source")
    names = set()
    for text, value, checked in rows():
        names.add(text.split("(")[0])
        print(f"{text}\t{value!r}\t{checked}")
    missing = set(BUILTINS) - names
    if missing or len(BUILTINS) != 29:
        sys.exit(f"built-ins missing from the table: {sorted(missing)}")


if __name__ == "__main__":
    main()
