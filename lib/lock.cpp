#include <kiv/lib/lock.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

// Attempts at a file that keeps vanishing under us, and variant names tried,
// before giving up: both only run out when something is badly wrong.
constexpr int kRetries = 100;
constexpr int kVariants = 10000;

bool lock_whole(int fd) {
    struct flock fl{};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = 0;
    fl.l_len = 0;  // to the end, however far the file grows
    while (fcntl(fd, F_SETLK, &fl) != 0) {
        if (errno != EINTR) return false;
    }
    return true;
}

bool same_file(int fd, const char* path) {
    struct stat a{};
    struct stat b{};
    return fstat(fd, &a) == 0 && stat(path, &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

KIV_Lock::~KIV_Lock() { KIV_Lock_release(this, discard); }

KIV_LockState KIV_Lock_claim(KIV_Lock* lock, const char* path) {
    KIV_Lock_release(lock, false);
    lock->path = path;
    for (int attempt = 0; attempt < kRetries; ++attempt) {
        bool created = true;
        int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno == EEXIST) {
            created = false;
            fd = open(path, O_WRONLY | O_CLOEXEC);
            if (fd < 0 && errno == ENOENT) continue;  // removed since: create it afresh
        }
        if (fd < 0) return KIV_LOCK_FAILED;
        if (!lock_whole(fd)) {
            const int err = errno;
            close(fd);
            if (err == EACCES || err == EAGAIN) return KIV_LOCK_HELD;
            errno = err;
            return KIV_LOCK_FAILED;
        }
        // Locked, but the holder we waited out may have renamed or removed
        // the file first: then the name belongs to nobody yet.
        if (!same_file(fd, path)) {
            close(fd);
            continue;
        }
        lock->fd = fd;
        lock->created = created;
        return KIV_LOCK_TAKEN;
    }
    errno = EBUSY;
    return KIV_LOCK_FAILED;
}

KIV_LockState KIV_Lock_claim_variant(KIV_Lock* lock, const std::string& stem, const std::string& ext) {
    const std::string plain = stem + ext;
    KIV_LockState state = KIV_Lock_claim(lock, plain.c_str());
    for (int k = 1; state == KIV_LOCK_HELD && k <= kVariants; ++k)
        state = KIV_Lock_claim(lock, (stem + "." + std::to_string(k) + ext).c_str());
    if (state != KIV_LOCK_TAKEN) lock->path = plain;
    return state;
}

std::FILE* KIV_Lock_stream(KIV_Lock* lock) {
    if (lock->fd < 0) {
        errno = EBADF;
        return nullptr;
    }
    if (ftruncate(lock->fd, 0) != 0) return nullptr;
    std::FILE* fp = fdopen(lock->fd, "w");
    if (fp == nullptr) return nullptr;
    lock->fd = -1;
    lock->created = false;
    return fp;
}

void KIV_Lock_release(KIV_Lock* lock, bool discard) {
    if (lock->fd >= 0) {
        if (discard && lock->created) unlink(lock->path.c_str());
        close(lock->fd);
    }
    lock->fd = -1;
    lock->created = false;
}
