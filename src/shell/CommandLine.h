#pragma once
// What the program was asked on its command line: a file to open once the window is up, or
// a text to print instead of starting.
#include <QString>
#include <QStringList>

class TForm1;

struct CommandLineRequest {
    enum class Action { Run, Help, Version };
    enum class Open { Nothing, Image, Saved };
    Action What = Action::Run;
    Open Opens = Open::Nothing;
    QString Path;
    /// Why nothing is opened although something was given; shown once the window is up.
    QString Refusal;
};

/// Decides from the arguments alone (the program's name and Qt's own options left out): one
/// file opens as a chart image, or resumes a chart when its name ends in "WXD" as basic-data
/// files do. Whether the file is there and readable is left to the loading itself, so that
/// its messages are the ones the dialogs' route gives.
CommandLineRequest ParseCommandLine(const QStringList& arguments);

/// "--help"'s text and "--version"'s line.
QString CommandLineHelp();
QString CommandLineVersion();

/// Opens what was asked as "Load Image" or "Load Saved" would with that file chosen in its
/// dialog, or shows the refusal. Call with the window up.
void OpenFromCommandLine(TForm1& form, const CommandLineRequest& request);
