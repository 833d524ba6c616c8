// The station panel on every chart type: each "Line Color" choice, "?" above all, can be seen
// and clicked; the pluviogram's "Spike Value" box hides nothing.
#include "FormFixture.h"

#include <QRadioButton>
#include <QtTest/QTest>

namespace {

class StationPanelTest : public FormTest {};

TEST_F(StationPanelTest, QuestionMarkLineColourReachableOnEveryChartType)
{
    LoadImage(WriteImage(TestPicture(400, 200), QStringLiteral("chart.png")));
    ASSERT_TRUE(S().ImageLoaded);
    TRadioGroup& line = *form->LineColorRG;
    for (int type = 0; type < 4; ++type) {
        SCOPED_TRACE(type);
        form->ChartTypeRG->SetItemIndex(type);
        form->ChartTypeRG->OnClick();
        EXPECT_EQ(form->SpikeValueRG->isVisible(), type == 3);
        for (int item = 0; item < line.Count(); ++item) {
            QRadioButton* b = line.Button(item);
            ASSERT_TRUE(b->isVisible());
            // Nothing of the panel lies over the choice: the topmost widget at its centre is it.
            const QPoint at = b->mapTo(form->Panel1, QPoint(6, b->height() / 2));
            QWidget* top = form->Panel1->childAt(at);
            EXPECT_TRUE(top == b || b->isAncestorOf(top))
                << "item " << item << " is covered by " << (top ? top->objectName().toStdString() : "nothing");
        }
        // The spike choice's own items show whole, inside the panel.
        if (type == 3) {
            const QRect spike = form->SpikeValueRG->geometry();
            EXPECT_TRUE(form->Panel1->rect().contains(spike));
            EXPECT_FALSE(spike.intersects(line.geometry()));
            for (QWidget* w : {static_cast<QWidget*>(form->LoadImgBtn), static_cast<QWidget*>(form->ExitBtn)})
                EXPECT_FALSE(spike.intersects(w->geometry())) << w->objectName().toStdString();
            for (int i = 0; i < form->SpikeValueRG->Count(); ++i) {
                const QRect item = form->SpikeValueRG->Button(i)->geometry();
                EXPECT_TRUE(form->SpikeValueRG->rect().contains(item)) << i;
                EXPECT_GE(item.height(), form->SpikeValueRG->Button(i)->minimumSizeHint().height()) << i;
            }
        }
        // Clicked, "?" is chosen.
        line.SetItemIndex(0);
        QTest::mouseClick(line.Button(4), Qt::LeftButton, {}, QPoint(6, line.Button(4)->height() / 2));
        EXPECT_EQ(line.ItemIndex(), 4);
    }
}

} // namespace
