// Saves that must not lose what an operator saved: a full disk, two windows on one file, a
// changed time step.
#include "FileBytes.h"
#include "FormFixture.h"
#include "SmallDisk.h"
#include "output/DataFile.h"
#include "platform/FileWrite.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

const QString kAppend = QStringLiteral("Append to File? Select 'Yes' to append\nSelect 'No', to overwrite");
const QString kSaved = QStringLiteral("Saved!");

// The default count is seven days of 15-minute steps, 7 * 96 = 672; with another interval the same
// count covers another span. Values climb from the base by quarters to base + 9.75 and start over,
// so they print exactly with two decimals.
DataSeries Week(TDateTime start, int interval, float base, int count = 672)
{
    DataSeries s{start, interval, {}, false};
    for (int i = 0; i < count; ++i) s.Values.push_back(base + float(i % 40) * 0.25f);
    return s;
}

// Takes the form as a parameter so that a second window can be loaded as well as the fixture's
// own.
void Put(TForm1& form, const DataSeries& s)
{
    TChartState& st = form.State;
    st.StartTime = s.StartTime;
    st.IntervalMinutes = s.IntervalMinutes;
    st.DataValues = s.Values;
    st.DataCount = int(s.Values.size());
    st.DataTimes.assign(s.Values.size(), 0.0);
    st.DataPoints.assign(s.Values.size(), TPoint{});
}

// Fields holding a value, over the whole file.
int ValueCount(const std::string& text)
{
    int n = 0;
    for (size_t at = text.find(','); at != std::string::npos; at = text.find(',', at + 1)) {
        // A field ends at the next comma, at the line end or at the end of the text. Without the
        // \r a blank last field would run on into the next line's date and count as a value. For
        // "05/03/2019, ,      1.00" the result is 1.
        const size_t end = std::min(text.find_first_of(",\r", at + 1), text.size());
        if (text.find_first_not_of(' ', at + 1) < end) ++n;
    }
    return n;
}

using SaveSafetyTest = FormTest;

TEST_F(SaveSafetyTest, FullDiskIsReportedAndTheOldBytesKept)
{
    // With eleven bytes a field and ten for the date, one day takes 1066 bytes and five days 5338,
    // line ends included. Both end at midnight before 6 March, where the new week starts, so no
    // gap or overlap warning comes up.
    const std::string oneDay = NewDataFileText(Week(EncodeDateTime(2019, 3, 5, 0, 0), 15, 1000, 96));
    const std::string fiveDays = NewDataFileText(Week(EncodeDateTime(2019, 3, 1, 0, 0), 15, 1000, 480));
    const struct {
        const char* Name;
        std::string Existing; // empty: a new file
        // Bytes left free before the save. The new week needs about 7.5 kB, too much for 4096.
        // With one day in front it exceeds 8192 as well, while the 1066-byte backup fits. The
        // five-day backup alone is over 4096.
        long long Free;
        const char* Message;
    } cases[] = {
        {"a new week's file", "", 4096, "Cannot save the data file "},
        {"an append: the backup fits, the data file does not", oneDay, 8192, "Cannot save the data file "},
        {"an append: not even the backup fits", fiveDays, 4096, "Cannot write the backup "},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        SmallDisk disk(Path(QStringLiteral("disk%1").arg(++n)));
        // A skip returns from the whole test, so the remaining cases are not tried either.
        if (!disk.Mounted()) GTEST_SKIP() << disk.Why().toStdString();
        const QString path = disk.Path(QStringLiteral("station.csv"));
        const QString backup = DataBackupFileName(path);
        if (!c.Existing.empty()) {
            WriteAll(path, c.Existing);
            WriteAll(backup, "an older backup");
        }
        // Comes after the file and its older backup are written, since they take up space on the
        // same disk.
        ASSERT_TRUE(disk.LeaveFree(c.Free));
        const DataSeries week = Week(EncodeDateTime(2019, 3, 6, 0, 0), 15, 990);
        Put(*form, week);
        // Guards the table's sizes: if the week's text became much shorter, it might fit and the
        // cases would no longer fill the disk.
        ASSERT_GT(NewDataFileText(week).size(), 7000u);
        dialogs->ExpectFile(path);
        if (!c.Existing.empty()) dialogs->ExpectMessage(kAppend, mrYes);
        const QString message = QString::fromLatin1(c.Message);
        // The message must name the file that failed, the backup or the data file, so the path is
        // part of the expected prefix.
        dialogs->ExpectMessagePrefix(message + (message.contains(QLatin1String("backup")) ? backup : path));
        form->ApproveBtnClick();
        ASSERT_TRUE(dialogs->Done());
        EXPECT_EQ(dialogs->LastType, TMsgDlgType::mtError);
        EXPECT_TRUE(dialogs->Shown.last().contains(QString::fromLocal8Bit(std::strerror(ENOSPC))))
            << dialogs->Shown.last().toStdString();
        EXPECT_FALSE(S().DataSaved);
        if (c.Existing.empty()) {
            EXPECT_FALSE(QFile::exists(path));
        } else {
            EXPECT_EQ(ReadAll(path), c.Existing);
            const std::string backupNow = ReadAll(backup);
            // Either content is right, depending on how far the save got: the backup is replaced
            // before the data file fails, or is itself what does not fit. A cut-off or mixed
            // backup is not accepted.
            EXPECT_TRUE(backupNow == c.Existing || backupNow == "an older backup") << backupNow.substr(0, 40);
        }
        // Hidden files are listed too, so a temporary file with a leading dot would be found. One
        // left behind would hold on to space on a disk that is already full.
        EXPECT_EQ(QDir(disk.Root()).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral(".tmp")),
                  QStringList());
    }
}

TEST_F(SaveSafetyTest, FailedFlushOfANewFileMakesNoFile)
{
    const QString path = Path(QStringLiteral("new.csv"));
    Put(*form, Week(EncodeDateTime(2019, 3, 6, 0, 0), 15, 990, 10));
    dialogs->ExpectFile(path).ExpectMessage(QStringLiteral("Cannot save the data file %1:\ncould not flush it to the "
                                                           "disk: %2\nNo file was made.")
                                                .arg(path, QString::fromLocal8Bit(std::strerror(EIO))));
    {
        // The fault strikes at the flush, after the bytes were written. The name must still not
        // appear in the folder, because the text could be incomplete on the disk.
        const ScopedWriteFault fault(WriteStep::Sync, EIO, QStringLiteral(".csv"));
        form->ApproveBtnClick();
    }
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_FALSE(S().DataSaved);
}

// Window B reads the file and waits at its gap warning; window A appends its week meanwhile.
TEST_F(SaveSafetyTest, TwoWindowsOnOneFileKeepBothWeeks)
{
    const QString path = Path(QStringLiteral("station.csv"));
    const DataSeries week1 = Week(EncodeDateTime(2019, 3, 5, 8, 0), 15, 1000);
    // Each week ends at 07:45, one step before the next begins at 08:00. Week 3 after week 1 alone
    // leaves a seven-day gap; after week 2 it continues exactly.
    const DataSeries week2 = Week(EncodeDateTime(2019, 3, 12, 8, 0), 15, 1010);
    const DataSeries week3 = Week(EncodeDateTime(2019, 3, 19, 8, 0), 15, 1020);
    const std::string first = NewDataFileText(week1);
    WriteAll(path, first);

    // Window A has its own script, so its questions cannot use up answers meant for window B.
    ScriptedDialogs dialogsA;
    TForm1 formA(&dialogsA);
    Put(formA, week2);
    Put(*form, week3);
    dialogs->ExpectFile(path)
        .ExpectMessage(kAppend, mrYes)
        .ExpectMessagePrefix(QStringLiteral("Warning: There is a gap"), mrOK)
        .WhileShown([&] {
            // Runs while B's warning is open, after B has read the file. A's save completes here,
            // so B's plan is out of date by the time its warning is answered.
            dialogsA.ExpectFile(path).ExpectMessage(kAppend, mrYes).ExpectMessage(kSaved);
            formA.ApproveBtnClick();
        })
        .ExpectMessage(QStringLiteral("The data file %1 was changed from another window since it was read.\nIt is read "
                                      "again and the questions asked again.")
                           .arg(path))
        .ExpectMessage(kAppend, mrYes) // now it continues window A's week: no warning
        .ExpectMessage(kSaved);
    form->ApproveBtnClick();
    ASSERT_TRUE(dialogs->Done());
    ASSERT_TRUE(dialogsA.Done());

    AppendPlan two, three;
    QString problem;
    // The expected text is planned in the order in which the saves reach the disk, A's week first
    // and then B's on top of it.
    ASSERT_TRUE(PlanAppend(first, week2, two, problem));
    ASSERT_TRUE(PlanAppend(two.Text, week3, three, problem));
    const std::string saved = ReadAll(path);
    EXPECT_EQ(saved, three.Text);
    // Counted apart from the planning code: three weeks of 672 values make 2016, so neither
    // window's data was dropped.
    EXPECT_EQ(ValueCount(saved), 3 * 672);
    // The backup holds the file as B finally replaced it, with A's week in it, not as B first read
    // it.
    EXPECT_EQ(ReadAll(DataBackupFileName(path)), two.Text);
    EXPECT_TRUE(S().DataSaved);
    EXPECT_TRUE(formA.State.DataSaved);
}

// Another window in the middle of writing holds the file: this one says so and waits.
TEST_F(SaveSafetyTest, FileHeldByAnotherWindowWaitsWithAMessage)
{
    for (const int answer : {mrOK, mrCancel}) {
        SCOPED_TRACE(answer == mrOK ? "try again" : "go back");
        // Each answer gets its own file, or the backup made in the first round would break the
        // check for no backup in the second.
        const QString path = Path(answer == mrOK ? QStringLiteral("a.csv") : QStringLiteral("b.csv"));
        const std::string before = NewDataFileText(Week(EncodeDateTime(2019, 3, 5, 8, 0), 15, 1000, 8));
        WriteAll(path, before);
        const int held = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(held, 0);
        // A flock lock belongs to the opened file, not to the process, so this descriptor blocks
        // the form's own open of the same file just as another program would.
        ASSERT_EQ(::flock(held, LOCK_EX), 0);
        Put(*form, Week(EncodeDateTime(2019, 3, 5, 10, 0), 15, 990, 8));
        dialogs->ExpectFile(path)
            .ExpectMessage(kAppend, mrYes)
            .ExpectMessage(QStringLiteral("The data file %1 is being saved from another window.\nPress OK to try "
                                          "again\nPress Cancel to go back")
                               .arg(path),
                           answer)
            .WhileShown([held] { ::close(held); });
        // The descriptor is closed while the message is shown, which releases the lock. OK then
        // finds the file free and saves, while Cancel must leave it alone although it could now be
        // written.
        if (answer == mrOK) dialogs->ExpectMessage(kSaved);
        form->ApproveBtnClick();
        ASSERT_TRUE(dialogs->Done());
        if (answer == mrOK) {
            // Eight values from 08:00 to 09:45 and eight more from 10:00 follow on without a gap,
            // so all 16 remain.
            EXPECT_EQ(ValueCount(ReadAll(path)), 16);
            EXPECT_EQ(ReadAll(DataBackupFileName(path)), before);
        } else {
            EXPECT_EQ(ReadAll(path), before);
            EXPECT_FALSE(QFile::exists(DataBackupFileName(path)));
        }
    }
}

TEST_F(SaveSafetyTest, ChangedTimeStepIsRefusedNamingBothSteps)
{
    const QString path = Path(QStringLiteral("quarter.csv"));
    // Two days at 15 minutes: the first whole, the second to noon.
    const std::string before = NewDataFileText(Week(EncodeDateTime(2019, 3, 5, 0, 0), 15, 1000, 144));
    WriteAll(path, before);
    // The chart starts at noon, exactly where the file stops, so the time step is the only thing
    // that differs. A whole day is 96 fields at 15 minutes but 48 at 30; appended as they are, the
    // fields would no longer stand for the right times.
    Put(*form, Week(EncodeDateTime(2019, 3, 6, 12, 0), 30, 990, 10));
    dialogs->ExpectFile(path)
        .ExpectMessage(kAppend, mrYes)
        .ExpectMessage(QStringLiteral("Cannot append to %1:\nthe file holds 15-minute steps (line 1 has 96 fields, a "
                                      "whole day of them), the chart 30-minute steps; set the time step to 15 minutes, "
                                      "or save into another file.\nThe file was left as it was.")
                           .arg(path));
    form->ApproveBtnClick();
    EXPECT_EQ(ReadAll(path), before);
    EXPECT_FALSE(QFile::exists(DataBackupFileName(path)));
    EXPECT_FALSE(S().DataSaved);
}

// An operator without the right to write into the station folder. Root may write anywhere, so
// this runs only as another user.
TEST_F(SaveSafetyTest, ReadOnlyFolderKeepsTheFileAndSaysWhy)
{
    if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders: run the suite as another user for this";
    ASSERT_TRUE(QDir(Folder()).mkdir(QStringLiteral("ro")));
    const QString path = Path(QStringLiteral("ro/station.csv"));
    const std::string before = NewDataFileText(Week(EncodeDateTime(2019, 3, 5, 8, 0), 15, 1000, 8));
    WriteAll(path, before);
    // Execute permission stays so that files inside can still be opened and read. Without write
    // permission no new file can be created there, so the save already stops at the backup's
    // temporary file.
    ASSERT_TRUE(QFile::setPermissions(Path(QStringLiteral("ro")), QFile::ReadOwner | QFile::ExeOwner));
    Put(*form, Week(EncodeDateTime(2019, 3, 5, 10, 0), 15, 990, 8));
    dialogs->ExpectFile(path)
        .ExpectMessage(kAppend, mrYes)
        .ExpectMessage(
            QStringLiteral("Cannot write the backup %1:\ncould not create a temporary file beside it: %2\nThe "
                           "data file was left as it was.")
                .arg(DataBackupFileName(path), QString::fromLocal8Bit(std::strerror(EACCES))));
    form->ApproveBtnClick();
    // Gives the write permission back before the checks, so that the folder's content can be
    // removed afterwards.
    QFile::setPermissions(Path(QStringLiteral("ro")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(ReadAll(path), before);
    EXPECT_FALSE(QFile::exists(DataBackupFileName(path)));
    EXPECT_FALSE(S().DataSaved);
}

} // namespace
