#pragma once
// Formatting of texts that come from outside the program (language files, update info):
// a translator's typo must never make the program read an argument it was not given.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

// One argument of SafeFormat: a text, an integer or a floating-point number.
class FormatArg {
public:
    enum class Kind { Text, Integer, Real };

    FormatArg(const std::wstring& s) : m_kind(Kind::Text), m_text(s) {}
    FormatArg(const wchar_t* s) : m_kind(Kind::Text), m_text(s ? s : L"") {}
    FormatArg(int v) : m_number(v) {}
    FormatArg(unsigned v) : m_number(v) {}
    FormatArg(long v) : m_number(v) {}
    FormatArg(unsigned long v) : m_number(static_cast<int64_t>(v)) {}
    FormatArg(long long v) : m_number(v) {}
    FormatArg(unsigned long long v) : m_number(static_cast<int64_t>(v)) {}
    FormatArg(double v) : m_kind(Kind::Real), m_real(v) {}

    Kind GetKind() const { return m_kind; }
    bool IsText() const { return m_kind == Kind::Text; }
    bool IsReal() const { return m_kind == Kind::Real; }
    const std::wstring& Text() const { return m_text; }
    // The integer (a real number truncated towards zero).
    int64_t Number() const { return m_kind == Kind::Real ? RealToInteger(m_real) : m_number; }
    // The number as a double (an integer converted).
    double Real() const { return m_kind == Kind::Real ? m_real : static_cast<double>(m_number); }

private:
    static int64_t RealToInteger(double v) {
        // NaN and values beyond the 64-bit range have no integer; they count as 0.
        return (v > -9.2e18 && v < 9.2e18) ? static_cast<int64_t>(v) : 0;
    }

    Kind m_kind = Kind::Integer;
    std::wstring m_text;
    int64_t m_number = 0;
    double m_real = 0.0;
};

// Formats like printf for the conversions s, S, c, C, d, i, u, x, X, o, f, F, e, E, g and G
// (with flags, width, precision and the h, hh, l, ll, L, I64, w length forms) and "%%". The
// arguments are taken in order by the conversions that can use them: a text under %d or %f
// is written as it is, a number under %s in decimal (a real one as %g would), a real number
// under %d truncated, an integer under %f converted. A conversion with no argument left, and
// any other conversion (%n, %p, %a, a '*' width, a positional "%1$s", a lone '%' at the end,
// and one with a width or precision above 1024) is copied to the output as it stands and
// takes no argument.
std::wstring SafeFormat(const std::wstring& fmt, std::initializer_list<FormatArg> args);
std::wstring SafeFormat(const std::wstring& fmt, const std::vector<FormatArg>& args);
std::wstring SafeFormat(const std::wstring& fmt, const FormatArg* args, size_t count);
