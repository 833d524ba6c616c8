// Damaged and hostile files, as a data file to append to or a basic-data file to load: each is
// refused (or read) with no more memory than the file's own size allows.
#include "CalibrationRows.h"
#include "ExampleChart.h"
#include "TempDir.h"
#include "calibration/BasicDataFile.h"
#include "output/DataFile.h"

#include <QFile>

#include <fmt/format.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>

namespace {

constexpr long long kMB = 1024 * 1024;

// The process's peak resident size is reset to what it holds now; false where not allowed.
bool ResetPeak()
{
    std::ofstream f("/proc/self/clear_refs");
    f << "5";
    f.flush();
    return bool(f);
}

long long StatusKb(const char* field)
{
    std::ifstream f("/proc/self/status");
    std::string line;
    while (std::getline(f, line))
        if (line.rfind(field, 0) == 0) return std::stoll(line.substr(std::string(field).size()));
    return -1;
}

// Writes `head`, then `fill` repeated to `fillBytes`, then `tail`, a megabyte at a time; or,
// when `sparse`, a file of `fillBytes` zero bytes that takes no disk.
void MakeFile(const QString& path, const std::string& head, char fill, long long fillBytes, const std::string& tail,
              bool sparse = false)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    if (sparse) {
        ASSERT_TRUE(f.resize(fillBytes));
        return;
    }
    f.write(head.data(), qint64(head.size()));
    const std::string chunk(size_t(kMB), fill);
    for (long long left = fillBytes; left > 0; left -= kMB)
        ASSERT_EQ(f.write(chunk.data(), qint64(std::min<long long>(left, kMB))), std::min<long long>(left, kMB));
    f.write(tail.data(), qint64(tail.size()));
}

std::string SetUpLines()
{
    TChartState s;
    ApplyExampleChart(s);
    s.GridPointCount = 3;
    s.Rows = {PickedRow(1000, 100, 500, 1100, 500), PickedRow(1010, 110, 300, 1110, 300),
              PickedRow(1020, 120, 100, 1120, 100)};
    return BasicDataText(s, {QStringLiteral("/charts/b0305.jpg"), 0, 2, 1}, "\n");
}

// Reads and checks the file as saving (append) or loading would; true when it is accepted.
bool ReadAsSaveOrLoad(const QString& path, bool dataFile, QString& why)
{
    std::string text;
    if (dataFile) {
        if (!ReadWholeFile(path, 256 * kMB, text, why)) return false;
        AppendPlan plan;
        return PlanAppend(text, DataSeries{EncodeDateTime(2019, 3, 6, 0, 0), 15, {1.0f, 2.0f}, false}, plan, why);
    }
    if (!ReadWholeFile(path, kMaxBasicDataBytes, text, why)) return false;
    BasicDataContent content;
    return ParseBasicData(text, content, why);
}

using HostileFilesTest = TempDirTest;

TEST_F(HostileFilesTest, RefusedWithinTheirOwnSize)
{
    const std::string setUp = SetUpLines();
    std::string vertices;
    for (int i = 0; i < 1000000; ++i) vertices += fmt::format("{:>7}{:>7}", i % 5000, 300);
    const struct {
        const char* Name;
        bool DataFile;
        std::function<void(const QString&)> Make;
        long long Size;
        const char* Says; // empty: the file is accepted
        double MaxPeakTimesSize;
    } cases[] = {
        {"a data line of 100 million commas", true,
         [](const QString& p) { MakeFile(p, "05/03/2019", ',', 100 * kMB, ""); }, 100 * kMB,
         "line 1 is longer than a day of 15-minute steps can hold", 1.5},
        {"100 MB of empty lines", true, [](const QString& p) { MakeFile(p, "", '\n', 100 * kMB, ""); }, 100 * kMB,
         "line 1 does not begin with a date: it is blank", 1.5},
        {"a day, then 100 MB of blanks in the last line", true,
         [](const QString& p) {
             MakeFile(p, "04/03/2019" + std::string(96, ',') + "\r\n05/03/2019,1", ' ', 100 * kMB, ",2");
         },
         100 * kMB, "line 2 is longer than a day", 1.5},
        {"a data file past the size limit", true, [](const QString& p) { MakeFile(p, "", 0, 300 * kMB, "", true); },
         300 * kMB, "it is too large", 0.02},
        {"a basic-data path line of 60 MB", false, [](const QString& p) { MakeFile(p, "", 'x', 60 * kMB, "\n"); },
         60 * kMB, "line 1: expected the image path, found a line of", 1.5},
        {"a basic-data rotation line of 60 MB of ones", false,
         [&](const QString& p) { MakeFile(p, "/charts/b.jpg\n", '1', 60 * kMB, "\n"); }, 60 * kMB,
         "line 2: expected the rotation", 1.5},
        {"a million vertices counted, 60 MB of them given", false,
         [&](const QString& p) { MakeFile(p, setUp + "1000000\n", '1', 60 * kMB, "\n"); }, 60 * kMB,
         "line 17: the trace has 1000000 vertices, and line 18 is longer than they can take", 1.5},
        {"a basic-data file past the size limit", false,
         [](const QString& p) { MakeFile(p, "", 0, 100 * kMB, "", true); }, 100 * kMB, "it is too large", 0.02},
        {"a million real vertices are read", false,
         [&](const QString& p) { MakeFile(p, setUp + "1000000\n" + vertices, ' ', 0, "\n"); }, 13 * kMB, "", 3.0},
    };
    const bool measured = ResetPeak() && StatusKb("VmHWM:") > 0;
    if (!measured) std::fprintf(stderr, "peak memory cannot be reset here: refusals checked, peaks not\n");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const QString path = Path(QStringLiteral("hostile"));
        c.Make(path);
        ASSERT_GE(QFile(path).size(), c.Size);
        ResetPeak();
        const long long before = StatusKb("VmRSS:");
        QString why;
        const bool accepted = ReadAsSaveOrLoad(path, c.DataFile, why);
        const long long peakKb = StatusKb("VmHWM:") - before;
        EXPECT_EQ(accepted, *c.Says == 0) << why.toStdString();
        if (*c.Says) {
            EXPECT_TRUE(why.startsWith(QString::fromLatin1(c.Says))) << why.toStdString();
        }
        if (measured) {
            RecordProperty(c.Name, std::to_string(peakKb) + " KiB");
            std::fprintf(stderr, "%s: peak %lld KiB for %lld KiB\n", c.Name, peakKb, c.Size / 1024);
            EXPECT_LT(double(peakKb) * 1024, c.MaxPeakTimesSize * double(c.Size) + 4 * kMB)
                << "peak " << peakKb << " KiB for a file of " << c.Size / 1024 << " KiB";
        }
        QFile::remove(path);
    }
}

} // namespace
