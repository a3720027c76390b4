// The installed toolkit used from outside: `cmake --install` into a fresh
// prefix, then a small program built against it through find_package(kiv),
// through pkg-config, and through add_subdirectory of the source tree.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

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

}  // namespace
