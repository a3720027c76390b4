// The parameter file: "name = value" lines with "#" comments, read once into
// a table of text pairs and answered by typed lookups that are logged.
#pragma once

#include <string>
#include <vector>

struct KIV_Debug;

struct KIV_Parser {
    std::vector<std::string> name;
    std::vector<std::string> value;
    std::vector<std::string> words;  // each value as written: its words, one blank between them
    int size = 0;                 // number of slots
    int pos = 0;                  // pairs added with KIV_Parser_set (entries stored when read from a file)
    KIV_Debug* dbg = nullptr;     // receives the lookup lines; may be null
};

void KIV_Parser_alloc(KIV_Parser* parser, KIV_Debug* dbg, int capacity);
void KIV_Parser_alloc_from_file(KIV_Parser* parser, KIV_Debug* dbg, const char* path);
void KIV_Parser_free(KIV_Parser* parser);
// 1 and the value when the key is present, 0 (out untouched) when it is not.
// A present value that is not wholly one int (get_int: no fraction, exponent
// or value beyond int) or one number (get_double) is a fatal error:
// "Error, invalid value V for KEY (a whole number is expected)." / "(a number is expected).".
int KIV_Parser_get_int(KIV_Parser* parser, int* out, const char* name);
int KIV_Parser_get_double(KIV_Parser* parser, double* out, const char* name);
// As get_int / get_double, for a key that must be present: a missing one is the
// fatal error "Error, KEY is not defined in the configuration file.".
void KIV_Parser_need_int(KIV_Parser* parser, int* out, const char* name);
void KIV_Parser_need_double(KIV_Parser* parser, double* out, const char* name);
// A null `out` returns 0 at once, as an empty output buffer does.
int KIV_Parser_get_char(KIV_Parser* parser, std::string* out, const char* name);
void KIV_Parser_set(KIV_Parser* parser, const char* name, const char* value);
// The words of a key's value as the file has them (every other lookup reads
// the value with its blanks removed): 1 and out filled when present.
int KIV_Parser_get_words(KIV_Parser* parser, std::vector<std::string>* out, const char* name);
// Warns about every stored key that none of the nlists null-terminated lists
// names, once per key in file order: "Warning, unknown key KEY in FILE." on
// standard error and, whatever its enabled state, in the parser's log (when
// it has one). A null list names nothing. Returns the number of keys warned about.
int KIV_Parser_warn_unknown(const KIV_Parser* parser, const char* const* const* lists, int nlists, const char* file);
