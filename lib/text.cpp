/*
 * Upper-cases text in place and converts whole strings to numbers, writing the result only after
 * the checks have passed.
 */
#include <kiv/lib/text.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>

namespace {

// The cast matters because std::toupper is undefined for negative values other than EOF.
char upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

}  // namespace

void KIV_to_upper(char* text) {
    for (char* p = text; *p != '\0'; ++p) *p = upper(*p);
}

void KIV_to_upper(std::string* text) {
    for (char& c : *text) c = upper(c);
}

bool KIV_parse_int(const char* text, int* out) {
    if (text == nullptr) return false;
    // strtol sets errno on overflow but never clears it, so a stale ERANGE would reject a valid
    // number.
    errno = 0;
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || errno == ERANGE || v < INT_MIN || v > INT_MAX) return false;
    *out = static_cast<int>(v);
    return true;
}

bool KIV_parse_double(const char* text, double* out) {
    if (text == nullptr) return false;
    char* end = nullptr;
    const double v = std::strtod(text, &end);
    if (end == text || *end != '\0') return false;
    *out = v;
    return true;
}
