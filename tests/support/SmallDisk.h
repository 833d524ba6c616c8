#pragma once
// A small file system of its own (tmpfs, 64 KiB unless asked) at a folder, to be filled until only a few KiB are
// left: where saves meet a full disk. Mounting needs the rights to; without them Mounted() is
// false and Why() says so, for the test to skip with.
#include <QDir>
#include <QFile>
#include <QString>

#include <cerrno>
#include <cstring>
#include <string>
#include <sys/mount.h>
#include <sys/statvfs.h>

class SmallDisk {
public:
    explicit SmallDisk(const QString& folder, const char* size = "64k") : root_(folder)
    {
        QDir().mkpath(folder);
        const QByteArray at = QFile::encodeName(folder);
        const std::string options = std::string("size=") + size + ",mode=0755";
        if (::mount("tracewise-test", at.constData(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0) {
            mounted_ = true;
        } else {
            why_ = QStringLiteral("cannot mount a small tmpfs to fill up (%1): run as root, or see the tests that "
                                  "inject a failed write instead")
                       .arg(QString::fromLocal8Bit(std::strerror(errno)));
        }
    }
    ~SmallDisk()
    {
        if (mounted_) ::umount2(QFile::encodeName(root_).constData(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool Mounted() const { return mounted_; }
    QString Why() const { return why_; }
    QString Root() const { return root_; }
    QString Path(const QString& name) const { return QDir(root_).filePath(name); }

    /// Bytes still free.
    long long Free() const
    {
        struct statvfs st {};
        if (::statvfs(QFile::encodeName(root_).constData(), &st) != 0) return -1;
        return static_cast<long long>(st.f_bavail) * static_cast<long long>(st.f_frsize);
    }

    /// Fills the disk with a file named "fill" until `bytes` (a whole number of pages) are free.
    bool LeaveFree(long long bytes)
    {
        const long long fill = Free() - bytes;
        if (fill < 0) return false;
        QFile f(Path(QStringLiteral("fill")));
        if (!f.open(QIODevice::WriteOnly | QIODevice::Append)) return false;
        const std::string chunk(size_t(fill), 'f');
        if (f.write(chunk.data(), qint64(chunk.size())) != qint64(chunk.size()) || !f.flush()) return false;
        f.close();
        return Free() == bytes;
    }

private:
    QString root_;
    bool mounted_ = false;
    QString why_;
};
