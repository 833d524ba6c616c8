// Replacing writes: every failing step keeps the old bytes and names the system's reason; a
// replaced file keeps its owner and mode; the lock that keeps two windows apart.
#include "FileBytes.h"
#include "SmallDisk.h"
#include "TempDir.h"
#include "platform/FileWrite.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using FileWriteTest = TempDirTest;

// Hidden files are listed too, so a leftover temporary file with a leading dot would show. QDir
// sorts by name by default, which the comparisons with fixed lists rely on.
QStringList FolderEntries(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

TEST_F(FileWriteTest, EveryFailingStepKeepsTheOldBytesAndSaysWhy)
{
    // Each row makes one step fail with a chosen errno. The expected message is the step's own
    // prefix followed by the system's text for that errno.
    const struct {
        WriteStep Step;
        int Error;
        const char* Says;
    } cases[] = {
        {WriteStep::Create, EACCES, "could not create a temporary file beside it: "},
        {WriteStep::Write, ENOSPC, "could not write it: "},
        {WriteStep::Sync, EIO, "could not flush it to the disk: "},
        {WriteStep::Close, EDQUOT, "could not close it: "},
        {WriteStep::Rename, EXDEV, "could not put it in place: "},
    };
    const QString path = Path(QStringLiteral("week.csv"));
    const std::string old = "05/03/2019,      1.00";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Says);
        // Written anew for each case, so a case that damaged the file could not spoil the next.
        WriteAll(path, old);
        QString error;
        {
            // The inner block ends the fault before the file and folder are looked at. The last
            // argument limits it to matching names; the final part of the test passes one that
            // does not match and the write goes through.
            const ScopedWriteFault fault(c.Step, c.Error, QStringLiteral(".csv"));
            EXPECT_FALSE(WriteFileAtomically(path, std::string(9000, 'x'), error));
        }
        EXPECT_EQ(error.toStdString(), c.Says + std::string(std::strerror(c.Error)));
        EXPECT_EQ(ReadAll(path), old);
        EXPECT_EQ(FolderEntries(Folder()), QStringList{QStringLiteral("week.csv")}) << "no temporary file left";
    }
    // The fault is gone with its guard, and names other files alone.
    QString error;
    const ScopedWriteFault other(WriteStep::Write, ENOSPC, QStringLiteral(".WXD"));
    EXPECT_TRUE(WriteFileAtomically(path, "new", error)) << error.toStdString();
    EXPECT_EQ(ReadAll(path), "new");
}

TEST_F(FileWriteTest, ReplacedFileKeepsOwnerGroupAndMode)
{
    const QString path = Path(QStringLiteral("shared.csv"));
    WriteAll(path, "old");
    const QByteArray name = QFile::encodeName(path);
    // Set explicitly because a umask such as 022 takes the group's write bit away from newly
    // created files. A replacement that did not copy the mode would end up as 0644 here.
    ASSERT_EQ(::chmod(name.constData(), 0664), 0);
    // Only root may give a file to another owner, so those checks run only then. The ids need no
    // accounts behind them, as the kernel just stores the numbers.
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::chown(name.constData(), 1234, 5678), 0);
    }
    QString error;
    ASSERT_TRUE(WriteFileAtomically(path, "new", error)) << error.toStdString();
    struct stat st {};
    ASSERT_EQ(::stat(name.constData(), &st), 0);
    // The mask removes the file type, which st_mode also carries, and keeps the permission and
    // set-id bits.
    EXPECT_EQ(st.st_mode & 07777, 0664u);
    if (root) {
        EXPECT_EQ(st.st_uid, 1234u);
        EXPECT_EQ(st.st_gid, 5678u);
    }

    // A new file beside it takes them when asked, as a backup does.
    const QString backup = Path(QStringLiteral("shared.csvBAK"));
    ASSERT_TRUE(WriteFileAtomically(backup, "old", error, WriteOptions::SharedLike(path))) << error.toStdString();
    ASSERT_EQ(::stat(QFile::encodeName(backup).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0664u);
    if (root) {
        EXPECT_EQ(st.st_gid, 5678u);
    }
    // Skipped at the end and not at the start, so the mode checks have already run; a failure
    // among them still counts as a failure.
    if (!root) GTEST_SKIP() << "not root: owner and group could not be set up to check";
}

TEST_F(FileWriteTest, NamesTheFileSystemAllowsAndLinksFollowed)
{
    // A name at the file system's limit: the temporary name beside it must still fit.
    const QString longName = Path(QString(250, QLatin1Char('d')) + QStringLiteral(".csv"));
    // The name has 254 bytes where the usual limit is 255, so a temporary name made by adding a
    // longer suffix to it would be refused.
    WriteAll(longName, "old");
    QString error;
    EXPECT_TRUE(WriteFileAtomically(longName, "new", error)) << error.toStdString();
    EXPECT_EQ(ReadAll(longName), "new");

    // A link to the data file stays a link; the file it points at gets the bytes.
    QDir(Folder()).mkdir(QStringLiteral("real"));
    const QString real = Path(QStringLiteral("real/x.csv"));
    WriteAll(real, "old");
    const QString link = Path(QStringLiteral("x.csv"));
    ASSERT_TRUE(QFile::link(real, link));
    ASSERT_TRUE(WriteFileAtomically(link, "new", error)) << error.toStdString();
    // Renaming a new file onto the link's own path would replace the link and leave the real file
    // old, so the write has to resolve the link first.
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(ReadAll(real), "new");
}

TEST_F(FileWriteTest, MustBeNewRefusesAFileThatIsThere)
{
    const QString path = Path(QStringLiteral("x.csv"));
    WriteAll(path, "made by another window");
    QString error;
    int code = 0;
    // The caller gets the errno as well as the text, so it can tell a file that already exists
    // from other failures.
    EXPECT_FALSE(WriteFileAtomically(path, "mine", error, WriteOptions::OnlyNew(), &code));
    EXPECT_EQ(code, EEXIST);
    EXPECT_EQ(ReadAll(path), "made by another window");
    EXPECT_EQ(FolderEntries(Folder()), QStringList{QStringLiteral("x.csv")});
    EXPECT_TRUE(WriteFileAtomically(Path(QStringLiteral("y.csv")), "mine", error, WriteOptions::OnlyNew()));
    EXPECT_EQ(ReadAll(Path(QStringLiteral("y.csv"))), "mine");
}

TEST_F(FileWriteTest, FullDiskIsAFailureNotASave)
{
    SmallDisk disk(Path(QStringLiteral("disk")));
    if (!disk.Mounted()) GTEST_SKIP() << disk.Why().toStdString();
    const QString old = disk.Path(QStringLiteral("old.csv"));
    WriteAll(old, std::string(2000, 'o'));
    // The 7481 bytes written below do not fit into 4096 free ones. The loop tries both a new name
    // and an existing file, whose old content has to survive.
    ASSERT_TRUE(disk.LeaveFree(4096));
    for (const QString& path : {disk.Path(QStringLiteral("new.csv")), old}) {
        SCOPED_TRACE(path.toStdString());
        const std::string before = ReadAll(path);
        QString error;
        EXPECT_FALSE(WriteFileAtomically(path, std::string(7481, 'n'), error));
        // Only the end of the message is compared, because a full disk may be reported while
        // writing, flushing or closing, each with its own prefix.
        EXPECT_TRUE(error.endsWith(QString::fromLocal8Bit(std::strerror(ENOSPC)))) << error.toStdString();
        EXPECT_EQ(ReadAll(path), before);
    }
    EXPECT_FALSE(QFile::exists(disk.Path(QStringLiteral("new.csv"))));
    // Neither a partial new file nor a temporary one may remain, as it would go on using the
    // scarce space.
    EXPECT_EQ(FolderEntries(disk.Root()), (QStringList{QStringLiteral("fill"), QStringLiteral("old.csv")}));
}

TEST_F(FileWriteTest, BoundedReadRefusesLargeFilesUnread)
{
    const QString path = Path(QStringLiteral("big"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(1001)); // sparse: nothing to read but the size
    }
    std::string out = "untouched";
    QString error;
    // One byte over the limit is refused and the output string keeps its old value; the same file
    // with a limit of 1001 is read, so the limit itself is allowed. The unwritten range of the
    // file reads as zeros.
    EXPECT_FALSE(ReadFileBounded(path, 1000, out, error));
    EXPECT_TRUE(error.startsWith(QStringLiteral("it is too large (1001 bytes"))) << error.toStdString();
    EXPECT_EQ(out, "untouched");
    EXPECT_TRUE(ReadFileBounded(path, 1001, out, error));
    EXPECT_EQ(out, std::string(1001, '\0'));
    EXPECT_FALSE(ReadFileBounded(Path(QStringLiteral("missing")), 10, out, error));
    EXPECT_EQ(error, SystemErrorText(ENOENT));
    // Opening a folder for reading can succeed on Unix, so it needs a check and a message of its
    // own.
    EXPECT_FALSE(ReadFileBounded(Folder(), 10, out, error));
    EXPECT_EQ(error, QStringLiteral("it is a folder, not a file"));
}

TEST_F(FileWriteTest, LockIsExclusiveAndFollowsAReplacedFile)
{
    const QString path = Path(QStringLiteral("x.csv"));
    WriteAll(path, "first");
    QString error;
    // Two lock objects in one process play the two windows. A lock owned by the process, as fcntl
    // record locks are, would let the second one in, so the lock must belong to each opened file.
    FileLock a, b;
    ASSERT_EQ(a.TryLock(path, error), FileLock::Result::Locked) << error.toStdString();
    EXPECT_EQ(b.TryLock(path, error), FileLock::Result::Busy);
    bool same = false;
    // The return value says whether the comparison could be made, and same holds its answer. The
    // shorter and the longer text below show that a matching beginning is not enough.
    ASSERT_TRUE(a.Holds("first", same, error));
    EXPECT_TRUE(same);
    ASSERT_TRUE(a.Holds("firs", same, error));
    EXPECT_FALSE(same);
    ASSERT_TRUE(a.Holds("first!", same, error));
    EXPECT_FALSE(same);

    // The holder puts a new file in place and lets go: the next lock is on the new file.
    ASSERT_TRUE(WriteFileAtomically(path, "second", error));
    a.Release();
    // Replacing the file put a different one under the path, while the first lock stayed with the
    // old one. Finding "second" through the new lock proves that it was taken on the file now in
    // place. An object that was refused earlier can try again.
    ASSERT_EQ(b.TryLock(path, error), FileLock::Result::Locked) << error.toStdString();
    ASSERT_TRUE(b.Holds("second", same, error));
    EXPECT_TRUE(same);
    EXPECT_EQ(a.TryLock(Path(QStringLiteral("missing.csv")), error), FileLock::Result::Missing);
}

TEST(SystemErrorTextTest, NeverUnknown)
{
    EXPECT_EQ(SystemErrorText(ENOSPC).toStdString(), std::strerror(ENOSPC));
    // strerror would give its own wording for a number it does not know, so this case needs
    // separate text that keeps the number.
    EXPECT_EQ(SystemErrorText(99999), QStringLiteral("system error 99999"));
}

} // namespace
