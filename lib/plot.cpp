#include <kiv/lib/plot.h>

#include <sys/wait.h>

#include <csignal>
#include <cstring>

#include <kiv/lib/error.h>
#include <kiv/lib/io.h>

namespace {

constexpr const char* kCommand = "gnuplot -persist 1>%s 2>&1";
constexpr std::size_t kMaxTerm = 19;
constexpr std::size_t kMaxText = 199;

bool plain_terminal(const char* term) {
    const std::size_t n = std::strlen(term);
    if (n == 0 || n > kMaxTerm) return false;
    for (std::size_t i = 0; i < n; ++i) {
        const char c = term[i];
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
        if (!ok) return false;
    }
    return true;
}

// A line feed would end the gnuplot command and let the rest run as a new one.
bool has_control(const char* text) {
    for (const char* p = text; *p != '\0'; ++p)
        if (static_cast<unsigned char>(*p) < 0x20 || *p == 0x7f) return true;
    return false;
}

// Closes one pipe; true when the shell could not start gnuplot at all.
bool close_pipe(std::FILE*& pipe) {
    if (pipe == nullptr) return false;
    const int status = pclose(pipe);
    pipe = nullptr;
    if (status == -1) return true;
    // 126/127: the shell found no runnable gnuplot. Other statuses are
    // gnuplot's own (script errors it has already written to gnuplot.out).
    return WIFEXITED(status) && (WEXITSTATUS(status) == 126 || WEXITSTATUS(status) == 127);
}

void warn_once(KIV_Plot* plot) {
    if (plot->off == 0) {
        kiv::messagef("Warning, gnuplot is not available or stopped; plotting is turned off.\n");
        std::fflush(stdout);
    }
    plot->off = 1;
}

void turn_off(KIV_Plot* plot) {
    close_pipe(plot->pipes[0]);
    close_pipe(plot->pipes[1]);
    warn_once(plot);
}

// A dead reader makes the write or the flush fail (EPIPE, SIGPIPE being ignored).
bool flushed(std::FILE* pipe) { return std::fflush(pipe) == 0 && std::ferror(pipe) == 0; }

}  // namespace

KIV_Plot::~KIV_Plot() { KIV_Plot_free(this); }

void KIV_Plot_alloc(KIV_Plot* plot, const char* term, const char* name, const char* front, int rows, int nobj,
                    int mode) {
    if (mode != 0) {
        if (term == nullptr || !plain_terminal(term))
            kiv::fatalf("Error, invalid gnuplot terminal %s.\n", term != nullptr ? term : "");
        if (name == nullptr) name = "";
        if (front == nullptr) front = "";
        if (std::strlen(name) > kMaxText || has_control(name) || std::strchr(name, '\'') != nullptr)
            kiv::fatalf("Error, invalid plot name %s.\n", name);
        if (std::strlen(front) > kMaxText || has_control(front))
            kiv::fatalf("Error, invalid plot front %s.\n", front);
    }
    KIV_Plot_free(plot);  // a record set up before must not keep its processes
    plot->mode = mode;
    plot->off = 0;
    if (mode == 0) return;
    plot->term = term;
    plot->name = name;
    plot->front = front;
    plot->rows = rows;
    plot->nobj = nobj;
    // A file that cannot be claimed (a directory not writable) keeps the
    // plain names: the shell and the data writer then report it as before.
    plot->data_file = "plot.out";
    plot->output_file = "gnuplot.out";
    if (KIV_Lock_claim_variant(&plot->claim, "gnuplot", ".out") == KIV_LOCK_TAKEN) {
        plot->output_file = plot->claim.path;
        // "gnuplot.N.out" pairs with "plot.N.out".
        plot->data_file = "plot" + plot->output_file.substr(7);
    }
    // A gnuplot that ends early must not kill the program on the next write.
    std::signal(SIGPIPE, SIG_IGN);
    const std::string command = kiv::format(kCommand, plot->output_file.c_str());
    plot->pipes[0] = popen(command.c_str(), "w");
    plot->pipes[1] = popen(command.c_str(), "w");
    if (plot->pipes[0] == nullptr || plot->pipes[1] == nullptr) turn_off(plot);
}

void KIV_Plot_run(KIV_Plot* plot, const double* F, int generation, int force) {
    if (plot == nullptr || plot->mode == 0 || plot->off != 0) return;
    if (force == 0 && (generation % 5 != 0 || plot->mode == 2)) return;
    const char* data = plot->data_file.c_str();
    KIV_File_write(F, nullptr, plot->rows, plot->nobj, data, "%f ");

    const char* name = plot->name.c_str();
    const int nobj = plot->nobj;
    std::FILE* p = plot->pipes[0];
    std::fprintf(p, "set title '%s_%dD - Generation #%d'\nunset key\nset xlabel 'Objective'\nset ylabel 'Value'\n",
                 name, nobj, generation);
    std::fprintf(p,
                 "plot [1:%d] \"<awk '$1 !~ /#/ { for(i = 1; i <= NF; i++) print i,$i; print z}' ./%s\" u "
                 "1:2:xtic(1) w linesp linecolor 5\n",
                 nobj, data);
    bool ok = flushed(p);

    const char* front = plot->front.c_str();
    const bool quoted = front[0] == '\'';
    p = plot->pipes[1];
    if (nobj == 2) {
        std::fprintf(p,
                     "set term %s\nset title '%s_%dD - Generation #%d'\nunset key\nset xlabel 'f1'\nset ylabel "
                     "'f2'\nplot ",
                     plot->term.c_str(), name, 2, generation);
        if (quoted) std::fprintf(p, "%s w points pointtype 2 linecolor 5, ", front);
        else if (front[0] != '\0') std::fprintf(p, "%s with lines linestyle 1 linecolor 3, ", front);
    } else if (nobj == 3) {
        std::fprintf(p,
                     "set term %s\nset title '%s_%dD - Generation #%d'\nunset key\nset xlabel 'f1'\nset ylabel "
                     "'f2'\nset zlabel 'f3'\nset view 30,30\nsplot ",
                     plot->term.c_str(), name, 3, generation);
        // A function expression as a 3-D front is not drawn: no caller passes one.
        if (quoted) std::fprintf(p, "%s w points pointtype 2 linecolor 5, ", front);
    }
    if (nobj == 2 || nobj == 3) {
        std::fprintf(p, "'%s' w points pointtype 6 pointsize 1 linecolor 4\n", data);
        ok = flushed(p) && ok;
    }
    if (!ok) turn_off(plot);
}

void KIV_Plot_free(KIV_Plot* plot) {
    if (plot == nullptr || plot->mode == 0) return;
    const bool missing0 = close_pipe(plot->pipes[0]);
    const bool missing1 = close_pipe(plot->pipes[1]);
    if (missing0 || missing1) warn_once(plot);
    plot->term.clear();
    plot->name.clear();
    plot->front.clear();
    plot->data_file.clear();
    plot->output_file.clear();
    KIV_Lock_release(&plot->claim, false);
    plot->rows = 0;
    plot->nobj = 0;
    plot->mode = 0;
    plot->off = 0;
}
