#pragma once
// The grid-options dialog: the time step of the overlay and the series, and the overlay's line width.
#include "platform/Widgets.h"

#include <QDialog>

class QPushButton;

class TTimeIntervalFrm : public QDialog {
    Q_OBJECT
public:
    explicit TTimeIntervalFrm(QWidget* parent = nullptr);

    TRadioGroup* TimeIntervalRG;
    TRadioGroup* LineWidthRG;
    QPushButton* TimeIntervalOKBtn;
    QPushButton* CancelTimeBtn;
};

/// Minutes of each TimeIntervalRG item.
constexpr int kIntervalTable[6] = {15, 30, 60, 120, 360, 720};
