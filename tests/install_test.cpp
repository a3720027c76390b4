// The installed toolkit used from outside: `cmake --install` into a fresh
// prefix, then a small program built against it through find_package(kiv),
// through pkg-config, and through add_subdirectory of the source tree.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/support.h"

namespace {

using kiv_test::run_program;
using kiv_test::TempDir;

// Uses a header of each layer, the registry header beside a benchmark/benchmark.h
// of the consumer's own (which it must not shadow), and the version.
const char* const kConsumer = R"(#include <cstdio>
#include <vector>
#include <kiv/benchmark/benchmark.h>
#include <kiv/framework/common.h>
#include <kiv/lib/hv.h>
#include <kiv/version.h>
#include <benchmark/benchmark.h>
#ifndef CONSUMER_OWN_BENCHMARK_H
#error "the toolkit shadows benchmark/benchmark.h"
#endif

int main() {
    const double front[] = {1, 3, 2, 2, 3, 1};
    const double ref[] = {4, 4};
    KIV_MOP mop;
    myMOP_alloc(&mop);
    std::vector<double> x(mop.nvar, 0.5), f(mop.nobj);
    mop.f(&mop, f.data(), x.data());
    std::printf("%s hv %.1f %s %d\n", KIV_VERSION, KIV_hv2(front, 3, ref, 2), mop.name.c_str(), mop.nobj);
    KIV_Benchmark_free(&mop);
    return 0;
}
)";

// Shared setup for both tests: it installs the build tree into a prefix below a temporary
// directory, then lays out a consumer's source there. Each test adds its own CMakeLists.txt.
struct Fixture {
    TempDir dir;
    // Must stay declared after dir, because its initializer calls dir.file().
    std::string prefix = dir.file("prefix");
    std::string expected;

    Fixture() {
        const auto install =
            run_program("/bin/sh", {"-c", "cmake --install \"$0\" --prefix \"$1\" >install.log 2>&1", KIV_BUILD_DIR,
                                    prefix},
                        dir.path());
        // An EXPECT, since ASSERT macros return from the function and cannot be used in a
        // constructor. A failed install is recorded here and the test body still runs.
        EXPECT_EQ(install.status, 0) << dir.read("install.log");
        dir.write("main.cpp", kConsumer);
        std::filesystem::create_directories(dir.path() / "own" / "benchmark");
        // The consumer's own header defines the macro that main.cpp checks with #ifndef, so
        // picking up another benchmark/benchmark.h stops the compile with #error.
        dir.write("own/benchmark/benchmark.h", "#define CONSUMER_OWN_BENCHMARK_H 1\n");
        expected = kiv_test::read_file(kiv_test::source_path("VERSION"));
        // Only the first line of VERSION counts. The volume of (1,3), (2,2), (3,1) against (4,4)
        // is 3 + 2 + 1 = 6, printed as 6.0.
        expected = expected.substr(0, expected.find('\n')) + " hv 6.0 ";
    }

    // With sh -c, the arguments after the script become $0, $1 and $2: here the compiler, the
    // install prefix and the source root. Scripts run in the temporary directory, so their
    // relative paths resolve there.
    kiv_test::RunResult sh(const std::string& script) {
        return run_program("/bin/sh", {"-c", script, KIV_CXX_COMPILER, prefix, kiv_test::source_path("")},
                           dir.path());
    }
};

// Compares only the start of the output, leaving the problem name and objective count that follow
// unchecked. A failed ASSERT leaves just this helper, so the caller goes on to its next build.
void expect_consumer_output(const kiv_test::RunResult& r, const std::string& expected) {
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.out.substr(0, expected.size()), expected) << r.out;
}

TEST(Install, ConsumersBuildAgainstTheInstalledPackage) {
    if (KIV_SANITIZED) GTEST_SKIP() << "the sanitized library needs the sanitizer runtime in every consumer";
    Fixture fx;
    ASSERT_TRUE(fx.dir.exists("prefix/include/kiv/lib/hv.h"));
    ASSERT_TRUE(fx.dir.exists("prefix/include/kiv/benchmark/benchmark.h"));
    ASSERT_TRUE(fx.dir.exists("prefix/bin/optirun"));
    // The consumer gets prefix/include on its search path, so a benchmark directory there could
    // hide its own header.
    EXPECT_FALSE(fx.dir.exists("prefix/include/benchmark"));

    // find_package(kiv) gives kiv::kiv.
    fx.dir.write("CMakeLists.txt",
                 "cmake_minimum_required(VERSION 3.25)\nproject(consumer CXX)\nset(CMAKE_CXX_STANDARD 20)\n"
                 "find_package(kiv 1 REQUIRED)\nadd_executable(consumer main.cpp)\n"
                 "target_include_directories(consumer PRIVATE own)\n"
                 "target_link_libraries(consumer PRIVATE kiv::kiv)\n");
    // When a step fails, cat prints the log and the script still exits with 0. The failure then
    // shows up as an output mismatch, with the log as the message.
    expect_consumer_output(fx.sh("cmake -S . -B cm -DCMAKE_CXX_COMPILER=\"$0\" -DCMAKE_PREFIX_PATH=\"$1\" "
                                 ">cm.log 2>&1 && cmake --build cm >>cm.log 2>&1 && ./cm/consumer || cat cm.log"),
                           fx.expected);

    // pkg-config: only -I<prefix>/include and the library.
    expect_consumer_output(fx.sh("PKG_CONFIG_PATH=\"$1/lib/pkgconfig\" && export PKG_CONFIG_PATH && "
                                 "\"$0\" main.cpp $(pkg-config --cflags --libs kiv) -Iown -o pc && ./pc"),
                           fx.expected);
}

// examples/cpp: a problem from a lambda, NSGA3 in-process through <kiv/kiv.h>
// and the hypervolume, built against the installed package.
TEST(Install, CppExampleBuildsAgainstTheInstalledPackage) {
    if (KIV_SANITIZED) GTEST_SKIP() << "the sanitized library needs the sanitizer runtime in every consumer";
    Fixture fx;
    ASSERT_TRUE(fx.dir.exists("prefix/include/kiv/kiv.h"));
    const auto r = fx.sh("cmake -S \"$2/examples/cpp\" -B ex -DCMAKE_CXX_COMPILER=\"$0\" -DCMAKE_PREFIX_PATH=\"$1\" "
                         ">ex.log 2>&1 && cmake --build ex >>ex.log 2>&1 && "
                         "./ex/dtlz2_lambda \"$2/examples/weights/W03D_91.txt\" || cat ex.log");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.out, "30084 evaluations, hypervolume 0.7442\n");
}

// examples/plugin: the cantilever problem and the random search, built
// against the installed package (the interface header alone), through the
// installed optirun and optistudy.
TEST(Install, PluginExampleRunsThroughOptirunAndAStudy) {
    if (KIV_SANITIZED) GTEST_SKIP() << "the sanitized programs are checked by the plug-in tests";
    Fixture fx;
    ASSERT_TRUE(fx.dir.exists("prefix/include/kiv/kiv_plugin.h"));
    const auto build = fx.sh("cmake -S \"$2/examples/plugin\" -B pl -DCMAKE_CXX_COMPILER=\"$0\" "
                             "-DCMAKE_PREFIX_PATH=\"$1\" >pl.log 2>&1 && cmake --build pl >>pl.log 2>&1 || cat pl.log");
    ASSERT_EQ(build.status, 0) << build.out << build.err;
    ASSERT_TRUE(fx.dir.exists("pl/libkiv_example.so")) << build.out;
    // The plug-in defines nothing of the toolkit's: no second copy of its state.
    const auto nm = fx.sh("nm -D --defined-only pl/libkiv_example.so | grep -c ' KIV_\\| _ZN3kiv' || true");
    EXPECT_EQ(nm.out, "0\n");

    fx.dir.write("seeds.txt", "7\n8\n");
    std::filesystem::create_directories(fx.dir.path() / "res");
    const std::string params = "plugin = pl/libkiv_example.so\nseed = seeds.txt\nfeval = 400\npsize = 20\n"
                               "plot = 0\nterm = dumb\ndebug = 0\nnvar = 0\nnobj = 2\nnpos = 0\n";
    fx.dir.write("rs.txt", params + "output = res\n");
    const auto run = fx.sh("\"$1/bin/optirun\" RANDOMSEARCH rs.txt CANTILEVER 2");
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_TRUE(fx.dir.exists("res/RANDOMSEARCH_CANTILEVER_02D_R02.pcv"));

    fx.dir.write("s.study", "output = out\nruns = 2\nseed = seeds.txt\nentry = rs RANDOMSEARCH rs.txt\n"
                            "problems = CANTILEVER\nobjectives = 2\nindicators = HV\nhv_reference = point 20 10\n"
                            "reference = refront\nfigures = no\n");
    const auto study = fx.sh("\"$1/bin/optistudy\" -j 2 s.study");
    ASSERT_EQ(study.status, 0) << study.out << study.err;
    EXPECT_TRUE(fx.dir.exists("out/experiments/rs/CANTILEVER_02D/RANDOMSEARCH_CANTILEVER_02D_R02.pof"));
    EXPECT_NE(fx.dir.read("out/study.csv").find("CANTILEVER"), std::string::npos);
}

TEST(Install, AddSubdirectoryBuildsTheLibraryWithoutTestsOrBenchmarks) {
    if (KIV_SANITIZED) GTEST_SKIP() << "packaging is checked in the plain build";
    Fixture fx;
    // KIV_ROOT is a CMake variable, set from $2 on the command line below. The closing if() turns
    // configured tests or benchmarks into a configure error, which ends in the log being printed
    // instead of the expected text.
    fx.dir.write("CMakeLists.txt",
                 "cmake_minimum_required(VERSION 3.25)\nproject(consumer CXX)\nset(CMAKE_CXX_STANDARD 20)\n"
                 "add_subdirectory(${KIV_ROOT} kiv)\nadd_executable(consumer main.cpp)\n"
                 "target_include_directories(consumer PRIVATE own)\n"
                 "target_link_libraries(consumer PRIVATE kiv::kiv)\n"
                 "if(TARGET kiv_testsupport OR KIV_TESTS OR KIV_BENCH)\n"
                 "  message(FATAL_ERROR \"tests or benchmarks configured\")\nendif()\n");
    expect_consumer_output(fx.sh("cmake -S . -B sub -DCMAKE_CXX_COMPILER=\"$0\" -DKIV_ROOT=\"$2\" >sub.log 2>&1 && "
                                 "cmake --build sub -j4 --target consumer >>sub.log 2>&1 && ./sub/consumer "
                                 "|| cat sub.log"),
                           fx.expected);
}

// The entity a demangled symbol names, without what the compiler made of it
// (typeinfo, vtable, guard, thunk), its return type, template arguments and
// parameters: "long double boost::math::f<long double>(unsigned int)" gives
// "boost::math::f", "typeinfo for kiv::FatalError" "kiv::FatalError".
std::string entity(std::string s) {
    static const char* const made[] = {"typeinfo name for ", "typeinfo for ", "vtable for ", "VTT for ",
                                       "construction vtable for ", "guard variable for ", "non-virtual thunk to ",
                                       "virtual thunk to ", "covariant return thunk to ", "TLS init function for ",
                                       "TLS wrapper function for ", "reference temporary #0 for "};
    for (bool again = true; again;) {
        again = false;
        for (const char* m : made)
            if (s.rfind(m, 0) == 0) {
                s.erase(0, std::char_traits<char>::length(m));
                again = true;
            }
    }
    // An operator's scope is what precedes it; anything else ends at its parameters.
    std::size_t end = s.find("operator");
    if (end == std::string::npos) {
        int depth = 0;
        for (end = 0; end < s.size(); ++end) {
            if (s[end] == '<') ++depth;
            if (s[end] == '>') --depth;
            if (s[end] == '(' && depth == 0) break;
        }
    }
    std::string name;
    int depth = 0;
    for (std::size_t i = 0; i < end && i < s.size(); ++i) {
        if (s[i] == '<') ++depth;
        else if (s[i] == '>') --depth;
        else if (depth == 0) name += s[i];
    }
    const std::size_t space = name.rfind(' ');  // after the return type
    if (space != std::string::npos) name.erase(0, space + 1);
    return name;
}

// Every symbol that the installed library defines for other code to link
// against is named by the toolkit's prefixes, KIV_ or the namespace kiv, or
// is one of the problem hooks the toolkit documents by name (myMOP_alloc and
// myMOP_eval, the built-in DEFAULT problem): a consumer's own lu or kur can
// never collide with ours. What the standard library, Boost and the compiler
// instantiate or generate into our objects is theirs, not ours.
TEST(Install, TheLibraryExportsOnlyPrefixedNames) {
    if (KIV_SANITIZED) GTEST_SKIP() << "packaging is checked in the plain build";
    Fixture fx;
    const auto nm = run_program("/bin/sh", {"-c", "nm -C --defined-only --extern-only \"$0\"/lib/libkiv.a", fx.prefix},
                                fx.dir.path());
    ASSERT_EQ(nm.status, 0) << nm.err;
    const std::set<std::string> documented = {"myMOP_alloc", "myMOP_eval"};
    const std::vector<std::string> theirs = {"std::", "__gnu_cxx::", "boost::", "__cxxabiv1::", "DW.ref."};
    std::istringstream lines(nm.out);
    std::string line;
    std::set<std::string> unprefixed;
    int symbols = 0;
    while (std::getline(lines, line)) {
        // "ADDRESS TYPE NAME"; archive member headers and blank lines have no type.
        const std::size_t a = line.find(' ');
        if (a == std::string::npos || a + 3 > line.size() || line[a + 2] != ' ') continue;
        const std::string name = entity(line.substr(a + 3));
        ++symbols;
        if (name.rfind("KIV_", 0) == 0 || name.rfind("kiv::", 0) == 0 || documented.count(name) != 0) continue;
        bool foreign = false;
        for (const std::string& t : theirs) foreign = foreign || name.rfind(t, 0) == 0;
        if (!foreign) unprefixed.insert(line.substr(a + 3));
    }
    EXPECT_GT(symbols, 100) << nm.out;  // the listing was read
    std::string list;
    for (const std::string& u : unprefixed) list += "  " + u + "\n";
    EXPECT_TRUE(unprefixed.empty()) << "symbols without the toolkit's prefix:\n" << list;
}

// The reading of nm's names that the check above relies on.
TEST(Install, SymbolEntities) {
    const std::pair<const char*, const char*> cases[] = {
        {"lu(double*, double*, double const*, int, int)", "lu"},
        {"kiv::detail::lu(double*, double*, double const*, int, int)", "kiv::detail::lu"},
        {"long double boost::math::unchecked_factorial<long double>(unsigned int)", "boost::math::unchecked_factorial"},
        {"typeinfo name for kiv::FatalError", "kiv::FatalError"},
        {"non-virtual thunk to boost::wrapexcept<std::domain_error>::~wrapexcept()", "boost::wrapexcept::~wrapexcept"},
        {"guard variable for KIV_f(int)::cache", "KIV_f"},
        {"bool KIV_WorkspaceAllocator<double>::operator==<double>(KIV_WorkspaceAllocator<double> const&) const",
         "KIV_WorkspaceAllocator::"},
        {"std::vector<KIV_SortItem, std::allocator<KIV_SortItem> >::_M_default_append(unsigned long)",
         "std::vector::_M_default_append"},
        {"DW.ref.__gxx_personality_v0", "DW.ref.__gxx_personality_v0"},
        {"knapsack_data::_weights", "knapsack_data::_weights"},
    };
    for (const auto& [symbol, name] : cases) EXPECT_EQ(entity(symbol), name) << symbol;
}

}  // namespace
