#pragma once
// Answers the program's dialogs from a script, in order. A dialog nobody expected,
// or a different text than expected, fails the running test.
#include "platform/Dialogs.h"

#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <optional>

class ScriptedDialogs : public DialogService {
public:
    ~ScriptedDialogs() override;

    /// The next message dialog must show `text` (empty: any text) and gets `answer`.
    ScriptedDialogs& ExpectMessage(const QString& text, int answer = mrOK);
    /// Like ExpectMessage, but only the start of the text is compared.
    ScriptedDialogs& ExpectMessagePrefix(const QString& prefix, int answer = mrOK);
    /// The next file dialog gets `path`, or is cancelled when `path` is nothing.
    ScriptedDialogs& ExpectFile(std::optional<QString> path);
    /// Runs `action` while the dialog scripted last is open, as events would run under a
    /// modal dialog (e.g. a click on the window).
    ScriptedDialogs& WhileShown(std::function<void()> action);

    int MessageDlg(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons) override;
    std::optional<QString> OpenFileName(const QString& title, const QString& filter,
                                        const QString& initial) override;
    std::optional<QString> SaveFileName(const QString& title, const QString& filter,
                                        const QString& initial) override;

    /// Every message shown so far, in order.
    QStringList Shown;
    /// The kind of the last message shown.
    TMsgDlgType LastType = TMsgDlgType::mtInformation;
    /// The filter of the last file dialog.
    QString LastFilter;
    /// Where the last file dialog would have opened (the file or folder it was given).
    QString LastStart;
    /// True when every scripted answer has been used.
    bool Done() const { return script_.empty(); }

private:
    struct Step {
        bool file = false;
        bool prefix = false;
        QString text;
        int answer = mrOK;
        std::optional<QString> path;
        std::function<void()> during;
    };
    std::optional<QString> NextFile(const QString& filter);
    std::deque<Step> script_;
};
