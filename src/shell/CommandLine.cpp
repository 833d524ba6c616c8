#include "shell/CommandLine.h"

#include "shell/uVellum.h"

#include <QFileInfo>
#include <QLoggingCategory>

#ifndef TRACEWISE_VERSION
#error "TRACEWISE_VERSION comes from the project's version in CMakeLists.txt"
#endif

// Silent unless asked for (QT_LOGGING_RULES="tracewise.commandline.info=true"): says what the
// window shows after a file given on the command line, for checks of an installation.
Q_LOGGING_CATEGORY(lcCommandLine, "tracewise.commandline", QtWarningMsg)

namespace {

// Answers the one file dialog that the load asks, with the file given; everything else
// goes to the window's own dialogs, so a failed load says what it says from its dialog.
class GivenFile : public DialogService {
public:
    GivenFile(DialogService& dialogs, QString path) : dialogs_(dialogs), path_(std::move(path)) {}
    int MessageDlg(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons) override
    {
        return dialogs_.MessageDlg(text, type, buttons);
    }
    std::optional<QString> OpenFileName(const QString& title, const QString& filter, const QString& initial) override
    {
        if (answered_) return dialogs_.OpenFileName(title, filter, initial);
        answered_ = true;
        return path_;
    }
    std::optional<QString> SaveFileName(const QString& title, const QString& filter, const QString& initial) override
    {
        return dialogs_.SaveFileName(title, filter, initial);
    }

private:
    DialogService& dialogs_;
    QString path_;
    bool answered_ = false;
};

} // namespace

CommandLineRequest ParseCommandLine(const QStringList& arguments)
{
    using Action = CommandLineRequest::Action;
    CommandLineRequest r;
    QStringList files;
    bool optionsEnded = false;
    for (const QString& a : arguments) {
        if (!optionsEnded && a == QLatin1String("--")) {
            optionsEnded = true;
        } else if (!optionsEnded && (a == QLatin1String("--help") || a == QLatin1String("-h"))) {
            r.What = Action::Help;
            return r;
        } else if (!optionsEnded && a == QLatin1String("--version")) {
            r.What = Action::Version;
        } else if (!optionsEnded && a.startsWith(QLatin1Char('-')) && a.size() > 1) {
            if (r.Refusal.isEmpty())
                r.Refusal =
                    QStringLiteral("Unknown option %1 (tracewise --help lists the options).\nNothing was opened.")
                        .arg(a);
        } else {
            files << a;
        }
    }
    if (r.What != Action::Run) return r;
    if (!r.Refusal.isEmpty()) return r;
    if (files.size() > 1) {
        r.Refusal = QStringLiteral("Tracewise opens one chart at a time: give one chart image or one basic-data "
                                   "file, not %1 files.\nNothing was opened.")
                        .arg(files.size());
        return r;
    }
    if (files.isEmpty()) return r;
    r.Path = files.first();
    r.Opens = r.Path.endsWith(QLatin1String("WXD"), Qt::CaseInsensitive) ? CommandLineRequest::Open::Saved
                                                                         : CommandLineRequest::Open::Image;
    return r;
}

QString CommandLineHelp()
{
    return QStringLiteral("Usage: tracewise [FILE]\n"
                          "Turns scanned drum charts (barograms, thermograms, hygrograms, pluviograms) into time "
                          "series.\n\n"
                          "FILE is a chart image (JPEG, PNG, TIFF, BMP, GIF, WebP), opened as \"Load Image\" would,\n"
                          "or a chart's basic-data file (.WXD), resumed as \"Load Saved\" would.\n\n"
                          "  -h, --help     print this text and exit\n"
                          "      --version  print the version and exit\n");
}

QString CommandLineVersion()
{
    return QStringLiteral("tracewise " TRACEWISE_VERSION "\n");
}

void OpenFromCommandLine(TForm1& form, const CommandLineRequest& request)
{
    if (!request.Refusal.isEmpty()) {
        form.Dialogs().MessageDlg(request.Refusal, TMsgDlgType::mtError, mbOK);
        return;
    }
    if (request.Opens == CommandLineRequest::Open::Nothing) return;
    const bool saved = request.Opens == CommandLineRequest::Open::Saved;
    TFileDialog& dialog = saved ? form.OpenDialog1 : form.OpenPictureDialog1;
    // The dialogs give absolute paths; the basic-data file keeps the image's path as given.
    GivenFile given(form.Dialogs(), QFileInfo(request.Path).absoluteFilePath());
    dialog.SetService(&given);
    if (saved)
        form.LoadSavedBtnClick();
    else
        form.LoadImgBtnClick();
    dialog.SetService(&form.Dialogs());
    qCInfo(lcCommandLine).noquote() << request.Path << "given; the window shows"
                                    << (form.State.ImageLoaded ? form.State.ImageFileName : QStringLiteral("no chart"));
}
