#include <kiv/lib/parser.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include <kiv/lib/debug.h>
#include <kiv/lib/error.h>
#include <kiv/lib/text.h>

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string read_all(std::FILE* fp) {
    std::string text;
    char chunk[65536];
    std::size_t n = 0;
    while ((n = std::fread(chunk, 1, sizeof chunk, fp)) > 0) text.append(chunk, n);
    return text;
}

// One slot per line whose first character that is not blank exists and is
// not "#": every line that can store an entry is such a line.
int count_slots(const std::string& text) {
    int slots = 0;
    bool at_start = true;  // no non-blank character seen yet on this line
    for (const char c : text) {
        if (c == '\n') {
            at_start = true;
        } else if (at_start && !is_blank(c)) {
            at_start = false;
            if (c != '#') ++slots;
        }
    }
    return slots;
}

void make_slots(KIV_Parser* parser, int capacity) {
    parser->name.clear();
    parser->value.clear();
    parser->size = capacity < 0 ? 0 : capacity;
    parser->pos = 0;
    try {
        parser->name.resize(static_cast<std::size_t>(parser->size));
    } catch (const std::bad_alloc&) {
        kiv::fatal("Error al asignar memoria en parametros 1.");
    }
    try {
        parser->value.resize(static_cast<std::size_t>(parser->size));
        parser->words.resize(static_cast<std::size_t>(parser->size));
    } catch (const std::bad_alloc&) {
        kiv::fatal("Error al asignar memoria en parametros 2.");
    }
}

// Stores the entries of the file text, in file order. Blanks vanish
// everywhere; the name ends at the first "=" and the value runs to the end of
// the line or the "#" (so a later "=" belongs to the value).
void parse(KIV_Parser* parser, const std::string& text) {
    enum class State { name, value, comment };
    State state = State::name;
    bool has_value = false;  // "=" seen on this line before any comment
    std::string name;
    std::string value;
    std::string words;       // the value with one blank where the line had any
    bool gap = false;        // a blank since the value's last character
    auto store = [&]() {
        if (has_value && parser->pos < parser->size) {
            parser->name[static_cast<std::size_t>(parser->pos)] = name;
            parser->value[static_cast<std::size_t>(parser->pos)] = value;
            parser->words[static_cast<std::size_t>(parser->pos)] = words;
            ++parser->pos;
        }
        state = State::name;
        has_value = false;
        name.clear();
        value.clear();
        words.clear();
        gap = false;
    };
    for (const char c : text) {
        if (c == '\n') {
            store();
        } else if (state == State::comment) {
            continue;
        } else if (is_blank(c)) {
            gap = true;
        } else if (c == '#') {
            state = State::comment;
        } else if (c == '=' && state == State::name) {
            state = State::value;
            has_value = true;
        } else {
            (state == State::name ? name : value).push_back(c);
            if (state == State::value) {
                if (gap && !words.empty()) words.push_back(' ');
                words.push_back(c);
            }
            gap = false;
        }
    }
    store();  // the end of the file ends the last line
}

int find_param(const KIV_Parser* parser, const char* name) {
    if (name == nullptr) return -1;
    for (int i = parser->pos - 1; i >= 0; --i) {
        if (parser->name[static_cast<std::size_t>(i)] == name) return i;
    }
    return -1;
}

}  // namespace

void KIV_Parser_alloc(KIV_Parser* parser, KIV_Debug* dbg, int capacity) {
    parser->dbg = dbg;
    make_slots(parser, capacity);
}

void KIV_Parser_alloc_from_file(KIV_Parser* parser, KIV_Debug* dbg, const char* path) {
    parser->dbg = dbg;
    const char* file = path == nullptr ? "" : path;
    KIV_Debug_printf(dbg, "Reading parameter file %s", file);
    kiv::FilePtr fp(std::fopen(file, "r"));
    if (fp == nullptr) kiv::fatalf(kiv::ErrorCategory::file, "Error al abrir archivo de configuracion: %s\n", file);
    const std::string text = read_all(fp.get());
    // A directory opens but cannot be read: that is no parameter file either.
    if (std::ferror(fp.get()) != 0)
        kiv::fatalf(kiv::ErrorCategory::file, "Error al abrir archivo de configuracion: %s\n", file);
    fp.reset();
    make_slots(parser, count_slots(text));
    parse(parser, text);
}

void KIV_Parser_free(KIV_Parser* parser) {
    *parser = KIV_Parser{};
}

int KIV_Parser_get_int(KIV_Parser* parser, int* out, const char* name) {
    const int i = find_param(parser, name);
    if (i < 0) return 0;
    // The whole value (blanks already gone) must be one int: "0,9", "1e5" or
    // "92x" would otherwise run with a number nobody wrote.
    const std::string& text = parser->value[static_cast<std::size_t>(i)];
    if (!KIV_parse_int(text.c_str(), out))
        kiv::fatalf("Error, invalid value %s for %s (a whole number is expected).", text.c_str(), name);
    KIV_Debug_printf(parser->dbg, "Parser:get_int:%s=%d", name, *out);
    return 1;
}

int KIV_Parser_get_double(KIV_Parser* parser, double* out, const char* name) {
    const int i = find_param(parser, name);
    if (i < 0) return 0;
    const std::string& text = parser->value[static_cast<std::size_t>(i)];
    // nan, inf and overflowing values ("1e999") would run on with a value no
    // key can mean: refused like any other non-number.
    double v = 0;
    if (!KIV_parse_double(text.c_str(), &v) || !std::isfinite(v))
        kiv::fatalf("Error, invalid value %s for %s (a number is expected).", text.c_str(), name);
    *out = v;
    KIV_Debug_printf(parser->dbg, "Parser:get_double:%s=%f", name, *out);
    return 1;
}

void KIV_Parser_need_int(KIV_Parser* parser, int* out, const char* name) {
    if (KIV_Parser_get_int(parser, out, name) == 0)
        kiv::fatalf("Error, %s is not defined in the configuration file.", name);
}

void KIV_Parser_need_double(KIV_Parser* parser, double* out, const char* name) {
    if (KIV_Parser_get_double(parser, out, name) == 0)
        kiv::fatalf("Error, %s is not defined in the configuration file.", name);
}

int KIV_Parser_get_char(KIV_Parser* parser, std::string* out, const char* name) {
    if (out == nullptr) return 0;
    const int i = find_param(parser, name);
    if (i < 0) return 0;
    *out = parser->value[static_cast<std::size_t>(i)];
    KIV_Debug_printf(parser->dbg, "Parser:get_char:%s=%s", name, out->c_str());
    return 1;
}

int KIV_Parser_warn_unknown(const KIV_Parser* parser, const char* const* const* lists, int nlists, const char* file) {
    const auto known = [&](const std::string& key) {
        for (int l = 0; l < nlists; ++l)
            for (const char* const* k = lists[l]; k != nullptr && *k != nullptr; ++k)
                if (key == *k) return true;
        return false;
    };
    int warned = 0;
    for (int i = 0; i < parser->pos; ++i) {
        const std::string& key = parser->name[static_cast<std::size_t>(i)];
        bool seen = false;  // a repeated key is warned about once
        for (int j = 0; j < i && !seen; ++j) seen = parser->name[static_cast<std::size_t>(j)] == key;
        if (seen || known(key)) continue;
        const std::string text = kiv::format("Warning, unknown key %s in %s.", key.c_str(), file == nullptr ? "" : file);
        kiv::warnf("%s\n", text.c_str());
        if (parser->dbg != nullptr) {
            const int enabled = parser->dbg->enabled;
            parser->dbg->enabled = 1;
            KIV_Debug_printf(parser->dbg, "%s", text.c_str());
            parser->dbg->enabled = enabled;
        }
        ++warned;
    }
    return warned;
}

void KIV_Parser_set(KIV_Parser* parser, const char* name, const char* value) {
    if (parser->pos >= parser->size) {
        kiv::fatalf("Error, not enough space in Parser (%d/%d).\n", parser->pos, parser->size);
    }
    parser->name[static_cast<std::size_t>(parser->pos)] = name == nullptr ? "" : name;
    parser->value[static_cast<std::size_t>(parser->pos)] = value == nullptr ? "" : value;
    parser->words[static_cast<std::size_t>(parser->pos)] = value == nullptr ? "" : value;
    ++parser->pos;
}

int KIV_Parser_get_words(KIV_Parser* parser, std::vector<std::string>* out, const char* name) {
    const int i = find_param(parser, name);
    if (i < 0 || out == nullptr) return 0;
    out->clear();
    const std::string& w = parser->words[static_cast<std::size_t>(i)];
    for (std::size_t at = 0; at < w.size();) {
        const std::size_t end = std::min(w.find(' ', at), w.size());
        out->push_back(w.substr(at, end - at));
        at = end + 1;
    }
    return 1;
}
