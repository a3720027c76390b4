// Parameter files: any byte sequence must parse or fail clearly, and every
// lookup must stay in bounds.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include <kiv/lib/debug.h>
#include <kiv/lib/error.h>
#include <kiv/lib/parser.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = kiv_fuzz::scratch_file("params", data, size);
    kiv_fuzz::QuietStdout quiet;
    // A value that is not a number ends its lookup with a refusal; the
    // lookups after it must still work.
    const auto attempt = [](auto&& lookup) {
        try {
            lookup();
        } catch (const kiv::FatalError&) {
        }
    };
    try {
        KIV_Parser parser;
        KIV_Parser_alloc_from_file(&parser, nullptr, path.c_str());
        int i = 0;
        double d = 0;
        std::string text;
        for (const char* key : {"psize", "seed", "", "a", "nvar"}) {
            attempt([&] { KIV_Parser_get_int(&parser, &i, key); });
            attempt([&] { KIV_Parser_get_double(&parser, &d, key); });
            KIV_Parser_get_char(&parser, &text, key);
        }
        for (int k = 0; k < parser.pos && k < 8; ++k) {
            const std::string name = parser.name[static_cast<std::size_t>(k)];
            attempt([&] { KIV_Parser_get_int(&parser, &i, name.c_str()); });
            attempt([&] { KIV_Parser_get_double(&parser, &d, name.c_str()); });
        }
        KIV_Parser_free(&parser);
    } catch (const kiv::FatalError&) {
    }
    return 0;
}
