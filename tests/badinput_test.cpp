// Bad input through the real binaries: every case ends with its own message
// and status 1, and leaves no output file behind that could pass for a whole
// one.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <kiv/lib/error.h>
#include "tests/support/support.h"

namespace {

namespace fs = std::filesystem;
using kiv_test::TempDir;

// No row dominates another here, so frontfilter keeps all three in their order. The header must go
// on saying 3 rows: the constraint files below are matched against that count.
constexpr const char* kMatrix = "# 3 2\n1 2\n2 1\n1.5 1.5\n";

// Parameter file text for optirun, mopeval, refront and the studies. The defaults name things that
// populate() creates, so a caller changes just the part it wants broken; to reach wfile it has to
// pass output and seed again. With nvar = 0 the program works out the count itself: DTLZ2 with 2
// objectives gets 11 variables, which is the width of x.txt.
std::string params(const std::string& output = "res", const std::string& seed = "seeds.txt",
                   const std::string& wfile = "w.txt") {
    return "nvar = 0\nnvar_wfg = 10\nnobj = 2\nnpos = 0\noutput = " + output + "\nseed = " + seed +
           "\nfeval = 60\npsize = 10\nplot = 0\nterm = dumb\ndebug = 1\npc = 0.9\npm = -1\nnc = 20\nnm = 20\n"
           "wfile = " +
           wfile + "\nmax_hist = 5\nepsilon = 0.001\nalpha = 0.05\n";
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
    // Changes the first match only. When the text is not found, find() gives npos and replace()
    // throws std::out_of_range, so a fixture whose line was reworded in params() or in the study
    // text stops the test instead of staying unbroken without notice.
    text.replace(text.find(from), from.size(), to);
    return text;
}

// The same small world for every case: good and broken matrices, weights,
// seeds and parameter files.
void populate(const TempDir& dir) {
    dir.write("ok.txt", kMatrix);
    dir.write("empty.txt", "");
    // The header promises 5 rows and 2 follow. Readers count rows and columns from 0, so the
    // failure is reported at row 2, col 0. The same file also serves as a short weight file and a
    // short decision file.
    dir.write("lie.txt", "# 5 2\n1 2\n2 1\n");
    dir.write("zero.txt", "# 0 2\n");
    dir.write("neg.txt", "# -3 2\n1 2\n");
    // The count is beyond a 32-bit int, so the header itself is refused as invalid rows or
    // columns.
    dir.write("huge.txt", "# 99999999999 2\n1 2\n");
    // Each count fits an int here, but their product does not. The expected error is the third
    // number missing (row 0, col 2), not a lack of memory, so a reader must not need room for the
    // whole promised matrix before it finds the data short.
    dir.write("big.txt", "# 2000000000 2000000000\n1 2\n");
    dir.write("nan.txt", "# 2 2\n1 2\n2 abc\n");
    dir.write("nohead.txt", "1 2\n3 4\n");
    // The second header is taken as data, hence an error at row 0, col 0 and not a new matrix of 1
    // row.
    dir.write("twohead.txt", "# 2 2\n# 1 2\n3 4\n");
    dir.write("w.txt", "# 3 2\n0 1\n0.5 0.5\n1 0\n");
    dir.write("w3.txt", "# 2 3\n0 0 1\n1 0 0\n");
    dir.write("seeds.txt", "11\n22\n");
    dir.write("noseeds.txt", "# none\n");
    // params() sends output to res, and optirun does not create a missing output directory:
    // p_nodir.txt shows that it ends with an error. This directory has to exist for the other
    // parameter files to get past that point.
    fs::create_directories(dir.path() / "res");
    fs::create_directories(dir.path() / "input");
    // The fixed place where relsample and runorder look for their seed; neither takes the file
    // name as an argument in these cases. The other programs get theirs from the parameter or
    // study file.
    dir.write("input/seed.dat", "12345\n");
    dir.write("p.txt", params());
    dir.write("p_nodir.txt", params("missing"));
    dir.write("p_noseed.txt", params("res", "nofile"));
    dir.write("p_emptyseed.txt", params("res", "noseeds.txt"));
    // w3.txt is a whole, valid matrix, but 3 columns wide for nobj = 2, so only the check of the
    // width can refuse it.
    dir.write("p_wwidth.txt", params("res", "seeds.txt", "w3.txt"));
    dir.write("p_wlie.txt", params("res", "seeds.txt", "lie.txt"));
    dir.write("p_wempty.txt", params("res", "seeds.txt", "empty.txt"));
    dir.write("p_wnan.txt", params("res", "seeds.txt", "nan.txt"));
    dir.write("p_wmissing.txt", params("res", "seeds.txt", "nofile"));
    // The width and the numbers are valid; only the second row, all zeros, gives no direction. The
    // NSGA3 message counts points from 1 and so names point 2.
    dir.write("wzero.txt", "# 2 2\n1 0\n0 0\n");
    dir.write("p_wzero.txt", params("res", "seeds.txt", "wzero.txt"));
    // Run series for qualind and volcalc: r whole, s with a short second file,
    // w with a wider second file, e with an empty first file.
    for (const char* series : {"r", "s", "w", "e"}) dir.write(std::string(series) + "_R01.pof", kMatrix);
    dir.write("r_R02.pof", kMatrix);
    dir.write("s_R02.pof", "# 5 2\n1 2\n");
    // Whole in itself, so it is refused only when compared with run 1, which has 2 columns. The
    // message gives the expected width first: (2 vs 3).
    dir.write("w_R02.pof", "# 2 3\n1 2 3\n4 5 6\n");
    // Overwrites the good matrix that the loop above wrote for e, so it has to come after it. Run
    // 2 is whole, which leaves the empty first file as the only fault of the series.
    dir.write("e_R01.pof", "");
    dir.write("e_R02.pof", kMatrix);
    // Constraint files: ok's has a row too few, okb's a broken row, r_R01's no feasible row.
    dir.write("ok.pcv", "# 2 1\n0\n0\n");
    dir.write("okb.txt", kMatrix);
    dir.write("okb.pcv", "# 3 1\n0\nx\n0\n");
    // Every value is above zero, which counts as a violation, so no row is left. There is
    // deliberately no r_R02.pcv: qualind and volcalc with --feasible over both runs must name that
    // missing file, while frontfilter on r_R01.pof alone reports that no point is feasible.
    dir.write("r_R01.pcv", "# 3 1\n1\n2\n0.5\n");
    // Eleven columns are the right width for DTLZ2 decisions in mopeval. The cases that use this
    // file there must fail on something else, such as a missing parameter file or output
    // directory. As x_R01.pof the same row has too many objectives for attainment.
    dir.write("x.txt", "# 1 11\n0 0 0 0 0 0 0 0 0 0 0\n");
    dir.write("x_R01.pof", "# 1 11\n0 0 0 0 0 0 0 0 0 0 0\n");
    // The largest 32-bit int, so adding even 1 to it in an int would overflow.
    dir.write("p_nobj.txt", replaced(params(), "nobj = 2\n", "nobj = 2147483647\n"));
    dir.write("p_psize.txt", replaced(params(), "psize = 10\n", "psize = 2000000000\n"));
    // WFG4 runs with 3 objectives in the refront case, so npos must be a multiple of 2, and 5 is
    // not.
    dir.write("p_npos.txt", replaced(params(), "npos = 0\n", "npos = 5\n"));
    dir.write("p_pc.txt", replaced(params(), "pc = 0.9\n", "pc = 0,9\n"));
    dir.write("p_feval.txt", replaced(params(), "feval = 60\n", "feval = 1e5\n"));
    dir.write("p_nobjfrac.txt", replaced(params(), "nobj = 2\n", "nobj = 2.5\n"));
    // Takes away both limits at once: no count of evaluations and no time. The program has to
    // refuse before the first run, since a run that started would never end and the test would
    // hang with it.
    dir.write("p_endless.txt", replaced(params(), "feval = 60\n", "feval = -1\ntime = 0\n"));
    // Studies for optistudy: one whole, the others breaking one thing each.
    const std::string study =
        "output = sout\nruns = 1\nseed = seeds.txt\nentry = a TARKU2 p.txt\nproblems = DTLZ2\nobjectives = 2\n"
        "hv_reference = point 2\n";
    dir.write("s_ok.study", study);
    dir.write("s_line.study", study + "problems DTLZ3\n");
    dir.write("s_alg.study", replaced(study, "TARKU2", "NOSUCH"));
    dir.write("s_prob.study", replaced(study, "DTLZ2", "DTLZ42"));
    // The parameter file keeps nobj = 2 and w.txt its 2 columns; the objectives of the study are
    // what the weight file is compared with.
    dir.write("s_width.study", replaced(study, "objectives = 2", "objectives = 3"));
    dir.write("s_seed.study", replaced(study, "seeds.txt", "nofile"));
    // ok.txt is a regular file, so no directory can be made below it.
    dir.write("s_out.study", replaced(study, "sout", "ok.txt/sout"));
    dir.write("s_time.study", replaced(study, "p.txt", "p_time.txt"));
    // feval = 60 is still in the text. A time limit beside it is enough for optistudy to refuse
    // the entry, as the run could stop on either of them.
    dir.write("p_time.txt", params() + "time = 5\n");
    // Tidy tables for optistudy --analyze.
    dir.write("t_dup.csv", "entry,problem,objectives,run,indicator,value\nA,P,2,1,HV,0.5\nA,P,2,1,HV,0.6\n");
}

// A path of more than 1000 (and 2000) characters in nested directories, as
// no single name may be that long.
std::string long_dir(const TempDir& dir, char fill, int depth) {
    std::string rel;
    // Each name has 240 characters, under the usual limit of 255 for one name, and a slash goes
    // before every name but the first. The length is 241 * depth - 1, so a depth of 9 gives 2168.
    for (int k = 0; k < depth; ++k) rel += (k ? "/" : "") + std::string(240, fill);
    fs::create_directories(dir.path() / rel);
    // Relative to the temporary directory, because the programs are started there and repeat the
    // path in their messages as it was given.
    return rel;
}

// One run of one program that has to fail. The constructor lets a case leave out trailing parts,
// but arguments go by position: a case with only absent files still needs {} for dirs and for
// removed, or its names would be created as directories.
struct BadCase {
    BadCase(std::string label_, std::string program_, std::vector<std::string> args_, std::string message_,
            std::vector<std::string> dirs_ = {}, std::vector<std::string> removed_ = {},
            std::vector<std::string> absent_ = {}, std::string log_ = {})
        : label(std::move(label_)),
          program(std::move(program_)),
          args(std::move(args_)),
          message(std::move(message_)),
          dirs(std::move(dirs_)),
          removed(std::move(removed_)),
          absent(std::move(absent_)),
          log(std::move(log_)) {}
    std::string label;
    std::string program;
    std::vector<std::string> args;
    // The last character picks the comparison. With a newline at the end the output must end with
    // this text; without one the text may stand anywhere, which suits messages with a changing
    // part, such as a full path.
    std::string message;               // the line the program ends with (or a part of it)
    // Created after populate(), parents included. A directory in the way makes opening the file
    // for writing fail for every user, root included, which file permissions would not.
    std::vector<std::string> dirs;     // directories standing where an output goes
    std::vector<std::string> removed;  // fixtures taken away first
    std::vector<std::string> absent;   // outputs that must not exist afterwards
    // Holds the line alone, without its newline; the test looks for it in the log of TARKU2 on
    // DTLZ2 under res.
    std::string log;                   // for messages that go to the log: the log file and the line
};

// In a dimension mismatch the first number is the width expected and the second the one found.
// w_R02.pof gives (2 vs 3) because run 1 set the width to 2; r_R01.pof gives (3 vs 2) because the
// reference set w3.txt set it to 3. The 02D in the names optirun writes carries the number of
// objectives, so a case with another nobj would have other file names.
std::vector<BadCase> bad_cases() {
    // The order of the cases does not matter, as each gets its own directory. Labels repeat
    // between programs and are unique only together with the program name in the trace. The absent
    // list names what a reader could take for a result. Where optirun fails after its log has
    // moved to res, the list holds the .pof, .pos or .sum file and not the log, which stays and
    // records the failure.
    return {
        // Matrix files read by frontfilter, contribmap and contribmap2.
        {"missing file", "frontfilter", {"none.txt"}, "Error to open file none.txt\n", {}, {}, {"none.txt.nd"}},
        {"empty file", "frontfilter", {"empty.txt"}, "Error, missing head empty.txt.\n", {}, {}, {"empty.txt.nd"}},
        {"no header", "frontfilter", {"nohead.txt"}, "Error, missing head nohead.txt.\n", {}, {}, {"nohead.txt.nd"}},
        {"more rows than present", "frontfilter", {"lie.txt"}, "Error to read file lie.txt in row 2, col 0\n", {},
         {}, {"lie.txt.nd"}},
        {"zero rows", "frontfilter", {"zero.txt"}, "Error, invalid rows or columns in file zero.txt\n", {}, {},
         {"zero.txt.nd"}},
        {"negative rows", "frontfilter", {"neg.txt"}, "Error, invalid rows or columns in file neg.txt\n", {}, {},
         {"neg.txt.nd"}},
        {"rows beyond int", "frontfilter", {"huge.txt"}, "Error, invalid rows or columns in file huge.txt\n", {},
         {}, {"huge.txt.nd"}},
        {"huge header over two numbers", "frontfilter", {"big.txt"}, "Error to read file big.txt in row 0, col 2\n",
         {}, {}, {"big.txt.nd"}},
        {"non-numeric field", "frontfilter", {"nan.txt"}, "Error to read file nan.txt in row 1, col 1\n", {}, {},
         {"nan.txt.nd"}},
        {"second header line", "frontfilter", {"twohead.txt"}, "Error to read file twohead.txt in row 0, col 0\n",
         {}, {}, {"twohead.txt.nd"}},
        {"input is a directory", "frontfilter", {"res"}, "Error, missing head res.\n", {}, {}, {"res.nd"}},
        {"output is a directory", "frontfilter", {"ok.txt"}, "Error to open file ok.txt.nd\n", {"ok.txt.nd"}},
        // --feasible reads the constraint file beside the matrix.
        {"missing constraint file", "frontfilter", {"--feasible", "w.txt"}, "Error to open file w.pcv\n", {}, {},
         {"w.txt.nd"}},
        {"constraint file of other rows", "frontfilter", {"--feasible", "ok.txt"},
         "Error, the constraint file ok.pcv has 2 rows, ok.txt 3.\n", {}, {}, {"ok.txt.nd"}},
        {"constraint file that is not a matrix", "frontfilter", {"--feasible", "okb.txt"},
         "Error to read file okb.pcv in row 1, col 0\n", {}, {}, {"okb.txt.nd"}},
        {"no feasible row", "frontfilter", {"--feasible", "r_R01.pof"},
         "Error, no point of r_R01.pof is feasible (r_R01.pcv).\n", {}, {}, {"r_R01.pof.nd"}},
        {"output in a missing directory", "weightgen", {"2", "4", "nodir/w.out"}, "Error to open file nodir/w.out\n",
         {}, {}, {"nodir"}},
        {"output is a directory", "weightgen", {"2", "4", "res"}, "Error to open file res\n"},
        {"output name too long for the system", "weightgen", {"2", "4", std::string(300, 'n')},
         "Error to open file " + std::string(300, 'n') + "\n"},
        {"text for a count", "weightgen", {"two", "4", "w.out"}, "Error, invalid nobj two.\n", {}, {}, {"w.out"}},
        {"missing file", "contribmap", {"none.txt", "5"}, "Error to open file none.txt\n", {}, {},
         {"matrix_fin.out"}},
        {"more rows than present", "contribmap", {"lie.txt", "5"}, "Error to read file lie.txt in row 2, col 0\n",
         {}, {}, {"matrix_fin.out"}},
        {"grid file is a directory", "contribmap", {"ok.txt", "5"}, "Error to open file matrix_fin.out\n",
         {"matrix_fin.out"}},
        {"empty file", "contribmap2", {"empty.txt", "5"}, "Error, missing head empty.txt.\n", {}, {},
         {"matrix_fin.out", "matrix_fin2.out"}},
        {"non-numeric resolution", "contribmap2", {"ok.txt", "x"}, "Error, int_resolution must be a decimal integer",
         {}, {}, {"matrix_fin.out", "matrix_fin2.out"}},
        {"sample file is a directory", "frontprune", {"5", "2", "1", "2", "3"}, "Error to open file test1.txt\n",
         {"test1.txt"}, {}, {"test2.txt", "matrix.out"}},
        {"final grid file is a directory", "frontprune", {"5", "2", "1", "2", "3"},
         "Error to open file matrix.out\n", {"matrix.out"}},
        // Run series and reference sets of qualind and volcalc.
        {"missing constraint file of a run", "qualind", {"--feasible", "HV", "r", "2", "3", "3"},
         "Error to open file r_R02.pcv\n", {}, {}, {"r.hv"}},
        {"missing constraint file of a run", "volcalc", {"--feasible", "r", "2", "3", "3"},
         "Error to open file r_R02.pcv\n", {}, {}, {"r.hv"}},
        {"constraint file of other rows", "qualind", {"--feasible", "IGD", "ok.txt", "1", "1", "ok.txt"},
         "Error, the constraint file ok.pcv has 2 rows, ok.txt 3.\n"},
        {"missing run file", "qualind", {"HV", "none", "2", "1", "1"}, "Error to open file none_R01.pof\n"},
        {"run file shorter than its header", "qualind", {"HV", "s", "2", "3", "3"},
         "Error to read file s_R02.pof in row 1, col 0\n", {}, {}, {"s.hv"}},
        {"run file of another width", "qualind", {"hv", "w", "2", "3", "3"},
         "Error, dimension mismatch w_R02.pof (2 vs 3).\n", {}, {}, {"w.hv"}},
        {"empty run file", "qualind", {"IGD", "e", "2", "2", "ok.txt"}, "Error, missing head e_R01.pof.\n", {}, {},
         {"e.igd"}},
        {"reference set of another width", "qualind", {"IGD+", "r", "2", "w3.txt"},
         "Error, dimension mismatch r_R01.pof (3 vs 2).\n", {}, {}, {"r.igd_plus"}},
        {"missing reference set", "qualind", {"GD", "r", "2", "2", "none.txt"}, "Error to open file none.txt\n", {},
         {}, {"r.gd"}},
        {"result file is a directory", "qualind", {"HV", "r", "2", "3", "3"}, "Error to open file r.hv\n", {"r.hv"}},
        {"run file shorter than its header", "volcalc", {"s", "2", "3", "3"},
         "Error to read file s_R02.pof in row 1, col 0\n", {}, {}, {"s.hv"}},
        {"run file of another width", "volcalc", {"w", "2", "3", "3"},
         "Error, dimension mismatch w_R02.pof (2 vs 3).\n", {}, {}, {"w.hv"}},
        {"empty run file", "volcalc", {"e", "2", "3", "3"}, "Error, missing head e_R01.pof.\n", {}, {}, {"e.hv"}},
        {"result file is a directory", "volcalc", {"r", "2", "3", "3"}, "Error to open file r.hv\n", {"r.hv"}},
        // attainment: the run series, its levels and its outputs.
        {"run file shorter than its header", "attainment", {"s", "2"}, "Error to read file s_R02.pof in row 1, col 0\n",
         {}, {}, {"s.eaf0", "s.eaf50"}},
        {"run file of another width", "attainment", {"w", "2"}, "Error, dimension mismatch w_R02.pof (2 vs 3).\n", {},
         {}, {"w.eaf0"}},
        {"objectives beyond three", "attainment", {"x", "1"},
         "Error, x_R01.pof has 11 objectives; attainment surfaces take 2 or 3.\n", {}, {}, {"x.eaf0"}},
        {"level beyond 100", "attainment", {"r", "2", "50", "200"},
         "Error, invalid level 200 (a whole percentage from 0 to 100 is expected).\n", {}, {}, {"r.eaf50"}},
        {"surface file is a directory", "attainment", {"r", "2", "50"}, "Error to open file r.eaf50\n", {"r.eaf50"}},
        {"difference with a series beyond three objectives", "attainment", {"--diff", "r", "1", "x", "1", "d.txt"},
         "Error, x_R01.pof has 11 objectives; attainment surfaces take 2 or 3.\n", {}, {}, {"d.txt"}},
        {"difference file in a missing directory", "attainment", {"--diff", "r", "2", "r", "1", "nodir/d.txt"},
         "Error to open file nodir/d.txt\n"},
        // mopeval: its parameter and decision files and its output.
        {"missing parameter file", "mopeval", {"none.txt", "DTLZ2", "x.txt", "f.txt"},
         "Error al abrir archivo de configuracion: none.txt\n", {}, {}, {"f.txt"}},
        {"decisions of another width", "mopeval", {"p.txt", "DTLZ2", "ok.txt", "f.txt"},
         "Error, dimension mismatch ok.txt (11 vs 2).\n", {}, {}, {"f.txt"}},
        {"decision file shorter than its header", "mopeval", {"p.txt", "default", "lie.txt", "f.txt"},
         "Error to read file lie.txt in row 2, col 0\n", {}, {}, {"f.txt"}},
        {"output in a missing directory", "mopeval", {"p.txt", "DTLZ2", "x.txt", "nodir/f.txt"},
         "Error to open file nodir/f.txt\n"},
        // refront: its counts, the fronts it cannot give, its parameter file and output.
        {"usage", "refront", {"DTLZ2", "3", "10"}, "Syntax: "},
        {"text for a count", "refront", {"DTLZ2", "three", "10", "f.txt"}, "Error, invalid nobj three.\n", {}, {},
         {"f.txt"}},
        {"no points", "refront", {"DTLZ2", "3", "0", "f.txt"},
         "Error, npoints must be between 1 and 100000 (got 0).\n", {}, {}, {"f.txt"}},
        {"front not known in closed form", "refront", {"DTLZ5", "4", "10", "f.txt"},
         "Error, the Pareto front of DTLZ5 with 4 objectives is not known in closed form.\n", {}, {}, {"f.txt"}},
        {"objectives of a fixed-count problem", "refront", {"ZDT1", "3", "10", "f.txt"},
         "Error, ZDT1 has 2 objectives, not 3.\n", {}, {}, {"f.txt"}},
        {"missing parameter file", "refront", {"WFG4", "3", "10", "f.txt", "none.txt"},
         "Error al abrir archivo de configuracion: none.txt\n", {}, {}, {"f.txt"}},
        {"position count the problem refuses", "refront", {"WFG4", "3", "10", "f.txt", "p_npos.txt"},
         "Error, npos must be in {nobj-1, 2(nobj-1), 3(nobj-1),...} in wfg\n", {}, {}, {"f.txt"}},
        {"output in a missing directory", "refront", {"DTLZ2", "3", "10", "nodir/f.txt"},
         "Error to open file nodir/f.txt\n"},
        // The seed file of relsample and runorder.
        {"missing seed file", "relsample", {"10", "2", "1"}, "KIV_Rand:error to open the file ./input/seed.dat\n", {},
         {"input/seed.dat"}, {"all.txt", "dominated.txt"}},
        {"seed file without a seed", "runorder", {}, "KIV_Rand:error to read seed from file\n", {}, {}, {}, ""},
        {"output is a directory", "relsample", {"10", "2", "1"}, "Error to open file all.txt\n", {"all.txt"}, {},
         {"dominated.txt"}},
        {"second output is a directory", "relsample", {"10", "2", "1"}, "Error to open file dominated.txt\n",
         {"dominated.txt"}},
        // optirun: its parameter, seed and weight files and its output directory.
        // Until the output directory is known the log is a temporary one in
        // the working directory; a failure removes it.
        {"missing parameter file", "optirun", {"TARKU2", "none.txt", "DTLZ2", "1"},
         "Error al abrir archivo de configuracion: none.txt\n", {}, {}, {"TARKU2_DTLZ2_0.log"}},
        {"empty parameter file", "optirun", {"TARKU2", "empty.txt", "DTLZ2", "1"},
         "Error, nvar is not defined in the configuration file.\n", {}, {}, {"TARKU2_DTLZ2_0.log"}},
        {"parameter file is a directory", "optirun", {"TARKU2", "res", "DTLZ2", "1"},
         "Error al abrir archivo de configuracion: res\n", {}, {}, {"TARKU2_DTLZ2_0.log"}},
        {"output directory missing", "optirun", {"TARKU2", "p_nodir.txt", "DTLZ2", "1"},
         "Error in renaming the file TARKU2_DTLZ2_0.log by missing/TARKU2_DTLZ2_02D.log\n", {}, {},
         {"TARKU2_DTLZ2_0.log"}},
        // Values that are not wholly one number, and runs that could never end.
        {"decimal comma", "optirun", {"TARKU2", "p_pc.txt", "DTLZ2", "1"},
         "Error, invalid value 0,9 for pc (a number is expected).\n", {}, {}, {"res/TARKU2_DTLZ2_02D_R01.pof"}},
        {"exponent for a whole number", "optirun", {"TARKU2", "p_feval.txt", "DTLZ2", "1"},
         "Error, invalid value 1e5 for feval (a whole number is expected).\n", {}, {},
         {"res/TARKU2_DTLZ2_02D_R01.pof"}},
        {"fraction for a count", "optirun", {"TARKU2", "p_nobjfrac.txt", "DTLZ2", "1"},
         "Error, invalid value 2.5 for nobj (a whole number is expected).\n", {}, {}, {"TARKU2_DTLZ2_0.log"}},
        {"fraction for a count", "mopeval", {"p_nobjfrac.txt", "DTLZ2", "x.txt", "f.txt"},
         "Error, invalid value 2.5 for nobj (a whole number is expected).\n", {}, {}, {"f.txt"}},
        {"no stop condition can fire", "optirun", {"TARKU2", "p_endless.txt", "DTLZ2", "1"},
         "Error, no stopping condition can end a run: feval is missing or negative, time is missing or 0, and TARKU2 "
         "does not compute the fitness.\n",
         {}, {}, {"res/TARKU2_DTLZ2_02D_R01.pof"}},
        {"weight file width", "optirun", {"TARKU2", "p_wwidth.txt", "DTLZ2", "1"},
         "Error, dimension mismatch w3.txt (2 vs 3).\n", {}, {}, {"res/TARKU2_DTLZ2_02D_R01.pof"}},
        {"weight file short", "optirun", {"TARKU2", "p_wlie.txt", "DTLZ2", "1"},
         "Error to read file lie.txt in row 2, col 0\n", {}, {}, {"res/TARKU2_DTLZ2_02D_R01.pof"}},
        {"weight file empty", "optirun", {"TARKU2", "p_wempty.txt", "DTLZ2", "1"},
         "Error, missing head empty.txt.\n", {}, {}, {"res/TARKU2_DTLZ2_02D_R01.pof"}},
        {"weight file non-numeric", "optirun", {"TARKU2", "p_wnan.txt", "DTLZ2", "1"},
         "Error to read file nan.txt in row 1, col 1\n", {}, {}, {"res/TARKU2_DTLZ2_02D_R01.pof"}},
        {"weight file missing", "optirun", {"TARKU2", "p_wmissing.txt", "DTLZ2", "1"}, "Error to open file nofile\n",
         {}, {}, {"res/TARKU2_DTLZ2_02D_R01.pof"}},
        {"run file is a directory", "optirun", {"TARKU2", "p.txt", "DTLZ2", "1"},
         "Error to open file res/TARKU2_DTLZ2_02D_R01.pos\n", {"res/TARKU2_DTLZ2_02D_R01.pos"}, {},
         {"res/TARKU2_DTLZ2_02D_R01.pof"}},
        {"summary file is a directory", "optirun", {"TARKU2", "p.txt", "DTLZ2", "1"},
         "Error to create the file res/TARKU2_DTLZ2_02D.sum\n", {"res/TARKU2_DTLZ2_02D.sum"}, {},
         {"res/TARKU2_DTLZ2_02D_R01.pos", "res/TARKU2_DTLZ2_02D_R01.pof"}},
        {"missing seed file", "optirun", {"TARKU2", "p_noseed.txt", "DTLZ2", "1"},
         "KIV_Rand:error to open the file nofile\n", {}, {}, {"res/TARKU2_DTLZ2_02D.sum"},
         "KIV_Rand:error to open the file nofile"},
        {"seed file without a seed", "optirun", {"TARKU2", "p_emptyseed.txt", "DTLZ2", "1"},
         "KIV_Rand:error to read seed from file\n", {}, {}, {"res/TARKU2_DTLZ2_02D.sum"},
         "KIV_Rand:error to read seed from file"},
        // optistudy: every experiment is checked before any starts; no study directory appears.
        {"study file missing", "optistudy", {"none.study"}, "Error, cannot open the study file none.study\n", {}, {},
         {"sout"}},
        {"study line without a value", "optistudy", {"s_line.study"},
         "Error, s_line.study:8: expected \"key = value\", got \"problems DTLZ3\"\n", {}, {}, {"sout"}},
        {"study algorithm unknown", "optistudy", {"s_alg.study"}, "Error, entry a: unknown algorithm NOSUCH\n", {},
         {}, {"sout"}},
        {"study problem unknown", "optistudy", {"s_prob.study"}, "Error, experiment a/DTLZ42_02D: unknown function DTLZ42.\n", {}, {},
         {"sout"}},
        {"study weight file width", "optistudy", {"s_width.study"}, "w.txt has 2 columns for 3 objectives\n", {}, {},
         {"sout"}},
        {"study seed file missing", "optistudy", {"s_seed.study"}, "cannot read the seed file", {}, {}, {"sout"}},
        {"study directory unwritable", "optistudy", {"s_out.study"}, "/ok.txt/sout cannot be written\n", {}, {},
         {"sout"}},
        {"analyze table missing", "optistudy", {"--analyze", "none.csv", "rep"}, "Error to open file none.csv\n", {},
         {}, {"rep/report.html"}},
        {"analyze run given twice", "optistudy", {"--analyze", "t_dup.csv", "rep"},
         "Error, t_dup.csv holds run 1 of A on P with 2 objectives twice for HV.\n", {}, {}, {"rep/report.html"}},
        {"analyze compare unknown", "optistudy", {"--analyze", "--compare", "some", "t_dup.csv", "rep"}, "Syntax:", {},
         {}, {"rep"}},
        {"study entry stops on time", "optistudy", {"s_time.study"},
         "entry a: runs that stop on time cannot be reproduced", {}, {}, {"sout"}},
        // Counts so large that what is derived from them would wrap.
        {"objectives beyond what DTLZ can count", "optirun", {"TARKU2", "p_nobj.txt", "DTLZ1", "1"},
         "Error, invalid reference to the number of variables or objectives.\n"},
        {"objectives beyond what WFG can count", "optirun", {"TARKU2", "p_nobj.txt", "WFG1", "1"},
         "Error, invalid reference to the number of variables or objectives.\n"},
        {"population beyond int", "optirun", {"TARKU2", "p_psize.txt", "DTLZ2", "1"}, "Error, not enough memory.\n"},
        // The NSGA entries read the same files.
        {"NSGA3 weight file width", "optirun", {"NSGA3", "p_wwidth.txt", "DTLZ2", "1"},
         "Error, dimension mismatch w3.txt (2 vs 3).\n", {}, {}, {"res/NSGA3_DTLZ2_02D_R01.pof"}},
        {"NSGA3 reference point of zeros", "optirun", {"NSGA3", "p_wzero.txt", "DTLZ2", "1"},
         "Error, reference point 2 of wzero.txt is not a direction.\n", {}, {}, {"res/NSGA3_DTLZ2_02D_R01.pof"}},
        {"NSGA2 population beyond int", "optirun", {"NSGA2", "p_psize.txt", "DTLZ2", "1"},
         "Error, not enough memory.\n"},
        {"temporary log name too long", "optirun", {"TARKU2", "p.txt", std::string(1200, 'P'), "1"},
         "Error to create the file TARKU2_" + std::string(1200, 'P') + "_0.log\n"},
    };
}

// For each case: build the whole world, break it, run the program, then check status, message, log
// and files left behind. Most checks are EXPECT, so one failing case does not hide the later ones,
// and the trace names the case concerned.
TEST(BadInput, EachEndsWithItsMessageAndLeavesNoOutputThatLooksWhole) {
    for (const BadCase& c : bad_cases()) {
        SCOPED_TRACE(c.program + ": " + c.label);
        // Declared inside the loop, so files written by one case cannot satisfy or spoil the
        // checks of the next.
        TempDir dir;
        populate(dir);
        // runorder gets no arguments, so its only input that can be broken is this file. It has to
        // be written after populate(), which puts a good seed there; relsample still needs that
        // good seed in its cases on blocked outputs.
        if (c.program == "runorder") dir.write("input/seed.dat", "# no seed here\n7");
        for (const std::string& d : c.dirs) fs::create_directories(dir.path() / d);
        // Also after populate(), which would bring the file back. The relsample case without a
        // seed file works this way.
        for (const std::string& f : c.removed) fs::remove(dir.path() / f);

        // The program runs inside the temporary directory. That is why the cases can use relative
        // names, and why the messages they expect hold no path of this machine.
        const auto r = kiv_test::run_program(c.program, c.args, dir.path());
        EXPECT_EQ(r.status, 1) << r.out;
        if (!c.message.empty()) {
            // Both sizes are unsigned: with output shorter than the message, the difference below
            // would wrap to a huge position and substr() would throw. ASSERT leaves the whole test
            // function, so cases after such a one are not run.
            ASSERT_GE(r.out.size(), c.message.size()) << r.out;
            // Comparing only the end allows for lines printed before the error, such as the series
            // summaries of attainment, and still proves that nothing follows it.
            if (c.message.back() == '\n')
                EXPECT_EQ(r.out.substr(r.out.size() - c.message.size()), c.message) << r.out;
            else
                EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
        }
        if (!c.log.empty()) {
            const std::string log = dir.read("res/TARKU2_DTLZ2_02D.log");
            // The newline makes the text reach the end of its log line, so a longer message that
            // merely begins the same way does not pass.
            EXPECT_NE(log.find(c.log + "\n"), std::string::npos) << log;
        }
        // Checked after the run, and true of directories as well: the weightgen case lists nodir,
        // which shows that the program does not create a missing directory for its output.
        for (const std::string& f : c.absent) EXPECT_FALSE(dir.exists(f)) << f;
        // No temporary of a failed write stays behind either (they are the
        // only names that start with a dot).
        for (const auto& e : fs::recursive_directory_iterator(dir.path()))
            EXPECT_NE(e.path().filename().string()[0], '.') << e.path();
    }
}

// A container asked for more than it can hold is the memory error, not an
// escaped exception that aborts the program.
TEST(BadInput, OversizedContainerIsTheMemoryError) {
    // Half the range of size_t is far more doubles than a vector may hold, so the constructor
    // throws std::length_error before it asks for memory, and not std::bad_alloc. run_main has to
    // turn both into the same message. The parentheses matter: braces would ask for a list with
    // one element. The size is never returned, as the exception leaves the lambda first.
    const auto body = [](int, char**) -> int { return static_cast<int>(std::vector<double>(std::size_t(-1) / 2).size()); };
    // Has to come before run_main, which prints in this very process; the other tests read the
    // output of a child process instead. GetCapturedStdout() ends the capture.
    testing::internal::CaptureStdout();
    EXPECT_EQ(kiv::run_main(body, 0, nullptr), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error, not enough memory.\n");
}

// Names past the old fixed 1000- and 2000-character buffers are kept whole.
TEST(BadInput, LongPathsAreKeptWhole) {
    TempDir dir;
    populate(dir);
    // Nine names of 240 characters and eight slashes. The check below keeps the test meaningful:
    // with a smaller depth the path would no longer pass 2000 characters, and the calls would
    // prove nothing.
    const std::string deep = long_dir(dir, 'd', 9);  // 2168 characters
    ASSERT_GT(deep.size(), 2000u);
    kiv_test::write_file(dir.file(deep + "/front.txt"), kMatrix);

    // Reads through the long path and writes beside it, with .nd added to the name, so both input
    // and output names are covered.
    auto r = kiv_test::run_program("frontfilter", {deep + "/front.txt"}, dir.path());
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(dir.read(deep + "/front.txt.nd"),
              "# 3 2\n1.000000e+00 2.000000e+00 \n2.000000e+00 1.000000e+00 \n1.500000e+00 1.500000e+00 \n");

    // The same path in an error message. The comparison is of the whole output, so a path cut
    // short anywhere in the message shows up.
    r = kiv_test::run_program("frontfilter", {deep + "/none.txt"}, dir.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "Error to open file " + deep + "/none.txt\n");

    // Two objectives in steps of 1/2 give three weight vectors, few enough to compare the written
    // file in full.
    r = kiv_test::run_program("weightgen", {"2", "2", deep + "/w.txt"}, dir.path());
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(dir.read(deep + "/w.txt"), "# 3 2\n0 1 \n0.5 0.5 \n1 0 \n");

    // Only the input path is long here; the grid goes to the working directory under a fixed name,
    // so the status is all that is checked.
    r = kiv_test::run_program("contribmap", {deep + "/front.txt", "5"}, dir.path());
    EXPECT_EQ(r.status, 0) << r.out;

    // A parameter file and a seed file at the end of long paths.
    kiv_test::write_file(dir.file(deep + "/seeds.txt"), "5\n");
    // The long seed path stands inside the parameter file, so the value of a parameter is tested
    // for length as well as an argument. The output stays the short res that populate() made,
    // where the log and the run files are looked for below.
    kiv_test::write_file(dir.file(deep + "/p.txt"), params("res", deep + "/seeds.txt"));
    r = kiv_test::run_program("optirun", {"TARKU2", deep + "/p.txt", "DTLZ2", "1"}, dir.path());
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(dir.exists("res/TARKU2_DTLZ2_02D_R01.pof"));
    // The log must hold the path up to its newline, so a name cut short on its way to the log
    // fails here even when the run itself succeeds.
    EXPECT_NE(dir.read("res/TARKU2_DTLZ2_02D.log").find("Reading parameter file " + deep + "/p.txt\n"),
              std::string::npos);
}

// A write that fails midway (here: the file-size limit, as on a full disk)
// reports the error and leaves the previous file untouched, not a torn one.
TEST(BadInput, FailedWriteKeepsThePreviousFile) {
    TempDir dir;
    dir.write("w.out", "# 1 2\n0.5 0.5 \n");
    // Going past the file-size limit raises SIGXFSZ, which would kill the program. The shell
    // ignores that signal, exec passes this on, and the write then fails with an error the program
    // can report. exec also makes the status that of weightgen itself. The limit is two blocks,
    // 512 bytes each by POSIX, so the arguments 3 60 must go on giving more output than that; a
    // smaller set would fit and the test would fail.
    const std::string cmd = "trap '' XFSZ; ulimit -f 2; exec '" + kiv_test::bin_path("weightgen") + "' 3 60 w.out";
    auto r = kiv_test::run_program("/bin/sh", {"-c", cmd}, dir.path());
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_EQ(r.out, "Error to write file w.out\n");
    // The same bytes as written at the start. A program that opened w.out itself for writing would
    // already have emptied it before the limit was reached.
    EXPECT_EQ(dir.read("w.out"), "# 1 2\n0.5 0.5 \n");
    // The new file is absent when there was none before.
    fs::remove(dir.path() / "w.out");
    // The limit applies again because it is part of the command; each call starts a new shell with
    // its own.
    r = kiv_test::run_program("/bin/sh", {"-c", cmd}, dir.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_FALSE(dir.exists("w.out"));
    // This directory was never populated and w.out has been removed, so anything found here was
    // left by the second run, whatever its name. It would also fail if the helper began to keep
    // files of its own in the directory.
    EXPECT_TRUE(fs::is_empty(dir.path())) << "a temporary file stayed behind";
}

}  // namespace
