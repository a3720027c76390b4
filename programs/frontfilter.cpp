// Writes the non-dominated rows of a matrix file to "<file>.nd", in input order.
#include <cstdio>
#include <string>
#include <vector>

#include <kiv/lib/error.h>
#include <kiv/lib/io.h>
#include <kiv/lib/ndsort.h>

namespace {

// Reads the matrix, lets the sorter mark rows in a mask, and writes the matrix through that mask,
// so rows are never compacted here.
int body(int argc, char** argv) {
    if (argc != 2) {
        std::printf("Syntax: %s file\n", argv[0]);
        return 1;
    }
    std::vector<double> F;
    int rows = 0;
    int cols = 0;
    // Must come first: rows and cols set here size the mask and the sorter.
    KIV_File_read(&F, &rows, &cols, argv[1], 0);
    std::vector<int> mask(rows);
    KIV_FastNDSort nd;
    KIV_FastNDSort_alloc(&nd, rows, cols);
    KIV_FastNDSort_filter(&nd, mask.data(), F.data(), rows, cols);
    KIV_FastNDSort_free(&nd);
    const std::string out = std::string(argv[1]) + ".nd";
    KIV_File_write(F.data(), mask.data(), rows, cols, out.c_str(), "%e ");
    return 0;
}

}  // namespace

int main(int argc, char** argv) { return kiv::run_main(body, argc, argv); }
