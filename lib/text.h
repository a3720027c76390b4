// Text helpers: upper-casing names, and reading a whole text as one number.
#pragma once

#include <string>

// Upper-cases ASCII letters in place.
void KIV_to_upper(char* text);
void KIV_to_upper(std::string* text);

// The whole text as one decimal int as strtol reads it (leading white space,
// a sign, digits), nothing left over and within the range of int; false
// otherwise, *out untouched.
bool KIV_parse_int(const char* text, int* out);
// The whole text as one number as strtod reads it (decimal, exponent, hex,
// inf, nan), nothing left over; false otherwise, *out untouched.
bool KIV_parse_double(const char* text, double* out);
