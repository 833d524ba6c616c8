#include "platform/FileWrite.h"

#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

thread_local ScopedWriteFault* activeFault = nullptr;

// The injected failure for this step of writing `path`, or 0.
int FaultAt(WriteStep step, const QString& path)
{
    const ScopedWriteFault* f = activeFault;
    return f && f->Step == step && (f->NameEnd.isEmpty() || path.endsWith(f->NameEnd)) ? f->Error : 0;
}

QString Failed(const char* what, int error)
{
    return QStringLiteral("could not %1: %2").arg(QLatin1String(what), SystemErrorText(error));
}

// A file name beside `target` that no one else uses: short enough for any name length.
QByteArray TemporaryName(const QByteArray& target)
{
    static thread_local std::mt19937_64 random{std::random_device{}()};
    const qsizetype slash = target.lastIndexOf('/');
    const QByteArray folder = target.left(slash + 1);
    const QByteArray name = target.mid(slash + 1).left(200);
    char tail[24];
    std::snprintf(tail, sizeof tail, ".%012llx.tmp", static_cast<unsigned long long>(random() & 0xffffffffffffULL));
    return folder + '.' + name + tail;
}

bool WriteAllOf(int fd, std::string_view bytes, int& error)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, std::min<size_t>(bytes.size() - done, 1 << 24));
        if (n < 0) {
            if (errno == EINTR) continue;
            error = errno;
            return false;
        }
        if (n == 0) {
            error = ENOSPC;
            return false;
        }
        done += size_t(n);
    }
    return true;
}

// Puts `from` at `to` only when nothing is there yet.
int RenameNoReplace(const char* from, const char* to)
{
    if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;
    // File systems without that flag: a hard link fails when the name is taken.
    if (::link(from, to) == 0) {
        ::unlink(from);
        return 0;
    }
    if (errno == EEXIST) return EEXIST;
    struct stat st;
    if (::lstat(to, &st) == 0) return EEXIST;
    return ::rename(from, to) == 0 ? 0 : errno;
}

} // namespace

ScopedWriteFault::ScopedWriteFault(WriteStep step, int error, QString nameEnd)
    : Step(step), Error(error), NameEnd(std::move(nameEnd)), previous_(activeFault)
{
    activeFault = this;
}

ScopedWriteFault::~ScopedWriteFault()
{
    activeFault = previous_;
}

QString SystemErrorText(int error)
{
    char buffer[256] = {};
    // The GNU variant may return a static text instead of filling the buffer.
    const char* text = strerror_r(error, buffer, sizeof buffer);
    QString s = text && *text ? QString::fromLocal8Bit(text) : QString();
    if (s.isEmpty() || s.startsWith(QLatin1String("Unknown error"))) s = QStringLiteral("system error %1").arg(error);
    return s;
}

namespace {
std::atomic<int> filesWritten{0};
} // namespace

bool WriteFileAtomically(const QString& path, std::string_view bytes, QString& error, const WriteOptions& options,
                         int* systemError)
{
    const bool mustBeNew = options.MustBeNew;
    int unused = 0;
    int& code = systemError ? *systemError : unused;
    code = 0;
    QFileInfo info(path);
    if (info.isDir()) {
        code = EISDIR;
        error = QStringLiteral("it is a folder, not a file");
        return false;
    }
    // Through a link the file it points at is replaced, not the link.
    const QString target = info.isSymLink() && info.exists() ? info.canonicalFilePath() : info.absoluteFilePath();
    const QByteArray targetName = QFile::encodeName(target);

    struct stat old {};
    const bool replacing = (!mustBeNew && ::stat(targetName.constData(), &old) == 0) ||
                           (!options.PermissionsFrom.isEmpty() &&
                            ::stat(QFile::encodeName(options.PermissionsFrom).constData(), &old) == 0);

    QByteArray tempName;
    int fd = -1;
    int e = FaultAt(WriteStep::Create, path);
    for (int attempt = 0; !e && fd < 0 && attempt < 100; ++attempt) {
        tempName = TemporaryName(targetName);
        fd = ::open(tempName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) e = errno;
    }
    if (fd < 0) {
        code = e ? e : EEXIST;
        error = Failed("create a temporary file beside it", code);
        return false;
    }
    const auto abandon = [&](const char* what, int err) {
        ::close(fd);
        ::unlink(tempName.constData());
        code = err;
        error = Failed(what, err);
        return false;
    };

    if (replacing) {
        // A shared station folder stays shared: same group and mode for the next operator.
        if (::fchown(fd, old.st_uid, old.st_gid) != 0) (void)!::fchown(fd, uid_t(-1), old.st_gid);
        if (::fchmod(fd, old.st_mode & 07777) != 0) return abandon("keep the file's permissions", errno);
    }
    if ((e = FaultAt(WriteStep::Write, path)) != 0 || !WriteAllOf(fd, bytes, e)) return abandon("write it", e);
    if ((e = FaultAt(WriteStep::Sync, path)) != 0 || (::fsync(fd) != 0 && (e = errno) != 0))
        return abandon("flush it to the disk", e);
    if ((e = FaultAt(WriteStep::Close, path)) != 0) return abandon("close it", e);
    if (::close(fd) != 0) {
        e = errno;
        ::unlink(tempName.constData());
        code = e;
        error = Failed("close it", e);
        return false;
    }
    if ((e = FaultAt(WriteStep::Rename, path)) == 0)
        e = mustBeNew ? RenameNoReplace(tempName.constData(), targetName.constData())
                      : (::rename(tempName.constData(), targetName.constData()) == 0 ? 0 : errno);
    if (e != 0) {
        ::unlink(tempName.constData());
        code = e;
        error = Failed("put it in place", e);
        return false;
    }
    // The rename itself reaches the disk with the folder; the new bytes are already there.
    const QByteArray folder = targetName.left(targetName.lastIndexOf('/') + 1);
    const int dirFd = ::open(folder.isEmpty() ? "." : folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    filesWritten.fetch_add(1, std::memory_order_relaxed);
    return true;
}

int FilesWrittenCount() { return filesWritten.load(std::memory_order_relaxed); }

bool ReadFileBounded(const QString& path, std::int64_t maxBytes, std::string& out, QString& error)
{
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = SystemErrorText(errno);
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        error = S_ISDIR(st.st_mode) ? QStringLiteral("it is a folder, not a file") : SystemErrorText(errno);
        ::close(fd);
        return false;
    }
    if (S_ISREG(st.st_mode) && st.st_size > maxBytes) {
        error = QStringLiteral("it is too large (%1 bytes; at most %2 are expected)").arg(st.st_size).arg(maxBytes);
        ::close(fd);
        return false;
    }
    // The size fstat gave is read into one buffer; only a file that grows meanwhile (or a pipe)
    // costs a reallocation, and never past the bound.
    std::string bytes;
    bytes.resize(S_ISREG(st.st_mode) ? size_t(st.st_size) : 0);
    size_t have = 0;
    char probe[65536];
    while (true) {
        const bool full = have == bytes.size();
        char* into = full ? probe : bytes.data() + have;
        const size_t room = full ? sizeof probe : bytes.size() - have;
        const ssize_t n = ::read(fd, into, room);
        if (n < 0) {
            if (errno == EINTR) continue;
            error = SystemErrorText(errno);
            ::close(fd);
            return false;
        }
        if (n == 0) break;
        if (full) {
            if (std::int64_t(have) + n > maxBytes) {
                have += size_t(n);
                break;
            }
            bytes.append(probe, size_t(n));
        }
        have += size_t(n);
    }
    ::close(fd);
    if (std::int64_t(have) > maxBytes) {
        error = QStringLiteral("it is too large (more than %1 bytes)").arg(maxBytes);
        return false;
    }
    bytes.resize(have);
    out = std::move(bytes);
    return true;
}

FileLock::Result FileLock::TryLock(const QString& path, QString& error)
{
    Release();
    const QByteArray name = QFile::encodeName(path);
    for (int attempt = 0; attempt < 10; ++attempt) {
        const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            if (errno == ENOENT) return Result::Missing;
            error = SystemErrorText(errno);
            return Result::Failed;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int e = errno;
            ::close(fd);
            if (e == EWOULDBLOCK) return Result::Busy;
            error = SystemErrorText(e);
            return Result::Failed;
        }
        // The holder we waited for may have renamed a new file over this one.
        struct stat held {
        }, now{};
        if (::fstat(fd, &held) == 0 && ::stat(name.constData(), &now) == 0 && held.st_dev == now.st_dev &&
            held.st_ino == now.st_ino) {
            fd_ = fd;
            return Result::Locked;
        }
        ::close(fd);
    }
    error = QStringLiteral("it keeps being replaced");
    return Result::Failed;
}

void FileLock::Release()
{
    if (fd_ >= 0) ::close(fd_); // closing drops the lock
    fd_ = -1;
}

bool FileLock::Holds(std::string_view bytes, bool& same, QString& error) const
{
    same = false;
    if (fd_ < 0) {
        error = QStringLiteral("it is not locked");
        return false;
    }
    char buffer[65536];
    size_t at = 0;
    while (true) {
        const ssize_t n = ::pread(fd_, buffer, sizeof buffer, off_t(at));
        if (n < 0) {
            if (errno == EINTR) continue;
            error = SystemErrorText(errno);
            return false;
        }
        if (n == 0) break;
        if (at + size_t(n) > bytes.size() || std::memcmp(buffer, bytes.data() + at, size_t(n)) != 0) return true;
        at += size_t(n);
    }
    same = at == bytes.size();
    return true;
}
