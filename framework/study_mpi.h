// Distribution of a study's experiments over MPI ranks: rank 0 hands out one
// experiment at a time to whichever rank asks next, and runs one at a time
// itself in a second thread. Knows nothing of studies: the caller's hooks start,
// run and record experiments. The operations live in framework/study_mpi.cpp,
// built into its own library (kiv_mpi) when MPI is found and linked into
// optistudy only, so the kiv library never needs MPI.
#pragma once

#include <functional>
#include <vector>

struct KIV_StudyMPI_Hooks {
    std::function<void(int index, int rank)> start;              // on rank 0, when handed out
    std::function<void(int index, int rank, int status)> end;    // on rank 0, when reported back
    std::function<int(int index)> execute;                       // on the rank that runs it (rank 0: in its second thread)
};

struct KIV_StudyMPI {
    // MPI_Init; returns this rank and the number of ranks in *size.
    int (*init)(int* argc, char*** argv, int* size);
    // Every rank calls it: rank 0 with the experiments in the order to hand
    // out (the others' `order` is ignored); returns when all are done.
    void (*distribute)(const std::vector<int>& order, const KIV_StudyMPI_Hooks& hooks);
    // A flag from rank 0 to all (1 = go on), so ranks end together when rank 0 refuses.
    int (*broadcast)(int flag);
    void (*finalize)();
};

// Whether an MPI launcher (mpirun, srun with PMIx) started this process.
bool KIV_StudyMPI_launched();

// The MPI operations (only in the kiv_mpi library).
extern const KIV_StudyMPI KIV_StudyMPI_ops;
