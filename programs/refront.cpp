// refront problem nobj npoints output_file [parameter_file]
// Writes points of the true Pareto front of a benchmark problem, spread
// evenly over it, as a matrix file; the problem is configured with optirun's
// keys (nvar, nvar_wfg, npos) from the optional parameter file.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <kiv/benchmark/benchmark.h>
#include <kiv/benchmark/refront.h>
#include <kiv/lib/debug.h>
#include <kiv/lib/error.h>
#include <kiv/lib/io.h>
#include <kiv/lib/parser.h>
#include <kiv/lib/text.h>

namespace {

int parse_count(const char* text, const char* what) {
    int v = 0;
    if (!KIV_parse_int(text, &v)) kiv::fatalf("Error, invalid %s %s.\n", what, text);
    return v;
}

int body(int argc, char** argv) {
    if (argc != 5 && argc != 6) kiv::fatalf("Syntax: %s problem nobj npoints output_file [parameter_file]\n", argv[0]);
    const char* problem = argv[1];
    const int nobj = parse_count(argv[2], "nobj");
    const int npoints = parse_count(argv[3], "npoints");
    const char* output = argv[4];

    KIV_Debug quiet;  // disabled: the parser's lookups are not echoed
    std::unique_ptr<KIV_Parser> parser;
    if (argc == 6) {
        parser = std::make_unique<KIV_Parser>();
        KIV_Parser_alloc_from_file(parser.get(), &quiet, argv[5]);
        KIV_Benchmark_plugin(parser.get());
    }
    std::vector<double> front;
    int finite = 0;
    const int rows = KIV_Refront_make_counted(&front, problem, nobj, npoints, parser.get(), &finite);
    const int cols = rows > 0 ? static_cast<int>(front.size() / rows) : 0;
    KIV_File_write(front.data(), nullptr, rows, cols, output, "%.17g ");
    if (finite > 0)
        std::printf("%s: the Pareto front has %d point%s; %d written to %s\n", problem, finite, finite == 1 ? "" : "s",
                    rows, output);
    else
        std::printf("%s: %d points of the Pareto front written to %s\n", problem, rows, output);
    return 0;
}

}  // namespace

int main(int argc, char** argv) { return kiv::run_main(body, argc, argv); }
