// "Approve and Save..." in the window: new files, appends with their questions, the backup,
// refusals that leave every file as it was, and a month of charts saved one after another.
#include "FileBytes.h"
#include "FormFixture.h"
#include "output/DataFile.h"
#include "output/SeriesSlots.h"
#include "platform/FileWrite.h"

#include <QDir>
#include <QFile>
#include <QLocale>

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace {

// The question appears when the chosen file already exists, so a first save scripts only kSaved.
// mrYes stands for appending and mrNo for replacing the file.
const QString kAppend = QStringLiteral("Append to File? Select 'Yes' to append\nSelect 'No', to overwrite");
const QString kSaved = QStringLiteral("Saved!");

// Builds one field as the writer lays it out: comma, then the number right-aligned in ten
// characters with two decimals. V(7.25) is a comma, six spaces and 7.25, eleven bytes in all.
std::string V(double v) { return fmt::format(",{:>10.2f}", v); }
std::string Repeat(const std::string& s, int n)
{
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

class SaveFormTest : public FormTest {
protected:
    // Puts a finished series straight into the form's state, with no chart to trace. The times and
    // points are zero-filled to the length of the values, so the arrays agree with DataCount, and
    // a correct date in the file can only have come from the start time and the interval.
    void SetSeries(TDateTime start, int interval, const std::vector<float>& values)
    {
        S().StartTime = start;
        S().IntervalMinutes = interval;
        S().DataValues = values;
        S().DataCount = int(values.size());
        S().DataTimes.assign(values.size(), 0.0);
        S().DataPoints.assign(values.size(), TPoint{});
    }
    // Lists folders as well as files, so a stray folder left by a save would fail the comparison
    // too.
    QStringList Files() const { return QDir(Folder()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot); }
};

TEST_F(SaveFormTest, NewFileThenSavedAndFlagSet)
{
    SetSeries(EncodeDateTime(2019, 3, 5, 8, 0), 15, {7.25f, -2.5f});
    const QString path = Path(QStringLiteral("station.csv"));
    dialogs->ExpectFile(path).ExpectMessage(kSaved);
    form->ApproveMI->trigger();
    EXPECT_EQ(dialogs->LastFilter, QStringLiteral("Comma-Separated Values|*.csv"));
    // At 15 minutes a day has 96 fields, and 08:00 is field 32 counting from zero. A new file
    // therefore starts with 32 single-space fields for midnight to 07:45, then the two values. No
    // line end follows the last one.
    EXPECT_EQ(ReadAll(path), "05/03/2019" + Repeat(", ", 32) + V(7.25) + V(-2.5));
    EXPECT_TRUE(S().DataSaved);
    EXPECT_EQ(dialogs->LastType, TMsgDlgType::mtInformation);
}

TEST_F(SaveFormTest, CancelledDialogChangesNothing)
{
    SetSeries(EncodeDateTime(2019, 3, 5, 8, 0), 15, {1});
    dialogs->ExpectFile(std::nullopt);
    form->ApproveBtnClick();
    EXPECT_FALSE(S().DataSaved);
    EXPECT_EQ(Files(), QStringList{QStringLiteral("DummyFile.txt")});
}

// "No" replaces the file, but what it held is kept as the backup: it may be years of records.
TEST_F(SaveFormTest, OverwriteKeepsTheReplacedFileAsBackup)
{
    const QString path = Path(QStringLiteral("x.csv"));
    WriteAll(path, "01/01/2019,      1.00");
    // A 720-minute step starting at midnight needs no blank fields in front, so the expected line
    // is just the date and one value.
    SetSeries(EncodeDateTime(2019, 3, 5, 0, 0), 720, {3});
    dialogs->ExpectFile(path).ExpectMessage(kAppend, mrNo).ExpectMessage(kSaved);
    form->ApproveBtnClick();
    EXPECT_EQ(ReadAll(path), "05/03/2019" + V(3));
    EXPECT_EQ(ReadAll(Path(QStringLiteral("x.csvBAK"))), "01/01/2019,      1.00");
}

TEST_F(SaveFormTest, AppendKeepsThePreviousContentAsBackup)
{
    QDir(Folder()).mkdir(QStringLiteral("CSVdata"));
    // With the extension in capitals the backup is X.BAK, while x.csv gets x.csvBAK. The folder's
    // name contains CSV as well, so the backup's name must be built from the file name alone; the
    // folder is checked again at the end.
    const QString path = Path(QStringLiteral("CSVdata/X.CSV"));
    const std::string before = "05/03/2019, ,      1.00";
    WriteAll(path, before);
    WriteAll(Path(QStringLiteral("CSVdata/X.BAK")), "an older backup");
    // At 360 minutes a day has four fields. The file holds 00:00 (blank) and 06:00, so a start at
    // 12:00 continues it exactly and no warning is scripted.
    SetSeries(EncodeDateTime(2019, 3, 5, 12, 0), 360, {2, 3});
    dialogs->ExpectFile(path).ExpectMessage(kAppend, mrYes).ExpectMessage(kSaved);
    form->ApproveBtnClick();
    // The append also re-pads the line it continues: the one-space field for 00:00 comes back ten
    // spaces wide.
    EXPECT_EQ(ReadAll(path), "05/03/2019,          " + V(1) + V(2) + V(3));
    EXPECT_EQ(ReadAll(Path(QStringLiteral("CSVdata/X.BAK"))), before);
    EXPECT_TRUE(QFileInfo(Path(QStringLiteral("CSVdata"))).isDir());
    // The exact listing also proves that no temporary file was left beside the two.
    EXPECT_EQ(QDir(Path(QStringLiteral("CSVdata"))).entryList(QDir::Files),
              (QStringList{QStringLiteral("X.BAK"), QStringLiteral("X.CSV")}));
}

TEST_F(SaveFormTest, CancelAtTheWarningLeavesFileAndBackup)
{
    const QString path = Path(QStringLiteral("x.csv"));
    const std::string before = "05/03/2019" + V(1) + V(2);
    WriteAll(path, before);
    WriteAll(Path(QStringLiteral("x.csvBAK")), "an older backup");
    // The file ends with its 06:00 value and the new series starts at 06:00, so one field overlaps
    // and the warning must come.
    SetSeries(EncodeDateTime(2019, 3, 5, 6, 0), 360, {9});
    dialogs->ExpectFile(path)
        .ExpectMessage(kAppend, mrYes)
        .ExpectMessagePrefix(QStringLiteral("Warning: New Data overlaps with saved data."), mrCancel);
    form->ApproveBtnClick();
    EXPECT_EQ(dialogs->LastType, TMsgDlgType::mtWarning);
    EXPECT_EQ(ReadAll(path), before);
    // The older backup survives only if the backup is written after the last question has been
    // answered. Writing it earlier would cost the operator that copy even on a cancelled save.
    EXPECT_EQ(ReadAll(Path(QStringLiteral("x.csvBAK"))), "an older backup");
    EXPECT_FALSE(S().DataSaved);
}

TEST_F(SaveFormTest, BadTargetsAreRefusedWithNothingChanged)
{
    // The length is passed because the bytes include NULs; built from the bare literal, the string
    // would stop at the first of them.
    const std::string junk("\x89PNG\r\n\x1a\n\x00\x00\x00\rIHDR\xff,\xfe", 20);
    const struct {
        const char* Name;
        const char* File;
        const char* Content; // null: make a folder of that name
        // An existing file is refused only after the append question, when its content is looked
        // at. A folder is refused before any question.
        bool AskAppend;
        const char* Message;
    } cases[] = {
        {"binary junk", "junk.csv", "junk", true, "Cannot append to "},
        {"empty file", "empty.csv", "", true, "Cannot append to "},
        {"date alone", "short.csv", "05/03/2019", true, "Cannot append to "},
        {"a folder", "folder.csv", nullptr, false, "Cannot save the data into "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const QString path = Path(QString::fromLatin1(c.File));
        // The word "junk" in the table is a marker swapped here for the binary bytes, which a
        // plain C string could not carry. An empty Content still makes a file, of zero bytes; only
        // null makes a folder.
        const std::string content = c.Content && std::string(c.Content) == "junk" ? junk : (c.Content ? c.Content : "");
        if (c.Content) WriteAll(path, content);
        else ASSERT_TRUE(QDir(Folder()).mkdir(QString::fromLatin1(c.File)));
        SetSeries(EncodeDateTime(2019, 3, 6, 0, 0), 15, {1});
        dialogs->ExpectFile(path);
        if (c.AskAppend) dialogs->ExpectMessage(kAppend, mrYes);
        dialogs->ExpectMessagePrefix(QString::fromLatin1(c.Message));
        form->ApproveBtnClick();
        EXPECT_EQ(dialogs->LastType, TMsgDlgType::mtError);
        EXPECT_TRUE(dialogs->Shown.last().contains(path)) << dialogs->Shown.last().toStdString();
        if (c.Content) {
            EXPECT_EQ(ReadAll(path), content);
        } else {
            EXPECT_TRUE(QFileInfo(path).isDir());
        }
        // A refusal has to come before the backup step, or a useless backup would appear beside
        // the file. Each case has its own file name, so an earlier case cannot affect this check.
        EXPECT_FALSE(QFile::exists(DataBackupFileName(path)));
        EXPECT_FALSE(S().DataSaved);
    }
}

// Fails the save at three different steps: writing the data file, flushing the backup, and
// renaming the data file into place. The file name is 250 characters, 253 with BAK added, close to
// the 255-byte limit common on Linux file systems.
TEST_F(SaveFormTest, FailedWriteKeepsTheDataFile)
{
    // The new backup can be made, the data file cannot be replaced.
    const QString path = Path(QString(246, QLatin1Char('d')) + QStringLiteral(".csv"));
    const std::string before = "05/03/2019" + V(1);
    WriteAll(path, before);
    SetSeries(EncodeDateTime(2019, 3, 5, 12, 0), 720, {2});
    dialogs->ExpectFile(path).ExpectMessage(kAppend, mrYes).ExpectMessagePrefix(QStringLiteral("Cannot save the data file "));
    {
        // The fault picks its file by the end of the name: ".csv" hits the data file but not the
        // backup, which ends in BAK. The braces end the fault after one click, so the next save
        // starts without it.
        const ScopedWriteFault dataFails(WriteStep::Write, ENOSPC, QStringLiteral(".csv"));
        form->ApproveBtnClick();
    }
    EXPECT_EQ(dialogs->LastType, TMsgDlgType::mtError);
    EXPECT_EQ(ReadAll(path), before);
    // The backup is complete although the save failed, which shows the order: backup first, data
    // file second.
    EXPECT_EQ(ReadAll(DataBackupFileName(path)), before);

    // Now the backup exists and cannot be replaced either: nothing is written at all.
    WriteAll(DataBackupFileName(path), "an older backup");
    dialogs->ExpectFile(path).ExpectMessage(kAppend, mrYes).ExpectMessagePrefix(QStringLiteral("Cannot write the backup "));
    {
        const ScopedWriteFault backupFails(WriteStep::Sync, EIO, QStringLiteral("BAK"));
        form->ApproveBtnClick();
    }
    EXPECT_EQ(ReadAll(path), before);
    EXPECT_EQ(ReadAll(DataBackupFileName(path)), "an older backup");

    // Answering "No" takes the overwrite path, which must keep the old file just as the append
    // does when the last step, the rename, fails.
    dialogs->ExpectFile(path).ExpectMessage(kAppend, mrNo).ExpectMessagePrefix(QStringLiteral("Cannot save the data file "));
    {
        const ScopedWriteFault dataFails(WriteStep::Rename, EACCES, QStringLiteral(".csv"));
        form->ApproveBtnClick();
    }
    EXPECT_EQ(ReadAll(path), before);
    EXPECT_FALSE(S().DataSaved);
}

TEST_F(SaveFormTest, DecimalCommaLocaleStillWritesPoints)
{
    // A German desktop: Qt's default locale and, where the machine has it, the C library's.
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // setlocale returns a pointer to storage that a later call may overwrite, so the name is
    // copied before the switch below.
    const std::string cPrevious = std::setlocale(LC_ALL, nullptr);
    // Null means that the machine lacks this locale. The test then goes on with Qt's default
    // alone, and the recorded property tells which of the two was run.
    const bool cSwitched = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
    if (cSwitched) {
        EXPECT_EQ(std::string(std::localeconv()->decimal_point), ",");
    }
    RecordProperty("c_locale_switched", cSwitched ? "yes" : "no");

    const QString path = Path(QStringLiteral("de.csv"));
    SetSeries(EncodeDateTime(2019, 3, 5, 0, 0), 360, {1013.25f, -2.5f});
    dialogs->ExpectFile(path).ExpectMessage(kSaved);
    form->ApproveBtnClick();
    // The first save covers 00:00 and 06:00, so 12:00 continues it without a warning. Both the
    // new-file path and the append path run under the German settings.
    SetSeries(EncodeDateTime(2019, 3, 5, 12, 0), 360, {7.75f});
    dialogs->ExpectFile(path).ExpectMessage(kAppend, mrYes).ExpectMessage(kSaved);
    form->ApproveBtnClick();

    // Locales belong to the whole process, so they are put back before the result is checked. An
    // ASSERT above this point would return early and leave the German settings to the tests that
    // follow.
    std::setlocale(LC_ALL, cPrevious.c_str());
    std::setlocale(LC_NUMERIC, "C");
    QLocale::setDefault(previous);
    EXPECT_EQ(ReadAll(path), "05/03/2019,   1013.25,     -2.50,      7.75");
}

// The file a month of charts should leave: days of field texts, each appended chart written as
// the rules say, independent of the writer's own bookkeeping.
class MonthModel {
public:
    // The interval must divide 1440 evenly: 60 minutes gives 24 fields a day.
    explicit MonthModel(int interval) : perDay_(1440 / interval) {}
    void New(std::int64_t firstSlot, const std::vector<float>& values)
    {
        days_.clear();
        const std::int64_t day = firstSlot / perDay_;
        // A new file fills the time before the first value with one-space fields, unlike an
        // append, which pads to ten. A start at 08:00 with hourly steps gives eight of them.
        days_[day].assign(size_t(firstSlot - day * perDay_), " ");
        Put(firstSlot, values);
    }
    // Expects a line dated on or before the new chart's first day; with none left, there would be
    // no last line to continue.
    void Append(std::int64_t firstSlot, const std::vector<float>& values)
    {
        const std::int64_t day = firstSlot / perDay_;
        // Whole days after the new chart's first day go: the new chart replaces everything from
        // its start onward, even where the old data reached further.
        days_.erase(days_.upper_bound(day), days_.end());
        auto& [lineDay, fields] = *days_.rbegin();
        // Only the line being continued is trimmed and padded again to ten characters; earlier
        // days keep their text as it was.
        for (std::string& f : fields) {
            const size_t a = f.find_first_not_of(' '), b = f.find_last_not_of(' ');
            f = fmt::format("{:>10}", a == std::string::npos ? "" : f.substr(a, b - a + 1));
        }
        // Cuts the overlap from the shared day. Chart 4 starts on 22/05 at 06:00 where the line
        // has twelve fields, 00:00 to 11:00, so six stay. The minimum keeps a shorter line from
        // being lengthened here.
        if (lineDay == day) fields.resize(std::min(fields.size(), size_t(firstSlot - day * perDay_)));
        // Fills a gap with empty fields, adding days as needed. Chart 6 follows a line ending on
        // 29/05 at 06:00, so 17 go on that day and 12 on 30/05, up to noon.
        for (std::int64_t s = lineDay * perDay_ + std::int64_t(fields.size()); s < firstSlot; ++s)
            days_[s / perDay_].push_back("");
        Put(firstSlot, values);
    }
    std::string Text() const
    {
        std::string out;
        for (const auto& [day, fields] : days_) {
            if (!out.empty()) out += "\r\n";
            out += DayDateText(day);
            for (const std::string& f : fields) out += "," + f;
        }
        return out;
    }

private:
    // Appends without checking the position, so the caller must already have filled the first day
    // up to the slot. Past midnight the division moves on to the next day, which starts empty.
    void Put(std::int64_t slot, const std::vector<float>& values)
    {
        for (float v : values) {
            days_[slot / perDay_].push_back(fmt::format("{:>10.2f}", double(v)));
            ++slot;
        }
    }
    int perDay_;
    // Keyed by day number, which keeps the lines in date order; a field's index is its slot within
    // the day.
    std::map<std::int64_t, std::vector<std::string>> days_;
};

TEST_F(SaveFormTest, MonthOfChartsIntoOneFile)
{
    constexpr int kInterval = 60;
    const QString path = Path(QStringLiteral("May.csv"));
    const QString backup = Path(QStringLiteral("May.csvBAK"));
    MonthModel model(kInterval);
    const struct {
        int Day, Hour, Count;
        const char* Warning; // the warning expected, if any
        // mrOK also stands where no warning is expected, so this one field tells whether the chart
        // ends up saved.
        int Answer;
    } charts[] = {
        {1, 8, 169, nullptr, mrOK},                                   // a week, 01/05 08:00 to 08/05 08:00
        {8, 9, 169, nullptr, mrOK},                                   // one step on: continues
        {15, 11, 169, "Warning: There is a gap", mrOK},               // 10:00 missing
        {22, 6, 169, "Warning: New Data overlaps", mrOK},             // 06:00 to 11:00 saved twice
        {28, 0, 48, "Warning: New Data overlaps", mrCancel},          // thought better of
        {30, 12, 48, "Warning: There is a gap", mrOK},                // past midnight, 29/05 07:00 on
    };
    std::string previous;
    for (size_t n = 0; n < std::size(charts); ++n) {
        const auto& c = charts[n];
        SCOPED_TRACE(::testing::Message() << "chart " << n + 1);
        const TDateTime start = EncodeDateTime(2021, 5, c.Day, c.Hour, 0);
        std::vector<float> values;
        // The curve depends on the absolute hour and runs on from chart to chart. Rounding to
        // quarters makes each value exact in a float, so its two-decimal text leaves no rounding
        // in doubt.
        for (int i = 0; i < c.Count; ++i)
            values.push_back(float(std::round((1012.0 + 9.0 * std::sin((double(start) * 24 + i) / 17.0)) * 4) / 4));
        SetSeries(start, kInterval, values);
        const std::int64_t slot = FirstSlotAtOrAfter(start, kInterval);

        dialogs->ExpectFile(path);
        if (n > 0) dialogs->ExpectMessage(kAppend, mrYes);
        if (c.Warning) dialogs->ExpectMessagePrefix(QString::fromLatin1(c.Warning), c.Answer);
        if (c.Answer == mrOK) dialogs->ExpectMessage(kSaved);
        form->ApproveBtnClick();
        ASSERT_TRUE(dialogs->Done());

        // After the cancelled chart neither the model nor the remembered bytes move on. Chart 6
        // then checks its backup against the file as chart 4 left it.
        if (c.Answer != mrOK) {
            EXPECT_EQ(ReadAll(path), model.Text());
            continue;
        }
        if (n == 0) model.New(slot, values);
        else model.Append(slot, values);
        if (n > 0) {
            EXPECT_EQ(ReadAll(backup), previous);
        }
        previous = ReadAll(path);
        // Stops at the first difference, since each later append builds on this text.
        ASSERT_EQ(previous, model.Text());
    }
    // One line per day, 01/05 to 01/06.
    EXPECT_EQ(std::count(previous.begin(), previous.end(), '\n'), 31);
    // The 48 hourly values from 30/05 12:00 end on 01/06 at 11:00, which gives the last line its
    // date.
    EXPECT_EQ(previous.substr(previous.rfind('\n') + 1, 10), "01/06/2021");
}

} // namespace
