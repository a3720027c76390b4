// Writes the non-dominated rows of a matrix file to "<file>.nd", in input order;
// with --feasible only among the rows its constraint file (the file's name
// with the extension .pcv) marks feasible.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <kiv/framework/runfiles.h>
#include <kiv/lib/error.h>
#include <kiv/lib/io.h>
#include <kiv/lib/ndsort.h>

namespace {

int body(int argc, char** argv) {
    const bool feasible = argc == 3 && std::strcmp(argv[1], "--feasible") == 0;
    const bool plain = argc == 2 && std::strcmp(argv[1], "--feasible") != 0;
    if (!plain && !feasible) {
        std::printf("Syntax: %s [--feasible] file\n", argv[0]);
        return 1;
    }
    const std::string file = argv[argc - 1];
    std::vector<double> F;
    int rows = 0;
    int cols = 0;
    KIV_File_read(&F, &rows, &cols, file.c_str(), 0);
    if (feasible) {
        const std::string pcv = KIV_RunFiles_constraint_file(file);
        KIV_RunFiles_keep_feasible(&F, &rows, cols, file, pcv);
        // A matrix file of no rows is not one the readers accept: nothing is written.
        if (rows == 0) kiv::fatalf("Error, no point of %s is feasible (%s).", file.c_str(), pcv.c_str());
    }
    std::vector<int> mask(rows);
    KIV_FastNDSort nd;
    KIV_FastNDSort_alloc(&nd, rows, cols);
    KIV_FastNDSort_filter(&nd, mask.data(), F.data(), rows, cols);
    KIV_FastNDSort_free(&nd);
    const std::string out = file + ".nd";
    KIV_File_write(F.data(), mask.data(), rows, cols, out.c_str(), "%e ");
    return 0;
}

}  // namespace

int main(int argc, char** argv) { return kiv::run_main(body, argc, argv); }
