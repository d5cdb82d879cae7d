/*
 * Wraps SQLite's default VFS in one that keeps count of file sizes and makes writes fail on
 * demand. Opening a file places a small header before the real file object, and calls on the file
 * go through a method table that passes them on to the real one. Writes are checked first against
 * the refusal flag and then against the quota, using the sizes that opening, writing, truncating
 * and deleting keep up to date. The same sizes give the free space that the nested system calls
 * report. An instance must be made before the connections it affects and must outlive them.
 */
#pragma once

#include <sqlite3.h>
#include <sys/statvfs.h>

#include "backends/desktop/SystemCalls.h"

#include <cstring>
#include <map>
#include <string>

// A SQLite file system over the real one for tests of a degraded disk: while it is installed it is
// the default of every connection opened, and it can hold the files to a quota of bytes (a small
// disk: a write past it fails with SQLITE_FULL, as the real one does when the disk is full) or refuse
// writes to the database file itself (an immutable file whose journal is still writable).
class FaultyDisk {
public:
    FaultyDisk() {
        real_ = sqlite3_vfs_find(nullptr);
        // The copy keeps the real implementation of the methods that are not replaced below.
        vfs_ = *real_;
        vfs_.zName = "coin-faulty-disk";
        // SQLite allocates this many bytes for an open file: the File header, then the room the
        // real file system needs for its own object.
        vfs_.szOsFile = static_cast<int>(sizeof(File)) + real_->szOsFile;
        vfs_.pAppData = this;
        vfs_.xOpen = Open;
        vfs_.xDelete = Delete;
        // File methods receive no VFS argument, so writes and truncations find the disk through
        // this pointer. A second instance alive at the same time would take it over.
        Current() = this;
        sqlite3_vfs_register(&vfs_, 1);
    }
    ~FaultyDisk() {
        sqlite3_vfs_unregister(&vfs_);
        // Registering with 1 makes the real file system the default again. Connections must be
        // closed by now, since they would hold a pointer into this object.
        sqlite3_vfs_register(real_, 1);
        Current() = nullptr;
    }
    // The registered VFS, its pAppData and the reference inside calls point at this very object,
    // so a copy would refer to the wrong one.
    FaultyDisk(const FaultyDisk&) = delete;
    FaultyDisk& operator=(const FaultyDisk&) = delete;

    // Bytes that all files together may hold; 0 for no limit.
    long long quota = 0;
    // Writes to the main database file fail with an I/O error.
    bool refuseDatabaseWrites = false;

    // The system calls, with the room this disk has left as the free space of every file system.
    struct Calls : CoinShell::Backends::Desktop::SystemCalls {
        explicit Calls(FaultyDisk& owner) : disk(owner) {}
        int Statvfs(const char* path, struct statvfs* info) override {
            const int rc = SystemCalls::Statvfs(path, info);
            if (rc == 0 && disk.quota > 0) {
                info->f_frsize = 4096;
                // Room is counted in whole blocks: with a quota of 10000 and 1500 bytes used, 8500
                // / 4096 gives 2. The clamp to 0 matters once the quota is lowered below what is
                // used, because a negative count would become a huge unsigned one.
                info->f_bavail = static_cast<fsblkcnt_t>(std::max(0LL, disk.quota - disk.Used()) / 4096);
            }
            return rc;
        }
        FaultyDisk& disk;
    };
    Calls calls{*this};

    long long Used() const {
        long long used = 0;
        for (const auto& [name, size] : sizes_) {
            used += size;
        }
        return used;
    }
    long long SizeOf(const std::string& name) const {
        auto it = sizes_.find(name);
        return it == sizes_.end() ? 0 : it->second;
    }

private:
    struct File {
        // SQLite passes a pointer to this member, so it must stay first for the casts to File to
        // hold.
        sqlite3_file base;
        sqlite3_file* real;
        // SQLite supplies raw memory and runs no constructors, hence a pointer that is allocated
        // on opening and deleted on closing.
        std::string* name;
        bool main;
    };

    static FaultyDisk*& Current() {
        static FaultyDisk* current = nullptr;
        return current;
    }
    static sqlite3_file* Real(sqlite3_file* file) { return reinterpret_cast<File*>(file)->real; }

    static int Open(sqlite3_vfs* vfs, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
        auto* disk = static_cast<FaultyDisk*>(vfs->pAppData);
        auto* own = reinterpret_cast<File*>(file);
        own->real = reinterpret_cast<sqlite3_file*>(own + 1);
        // SQLite does not call xClose on a file without methods. A failed open relies on that, as
        // the name is not allocated yet.
        own->base.pMethods = nullptr;
        const int rc = disk->real_->xOpen(disk->real_, name, own->real, flags, outFlags);
        if (rc != SQLITE_OK) {
            return rc;
        }
        own->name = new std::string(name ? name : "");
        // The journal is opened with a different flag, so it still takes writes while the database
        // refuses them.
        own->main = (flags & SQLITE_OPEN_MAIN_DB) != 0;
        sqlite3_int64 size = 0;
        if (own->real->pMethods->xFileSize(own->real, &size) == SQLITE_OK && !own->name->empty()) {
            // A file that already has content counts towards the quota as soon as it is opened.
            disk->sizes_[*own->name] = size;
        }
        static sqlite3_io_methods methods = MakeMethods();
        own->base.pMethods = &methods;
        return SQLITE_OK;
    }

    static int Delete(sqlite3_vfs* vfs, const char* name, int sync) {
        auto* disk = static_cast<FaultyDisk*>(vfs->pAppData);
        disk->sizes_.erase(name);
        return disk->real_->xDelete(disk->real_, name, sync);
    }

    static sqlite3_io_methods MakeMethods() {
        sqlite3_io_methods m{};
        // Version 3 announces the shared memory methods, which a write-ahead log uses, and the
        // memory mapping methods.
        m.iVersion = 3;
        m.xClose = [](sqlite3_file* f) {
            auto* own = reinterpret_cast<File*>(f);
            const int rc = own->real->pMethods->xClose(own->real);
            delete own->name;
            return rc;
        };
        m.xRead = [](sqlite3_file* f, void* b, int n, sqlite3_int64 at) {
            return Real(f)->pMethods->xRead(Real(f), b, n, at);
        };
        m.xWrite = [](sqlite3_file* f, const void* b, int n, sqlite3_int64 at) {
            auto* own = reinterpret_cast<File*>(f);
            FaultyDisk* disk = Current();
            if (own->main && disk->refuseDatabaseWrites) {
                return SQLITE_IOERR_WRITE;
            }
            long long& size = disk->sizes_[*own->name];
            const long long grown = std::max<long long>(size, at + n);
            // The file's old size is swapped for its new one in the total. With 90 bytes used in
            // all, 40 of them here, writing 10 bytes at offset 38 gives 90 - 40 + 48 = 98, which
            // fits a quota of 100. Overwriting bytes inside the file adds nothing, so it still
            // works when the quota is exactly used up.
            if (disk->quota > 0 && disk->Used() - size + grown > disk->quota) {
                return SQLITE_FULL;
            }
            const int rc = own->real->pMethods->xWrite(own->real, b, n, at);
            if (rc == SQLITE_OK) {
                size = grown;
            }
            return rc;
        };
        m.xTruncate = [](sqlite3_file* f, sqlite3_int64 size) {
            auto* own = reinterpret_cast<File*>(f);
            const int rc = own->real->pMethods->xTruncate(own->real, size);
            if (rc == SQLITE_OK) {
                Current()->sizes_[*own->name] = size;
            }
            return rc;
        };
        m.xSync = [](sqlite3_file* f, int flags) { return Real(f)->pMethods->xSync(Real(f), flags); };
        m.xFileSize = [](sqlite3_file* f, sqlite3_int64* size) {
            return Real(f)->pMethods->xFileSize(Real(f), size);
        };
        m.xLock = [](sqlite3_file* f, int l) { return Real(f)->pMethods->xLock(Real(f), l); };
        m.xUnlock = [](sqlite3_file* f, int l) { return Real(f)->pMethods->xUnlock(Real(f), l); };
        m.xCheckReservedLock = [](sqlite3_file* f, int* out) {
            return Real(f)->pMethods->xCheckReservedLock(Real(f), out);
        };
        m.xFileControl = [](sqlite3_file* f, int op, void* arg) {
            return Real(f)->pMethods->xFileControl(Real(f), op, arg);
        };
        m.xSectorSize = [](sqlite3_file* f) { return Real(f)->pMethods->xSectorSize(Real(f)); };
        m.xDeviceCharacteristics = [](sqlite3_file* f) {
            return Real(f)->pMethods->xDeviceCharacteristics(Real(f));
        };
        // The shared memory of the write-ahead log is handled by the real file system alone and
        // does not count towards the quota.
        m.xShmMap = [](sqlite3_file* f, int region, int size, int extend, void volatile** out) {
            return Real(f)->pMethods->xShmMap(Real(f), region, size, extend, out);
        };
        m.xShmLock = [](sqlite3_file* f, int offset, int n, int flags) {
            return Real(f)->pMethods->xShmLock(Real(f), offset, n, flags);
        };
        m.xShmBarrier = [](sqlite3_file* f) { Real(f)->pMethods->xShmBarrier(Real(f)); };
        m.xShmUnmap = [](sqlite3_file* f, int del) { return Real(f)->pMethods->xShmUnmap(Real(f), del); };
        m.xFetch = [](sqlite3_file* f, sqlite3_int64 at, int n, void** out) {
            return Real(f)->pMethods->xFetch(Real(f), at, n, out);
        };
        m.xUnfetch = [](sqlite3_file* f, sqlite3_int64 at, void* p) {
            return Real(f)->pMethods->xUnfetch(Real(f), at, p);
        };
        return m;
    }

    sqlite3_vfs* real_ = nullptr;
    sqlite3_vfs vfs_{};
    // Last known size by the name given on opening. Closing a file leaves its entry, since the
    // file still takes up room.
    std::map<std::string, long long> sizes_;
};
