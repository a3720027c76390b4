#include <kiv/framework/study_mpi.h>

// The C interface only: the C++ bindings of some MPIs need their own library.
#define OMPI_SKIP_MPICXX 1
#define MPICH_SKIP_MPICXX 1
#include <mpi.h>

#include <time.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace {

constexpr int kTagReport = 1;  // worker -> rank 0: {finished index or -1, its status}
constexpr int kTagWork = 2;    // rank 0 -> worker: index to run, or -1 to stop

int init(int* argc, char*** argv, int* size) {
    // Rank 0 runs experiments of its own in a second thread that makes no
    // MPI call: the funneled level is all it needs.
    int provided = 0;
    MPI_Init_thread(argc, argv, MPI_THREAD_FUNNELED, &provided);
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
        // Rank 0 is a worker too: its own experiments run in a thread of
        // their own (optirun is a child process, so the thread only waits),
        // while this thread answers the other ranks. Hooks start and end
        // are called from this thread only.
        std::mutex mutex;
        std::condition_variable wake;
        int local_work = -1;      // handed to the local thread, -2 to stop
        int local_done = -1;      // finished by it, not yet reported
        int local_status = 0;
        std::atomic<bool> local_ready{false};
        std::thread local([&] {
            for (;;) {
                int work;
                {
                    std::unique_lock<std::mutex> lock(mutex);
                    wake.wait(lock, [&] { return local_work != -1; });
                    work = local_work;
                    local_work = -1;
                }
                if (work == -2) return;
                const int status = hooks.execute(work);
                std::lock_guard<std::mutex> lock(mutex);
                local_done = work;
                local_status = status;
                local_ready = true;
            }
        });
        // Should a hook throw (a fatal error of the study log, say), the
        // thread finishes its experiment and ends before the stack unwinds.
        struct Join {
            std::thread& t;
            std::mutex& m;
            std::condition_variable& cv;
            int& work;
            ~Join() {
                {
                    std::lock_guard<std::mutex> lock(m);
                    work = -2;
                    cv.notify_one();
                }
                t.join();
            }
        } join{local, mutex, wake, local_work};
        std::size_t next = 0;
        auto hand_local = [&] {
            int work = -2;
            if (next < order.size()) {
                work = order[next++];
                hooks.start(work, 0);
            }
            std::lock_guard<std::mutex> lock(mutex);
            local_work = work;
            wake.notify_one();
            return work != -2;
        };
        bool local_busy = hand_local();
        int stopped = 0;
        while (stopped < size - 1 || local_busy) {
            if (local_busy && local_ready) {
                int done, status;
                {
                    std::lock_guard<std::mutex> lock(mutex);
                    done = local_done;
                    status = local_status;
                    local_ready = false;
                }
                hooks.end(done, 0, status);
                local_busy = hand_local();
                continue;
            }
            int ready = 0;
            MPI_Status st;
            if (stopped < size - 1) MPI_Iprobe(MPI_ANY_SOURCE, kTagReport, MPI_COMM_WORLD, &ready, &st);
            if (ready == 0) {
                // Nothing to answer: a nap, so that waiting takes no core
                // from the experiments.
                const timespec nap{0, 200000};
                nanosleep(&nap, nullptr);
                continue;
            }
            int report[2] = {-1, 0};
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
