#pragma once
// Gives each test a fresh working folder, made current for the test's duration,
// because the program writes its diagnostic files into the current folder.
#include <QDir>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

class TempDirTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        previous_ = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(dir_.path()));
    }
    void TearDown() override { QDir::setCurrent(previous_); }

    /// Absolute path of `name` inside the test's folder.
    QString Path(const QString& name) const { return dir_.filePath(name); }
    QString Folder() const { return dir_.path(); }

private:
    QTemporaryDir dir_;
    QString previous_;
};
