// File claims between processes: a holder in a child process, its death, the
// variants taken meanwhile, and what a claim does to the file's contents.
#include <kiv/lib/lock.h>

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>
#include <string>

#include "tests/support/support.h"

namespace {

// A child process that claims `path` and holds it until it is killed.
class Holder {
public:
    explicit Holder(const std::string& path) {
        int ready[2];
        if (pipe(ready) != 0) throw std::runtime_error("pipe failed");
        pid_ = fork();
        if (pid_ == 0) {
            close(ready[0]);
            KIV_Lock lock;
            const char ok = KIV_Lock_claim(&lock, path.c_str()) == KIV_LOCK_TAKEN ? 'y' : 'n';
            if (write(ready[1], &ok, 1) != 1) _exit(1);
            for (;;) pause();
        }
        close(ready[1]);
        char ok = 0;
        taken_ = read(ready[0], &ok, 1) == 1 && ok == 'y';
        close(ready[0]);
    }
    ~Holder() { kill_now(); }
    bool taken() const { return taken_; }
    void kill_now() {
        if (pid_ <= 0) return;
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    bool taken_ = false;
};

TEST(Lock, HeldWhileItsHolderRunsAndFreeOnceItIsKilled) {
    kiv_test::TempDir dir;
    const std::string plain = dir.file("A_p_0.log");
    Holder first(plain);
    ASSERT_TRUE(first.taken());
    Holder second(dir.file("A_p_0.1.log"));
    ASSERT_TRUE(second.taken());

    KIV_Lock lock;
    EXPECT_EQ(KIV_Lock_claim(&lock, plain.c_str()), KIV_LOCK_HELD);
    EXPECT_EQ(lock.fd, -1);
    // The variants skip every name a running process holds.
    EXPECT_EQ(KIV_Lock_claim_variant(&lock, dir.file("A_p_0"), ".log"), KIV_LOCK_TAKEN);
    EXPECT_EQ(lock.path, dir.file("A_p_0.2.log"));
    EXPECT_TRUE(lock.created);
    KIV_Lock_release(&lock, false);

    // A killed holder leaves its file behind but no lock: the plain name is
    // taken again, as an existing file.
    first.kill_now();
    EXPECT_EQ(KIV_Lock_claim_variant(&lock, dir.file("A_p_0"), ".log"), KIV_LOCK_TAKEN);
    EXPECT_EQ(lock.path, plain);
    EXPECT_FALSE(lock.created);
}

TEST(Lock, ContentsSurviveTheClaimUntilTheStreamTakesOver) {
    kiv_test::TempDir dir;
    dir.write("old.sum", "earlier results\n");
    {
        // An existing file is never removed, even when the claim is discarded.
        KIV_Lock lock;
        lock.discard = true;
        ASSERT_EQ(KIV_Lock_claim(&lock, dir.file("old.sum").c_str()), KIV_LOCK_TAKEN);
        EXPECT_FALSE(lock.created);
    }
    EXPECT_EQ(dir.read("old.sum"), "earlier results\n");
    {
        // A file the claim created and nobody wrote goes again.
        KIV_Lock lock;
        lock.discard = true;
        ASSERT_EQ(KIV_Lock_claim(&lock, dir.file("new.sum").c_str()), KIV_LOCK_TAKEN);
        EXPECT_TRUE(lock.created);
        EXPECT_TRUE(dir.exists("new.sum"));
    }
    EXPECT_FALSE(dir.exists("new.sum"));

    // The stream starts an empty file and keeps the lock while it is open.
    KIV_Lock lock;
    lock.discard = true;
    ASSERT_EQ(KIV_Lock_claim(&lock, dir.file("old.sum").c_str()), KIV_LOCK_TAKEN);
    std::FILE* fp = KIV_Lock_stream(&lock);
    ASSERT_NE(fp, nullptr);
    EXPECT_EQ(lock.fd, -1);
    std::fputs("#Run\n", fp);
    std::fflush(fp);
    const pid_t child = fork();
    if (child == 0) {
        KIV_Lock other;
        _exit(KIV_Lock_claim(&other, dir.file("old.sum").c_str()) == KIV_LOCK_HELD ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "another process took the file";
    std::fclose(fp);
    EXPECT_EQ(dir.read("old.sum"), "#Run\n");
}

TEST(Lock, AFileThatCannotBeOpenedFails) {
    kiv_test::TempDir dir;
    KIV_Lock lock;
    EXPECT_EQ(KIV_Lock_claim(&lock, dir.file("missing/x.log").c_str()), KIV_LOCK_FAILED);
    EXPECT_EQ(KIV_Lock_claim_variant(&lock, dir.file("missing/x"), ".log"), KIV_LOCK_FAILED);
    EXPECT_EQ(lock.path, dir.file("missing/x.log"));
    EXPECT_EQ(KIV_Lock_stream(&lock), nullptr);
}

}  // namespace
