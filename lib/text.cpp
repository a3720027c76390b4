/*
 * Character-level text work on top of the C library, in which the two case converters share one
 * per-character helper, the splitters copy each piece into its own string, and the parsers write
 * their result only after all checks have passed.
 */
#include <kiv/lib/text.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace {

// toupper is undefined for negative values other than EOF, which bytes above 127 become where char
// is signed; the cast keeps them in range.
char upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

bool blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

void KIV_to_upper(char* text) {
    for (char* p = text; *p != '\0'; ++p) *p = upper(*p);
}

void KIV_to_upper(std::string* text) {
    for (char& c : *text) c = upper(c);
}

std::vector<std::string> KIV_split_fields(std::string_view text, char separator) {
    std::vector<std::string> out;
    std::size_t b = 0;
    for (;;) {
        const std::size_t t = text.find(separator, b);
        out.emplace_back(text.substr(b, t == std::string_view::npos ? std::string_view::npos : t - b));
        if (t == std::string_view::npos) return out;
        // After a trailing separator b equals text.size(), which find and substr both accept, so
        // "a," on ',' gives "a" and "".
        b = t + 1;
    }
}

std::vector<std::string> KIV_split_words(std::string_view text) {
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && blank(text[i])) ++i;
        const std::size_t b = i;
        while (i < text.size() && !blank(text[i])) ++i;
        if (i > b) out.emplace_back(text.substr(b, i - b));
    }
    return out;
}

bool KIV_parse_long(const char* text, long long lo, long long hi, long long* out) {
    if (text == nullptr) return false;
    // strtoll sets errno on overflow but never clears it; a leftover ERANGE would reject a good
    // number.
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(text, &end, 10);
    if (end == text || *end != '\0' || errno == ERANGE || v < lo || v > hi) return false;
    *out = v;
    return true;
}

bool KIV_parse_int(const char* text, int* out) {
    long long v = 0;
    if (!KIV_parse_long(text, INT_MIN, INT_MAX, &v)) return false;
    *out = static_cast<int>(v);
    return true;
}

bool KIV_parse_double(const char* text, double* out, KIV_NumberRule rule) {
    if (text == nullptr) return false;
    errno = 0;
    char* end = nullptr;
    const double v = std::strtod(text, &end);
    if (end == text || *end != '\0') return false;
    if (rule == KIV_NUMBER_FINITE && (errno == ERANGE || !std::isfinite(v))) return false;
    *out = v;
    return true;
}
