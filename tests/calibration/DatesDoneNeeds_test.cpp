// A disabled "Done" on the dates panel says what it is waiting for.
#include "FormActions.h"
#include "FormFixture.h"
#include "calibration/DateEntry.h"

#include <QPainter>

namespace {

const QString kDateFormat = QStringLiteral("dd/mm/yyyyy hh:mm");
const QString kNamedTip = QStringLiteral("\"Line Color\" is on \"?\"");
const QString kSampleTip = QStringLiteral("click its swatch");
const QString kWhiteTip = QStringLiteral("pure white");

TEST(DatesDoneNeedsTest, EachMissingItemIsNamed)
{
    const TColor paper = RGBToColor(248, 246, 236), grid = RGBToColor(205, 120, 70);
    struct Case {
        const char* What;
        TColor Line, Back, Grid;
        ColorSamplesTaken Taken;
        const char* Text;
        bool White;
    } cases[] = {
        {"nothing yet, line on ?", clWhite, 0, 0, {}, "Done needs a named line colour; paper, grid and line samples", false},
        {"all sampled, line on ?", clWhite, paper, grid, {true, true, true}, "Done needs a named line colour", false},
        {"named, no paper", clRed, paper, grid, {false, true, true}, "Done needs a paper sample", false},
        {"named, no grid", clRed, paper, grid, {true, false, true}, "Done needs a grid sample", false},
        {"named, no line", clBlue, paper, grid, {true, true, false}, "Done needs a line sample", false},
        {"named, paper and line missing", clLime, paper, grid, {false, true, false}, "Done needs paper and line samples", false},
        {"white paper counts as none", clRed, clWhite, grid, {true, true, true}, "Done needs a paper sample", true},
        {"white grid counts as none", clWhite, paper, clWhite, {true, true, true},
         "Done needs a named line colour; a grid sample", true},
        {"black is a named colour", clBlack, paper, grid, {true, true, true}, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        const DatesDoneNeeds n = FindDatesDoneNeeds(c.Line, c.Back, c.Grid, c.Taken);
        EXPECT_EQ(DatesDoneNeedsText(n).toStdString(), c.Text);
        EXPECT_EQ(n.Any(), *c.Text != 0);
        const QString tip = DatesDoneNeedsTip(n);
        EXPECT_EQ(tip.isEmpty(), !n.Any());
        EXPECT_TRUE(tip.startsWith(DatesDoneNeedsText(n))) << tip.toStdString();
        EXPECT_EQ(tip.contains(kNamedTip), n.NamedLineColor) << tip.toStdString();
        EXPECT_EQ(tip.contains(kSampleTip), n.Paper || n.Grid || n.Line) << tip.toStdString();
        EXPECT_EQ(tip.contains(kWhiteTip), c.White) << tip.toStdString();
    }
}

class DatesDoneFormTest : public FormTest {
protected:
    void Sample(TImageView* swatch, QPoint at)
    {
        form->BGColorImageClick(swatch);
        ClickImage(*form, at.x(), at.y());
    }
    QString Tip() { return form->DoneDatesBtn->toolTip(); }
    QString Hint() { return form->Label6->text(); }

    // TestPicture(400, 300): paper, a red block and the dark diagonal.
    const QPoint paper{300, 50}, block{120, 90}, ink{200, 150};
};

// The operator's way through the colours with "Line Color" left on "?": the button and the
// hint label say at every step what is still missing, and the named colour opens it.
TEST_F(DatesDoneFormTest, DisabledDoneTellsWhatIsMissing)
{
    // The first window keeps its hint label; the tooltip already says everything.
    EXPECT_FALSE(form->DoneDatesBtn->isEnabled());
    EXPECT_EQ(Hint(), kDateFormat);
    EXPECT_TRUE(Tip().startsWith(QStringLiteral("Done needs a named line colour; paper, grid and line samples.")))
        << Tip().toStdString();

    LoadImage(WriteImage(TestPicture(400, 300), QStringLiteral("chart.png")));
    struct Step {
        TImageView* TForm1::*Swatch;
        QPoint At;
        const char* Needs;
    } steps[] = {
        {nullptr, {}, "Done needs a named line colour; paper, grid and line samples"},
        {&TForm1::BGColorImage, paper, "Done needs a named line colour; grid and line samples"},
        {&TForm1::GridColorImage, block, "Done needs a named line colour; a line sample"},
        {&TForm1::LineColorImage, ink, "Done needs a named line colour"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.Needs);
        if (s.Swatch) Sample(form.get()->*s.Swatch, s.At);
        EXPECT_FALSE(form->DoneDatesBtn->isEnabled());
        EXPECT_EQ(Hint().toStdString(), s.Needs);
        EXPECT_TRUE(Tip().startsWith(QString::fromLatin1(s.Needs) + QLatin1Char('.'))) << Tip().toStdString();
        EXPECT_TRUE(Tip().contains(kNamedTip));
    }

    // Naming the colour is the last thing missing: "Done" opens at once and has nothing to say.
    const QRect hintPlace = form->Label6->geometry();
    form->LineColorRG->SetItemIndex(0);
    form->LineColorRGClick();
    EXPECT_TRUE(form->DoneDatesBtn->isEnabled());
    EXPECT_TRUE(S().ColorsReady);
    EXPECT_EQ(Tip(), QString());
    EXPECT_EQ(Hint(), kDateFormat);
    EXPECT_EQ(form->Label6->geometry(), QRect(170, 6, 140, 17));
    EXPECT_NE(hintPlace, form->Label6->geometry());

    // A new chart: its own samples are missing until a swatch click lets the kept colours pass.
    LoadImage(WriteImage(TestPicture(500, 300), QStringLiteral("next.png")));
    EXPECT_FALSE(form->DoneDatesBtn->isEnabled());
    EXPECT_EQ(Hint(), QStringLiteral("Done needs paper, grid and line samples"));
    form->BGColorImageClick(form->BGColorImage);
    EXPECT_TRUE(form->DoneDatesBtn->isEnabled());
    EXPECT_EQ(Hint(), kDateFormat);
}

// White paper reads as "no sample" to the colour check: the button says so, and a better
// sample opens it without another swatch click.
TEST_F(DatesDoneFormTest, PureWhitePaperIsNamedAsMissing)
{
    QImage chart = TestPicture(400, 300);
    {
        QPainter p(&chart);
        p.fillRect(QRect(paper - QPoint(8, 8), QSize(17, 17)), Qt::white); // wider than the sampler's square
    }
    LoadImage(WriteImage(chart, QStringLiteral("white.png")));
    Sample(form->BGColorImage, paper);
    ASSERT_EQ(S().BackColor, clWhite);
    Sample(form->GridColorImage, block);
    Sample(form->LineColorImage, ink);
    form->LineColorRG->SetItemIndex(3);
    form->LineColorRGClick();
    EXPECT_FALSE(form->DoneDatesBtn->isEnabled());
    EXPECT_EQ(Hint(), QStringLiteral("Done needs a paper sample"));
    EXPECT_TRUE(Tip().contains(kWhiteTip)) << Tip().toStdString();

    Sample(form->BGColorImage, QPoint(380, 20));
    EXPECT_NE(S().BackColor, clWhite);
    EXPECT_TRUE(form->DoneDatesBtn->isEnabled());
    EXPECT_EQ(Tip(), QString());
}

} // namespace
