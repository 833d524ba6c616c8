#pragma once
// Every question the program asks goes through one service, so tests can answer it.
#include <QString>

#include <memory>
#include <optional>

class QWidget;

enum class TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation };

enum TMsgDlgBtn : unsigned { mbYes = 1, mbNo = 2, mbOK = 4, mbCancel = 8 };
using TMsgDlgButtons = unsigned;

enum TModalResult { mrNone = 0, mrOK = 1, mrCancel = 2, mrYes = 6, mrNo = 7 };

class DialogService {
public:
    virtual ~DialogService() = default;
    /// Shows `text` and returns the button pressed (mrCancel or mrNo when closed otherwise).
    virtual int MessageDlg(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons) = 0;
    /// A file to open under `filter` ("Name|*.ext|..."), or nothing when cancelled.
    virtual std::optional<QString> OpenFileName(const QString& title, const QString& filter,
                                                const QString& initial) = 0;
    virtual std::optional<QString> SaveFileName(const QString& title, const QString& filter,
                                                const QString& initial) = 0;
};

/// The real dialogs: QMessageBox and QFileDialog.
class QtDialogs : public DialogService {
public:
    explicit QtDialogs(QWidget* parent = nullptr) : parent_(parent) {}
    int MessageDlg(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons) override;
    std::optional<QString> OpenFileName(const QString& title, const QString& filter,
                                        const QString& initial) override;
    std::optional<QString> SaveFileName(const QString& title, const QString& filter,
                                        const QString& initial) override;

private:
    QWidget* parent_;
};

/// "Name|*.a;*.b|Other|*.c" becomes Qt's "Name (*.a *.b);;Other (*.c)".
QString ToQtFilter(const QString& filter);

/// The open and save dialogs the window keeps, with the file name the handlers read and set.
class TFileDialog {
public:
    enum class Kind { Open, Save };
    TFileDialog(Kind kind, DialogService* service) : kind_(kind), service_(service) {}
    void SetService(DialogService* service) { service_ = service; }

    QString FileName;
    QString Filter;
    QString Title;
    /// When set, the dialog opens in the folder it (or, failing that, any dialog) last chose
    /// a file in, remembered between runs under this name.
    QString RememberAs;

    /// Runs the dialog; true and FileName set when the operator chose a file.
    bool Execute();

private:
    Kind kind_;
    DialogService* service_;
};

/// Where a file dialog starts: `fileName` itself when it names a file in an existing folder;
/// otherwise its name inside `folder` (just `folder` when there is no name) when that exists.
QString DialogStartPath(const QString& fileName, const QString& folder);

/// The folder a dialog remembered under `key` last chose a file in (any dialog's when it has
/// none of its own); empty when nothing is remembered. Kept in the user's settings.
QString RememberedFolder(const QString& key);
void RememberFolder(const QString& key, const QString& folder);

using TOpenPictureDialog = TFileDialog;
using TOpenDialog = TFileDialog;
using TSaveDialog = TFileDialog;
