// Text helpers: upper-casing names, splitting lines into fields, and reading
// a whole text as one number (the one family of number parsers).
#pragma once

#include <string>
#include <string_view>
#include <vector>

// Upper-cases ASCII letters in place.
void KIV_to_upper(char* text);
void KIV_to_upper(std::string* text);

// The fields of `text` between `separator`s, empty ones kept: "a\t\tb" on
// '\t' gives "a", "", "b"; an empty text gives one empty field.
std::vector<std::string> KIV_split_fields(std::string_view text, char separator);
// The words of `text`: runs of characters other than blanks, tabs, carriage
// returns and line feeds.
std::vector<std::string> KIV_split_words(std::string_view text);

// The whole text as one decimal integer as strtoll reads it (leading white
// space, a sign, digits), nothing left over, and within [lo, hi]; false
// otherwise, *out untouched.
bool KIV_parse_long(const char* text, long long lo, long long hi, long long* out);
// KIV_parse_long within the range of int.
bool KIV_parse_int(const char* text, int* out);

// What KIV_parse_double accepts besides the finite numbers it can hold.
enum KIV_NumberRule {
    KIV_NUMBER_ANY = 0,     // also inf, nan, and out-of-range values (read as strtod rounds them)
    KIV_NUMBER_FINITE = 1,  // finite and within the range of double: no overflow, no underflow
};
// The whole text as one number as strtod reads it (decimal, exponent, hex,
// inf, nan), nothing left over, allowed by `rule`; false otherwise, *out untouched.
bool KIV_parse_double(const char* text, double* out, KIV_NumberRule rule = KIV_NUMBER_ANY);
