// Files given on the command line: what each argument asks for, and what the window does
// with it once it is up — the same as its dialogs would with that file chosen.
#include "CalibrationRows.h"
#include "FileBytes.h"
#include "FormFixture.h"
#include "SyntheticChart.h"
#include "calibration/BasicDataFile.h"
#include "calibration/CalibrationSolve.h"
#include "platform/TextFormat.h"
#include "shell/CommandLine.h"

#include <QDir>
#include <QLineEdit>

namespace {

using Action = CommandLineRequest::Action;
using Open = CommandLineRequest::Open;

TEST(CommandLineParse, EachArgumentListAsksForOneThing)
{
    const struct {
        QStringList Arguments;
        Action What;
        Open Opens;
        const char* Path;
        const char* Refusal; // the start of it; nullptr: none
    } cases[] = {
        {{}, Action::Run, Open::Nothing, "", nullptr},
        {{"chart.jpg"}, Action::Run, Open::Image, "chart.jpg", nullptr},
        {{"/scans/Station 12.TIF"}, Action::Run, Open::Image, "/scans/Station 12.TIF", nullptr},
        {{"b0305.WXD"}, Action::Run, Open::Saved, "b0305.WXD", nullptr},
        {{"b0305.wxd"}, Action::Run, Open::Saved, "b0305.wxd", nullptr},
        // The name a PNG's basic-data file gets.
        {{"chart.pngWXD"}, Action::Run, Open::Saved, "chart.pngWXD", nullptr},
        {{"a.jpg", "b.jpg"}, Action::Run, Open::Nothing, "", "Tracewise opens one chart at a time"},
        {{"a.jpg", "b.WXD", "c.png"}, Action::Run, Open::Nothing, "", "Tracewise opens one chart at a time"},
        {{"--frobnicate", "a.jpg"}, Action::Run, Open::Nothing, "", "Unknown option --frobnicate"},
        {{"--help"}, Action::Help, Open::Nothing, "", nullptr},
        {{"a.jpg", "-h"}, Action::Help, Open::Nothing, "", nullptr},
        {{"--version"}, Action::Version, Open::Nothing, "", nullptr},
        {{"a.jpg", "b.jpg", "--version"}, Action::Version, Open::Nothing, "", nullptr},
        // After "--" a name is a name, however it starts.
        {{"--", "--help"}, Action::Run, Open::Image, "--help", nullptr},
        {{"--", "-x.WXD"}, Action::Run, Open::Saved, "-x.WXD", nullptr},
        {{"-"}, Action::Run, Open::Image, "-", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Arguments.join(QLatin1Char(' ')).toStdString());
        const CommandLineRequest r = ParseCommandLine(c.Arguments);
        EXPECT_EQ(r.What, c.What);
        EXPECT_EQ(r.Opens, c.Opens);
        EXPECT_EQ(r.Path, QString::fromUtf8(c.Path));
        if (c.Refusal)
            EXPECT_TRUE(r.Refusal.startsWith(QString::fromUtf8(c.Refusal))) << r.Refusal.toStdString();
        else
            EXPECT_TRUE(r.Refusal.isEmpty()) << r.Refusal.toStdString();
    }
}

TEST(CommandLineParse, HelpNamesBothKindsOfFileAndVersionIsTheProjects)
{
    EXPECT_TRUE(CommandLineHelp().startsWith(QStringLiteral("Usage: tracewise [FILE]")));
    EXPECT_TRUE(CommandLineHelp().contains(QStringLiteral(".WXD")));
    EXPECT_EQ(CommandLineVersion(), QStringLiteral("tracewise " TRACEWISE_TEST_VERSION "\n"));
}

class CommandLineOpenTest : public FormTest {
protected:
    // A barogram scan and, beside it, its basic-data file with five calibrated rows and a trace.
    QString MakeSavedChart()
    {
        const SyntheticChart truth =
            RenderSyntheticChart(SyntheticChartOptions::ForType(SyntheticChartType::Barogram).ScaledTo(1600, 700));
        const QString image = Path(QStringLiteral("b0305.png"));
        EXPECT_TRUE(SavePng(truth, image));
        TChartState s;
        s.LeftTime = truth.LeftTime;
        s.RightTime = truth.RightTime;
        s.StartTime = s.LeftTime + 240 * OneMinute;
        s.EndTime = s.RightTime - 240 * OneMinute;
        for (int line : {0, 3, 5, 7, 10}) {
            const SyntheticValueLine& l = truth.ValueLines[size_t(line)];
            s.Rows.push_back(PickedRow(float(l.Value), RoundHalfEven(l.Left.x()), RoundHalfEven(l.Left.y()), RoundHalfEven(l.Right.x()), RoundHalfEven(l.Right.y())));
        }
        s.GridPointCount = 5;
        const QString data = BasicDataFileName(image);
        WriteAll(data, BasicDataText(s, {image, 0, 2, 1}) + "0\n\n");
        return data;
    }

    // What the window said when the dialog route was given `path`.
    QStringList DialogRouteMessages(bool saved, const QString& path)
    {
        const qsizetype before = dialogs->Shown.size();
        dialogs->ExpectFile(path).ExpectMessage(QString());
        saved ? form->LoadSavedBtnClick() : form->LoadImgBtnClick();
        EXPECT_TRUE(dialogs->Done());
        return dialogs->Shown.mid(before);
    }
};

TEST_F(CommandLineOpenTest, EachArgumentOpensWhatItShouldOrSaysWhyNot)
{
    const QString saved = MakeSavedChart();
    ASSERT_TRUE(TestPicture(300, 200).save(Path(QStringLiteral("scan.jpg"))));
    WriteAll(Path(QStringLiteral("notes.jpg")), "Station 12, drum changed at 08:00\n");
    ASSERT_TRUE(QDir(Folder()).mkdir(QStringLiteral("charts")));

    enum class Outcome { Image, Resumed, Message };
    const struct {
        const char* Name;
        QStringList Arguments;
        Outcome Expected;
        const char* Message; // contained in the message shown
    } cases[] = {
        // Relative to the folder the program was started in.
        {"an image", {"scan.jpg"}, Outcome::Image, nullptr},
        {"a basic-data file", {saved}, Outcome::Resumed, nullptr},
        {"a missing file", {"gone.jpg"}, Outcome::Message, "gone.jpg"},
        {"a missing basic-data file", {"gone.WXD"}, Outcome::Message, "Cannot read the basic-data file"},
        {"a folder", {"charts"}, Outcome::Message, "is a folder, not an image file"},
        {"a text file named .jpg", {"notes.jpg"}, Outcome::Message, "notes.jpg"},
        {"two files", {"scan.jpg", saved}, Outcome::Message, "one chart at a time"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // A fresh window each time, as each run of the program has.
        form.reset();
        dialogs = std::make_unique<ScriptedDialogs>();
        form = std::make_unique<TForm1>(dialogs.get());
        form->show();
        const CommandLineRequest request = ParseCommandLine(c.Arguments);
        if (c.Expected == Outcome::Resumed) dialogs->ExpectMessage(kVerifyCirclesMessage);
        if (c.Expected == Outcome::Message) dialogs->ExpectMessage(QString());
        OpenFromCommandLine(*form, request);
        // No file dialog was asked for: every dialog the script did not expect fails the test.
        ASSERT_TRUE(dialogs->Done());
        EXPECT_TRUE(form->isVisible());
        switch (c.Expected) {
        case Outcome::Image:
            EXPECT_TRUE(S().ImageLoaded);
            EXPECT_EQ(S().ImageFileName, Path(c.Arguments.first()));
            EXPECT_EQ(S().SourceImage.size(), QSize(300, 200));
            EXPECT_EQ(form->Edit1->text(), c.Arguments.first());
            break;
        case Outcome::Resumed:
            EXPECT_TRUE(S().ImageLoaded);
            EXPECT_EQ(S().ImageFileName, Path(QStringLiteral("b0305.png")));
            EXPECT_EQ(S().GridPointCount, 5);
            EXPECT_TRUE(S().GridComplete);
            EXPECT_EQ(form->ChartTypeRG->ItemIndex(), 0);
            break;
        case Outcome::Message: {
            EXPECT_FALSE(S().ImageLoaded);
            EXPECT_EQ(dialogs->LastType, TMsgDlgType::mtError);
            const QString shown = dialogs->Shown.last();
            EXPECT_TRUE(shown.contains(QString::fromUtf8(c.Message))) << shown.toStdString();
            // The very words the dialogs' route has for the same file.
            if (request.Opens != Open::Nothing) {
                const QString absolute = Path(request.Path);
                EXPECT_EQ(DialogRouteMessages(request.Opens == Open::Saved, absolute), QStringList{shown});
            }
            break;
        }
        }
    }
}

TEST_F(CommandLineOpenTest, AfterwardsTheDialogsAskAgain)
{
    ASSERT_TRUE(TestPicture(300, 200).save(Path(QStringLiteral("first.png"))));
    ASSERT_TRUE(TestPicture(120, 90).save(Path(QStringLiteral("second.png"))));
    OpenFromCommandLine(*form, ParseCommandLine({Path(QStringLiteral("first.png"))}));
    ASSERT_EQ(S().ImageFileName, Path(QStringLiteral("first.png")));

    dialogs->ExpectFile(Path(QStringLiteral("second.png")));
    form->LoadImgBtn->click();
    ASSERT_TRUE(dialogs->Done());
    EXPECT_EQ(S().SourceImage.size(), QSize(120, 90));
    // A basic-data file asked for afterwards goes to its dialog too; cancelled, nothing loads.
    dialogs->ExpectFile(std::nullopt);
    form->LoadSavedBtn->click();
    EXPECT_TRUE(dialogs->Done());
    EXPECT_EQ(S().ImageFileName, Path(QStringLiteral("second.png")));
}

} // namespace
