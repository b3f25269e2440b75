/*
 * Small file helpers shared by the library tests: whole-file reads and writes checked with gtest,
 * permission bits, and folder listings.
 */
#include "LibraryFiles.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <sys/stat.h>

QByteArray readBytes(const QString& path)
{
    QFile file(path);
    // EXPECT rather than ASSERT, because ASSERT can only return from a function returning void.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

void writeBytes(const QString& path, const QByteArray& bytes)
{
    // Creates the parent folders first, so tests can write deep paths inside a fresh temporary
    // folder.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

mode_t permissions(const QString& path)
{
    struct stat status { };
    // lstat reports on a symbolic link itself, not on its target.
    EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &status), 0) << path.toStdString();
    // 07777 keeps the permission, set-id and sticky bits and drops the file type bits.
    return status.st_mode & 07777;
}

QStringList entriesOf(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}
