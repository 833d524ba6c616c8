#include "platform/Dialogs.h"
#include "platform/UserSettings.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QSettings>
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
    // The program asks its own question (append or overwrite) about an existing file.
    const QString f = QFileDialog::getSaveFileName(parent_, title, initial, ToQtFilter(filter), nullptr,
                                                   QFileDialog::DontConfirmOverwrite);
    if (f.isEmpty()) return std::nullopt;
    return f;
}

namespace {

const QString kAnyDialog = QStringLiteral("Folders/AnyDialog");

} // namespace

QString DialogStartPath(const QString& fileName, const QString& folder)
{
    const QFileInfo file(fileName);
    if (!fileName.isEmpty() && file.isAbsolute() && file.absoluteDir().exists()) return fileName;
    if (folder.isEmpty() || !QDir(folder).exists()) return fileName;
    return fileName.isEmpty() ? folder : QDir(folder).filePath(file.fileName());
}

QString RememberedFolder(const QString& key)
{
    const QSettings settings = UserSettings();
    const QString own = settings.value(QStringLiteral("Folders/") + key).toString();
    return own.isEmpty() ? settings.value(kAnyDialog).toString() : own;
}

void RememberFolder(const QString& key, const QString& folder)
{
    QSettings settings = UserSettings();
    settings.setValue(QStringLiteral("Folders/") + key, folder);
    settings.setValue(kAnyDialog, folder);
}

bool TFileDialog::Execute()
{
    if (!service_) return false;
    const QString start = RememberAs.isEmpty() ? FileName : DialogStartPath(FileName, RememberedFolder(RememberAs));
    const auto chosen = kind_ == Kind::Open ? service_->OpenFileName(Title, Filter, start)
                                            : service_->SaveFileName(Title, Filter, start);
    if (!chosen) return false;
    FileName = *chosen;
    if (!RememberAs.isEmpty()) RememberFolder(RememberAs, QFileInfo(FileName).absolutePath());
    return true;
}
