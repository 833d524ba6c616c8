// Station Exchange Format files: whole files for a barogram and a pluviogram, times across
// midnight, month and year ends, merges into a station's existing file, station names, and a
// decimal-comma locale. Every file written is also put through the checks the format's own
// reader makes, which must find nothing to report.
#include "output/SefFile.h"
#include "state/ChartState.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace {

const float kNone = std::numeric_limits<float>::quiet_NaN();

std::vector<std::string> Split(const std::string& s, char sep)
{
    std::vector<std::string> out;
    std::string cur;
    for (char c : s) {
        if (c == sep) {
            out.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    out.push_back(cur);
    return out;
}

bool IsInt(const std::string& s)
{
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// The errors and warnings the format's checker reports for `text` (its rules, restated).
std::vector<std::string> FormatReaderProblems(const std::string& text)
{
    std::vector<std::string> p;
    std::vector<std::string> lines = Split(text, '\n');
    if (!lines.empty() && lines.back().empty()) lines.pop_back();
    if (lines.size() < 13) return {"fewer than 13 lines"};
    const char* labels[] = {"SEF", "ID", "Name", "Lat", "Lon", "Alt", "Source", "Link", "Vbl", "Stat", "Units", "Meta"};
    std::vector<std::string> head(12);
    for (int i = 0; i < 12; ++i) {
        const auto f = Split(lines[size_t(i)], '\t');
        if (f[0] != labels[i] || f.size() != 2) p.push_back(std::string("header label ") + labels[i]);
        head[size_t(i)] = f.size() > 1 ? f[1] : "";
    }
    if (head[0] != "1.0.0") p.push_back("version");
    if (head[1].empty() || head[1].find(' ') != std::string::npos) p.push_back("ID blank or empty");
    if (head[3].empty() || head[4].empty()) p.push_back("lat/lon missing");
    const std::string vbl = head[8], stat = head[9];
    if (vbl != "p" && vbl != "ta" && vbl != "rh" && vbl != "rr") p.push_back("variable code");
    if (stat != "point" && stat != "sum") p.push_back("stat");
    auto metaOk = [](const std::string& m) {
        if (m.empty()) return true;
        const size_t bars = Split(m, '|').size(), eqs = Split(m, '=').size();
        return eqs == bars + 1;
    };
    if (!metaOk(head[11])) p.push_back("header meta format");
    if (vbl == "p" && (head[11].find("PGC") == std::string::npos || head[11].find("PTC") == std::string::npos))
        p.push_back("PGC/PTC");
    if (lines[12] != "Year\tMonth\tDay\tHour\tMinute\tPeriod\tValue\tMeta") p.push_back("column line");
    bool anyP = false;
    std::vector<long> days;
    for (size_t i = 13; i < lines.size(); ++i) {
        const auto f = Split(lines[i], '\t');
        if (f.size() != 8) {
            p.push_back("line " + std::to_string(i + 1) + " fields");
            continue;
        }
        for (int k = 0; k < 5; ++k)
            if (!IsInt(f[size_t(k)])) p.push_back("line " + std::to_string(i + 1) + " integer field");
        if (!IsInt(f[0]) || !IsInt(f[1]) || !IsInt(f[2]) || !IsInt(f[3]) || !IsInt(f[4])) continue;
        const int y = std::stoi(f[0]), mo = std::stoi(f[1]), d = std::stoi(f[2]), h = std::stoi(f[3]),
                  mi = std::stoi(f[4]);
        if (y < 1600 || mo < 1 || mo > 12 || d < 1 || d > 31 || h > 24 || mi > 59)
            p.push_back("line " + std::to_string(i + 1) + " range");
        if (h == 0 && mi == 0 && stat != "point") p.push_back("line " + std::to_string(i + 1) + " hour 0 for a sum");
        const std::string& period = f[5];
        if (period.find(' ') != std::string::npos || period.empty()) p.push_back("period blank");
        const bool known = period == "0" || period == "p" || period.find("minute") != std::string::npos ||
                           period.find("hour") != std::string::npos || period.find("day") != std::string::npos;
        if (!known) p.push_back("period unknown");
        if (period.find('p') != std::string::npos) anyP = true;
        if (stat == "point" && period != "0") p.push_back("period must be 0 for point");
        if (stat != "point" && period == "0") p.push_back("period 0 for a sum");
        char* end = nullptr;
        std::strtod(f[6].c_str(), &end);
        if (f[6].empty() || *end != '\0') p.push_back("value not numeric");
        if (!metaOk(f[7])) p.push_back("line " + std::to_string(i + 1) + " meta format");
        days.push_back(long(y) * 10000 + mo * 100 + d);
    }
    if (anyP)
        for (size_t i = 1; i < days.size(); ++i)
            if (days[i] < days[i - 1]) p.push_back("not in time order while p is used");
    return p;
}

SefStation Station(const QString& name = QStringLiteral("Bern Observatory"))
{
    SefStation s;
    s.Name = name;
    s.Lat = QStringLiteral("46.95");
    s.Lon = QStringLiteral("7.44");
    s.Alt = QStringLiteral("553");
    s.Source = QStringLiteral("Tracewise");
    s.Link = QStringLiteral("https://example.org/bern");
    return s;
}

SefChart Chart(int type, TDateTime start, int step, const std::vector<float>& values,
               PointSource source = PointSource::AutoTrace)
{
    SefChart c;
    c.ChartType = type;
    c.IntervalMinutes = step;
    c.ImageFile = QStringLiteral("/charts/1911/week 12.jpg");
    for (size_t i = 0; i < values.size(); ++i) {
        SeriesPoint p;
        p.Time = SlotTime(start, step, (long long)i);
        p.Value = values[i];
        p.Source = source;
        c.Points.push_back(p);
    }
    return c;
}

std::string NewFile(const SefChart& c, const SefStation& s, QString* name = nullptr)
{
    SefPlan plan;
    QString problem;
    EXPECT_TRUE(PlanSefFile({}, c, s, plan, problem)) << problem.toStdString();
    if (name) *name = plan.FileName;
    return plan.Text;
}

TEST(SefFileTest, BarogramWholeFile)
{
    const SefChart c = Chart(ctBarogram, EncodeDateTime(1911, 3, 5, 22, 0), 60, {1013.25f, 1012.96f, kNone, 1009.0f},
                             PointSource::HandTrace);
    QString name;
    const std::string text = NewFile(c, Station(), &name);
    EXPECT_EQ(text, "SEF\t1.0.0\n"
                    "ID\tBern_Observatory\n"
                    "Name\tBern Observatory\n"
                    "Lat\t46.95\n"
                    "Lon\t7.44\n"
                    "Alt\t553\n"
                    "Source\tTracewise\n"
                    "Link\thttps://example.org/bern\n"
                    "Vbl\tp\n"
                    "Stat\tpoint\n"
                    "Units\thPa\n"
                    "Meta\tImage=week 12.jpg|PTC=?|PGC=?\n"
                    "Year\tMonth\tDay\tHour\tMinute\tPeriod\tValue\tMeta\n"
                    "1911\t3\t5\t22\t0\t0\t1013.2\tobtained=hand trace|chart=week 12.jpg\n"
                    "1911\t3\t5\t23\t0\t0\t1013.0\tobtained=hand trace|chart=week 12.jpg\n"
                    "1911\t3\t6\t1\t0\t0\t1009.0\tobtained=hand trace|chart=week 12.jpg\n");
    EXPECT_EQ(name, QStringLiteral("Tracewise_Bern_Observatory_19110305-19110306_p.tsv"));
    EXPECT_EQ(FormatReaderProblems(text), std::vector<std::string>{});
}

TEST(SefFileTest, PluviogramWritesTheRainOfEachStepEndingAtItsTime)
{
    // The pen's total, a quarter hour apart from 23:30 on New Year's Eve; one slot lost.
    SefStation s = Station();
    s.Source.clear();
    const SefChart c =
        Chart(ctPluviogram, EncodeDateTime(1911, 12, 31, 23, 30), 15, {0.0f, 0.5f, 1.2f, 1.2f, kNone, 2.0f, 2.4f});
    QString name;
    const std::string text = NewFile(c, s, &name);
    const std::string meta = "\tobtained=automatic trace|chart=week 12.jpg\n";
    EXPECT_EQ(text, "SEF\t1.0.0\n"
                    "ID\tBern_Observatory\n"
                    "Name\tBern Observatory\n"
                    "Lat\t46.95\n"
                    "Lon\t7.44\n"
                    "Alt\t553\n"
                    "Source\t\n"
                    "Link\thttps://example.org/bern\n"
                    "Vbl\trr\n"
                    "Stat\tsum\n"
                    "Units\tmm\n"
                    "Meta\tImage=week 12.jpg\n"
                    "Year\tMonth\tDay\tHour\tMinute\tPeriod\tValue\tMeta\n"
                    "1911\t12\t31\t23\t45\tp15minute\t0.5" +
                        meta + "1911\t12\t31\t24\t0\tp15minute\t0.7" + meta +
                        "1912\t1\t1\t0\t15\tp15minute\t0.0" + meta + "1912\t1\t1\t1\t0\tp15minute\t0.4" + meta);
    EXPECT_EQ(name, QStringLiteral("Bern_Observatory_19111231-19120101_rr.tsv"));
    EXPECT_EQ(FormatReaderProblems(text), std::vector<std::string>{});
}

struct EdgeCase {
    const char* what;
    int y, mo, d, h, mi;   // the chart's local start
    int offsetMinutes;     // the chart's clock ahead of UTC
    int chartType;
    const char* firstLine; // date and time fields of the first observation
    const char* lastLine;
};

class SefEdgeTest : public ::testing::TestWithParam<EdgeCase> {};

TEST_P(SefEdgeTest, TimesCrossDayMonthAndYearInUtc)
{
    const EdgeCase& e = GetParam();
    SefStation s = Station();
    s.UtcOffsetMinutes = e.offsetMinutes;
    const SefChart c = Chart(e.chartType, EncodeDateTime(e.y, e.mo, e.d, e.h, e.mi), 30, {10.0f, 10.5f, 11.0f});
    const auto obs = SefObservations(c, s);
    ASSERT_FALSE(obs.empty());
    EXPECT_EQ(obs.front().Line.substr(0, std::string(e.firstLine).size()), e.firstLine) << e.what;
    EXPECT_EQ(obs.back().Line.substr(0, std::string(e.lastLine).size()), e.lastLine) << e.what;
    EXPECT_EQ(FormatReaderProblems(NewFile(c, s)), std::vector<std::string>{}) << e.what;
}

INSTANTIATE_TEST_SUITE_P(
    Edges, SefEdgeTest,
    ::testing::Values(
        EdgeCase{"midnight", 1911, 3, 5, 23, 30, 0, ctThermogram, "1911\t3\t5\t23\t30\t", "1911\t3\t6\t0\t30\t"},
        EdgeCase{"month end, clock an hour ahead", 1911, 5, 1, 0, 30, 60, ctHygrogram, "1911\t4\t30\t23\t30\t",
                 "1911\t5\t1\t0\t30\t"},
        EdgeCase{"leap February", 1912, 2, 29, 23, 30, 0, ctBarogram, "1912\t2\t29\t23\t30\t", "1912\t3\t1\t0\t30\t"},
        EdgeCase{"year end, clock behind", 1911, 12, 31, 21, 30, -150, ctBarogram, "1912\t1\t1\t0\t0\t",
                 "1912\t1\t1\t1\t0\t"},
        EdgeCase{"rain to midnight at year end", 1911, 12, 31, 23, 0, 0, ctPluviogram, "1911\t12\t31\t23\t30\t",
                 "1911\t12\t31\t24\t0\t"},
        EdgeCase{"rain to midnight at month end", 1911, 4, 30, 23, 0, 0, ctPluviogram, "1911\t4\t30\t23\t30\t",
                 "1911\t4\t30\t24\t0\t"}));

// A station's file with the week before and the week after, written by hand (times, number
// forms and Meta fields the program would not write itself), so keeping them is visible.
std::string OldStationFile()
{
    return "SEF\t1.0.0\n"
           "ID\tBern_Observatory\n"
           "Name\tBern Observatory\n"
           "Lat\t46.9500\n"
           "Lon\t7.4400\n"
           "Alt\t553\n"
           "Source\tTracewise\n"
           "Link\t\n"
           "Vbl\tp\n"
           "Stat\tpoint\n"
           "Units\thPa\n"
           "Meta\tImage=week 11.jpg|PTC=N|PGC=N\n"
           "Year\tMonth\tDay\tHour\tMinute\tPeriod\tValue\tMeta\n"
           "1911\t3\t4\t12\t0\t0\t1001\torig=751.2mm\r\n"
           "1911\t3\t5\t7\t0\t0\t1002.50\t\n"
           "1911\t3\t5\t8\t0\t0\t999.9\tobtained=hand trace\n"
           "1911\t3\t5\t9\t0\t0\t999.0\t\n"
           "1911\t3\t5\t11\t0\t0\t998.0\tobtained=automatic trace|chart=week 13.jpg\n"
           "1911\t3\t12\t6\t0\t0\t1020.0\t\n";
}

TEST(SefFileTest, MergeReplacesOnlyTheChartsTimesAndKeepsEveryOtherByte)
{
    // The chart covers 08:00 to 11:00 with 09:00 lost: the old 08:00 and 11:00 go, 10:00 (the
    // chart has no value there) stays.
    const SefChart c = Chart(ctBarogram, EncodeDateTime(1911, 3, 5, 8, 0), 60, {1010.0f, kNone, 1008.0f, 1007.0f});
    SefPlan plan;
    QString problem;
    ASSERT_TRUE(PlanSefFile(OldStationFile(), c, Station(), plan, problem)) << problem.toStdString();
    const std::string meta = "\tobtained=automatic trace|chart=week 12.jpg\n";
    const std::string old = OldStationFile();
    const std::string head = old.substr(0, old.find("1911\t3\t4"));
    EXPECT_EQ(plan.Text, head + "1911\t3\t4\t12\t0\t0\t1001\torig=751.2mm\r\n"
                                "1911\t3\t5\t7\t0\t0\t1002.50\t\n"
                                "1911\t3\t5\t8\t0\t0\t1010.0" +
                             meta + "1911\t3\t5\t9\t0\t0\t999.0\t\n" + "1911\t3\t5\t10\t0\t0\t1008.0" + meta +
                             "1911\t3\t5\t11\t0\t0\t1007.0" + meta + "1911\t3\t12\t6\t0\t0\t1020.0\t\n");
    EXPECT_EQ(plan.Replaced, 2);
    EXPECT_EQ(plan.Written, 3);
    EXPECT_EQ(plan.FileName, QStringLiteral("Tracewise_Bern_Observatory_19110304-19110312_p.tsv"));
}

TEST(SefFileTest, MergingTheSameChartTwiceChangesNothing)
{
    const SefChart c = Chart(ctBarogram, EncodeDateTime(1911, 3, 6, 0, 0), 60, {1010.0f, 1009.0f});
    SefPlan once, twice;
    QString problem;
    ASSERT_TRUE(PlanSefFile(OldStationFile(), c, Station(), once, problem));
    ASSERT_TRUE(PlanSefFile(once.Text, c, Station(), twice, problem));
    EXPECT_EQ(twice.Text, once.Text);
    EXPECT_EQ(twice.Replaced, 2);
}

struct Refusal {
    const char* what;
    std::string file;
    const char* problemStart;
};

class SefRefusalTest : public ::testing::TestWithParam<Refusal> {};

TEST_P(SefRefusalTest, ForeignFilesAreRefusedAndNamed)
{
    const Refusal& r = GetParam();
    const SefChart c = Chart(ctBarogram, EncodeDateTime(1911, 3, 6, 0, 0), 60, {1010.0f});
    SefPlan plan;
    QString problem;
    EXPECT_FALSE(PlanSefFile(r.file, c, Station(), plan, problem)) << r.what;
    EXPECT_TRUE(problem.startsWith(QString::fromUtf8(r.problemStart))) << r.what << ": " << problem.toStdString();
}

std::string Replaced(std::string text, const std::string& from, const std::string& to)
{
    text.replace(text.find(from), from.size(), to);
    return text;
}

INSTANTIATE_TEST_SUITE_P(
    Foreign, SefRefusalTest,
    ::testing::Values(Refusal{"another station", Replaced(OldStationFile(), "ID\tBern_Observatory", "ID\tBasel"),
                              "it holds station \"Basel\", not \"Bern_Observatory\""},
                      Refusal{"another variable", Replaced(OldStationFile(), "Vbl\tp", "Vbl\tta"),
                              "it holds variable \"ta\", not \"p\""},
                      Refusal{"a data file", "05/03/1911,  1013.20,  1012.90\r\n", "it is no Station Exchange Format"},
                      Refusal{"a header cut short", OldStationFile().substr(0, 60), "it is no Station Exchange Format"}));

TEST(SefFileTest, ChartWithoutAnyValueIsRefused)
{
    SefPlan plan;
    QString problem;
    EXPECT_FALSE(PlanSefFile({}, Chart(ctBarogram, EncodeDateTime(1911, 3, 6, 0, 0), 60, {kNone, kNone}), Station(),
                             plan, problem));
    EXPECT_EQ(problem, QStringLiteral("the chart has no value to export"));
    // A pluviogram's first slot has no step before it: one value alone is no rain.
    EXPECT_FALSE(PlanSefFile({}, Chart(ctPluviogram, EncodeDateTime(1911, 3, 6, 0, 0), 60, {3.0f}), Station(), plan,
                             problem));
}

struct NameCase {
    const char* name;
    const char* id;
};

class SefStationIdTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(SefStationIdTest, IdHasNoBlanksAndKeepsLetters)
{
    const NameCase& n = GetParam();
    EXPECT_EQ(SefStationId(QString::fromUtf8(n.name)), QString::fromUtf8(n.id));
    SefStation s = Station(QString::fromUtf8(n.name));
    const std::string text = NewFile(Chart(ctThermogram, EncodeDateTime(1911, 3, 6, 0, 0), 60, {4.5f}), s);
    EXPECT_NE(text.find(std::string("ID\t") + n.id + "\n"), std::string::npos);
    // The name itself is kept as typed (without blanks around it).
    EXPECT_NE(text.find("Name\t" + QString::fromUtf8(n.name).trimmed().toStdString() + "\n"), std::string::npos);
    EXPECT_EQ(FormatReaderProblems(text), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Names, SefStationIdTest,
                         ::testing::Values(NameCase{"Bern", "Bern"}, NameCase{"  S\u00e3o  Paulo \u2013 Mirante ", "Sao_Paulo_Mirante"},
                                           NameCase{"Troms\u00f8 / Holt", "Troms\u00f8_Holt"},
                                           NameCase{"Z\u00fcrich  Fluntern", "Zurich_Fluntern"},
                                           NameCase{"Ekaterinburg \u0415\u043a\u0430\u0442", "Ekaterinburg_\u0415\u043a\u0430\u0442"},
                                           NameCase{"St. Gallen|2", "St._Gallen_2"}));

TEST(SefFileTest, DecimalCommaLocaleStillWritesPoints)
{
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const char* had = std::setlocale(LC_NUMERIC, nullptr);
    const std::string previous = had ? had : "C";
    const bool german = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
    SefStation s = Station();
    QString lat, lon;
    EXPECT_TRUE(SefNumberText(QStringLiteral("46,95"), -90, 90, lat));
    EXPECT_TRUE(SefNumberText(QStringLiteral(" +7,44 "), -180, 180, lon));
    s.Lat = lat;
    s.Lon = lon;
    const std::string text = NewFile(Chart(ctThermogram, EncodeDateTime(1911, 3, 6, 0, 0), 60, {-4.25f, 12.5f}), s);
    std::setlocale(LC_NUMERIC, previous.c_str());
    QLocale::setDefault(before);
    EXPECT_NE(text.find("Lat\t46.95\nLon\t7.44\n"), std::string::npos);
    EXPECT_NE(text.find("\t0\t-4.2\t"), std::string::npos) << "halves to even, with a point";
    EXPECT_NE(text.find("\t0\t12.5\t"), std::string::npos);
    EXPECT_EQ(text.find(','), std::string::npos);
    if (!german) GTEST_LOG_(INFO) << "no de_DE locale here; the Qt locale alone was German";
}

TEST(SefFileTest, NumbersOutsideTheirRangeOrNotNumbersAreRefused)
{
    QString out;
    for (const char* bad : {"", "north", "91", "-90.5", "4 6", "1e999", "46,9,5"})
        EXPECT_FALSE(SefNumberText(QString::fromLatin1(bad), -90, 90, out)) << bad;
    EXPECT_TRUE(SefNumberText(QStringLiteral("-90"), -90, 90, out));
    EXPECT_EQ(out, QStringLiteral("-90"));
}

TEST(SefFileTest, ImageNamesCannotBreakTheMetaFields)
{
    SefChart c = Chart(ctBarogram, EncodeDateTime(1911, 3, 6, 0, 0), 60, {1010.0f});
    c.ImageFile = QStringLiteral("/scans/a#1|b=2.jpg");
    const std::string text = NewFile(c, Station());
    EXPECT_NE(text.find("Meta\tImage=a_1_b_2.jpg|PTC=?|PGC=?\n"), std::string::npos);
    EXPECT_NE(text.find("\tobtained=automatic trace|chart=a_1_b_2.jpg\n"), std::string::npos);
    EXPECT_EQ(FormatReaderProblems(text), std::vector<std::string>{});
}

TEST(SefFileTest, ValuesRoundingToNothingAreWrittenWithoutASign)
{
    const auto obs = SefObservations(Chart(ctThermogram, EncodeDateTime(1911, 3, 6, 0, 0), 60, {-0.04f, -0.06f}),
                                     Station());
    ASSERT_EQ(obs.size(), 2u);
    EXPECT_NE(obs[0].Line.find("\t0\t0.0\t"), std::string::npos) << obs[0].Line;
    EXPECT_NE(obs[1].Line.find("\t0\t-0.1\t"), std::string::npos) << obs[1].Line;
}

} // namespace
