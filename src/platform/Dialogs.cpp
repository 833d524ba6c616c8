#include "platform/Dialogs.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QStringList>

QString ToQtFilter(const QString& filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        out << QStringLiteral("%1 (%2)").arg(parts[i], patterns);
    }
    return out.join(QStringLiteral(";;"));
}

int QtDialogs::MessageDlg(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons)
{
    QMessageBox box(parent_);
    switch (type) {
    case TMsgDlgType::mtWarning: box.setIcon(QMessageBox::Warning); box.setWindowTitle(QObject::tr("Warning")); break;
    case TMsgDlgType::mtError: box.setIcon(QMessageBox::Critical); box.setWindowTitle(QObject::tr("Error")); break;
    case TMsgDlgType::mtInformation: box.setIcon(QMessageBox::Information); box.setWindowTitle(QObject::tr("Information")); break;
    case TMsgDlgType::mtConfirmation: box.setIcon(QMessageBox::Question); box.setWindowTitle(QObject::tr("Confirmation")); break;
    }
    box.setText(text);
    QMessageBox::StandardButtons std;
    if (buttons & mbYes) std |= QMessageBox::Yes;
    if (buttons & mbNo) std |= QMessageBox::No;
    if (buttons & mbOK) std |= QMessageBox::Ok;
    if (buttons & mbCancel) std |= QMessageBox::Cancel;
    if (!std) std = QMessageBox::Ok;
    box.setStandardButtons(std);
    switch (box.exec()) {
    case QMessageBox::Yes: return mrYes;
    case QMessageBox::No: return mrNo;
    case QMessageBox::Ok: return mrOK;
    default: return (buttons & mbCancel) || !(buttons & mbNo) ? mrCancel : mrNo;
    }
}

std::optional<QString> QtDialogs::OpenFileName(const QString& title, const QString& filter, const QString& initial)
{
    const QString f = QFileDialog::getOpenFileName(parent_, title, initial, ToQtFilter(filter));
    if (f.isEmpty()) return std::nullopt;
    return f;
}

std::optional<QString> QtDialogs::SaveFileName(const QString& title, const QString& filter, const QString& initial)
{
    const QString f = QFileDialog::getSaveFileName(parent_, title, initial, ToQtFilter(filter));
    if (f.isEmpty()) return std::nullopt;
    return f;
}

bool TFileDialog::Execute()
{
    if (!service_) return false;
    const auto chosen = kind_ == Kind::Open ? service_->OpenFileName(Title, Filter, FileName)
                                            : service_->SaveFileName(Title, Filter, FileName);
    if (!chosen) return false;
    FileName = *chosen;
    return true;
}
