// Exclusive claims on files shared by concurrent processes: a POSIX record
// lock (fcntl) on the whole file, which the kernel drops when its process
// ends however it ends, so a killed process never blocks the next one.
//
// The lock belongs to the process: a second claim of the same file by the
// same process succeeds, and closing any descriptor of a locked file gives
// the process's lock up (POSIX semantics). Claims are advisory: they keep
// out only the processes that claim too.
#pragma once

#include <cstdio>
#include <string>

enum KIV_LockState {
    KIV_LOCK_TAKEN = 0,   // the file is ours (created when missing, contents kept)
    KIV_LOCK_HELD = 1,    // another running process holds it
    KIV_LOCK_FAILED = 2,  // it cannot be opened for writing (errno tells why)
};

struct KIV_Lock {
    int fd = -1;           // open for writing, close-on-exec, holding the lock
    bool created = false;  // the claim created the file
    bool discard = false;  // the destructor removes a file that the claim created
    std::string path;
    KIV_Lock() = default;
    KIV_Lock(const KIV_Lock&) = delete;
    KIV_Lock& operator=(const KIV_Lock&) = delete;
    ~KIV_Lock();
};

// Claims `path`. The file found locked is checked to still be the one at
// `path` (its holder may have renamed or removed it meanwhile).
KIV_LockState KIV_Lock_claim(KIV_Lock* lock, const char* path);

// Claims `stem + ext`, or when running processes hold it, the first of
// stem.1ext, stem.2ext, ... that none holds; lock->path is the name taken.
// KIV_LOCK_FAILED leaves lock->path at `stem + ext`.
KIV_LockState KIV_Lock_claim_variant(KIV_Lock* lock, const std::string& stem, const std::string& ext);

// Hands the claimed file over as a stream for writing from its start, the
// file emptied first; the lock stays with the stream until it is closed.
// Null (errno set) when the descriptor cannot become a stream.
std::FILE* KIV_Lock_stream(KIV_Lock* lock);

// Gives the claim up. With `discard`, a file that the claim created is
// removed first, while it is still locked, so that nobody can have taken it.
void KIV_Lock_release(KIV_Lock* lock, bool discard);
