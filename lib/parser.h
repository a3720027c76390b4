// The parameter file: "name = value" lines with "#" comments, read once into
// a table of text pairs and answered by typed lookups that are logged.
#pragma once

#include <string>
#include <vector>

struct KIV_Debug;

struct KIV_Parser {
    std::vector<std::string> name;
    std::vector<std::string> value;
    int size = 0;                 // number of slots
    int pos = 0;                  // pairs added with KIV_Parser_set (entries stored when read from a file)
    KIV_Debug* dbg = nullptr;     // receives the lookup lines; may be null
};

void KIV_Parser_alloc(KIV_Parser* parser, KIV_Debug* dbg, int capacity);
void KIV_Parser_alloc_from_file(KIV_Parser* parser, KIV_Debug* dbg, const char* path);
void KIV_Parser_free(KIV_Parser* parser);
int KIV_Parser_get_int(KIV_Parser* parser, int* out, const char* name);
int KIV_Parser_get_double(KIV_Parser* parser, double* out, const char* name);
// A null `out` returns 0 at once, as an empty output buffer does.
int KIV_Parser_get_char(KIV_Parser* parser, std::string* out, const char* name);
void KIV_Parser_set(KIV_Parser* parser, const char* name, const char* value);
