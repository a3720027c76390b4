// mopeval parameter_file problem decision_file output_file
// Configures a problem from a parameter file exactly as optirun does, evaluates
// every row of a decision-vector matrix file and writes the objective vectors
// (followed by the constraint values for a constrained problem).
#include <memory>
#include <vector>

#include <kiv/benchmark/benchmark.h>
#include <kiv/framework/common.h>
#include <kiv/framework/param.h>
#include <kiv/lib/error.h>
#include <kiv/lib/io.h>
#include <kiv/lib/parser.h>

namespace {

// Releases the problem and the parser on every way out.
struct Session {
    KIV_Param param;
    KIV_MOP mop;
    ~Session() {
        KIV_Benchmark_free(&mop);
        if (param.parser != nullptr) KIV_Parser_free(param.parser.get());
    }
};

int body(int argc, char** argv) {
    if (argc != 5) kiv::fatalf("Syntax: %s parameter_file problem decision_file output_file\n", argv[0]);
    const char* parameter_file = argv[1];
    const char* problem = argv[2];
    const char* decision_file = argv[3];
    const char* output_file = argv[4];

    Session s;
    // No log: the parser's and the registry's lines go to standard output.
    s.param.parser = std::make_unique<KIV_Parser>();
    KIV_Parser_alloc_from_file(s.param.parser.get(), nullptr, parameter_file);
    KIV_Benchmark_plugin(s.param.parser.get());
    if (KIV_MOP_is_builtin(problem))
        myMOP_alloc(&s.mop);
    else
        KIV_Benchmark_alloc(&s.mop, &s.param, problem);

    std::vector<double> x;
    int rows = 0;
    int cols = s.mop.nvar;
    KIV_File_read(&x, &rows, &cols, decision_file, 0);

    // A row holds the objectives, then the constraint values of a constrained problem.
    const int nobj = s.mop.nobj;
    const int width = nobj + s.mop.ncon;
    std::vector<double> f(static_cast<std::size_t>(rows) * width);
    for (int r = 0; r < rows; ++r) {
        double* out = f.data() + static_cast<std::size_t>(r) * width;
        KIV_MOP_eval(&s.mop, out, out + nobj, x.data() + static_cast<std::size_t>(r) * cols);
    }
    KIV_File_write(f.data(), nullptr, rows, width, output_file, "%.17g ");
    return 0;
}

}  // namespace

int main(int argc, char** argv) { return kiv::run_main(body, argc, argv); }
