#include "window/uTimeInterval.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TTimeIntervalFrm::TTimeIntervalFrm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TimeIntervalFrm"));
    setWindowTitle(QStringLiteral("Grid Options Form"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(320, 290);

    TimeIntervalRG =
        new TRadioGroup(QStringLiteral("Select Display Time Interval"),
                        {QStringLiteral("15 minutes"), QStringLiteral("30 minutes"), QStringLiteral("1 hour"),
                         QStringLiteral("2 hours"), QStringLiteral("6 hours"), QStringLiteral("12 hours")},
                        this);
    TimeIntervalRG->setObjectName(QStringLiteral("TimeIntervalRG"));
    TimeIntervalRG->setGeometry(16, 12, 170, 170);

    LineWidthRG =
        new TRadioGroup(QStringLiteral("Line Width"),
                        {QStringLiteral("1 Pixel"), QStringLiteral("2 Pixels"), QStringLiteral("3 Pixels")}, this);
    LineWidthRG->setObjectName(QStringLiteral("LineWidthRG"));
    LineWidthRG->setGeometry(200, 12, 104, 100);
    LineWidthRG->SetItemIndex(0);

    auto* stepLabel = new QLabel(QStringLiteral("Value step between printed lines:"), this);
    stepLabel->setGeometry(16, 194, 200, 24);
    ValueStepEdit = new QLineEdit(this);
    ValueStepEdit->setObjectName(QStringLiteral("ValueStepEdit"));
    ValueStepEdit->setGeometry(220, 194, 84, 24);
    stepLabel->setBuddy(ValueStepEdit);

    TimeIntervalOKBtn = new QPushButton(QStringLiteral("OK"), this);
    TimeIntervalOKBtn->setObjectName(QStringLiteral("TimeIntervalOKBtn"));
    TimeIntervalOKBtn->setGeometry(120, 246, 80, 28);
    TimeIntervalOKBtn->setDefault(true);
    connect(TimeIntervalOKBtn, &QPushButton::clicked, this, &QDialog::accept);

    CancelTimeBtn = new QPushButton(QStringLiteral("Cancel"), this);
    CancelTimeBtn->setObjectName(QStringLiteral("CancelTimeBtn"));
    CancelTimeBtn->setGeometry(224, 246, 80, 28);
    connect(CancelTimeBtn, &QPushButton::clicked, this, &QDialog::reject);
}
