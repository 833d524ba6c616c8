#include "ScriptedDialogs.h"

#include <gtest/gtest.h>

ScriptedDialogs::~ScriptedDialogs()
{
    EXPECT_TRUE(script_.empty()) << script_.size() << " scripted dialog(s) never shown; next: "
                                 << script_.front().text.toStdString();
}

ScriptedDialogs& ScriptedDialogs::ExpectMessage(const QString& text, int answer)
{
    script_.push_back(Step{false, false, text, answer, std::nullopt, {}});
    return *this;
}

ScriptedDialogs& ScriptedDialogs::ExpectMessagePrefix(const QString& prefix, int answer)
{
    script_.push_back(Step{false, true, prefix, answer, std::nullopt, {}});
    return *this;
}

ScriptedDialogs& ScriptedDialogs::ExpectFile(std::optional<QString> path)
{
    script_.push_back(Step{true, false, {}, mrOK, std::move(path), {}});
    return *this;
}

ScriptedDialogs& ScriptedDialogs::WhileShown(std::function<void()> action)
{
    if (script_.empty())
        ADD_FAILURE() << "WhileShown without a scripted dialog";
    else
        script_.back().during = std::move(action);
    return *this;
}

int ScriptedDialogs::MessageDlg(const QString& text, TMsgDlgType type, TMsgDlgButtons)
{
    Shown << text;
    LastType = type;
    if (script_.empty() || script_.front().file) {
        ADD_FAILURE() << "unexpected message dialog: " << text.toStdString();
        return mrCancel;
    }
    const Step s = script_.front();
    script_.pop_front();
    if (!s.text.isEmpty()) {
        if (s.prefix)
            EXPECT_TRUE(text.startsWith(s.text)) << "message: " << text.toStdString() << "\nexpected start: " << s.text.toStdString();
        else
            EXPECT_EQ(text.toStdString(), s.text.toStdString());
    }
    if (s.during) s.during();
    return s.answer;
}

std::optional<QString> ScriptedDialogs::NextFile(const QString& filter)
{
    LastFilter = filter;
    if (script_.empty() || !script_.front().file) {
        ADD_FAILURE() << "unexpected file dialog (filter " << filter.toStdString() << ")";
        return std::nullopt;
    }
    const Step s = script_.front();
    script_.pop_front();
    if (s.during) s.during();
    return s.path;
}

std::optional<QString> ScriptedDialogs::OpenFileName(const QString&, const QString& filter, const QString& initial)
{
    LastStart = initial;
    return NextFile(filter);
}

std::optional<QString> ScriptedDialogs::SaveFileName(const QString&, const QString& filter, const QString& initial)
{
    LastStart = initial;
    return NextFile(filter);
}
