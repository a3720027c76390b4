/*
 * Feeds parameter text to the parser and checks what it stores, what the typed lookups return and
 * what gets logged. Most tests write a temporary file, load it into name and value slots, query it
 * and free it; others fill the slots from code. A lookup returns 1 and sets its output, or returns
 * 0 and leaves it alone, and the number lookups throw kiv::FatalError on a malformed value. With
 * no log attached the messages go to standard output, so tests capture it either to compare it or
 * to keep it quiet.
 */
#include <kiv/lib/parser.h>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include <kiv/lib/debug.h>
#include <kiv/lib/error.h>
#include "tests/support/support.h"

namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;

// pos is the number of filled slots and size the number allocated, so the loop must stop at pos.
Entries entries_of(const KIV_Parser& p) {
    Entries out;
    for (int i = 0; i < p.pos; ++i) out.emplace_back(p.name[i], p.value[i]);
    return out;
}

Entries parse_text(const std::string& text, int* slots = nullptr) {
    kiv_test::TempDir dir;
    dir.write("p.txt", text);
    KIV_Parser p;
    testing::internal::CaptureStdout();  // "Reading parameter file" goes to the console without a log
    KIV_Parser_alloc_from_file(&p, nullptr, dir.file("p.txt").c_str());
    testing::internal::GetCapturedStdout();
    // Size and entries are copied out before the free, which resets size to 0.
    if (slots != nullptr) *slots = p.size;
    Entries e = entries_of(p);
    KIV_Parser_free(&p);
    return e;
}

// The log's lines without their "n|stamp => " prefixes.
std::string log_body(const std::string& text) {
    std::string out;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        // One past the line feed, so each line keeps its own; a last line without one runs to the
        // end of the text.
        end = end == std::string::npos ? text.size() : end + 1;
        const std::string line = text.substr(start, end - start);
        const std::size_t arrow = line.find(" => ");
        // The four characters of " => " go with the prefix, whose stamp changes from run to run.
        // Only the first arrow counts, so "1|stamp => a => b" gives "a => b", and a line without
        // an arrow is kept whole.
        out += arrow == std::string::npos ? line : line.substr(arrow + 4);
        start = end;
    }
    return out;
}

TEST(Parser, FileSyntax) {
    struct Case {
        const char* text;
        Entries expected;
    };
    // A "#" cuts the line before the "=" is looked for: "k=v#=w" leaves k=v, while "x # y = 3"
    // leaves x, which has no "=" and is dropped. Blanks vanish even inside names and values, an
    // empty name or value is still an entry, and a repeated name is stored again rather than
    // replaced.
    const Case cases[] = {
        {"psize=100\n", {{"psize", "100"}}},
        {"psize = 100\n", {{"psize", "100"}}},
        {"  psize\t=\t100\r\n", {{"psize", "100"}}},
        {"max hist = 1 0\n", {{"maxhist", "10"}}},
        {"wfile = my weights.txt\n", {{"wfile", "myweights.txt"}}},
        {"pc = 0.9 # crossover\n", {{"pc", "0.9"}}},
        {"seed = seeds.txt", {{"seed", "seeds.txt"}}},  // no final line feed
        {"pc = 0.9 # note", {{"pc", "0.9"}}},
        {"=5\na=\n", {{"", "5"}, {"a", ""}}},
        {"a=b=c\n", {{"a", "b=c"}}},  // the name ends at the first "="
        {"k=v#=w\n", {{"k", "v"}}},
        {"x # y = 3\nnovalue\n\n   \n# a=1\n", {}},
        {"", {}},
        {"a=1\na=2\n", {{"a", "1"}, {"a", "2"}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parse_text(c.text), c.expected) << "file: " << c.text;
    }
}

TEST(Parser, SlotsCountLinesThatMayHoldAnEntry) {
    int slots = -1;
    EXPECT_EQ(parse_text("# head\n\n  \t\na=1\nnovalue\n  # c\nb=2", &slots), (Entries{{"a", "1"}, {"b", "2"}}));
    // Three lines are neither blank nor comment: a=1, novalue and b=2. The middle one takes a slot
    // but yields no entry, so one slot stays unused.
    EXPECT_EQ(slots, 3);
}

// The line is 4503 characters long, so a reader with a shorter fixed buffer would cut or split the
// entry.
TEST(Parser, LongNamesAndValuesAreKeptWhole) {
    const std::string name(1500, 'n');
    const std::string value(3000, '7');
    EXPECT_EQ(parse_text(name + " = " + value + "\n"), (Entries{{name, value}}));
}

TEST(Parser, BinaryGarbageDoesNotCrash) {
    std::string junk;
    // 131 is odd, so the sequence passes through all 256 byte values before repeating, 16 times in
    // total. Null bytes, line feeds, "#" and "=" therefore all occur.
    for (int i = 0; i < 4096; ++i) junk.push_back(static_cast<char>((i * 131 + 7) % 256));
    const Entries e = parse_text(junk);
    EXPECT_LE(e.size(), 4096u);
}

TEST(Parser, LookupsFindTheLastEntryAndLogOnlySuccesses) {
    kiv_test::TempDir dir;
    dir.write("p.txt",
              "psize = 10\npsize = 100\nPSIZE = 7\nname = abc\nreal = 12.7\nexp = 1e5\npc = 0.9\nwfile = w.txt\n");
    KIV_Debug dbg;
    KIV_Debug_alloc(&dbg, 1, 0, dir.file("run.log").c_str());
    KIV_Parser p;
    KIV_Parser_alloc_from_file(&p, &dbg, dir.file("p.txt").c_str());

    int i = -1;
    EXPECT_EQ(KIV_Parser_get_int(&p, &i, "psize"), 1);
    // Of the two psize lines the later one wins. PSIZE = 7 comes later still but differs in case,
    // so it is another key.
    EXPECT_EQ(i, 100);
    // A marker that both failed lookups below must leave in place.
    i = -5;
    EXPECT_EQ(KIV_Parser_get_int(&p, &i, "Psize"), 0);
    EXPECT_EQ(KIV_Parser_get_int(&p, &i, "missing"), 0);
    EXPECT_EQ(i, -5);

    double d = -1;
    EXPECT_EQ(KIV_Parser_get_double(&p, &d, "pc"), 1);
    EXPECT_EQ(d, 0.9);
    EXPECT_EQ(KIV_Parser_get_double(&p, &d, "exp"), 1);
    EXPECT_EQ(d, 1e5);
    EXPECT_EQ(KIV_Parser_get_double(&p, &d, "nope"), 0);

    std::string s = "unchanged";
    // A null output gives 0 even though the key exists, and no log line either, as the comparison
    // at the end shows.
    EXPECT_EQ(KIV_Parser_get_char(&p, nullptr, "wfile"), 0);
    EXPECT_EQ(KIV_Parser_get_char(&p, &s, "nope"), 0);
    EXPECT_EQ(s, "unchanged");
    EXPECT_EQ(KIV_Parser_get_char(&p, &s, "wfile"), 1);
    EXPECT_EQ(s, "w.txt");

    KIV_Parser_free(&p);
    // The log must be freed before it is read, because the free writes its closing line.
    KIV_Debug_free(&dbg);
    EXPECT_EQ(log_body(dir.read("run.log")),
              "Start of the debug\n"
              "Reading parameter file " + dir.file("p.txt") + "\n"
              "Parser:get_int:psize=100\n"
              "Parser:get_double:pc=0.900000\n"
              "Parser:get_double:exp=100000.000000\n"
              "Parser:get_char:wfile=w.txt\n"
              "End of the debug\n");
}

// One lookup of key "k": either found with `expected`, or refused with the
// message naming `value` and `kind`, leaving the output untouched.
template <typename T>
void expect_lookup(int (*lookup)(KIV_Parser*, T*, const char*), KIV_Parser* p, bool ok, T expected,
                   const std::string& value, const std::string& kind, const std::string& what) {
    // No case expects -5, so finding it after a refusal proves the lookup did not write to its
    // output.
    T out = -5;
    try {
        EXPECT_EQ(lookup(p, &out, "k"), 1) << what;
        // Reached only if the lookup did not throw, so a bad value that was accepted fails here
        // and its reading is shown.
        EXPECT_TRUE(ok) << what << " read as " << out;
        EXPECT_EQ(out, expected) << what;
    } catch (const kiv::FatalError& e) {
        EXPECT_FALSE(ok) << what;
        EXPECT_EQ(std::string(e.what()), "Error, invalid value " + value + " for k (" + kind + ").") << what;
        EXPECT_EQ(out, -5) << what;
    }
}

// After the blanks are gone, a number key's value must be wholly one number;
// anything else is refused by name, never read as its leading part.
TEST(Parser, NumberLookupsTakeOnlyWholeNumbers) {
    // The 0 beside a false flag is filler: the expected throw skips the comparison with it.
    struct Case {
        const char* line;   // as written in the file
        const char* value;  // as stored (blanks removed)
        bool is_int;
        int as_int;
        bool is_double;
        double as_double;
    };
    // Both ends of the 32-bit int range are accepted, and one step past either is refused as an
    // int yet still read as a double. The lowest int is written as a subtraction because
    // 2147483648 itself does not fit in an int. Values that are not finite are refused too, among
    // them 1e999, which overflows a double.
    const Case cases[] = {
        {"100", "100", true, 100, true, 100},
        {"-7", "-7", true, -7, true, -7},
        {"+5", "+5", true, 5, true, 5},
        {"9 2", "92", true, 92, true, 92},
        {"2147483647", "2147483647", true, 2147483647, true, 2147483647.0},
        {"-2147483648", "-2147483648", true, -2147483647 - 1, true, -2147483648.0},
        {"0.9", "0.9", false, 0, true, 0.9},
        {"12.", "12.", false, 0, true, 12},
        {"1e5", "1e5", false, 0, true, 1e5},
        {"-1", "-1", true, -1, true, -1},
        {"2147483648", "2147483648", false, 0, true, 2147483648.0},
        {"-2147483649", "-2147483649", false, 0, true, -2147483649.0},
        {"99999999999999999999", "99999999999999999999", false, 0, true, 1e20},
        {"0,9", "0,9", false, 0, false, 0},
        {"9 2x", "92x", false, 0, false, 0},
        {"0.9.1", "0.9.1", false, 0, false, 0},
        {"abc", "abc", false, 0, false, 0},
        {"", "", false, 0, false, 0},
        {"nan", "nan", false, 0, false, 0},
        {"-inf", "-inf", false, 0, false, 0},
        {"1e999", "1e999", false, 0, false, 0},
    };
    kiv_test::TempDir dir;
    for (const Case& c : cases) {
        dir.write("p.txt", std::string("k = ") + c.line + "\n");
        testing::internal::CaptureStdout();  // no log: the lookup lines go to standard output
        KIV_Parser p;
        KIV_Parser_alloc_from_file(&p, nullptr, dir.file("p.txt").c_str());
        const std::string what = std::string("value \"") + c.line + "\"";
        // The same parser serves both lookups, so a refused int must leave the entry intact: 0.9
        // fails here and is then read as a double.
        expect_lookup(KIV_Parser_get_int, &p, c.is_int, c.as_int, c.value, "a whole number is expected", what);
        expect_lookup(KIV_Parser_get_double, &p, c.is_double, c.as_double, c.value, "a number is expected", what);
        KIV_Parser_free(&p);
        testing::internal::GetCapturedStdout();
    }
}

// Keys that no list names are warned about once each, in file order, on
// standard error and in the log even while the log is disabled.
TEST(Parser, UnknownKeysAreWarnedAboutOnce) {
    kiv_test::TempDir dir;
    dir.write("p.txt", "a = 1\ntypo = 2\nb = 3\ntypo = 4\nzz = 5\n");
    KIV_Debug dbg;
    // Allocated disabled, so no start or end line is written and the log holds the warnings alone.
    KIV_Debug_alloc(&dbg, 0, 0, dir.file("run.log").c_str());
    KIV_Parser p;
    KIV_Parser_alloc_from_file(&p, &dbg, dir.file("p.txt").c_str());
    const char* const ab[] = {"a", "b", nullptr};
    // Each list ends with a null pointer, and a null list among the two counted ones must be
    // skipped.
    const char* const* const lists[] = {ab, nullptr};
    testing::internal::CaptureStderr();
    // typo stands on two lines but is reported and counted once, which with zz makes 2. The path
    // argument serves as message text; the file itself was read from the temporary directory.
    EXPECT_EQ(KIV_Parser_warn_unknown(&p, lists, 2, "dir/p.txt"), 2);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Warning, unknown key typo in dir/p.txt.\nWarning, unknown key zz in dir/p.txt.\n");
    EXPECT_EQ(dbg.enabled, 0);
    // Writing the warnings must not leave the log switched on: this ordinary line has to be
    // missing from the file.
    KIV_Debug_printf(&dbg, "dropped");
    const char* const all[] = {"a", "b", "typo", "zz", nullptr};
    const char* const* const known[] = {all};
    // With every key listed the result is 0, and the log comparison below shows that this second
    // call added nothing.
    EXPECT_EQ(KIV_Parser_warn_unknown(&p, known, 1, "dir/p.txt"), 0);
    KIV_Parser_free(&p);
    KIV_Debug_free(&dbg);
    EXPECT_EQ(log_body(dir.read("run.log")),
              "Warning, unknown key typo in dir/p.txt.\nWarning, unknown key zz in dir/p.txt.\n");
}

TEST(Parser, EmptyFileAnswersNothing) {
    kiv_test::TempDir dir;
    dir.write("p.txt", "# only comments\n\n");
    KIV_Parser p;
    testing::internal::CaptureStdout();
    KIV_Parser_alloc_from_file(&p, nullptr, dir.file("p.txt").c_str());
    int i = 3;
    // There is no slot to search, so the lookup misses, and a miss prints nothing: the captured
    // text is the reading line alone.
    EXPECT_EQ(KIV_Parser_get_int(&p, &i, ""), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Reading parameter file " + dir.file("p.txt") + "\n");
    EXPECT_EQ(p.size, 0);
    KIV_Parser_free(&p);
}

TEST(Parser, SetFillsSlotsInOrderAndLastWins) {
    KIV_Parser p;
    KIV_Parser_alloc(&p, nullptr, 2);
    KIV_Parser_set(&p, "nobj", "3");
    // A repeated name takes a new slot instead of overwriting the old one. Both slots are now
    // full, so the third set below throws, while a lookup returns the later value, 5.
    KIV_Parser_set(&p, "nobj", "5");
    testing::internal::CaptureStdout();
    int n = 0;
    EXPECT_EQ(KIV_Parser_get_int(&p, &n, "nobj"), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Parser:get_int:nobj=5\n");
    EXPECT_EQ(n, 5);
    try {
        KIV_Parser_set(&p, "x", "1");
        ADD_FAILURE() << "no error";
    } catch (const kiv::FatalError& e) {
        EXPECT_STREQ(e.what(), "Error, not enough space in Parser (2/2).\n");
    }
    KIV_Parser_free(&p);
    // A second free must be harmless and leave the size at 0.
    KIV_Parser_free(&p);
    EXPECT_EQ(p.size, 0);
}

TEST(Parser, UnreadableFileIsFatalAfterTheLogLine) {
    kiv_test::TempDir dir;
    // The second path is an existing directory. On Linux it can be opened for reading and fails
    // only at the first read, so checking the open alone would miss it.
    for (const std::string& path : {dir.file("absent.txt"), dir.path().string()}) {
        KIV_Parser p;
        testing::internal::CaptureStdout();
        try {
            KIV_Parser_alloc_from_file(&p, nullptr, path.c_str());
            ADD_FAILURE() << "no error for " << path;
        } catch (const kiv::FatalError& e) {
            EXPECT_EQ(std::string(e.what()), "Error al abrir archivo de configuracion: " + path + "\n");
        }
        // Runs after either outcome, which also ends the capture before the next path starts
        // another. The reading line must be there although the load failed.
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "Reading parameter file " + path + "\n");
    }
}

// A value's words as written, for the one key that needs them (a command
// line); every other lookup still sees the value with its blanks gone.
TEST(Parser, WordsKeepTheValuesBlanksAsSeparators) {
    kiv_test::TempDir dir;
    dir.write("p.txt", "evaluator =  python3\t sim.py  -n 3  # a comment\nempty =\nnvar = 4\n");
    KIV_Parser p;
    testing::internal::CaptureStdout();
    KIV_Parser_alloc_from_file(&p, nullptr, dir.file("p.txt").c_str());
    testing::internal::GetCapturedStdout();
    std::vector<std::string> words;
    ASSERT_EQ(KIV_Parser_get_words(&p, &words, "evaluator"), 1);
    // A run of blanks, tab included, counts as one separator, and the comment is cut off before
    // the split.
    EXPECT_EQ(words, (std::vector<std::string>{"python3", "sim.py", "-n", "3"}));
    std::string value;
    ASSERT_EQ(KIV_Parser_get_char(&p, &value, "evaluator"), 1);
    EXPECT_EQ(value, "python3sim.py-n3");
    // words still holds the four strings from the first call, so an empty value has to clear the
    // vector and yet return 1.
    ASSERT_EQ(KIV_Parser_get_words(&p, &words, "empty"), 1);
    EXPECT_TRUE(words.empty());
    EXPECT_EQ(KIV_Parser_get_words(&p, &words, "missing"), 0);
    KIV_Parser set;
    KIV_Parser_alloc(&set, nullptr, 1);
    // Values set from code keep their blanks for the word lookup just as values from a file do.
    KIV_Parser_set(&set, "evaluator", "a b");
    ASSERT_EQ(KIV_Parser_get_words(&set, &words, "evaluator"), 1);
    EXPECT_EQ(words, (std::vector<std::string>{"a", "b"}));
}

}  // namespace
