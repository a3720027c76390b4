// weightgen: simplex-lattice weight vectors for the R2 ranking. The outer
// layer holds every vector with components i/H summing to 1; an optional inner
// layer (H_inner divisions) is shrunk halfway toward the centre of the simplex,
// so that many objectives get interior vectors without a huge H.
#include <cstdio>
#include <string_view>
#include <vector>

#include <kiv/lib/error.h>
#include <kiv/lib/io.h>
#include <kiv/lib/lattice.h>
#include <kiv/lib/text.h>

namespace {

constexpr double kMaxVectors = 10000000.0;

int parse_count(const char* text, const char* what, int least) {
    int v = 0;
    if (!KIV_parse_int(text, &v) || v > 1000000 || v < -1000000) kiv::fatalf("Error, invalid %s %s.\n", what, text);
    if (v < least) kiv::fatalf("Error, %s must be at least %d.\n", what, least);
    return v;
}

int body(int argc, char** argv) {
    if (argc != 4 && argc != 5) {
        std::printf("Syntax: %s nobj divisions [inner_divisions] output_file\n", argv[0]);
        return 1;
    }
    const int m = parse_count(argv[1], "nobj", 2);
    const int h1 = parse_count(argv[2], "divisions", 1);
    const int h2 = argc == 5 ? parse_count(argv[3], "inner_divisions", 1) : 0;
    const char* path = argv[argc - 1];

    const double total = KIV_Lattice_size(m, h1) + (h2 > 0 ? KIV_Lattice_size(m, h2) : 0.0);
    if (total > kMaxVectors) kiv::fatalf("Error, too many weight vectors (more than %.0f).\n", kMaxVectors);

    std::vector<double> W;
    W.reserve(static_cast<std::size_t>(total) * m);
    // Outer: i / h1. Inner: (i / h2 + 1 / m) / 2 = (m i + h2) / (2 m h2).
    KIV_Lattice_append(&W, m, h1, 1.0, 0.0, h1);
    if (h2 > 0) KIV_Lattice_append(&W, m, h2, m, h2, 2.0 * m * h2);

    const int rows = static_cast<int>(W.size() / m);
    KIV_File_write(W.data(), nullptr, rows, m, path, "%.17g ");
    if (std::string_view(path) != "stdout")
        std::printf("%d weight vectors of %d objectives written to %s\n", rows, m, path);
    return 0;
}

}  // namespace

int main(int argc, char** argv) { return kiv::run_main(body, argc, argv); }
