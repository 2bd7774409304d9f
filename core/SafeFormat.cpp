#include "core/SafeFormat.h"

#include <cstdio>
#include <cwchar>


namespace {

const int kMaxFieldWidth = 1024;

struct Conversion {
    bool left = false, plus = false, space = false, alt = false, zero = false;
    int width = -1;
    int precision = -1;
    int bits = 32;  // size the integer is taken as, as printf's length modifiers say
    wchar_t conv = 0;
};

bool IsDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }

// Reads a run of digits; false when the number is larger than any field we allow.
bool ReadNumber(const std::wstring& f, size_t& j, int& out) {
    long long v = 0;
    while (j < f.size() && IsDigit(f[j])) {
        v = v * 10 + (f[j] - L'0');
        if (v > kMaxFieldWidth) return false;
        ++j;
    }
    out = static_cast<int>(v);
    return true;
}

// Parses the conversion that starts at f[start] == '%'. On success 'end' is one past the
// conversion letter. False when the text is not a conversion we fill.
bool ParseConversion(const std::wstring& f, size_t start, Conversion& s, size_t& end) {
    size_t j = start + 1;
    for (; j < f.size(); ++j) {
        wchar_t c = f[j];
        if (c == L'-') s.left = true;
        else if (c == L'+') s.plus = true;
        else if (c == L' ') s.space = true;
        else if (c == L'#') s.alt = true;
        else if (c == L'0') s.zero = true;
        else break;
    }
    end = j;
    if (j < f.size() && IsDigit(f[j])) {
        if (!ReadNumber(f, j, s.width)) { end = j; return false; }
    }
    if (j < f.size() && f[j] == L'.') {
        ++j;
        s.precision = 0;
        if (j < f.size() && IsDigit(f[j]) && !ReadNumber(f, j, s.precision)) { end = j; return false; }
    }
    end = j;
    if (j >= f.size()) return false;
    // Length modifiers.
    if (f.compare(j, 3, L"I64") == 0) { s.bits = 64; j += 3; }
    else if (f.compare(j, 3, L"I32") == 0) { s.bits = 32; j += 3; }
    else if (f.compare(j, 2, L"ll") == 0) { s.bits = 64; j += 2; }
    else if (f.compare(j, 2, L"hh") == 0) { s.bits = 8; j += 2; }
    else if (f[j] == L'l' || f[j] == L'w' || f[j] == L'L') { j += 1; }
    else if (f[j] == L'h') { s.bits = 16; j += 1; }
    end = j;
    if (j >= f.size()) return false;
    s.conv = f[j];
    end = j + 1;
    switch (s.conv) {
    case L's': case L'S': case L'c': case L'C':
    case L'd': case L'i': case L'u': case L'x': case L'X': case L'o':
    case L'f': case L'F': case L'e': case L'E': case L'g': case L'G':
        return true;
    default:
        return false;
    }
}

void Pad(std::wstring& out, const std::wstring& body, const Conversion& s) {
    int fill = s.width - static_cast<int>(body.size());
    if (fill <= 0) { out += body; return; }
    if (s.left) { out += body; out.append(static_cast<size_t>(fill), L' '); }
    else { out.append(static_cast<size_t>(fill), L' '); out += body; }
}

std::wstring Digits(unsigned long long v, unsigned base, bool upper) {
    const wchar_t* set = upper ? L"0123456789ABCDEF" : L"0123456789abcdef";
    std::wstring d;
    do { d.insert(d.begin(), set[v % base]); v /= base; } while (v);
    return d;
}

void FormatInteger(std::wstring& out, int64_t raw, const Conversion& s) {
    bool isSigned = (s.conv == L'd' || s.conv == L'i');
    bool negative = false;
    unsigned long long mag = 0;
    if (isSigned) {
        int64_t v = raw;
        if (s.bits == 8) v = static_cast<int8_t>(raw);
        else if (s.bits == 16) v = static_cast<int16_t>(raw);
        else if (s.bits == 32) v = static_cast<int32_t>(raw);
        negative = v < 0;
        mag = negative ? 0ULL - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
    } else {
        uint64_t v = static_cast<uint64_t>(raw);
        if (s.bits == 8) v = static_cast<uint8_t>(raw);
        else if (s.bits == 16) v = static_cast<uint16_t>(raw);
        else if (s.bits == 32) v = static_cast<uint32_t>(raw);
        mag = v;
    }
    unsigned base = (s.conv == L'x' || s.conv == L'X') ? 16 : (s.conv == L'o' ? 8 : 10);
    std::wstring digits = (s.precision == 0 && mag == 0) ? std::wstring() : Digits(mag, base, s.conv == L'X');
    if (s.precision > 0 && static_cast<int>(digits.size()) < s.precision)
        digits.insert(0, static_cast<size_t>(s.precision) - digits.size(), L'0');

    std::wstring prefix;
    if (isSigned) {
        if (negative) prefix = L"-";
        else if (s.plus) prefix = L"+";
        else if (s.space) prefix = L" ";
    } else if (s.alt) {
        if (s.conv == L'o' && (digits.empty() || digits[0] != L'0')) digits.insert(0, 1, L'0');
        else if (s.conv == L'x' && mag != 0) prefix = L"0x";
        else if (s.conv == L'X' && mag != 0) prefix = L"0X";
    }
    int fill = s.width - static_cast<int>(prefix.size() + digits.size());
    if (fill > 0 && s.zero && !s.left && s.precision < 0) {
        out += prefix;
        out.append(static_cast<size_t>(fill), L'0');
        out += digits;
        return;
    }
    Pad(out, prefix + digits, s);
}

bool IsRealConversion(wchar_t c) {
    return c == L'f' || c == L'F' || c == L'e' || c == L'E' || c == L'g' || c == L'G';
}

// The conversion is rebuilt from the parsed parts (flags, bounded width and precision, one
// conversion letter), so the C library only ever sees a format we made ourselves.
void FormatReal(std::wstring& out, double v, const Conversion& s) {
    wchar_t head[32];
    wchar_t* p = head;
    *p++ = L'%';
    if (s.left) *p++ = L'-';
    if (s.plus) *p++ = L'+';
    if (s.space) *p++ = L' ';
    if (s.alt) *p++ = L'#';
    if (s.zero) *p++ = L'0';
    *p = 0;
    std::wstring fmt = head;
    if (s.width >= 0) fmt += std::to_wstring(s.width);
    if (s.precision >= 0) fmt += L"." + std::to_wstring(s.precision);
    fmt += s.conv;
    // Widths and precisions up to 1024 and a double's up to 309 integer digits fit.
    std::vector<wchar_t> buf(1024 + 1024 + 400);
    int n = _snwprintf(buf.data(), buf.size() - 1, fmt.c_str(), v);
    if (n > 0) out.append(buf.data(), static_cast<size_t>(n));
}

std::wstring RealAsText(double v) {
    wchar_t buf[64];
    int n = _snwprintf(buf, 63, L"%g", v);
    return n > 0 ? std::wstring(buf, static_cast<size_t>(n)) : std::wstring();
}

void FormatText(std::wstring& out, const FormatArg& a, const Conversion& s) {
    std::wstring body;
    if (a.IsText()) {
        body = a.Text();
    } else if (a.IsReal()) {
        body = RealAsText(a.Real());
    } else if (s.conv == L'c' || s.conv == L'C') {
        wchar_t ch = static_cast<wchar_t>(a.Number());
        if (ch) body.assign(1, ch);
    } else {
        body = std::to_wstring(a.Number());
    }
    if (s.precision >= 0 && (s.conv == L's' || s.conv == L'S') && static_cast<int>(body.size()) > s.precision)
        body.resize(static_cast<size_t>(s.precision));
    Pad(out, body, s);
}

}  // namespace

std::wstring SafeFormat(const std::wstring& fmt, const FormatArg* args, size_t count) {
    std::wstring out;
    out.reserve(fmt.size() + 16);
    size_t next = 0;
    size_t i = 0;
    while (i < fmt.size()) {
        wchar_t c = fmt[i];
        if (c != L'%') { out += c; ++i; continue; }
        if (i + 1 < fmt.size() && fmt[i + 1] == L'%') { out += L'%'; i += 2; continue; }
        Conversion s;
        size_t end = i + 1;
        bool ok = ParseConversion(fmt, i, s, end);
        if (!ok || next >= count) {
            out.append(fmt, i, end - i);
            i = end;
            continue;
        }
        const FormatArg& a = args[next++];
        bool numeric = !(s.conv == L's' || s.conv == L'S' || s.conv == L'c' || s.conv == L'C');
        if (!numeric || a.IsText()) FormatText(out, a, s);
        else if (IsRealConversion(s.conv)) FormatReal(out, a.Real(), s);
        else FormatInteger(out, a.Number(), s);
        i = end;
    }
    return out;
}

std::wstring SafeFormat(const std::wstring& fmt, std::initializer_list<FormatArg> args) {
    return SafeFormat(fmt, args.begin(), args.size());
}

std::wstring SafeFormat(const std::wstring& fmt, const std::vector<FormatArg>& args) {
    return SafeFormat(fmt, args.data(), args.size());
}
