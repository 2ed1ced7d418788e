#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <optional>

/// Points HOME and the XDG folders at a fresh temporary folder for one test, and captures the log.
/// Everything is put back, and the folder removed, when the test ends.
class TempHomeTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    QString home() const { return m_dir.path(); }
    /// The configuration folder of this test's home (not created).
    QString configFolder() const;
    QString path(const QString &relative) const { return m_dir.filePath(relative); }
    /// Log lines written since the test began, each with its "Tavrenix: " prefix.
    const QStringList &logLines() const { return *m_log; }

private:
    QTemporaryDir m_dir;
    std::map<QByteArray, std::optional<QByteArray>> m_savedEnv;
    std::shared_ptr<QStringList> m_log = std::make_shared<QStringList>();
};

/// Reads a whole file; an empty array when it cannot be read.
QByteArray readFile(const QString &path);
/// Writes a whole file, creating its folder; fails the test when it cannot.
void writeFile(const QString &path, const QByteArray &data);
