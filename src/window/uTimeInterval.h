#pragma once
// The grid-options dialog: the time step of the overlay and the series, the overlay's line width,
// and the value step between the chart's printed value lines.
#include "platform/Widgets.h"

#include <QDialog>

class QLineEdit;
class QPushButton;

class TTimeIntervalFrm : public QDialog {
    Q_OBJECT
public:
    explicit TTimeIntervalFrm(QWidget* parent = nullptr);

    TRadioGroup* TimeIntervalRG;
    TRadioGroup* LineWidthRG;
    QLineEdit* ValueStepEdit; ///< empty: the step as counted on the chart
    QPushButton* TimeIntervalOKBtn;
    QPushButton* CancelTimeBtn;
};

/// Minutes of each TimeIntervalRG item.
constexpr int kIntervalTable[6] = {15, 30, 60, 120, 360, 720};
