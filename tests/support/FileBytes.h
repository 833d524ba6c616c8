#pragma once
// Whole files as bytes, for tests that compare what the program wrote or plant what it reads.
#include <QFile>
#include <QString>

#include <gtest/gtest.h>

#include <string>

/// The file's bytes; a marker naming the path when it cannot be read, so a comparison fails
/// with a clear message.
inline std::string ReadAll(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return "<missing " + path.toStdString() + ">";
    return f.readAll().toStdString();
}

/// Creates or truncates the file with exactly `bytes`; fails the test when it cannot.
inline void WriteAll(const QString& path, const std::string& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(bytes.data(), qint64(bytes.size()));
}
