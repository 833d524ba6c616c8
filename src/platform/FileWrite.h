#pragma once
// Files an operator keeps (the data file, its backup, the basic-data file) are replaced whole or
// not at all, and read with a bound on what they may cost. POSIX calls throughout: a buffered
// writer that flushes on close hides a full disk on small files.
#include <QString>

#include <cstdint>
#include <string>
#include <string_view>

/// The steps of a replacing write, in order.
enum class WriteStep { Create, Write, Sync, Close, Rename };

/// Makes the writes of this thread fail at `step` with the system error `error`, for files whose
/// name ends with `nameEnd` (every file when empty), while the guard lives. For machines where
/// no small file system can be made to fill up.
class ScopedWriteFault {
public:
    ScopedWriteFault(WriteStep step, int error, QString nameEnd = {});
    ~ScopedWriteFault();
    ScopedWriteFault(const ScopedWriteFault&) = delete;
    ScopedWriteFault& operator=(const ScopedWriteFault&) = delete;

    WriteStep Step;
    int Error;
    QString NameEnd;

private:
    ScopedWriteFault* previous_;
};

struct WriteOptions {
    /// Fail with "File exists" (EEXIST) when `path` exists or appears meanwhile.
    bool MustBeNew = false;
    /// A new file takes this file's mode, group and owner, as a replaced file keeps its own.
    QString PermissionsFrom;

    static WriteOptions OnlyNew()
    {
        WriteOptions o;
        o.MustBeNew = true;
        return o;
    }
    static WriteOptions SharedLike(const QString& file)
    {
        WriteOptions o;
        o.PermissionsFrom = file;
        return o;
    }
};

/// Puts `bytes` into `path` through a temporary file beside it: written in full, synced, closed
/// and only then renamed over the old file, so the old bytes survive any failure. A replaced
/// file keeps its mode, group and (where the system lets us) owner; a symbolic link is followed.
/// False, `error` (what failed and the system's reason, without the path) and, when asked for,
/// the errno value in `systemError`.
bool WriteFileAtomically(const QString& path, std::string_view bytes, QString& error, const WriteOptions& options = {},
                         int* systemError = nullptr);

/// How many files WriteFileAtomically has put in place since the program started: undo says so
/// when it goes back past one.
int FilesWrittenCount();

/// Reads the whole file, refusing one larger than `maxBytes` before reading it. False and `error`
/// (why, without the path) otherwise.
bool ReadFileBounded(const QString& path, std::int64_t maxBytes, std::string& out, QString& error);

/// The system's text for an errno value, never empty.
QString SystemErrorText(int error);

/// An exclusive advisory lock on an existing file, taken without waiting and held until the
/// object goes. A lock on a file that was replaced while we waited is dropped and taken again on
/// the file now under that name.
class FileLock {
public:
    enum class Result { Locked, Busy, Missing, Failed };
    FileLock() = default;
    ~FileLock() { Release(); }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    Result TryLock(const QString& path, QString& error);
    void Release();
    /// Whether the locked file holds exactly `bytes`. False and `error` when it cannot be read.
    bool Holds(std::string_view bytes, bool& same, QString& error) const;

private:
    int fd_ = -1;
};
