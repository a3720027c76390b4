// optistudy: a whole benchmark study (entries × problems × objective counts,
// each a seeded optirun experiment) on every core, under MPI or as batch tasks,
// resumable, with the indicators of every run in study.csv.
#include <kiv/framework/study.h>
#include <kiv/lib/error.h>

int main(int argc, char** argv) { return kiv::run_main(KIV_Study_main, argc, argv); }
