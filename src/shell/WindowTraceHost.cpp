#include "shell/WindowTraceHost.h"

#include "shell/uVellum.h"

#include <QAction>
#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

const QString kLostTraceMessage =
    QStringLiteral("Program could not follow trace\n Please check the selected line color\n and re-scan");

Canvas& WindowTraceHost::Display() { return form_.Image1->GetCanvas(); }

void WindowTraceHost::SetProgress(int percent)
{
    form_.ProgressBar1->setValue(percent);
    const QString caption = QStringLiteral("Progress: %1%").arg(form_.ProgressBar1->value());
    if (form_.Label7->text() != caption) form_.Label7->setText(caption);
}

void WindowTraceHost::ShowColumn(int x) { form_.Label14->setText(QString::number(x)); }

void WindowTraceHost::ProcessEvents() { QApplication::processEvents(); }

void WindowTraceHost::Diagnostic(const std::string& line) { form_.WriteDiagnostic(line); }

void WindowTraceHost::TraceCancelled()
{
    form_.ProgressBar1->setValue(0);
    form_.Image1->unsetCursor();
}

void WindowTraceHost::TraceLost()
{
    form_.Dialogs().MessageDlg(kLostTraceMessage, TMsgDlgType::mtError, mbOK);
    form_.ActionMsgPanel->hide();
    form_.Timer1->stop();
    form_.ScanCancelBtn->hide();
    form_.Image1->unsetCursor();
}

void WindowTraceHost::TraceFinished()
{
    form_.TimePanel->show();
    form_.ShowSpreadsheetOutputMI->setEnabled(true);
}
