#include <kiv/framework/study_mpi.h>

// The C interface only: the C++ bindings of some MPIs need their own library.
#define OMPI_SKIP_MPICXX 1
#define MPICH_SKIP_MPICXX 1
#include <mpi.h>

#include <time.h>

#include <cstdlib>

namespace {

constexpr int kTagReport = 1;  // worker -> rank 0: {finished index or -1, its status}
constexpr int kTagWork = 2;    // rank 0 -> worker: index to run, or -1 to stop

int init(int* argc, char*** argv, int* size) {
    MPI_Init(argc, argv);
    int rank = 0;
    MPI_Comm_rank(MPI_COMM_WORLD, &rank);
    MPI_Comm_size(MPI_COMM_WORLD, size);
    return rank;
}

int broadcast(int flag) {
    MPI_Bcast(&flag, 1, MPI_INT, 0, MPI_COMM_WORLD);
    return flag;
}

void distribute(const std::vector<int>& order, const KIV_StudyMPI_Hooks& hooks) {
    int rank = 0;
    int size = 1;
    MPI_Comm_rank(MPI_COMM_WORLD, &rank);
    MPI_Comm_size(MPI_COMM_WORLD, &size);
    if (size == 1) {
        for (int index : order) {
            hooks.start(index, 0);
            hooks.end(index, 0, hooks.execute(index));
        }
        return;
    }
    if (rank == 0) {
        std::size_t next = 0;
        int stopped = 0;
        while (stopped < size - 1) {
            int report[2] = {-1, 0};
            MPI_Status st;
            // Rank 0 only waits; a blocking receive would spin on a core
            // the workers' optirun processes need, so it naps between probes.
            int ready = 0;
            for (;;) {
                MPI_Iprobe(MPI_ANY_SOURCE, kTagReport, MPI_COMM_WORLD, &ready, &st);
                if (ready != 0) break;
                const timespec nap{0, 200000};
                nanosleep(&nap, nullptr);
            }
            MPI_Recv(report, 2, MPI_INT, st.MPI_SOURCE, kTagReport, MPI_COMM_WORLD, &st);
            if (report[0] >= 0) hooks.end(report[0], st.MPI_SOURCE, report[1]);
            int work = -1;
            if (next < order.size()) {
                work = order[next++];
                hooks.start(work, st.MPI_SOURCE);
            } else {
                ++stopped;
            }
            MPI_Send(&work, 1, MPI_INT, st.MPI_SOURCE, kTagWork, MPI_COMM_WORLD);
        }
        return;
    }
    int report[2] = {-1, 0};
    for (;;) {
        MPI_Send(report, 2, MPI_INT, 0, kTagReport, MPI_COMM_WORLD);
        int work = -1;
        MPI_Recv(&work, 1, MPI_INT, 0, kTagWork, MPI_COMM_WORLD, MPI_STATUS_IGNORE);
        if (work < 0) return;
        report[0] = work;
        report[1] = hooks.execute(work);
    }
}

void finalize() { MPI_Finalize(); }

}  // namespace

const KIV_StudyMPI KIV_StudyMPI_ops = {init, distribute, broadcast, finalize};
