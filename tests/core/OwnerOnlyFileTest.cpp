/*
 * Tests for OwnerOnlyFile. They check that a file made by createUnique is already mode 0600 and
 * empty under a zero umask, and that createFolders makes each level 0700. They check that
 * replaceAtomically writes all bytes, sets 0600 and leaves no extra entry, that failures throw
 * FileSystemError with the errno and the path, and how parentFolder splits paths.
 */
#include "core/OwnerOnlyFile.h"

#include "LibraryFiles.h"
#include "core/FileSystemError.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Runs `work` with the given umask and puts the previous one back.
template <typename Work> void withUmask(mode_t mask, Work work)
{
    const mode_t previous = ::umask(mask);
    // An ASSERT failing inside work only returns from the lambda, so the old umask is still put
    // back.
    work();
    ::umask(previous);
}

} // namespace

TEST(OwnerOnlyFileTest, ANewFileIsOwnerOnlyBeforeItsFirstByteWhateverTheUmask)
{
    QTemporaryDir temporary;
    // With umask 0 nothing is masked off, so 0600 can only come from the mode the code itself
    // sets.
    withUmask(0, [&] {
        const OwnerOnlyFile::Created created = OwnerOnlyFile::createUnique(temporary.path(), QStringLiteral(".lib."));
        struct stat status { };
        ASSERT_EQ(::fstat(created.descriptor, &status), 0);
        // 07777 keeps the permission bits and drops the file-type bits of st_mode.
        EXPECT_EQ(status.st_mode & 07777, 0600u);
        EXPECT_EQ(status.st_size, 0);
        EXPECT_TRUE(QFileInfo(created.path).fileName().startsWith(".lib."));
        EXPECT_EQ(QFileInfo(created.path).path(), temporary.path());
        ::close(created.descriptor);

        OwnerOnlyFile::createFolders(temporary.path() + QStringLiteral("/x/y"));
        EXPECT_EQ(permissions(temporary.path() + QStringLiteral("/x")), 0700u);
        EXPECT_EQ(permissions(temporary.path() + QStringLiteral("/x/y")), 0700u);
    });
}

TEST(OwnerOnlyFileTest, ReplacingKeepsTheFileWholeAndOwnerOnly)
{
    QTemporaryDir temporary;
    const QString path = temporary.path() + QStringLiteral("/data.json");
    writeBytes(path, "old");
    // The old file is readable by others, so the later 0600 shows the mode is not carried over
    // from it.
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther));
    const QByteArray big(3 * 1024 * 1024, 'x');
    OwnerOnlyFile::replaceAtomically(path, big);
    EXPECT_EQ(readBytes(path), big);
    EXPECT_EQ(permissions(path), 0600u);
    // A single entry means no temporary sibling is left after the rename.
    EXPECT_EQ(entriesOf(temporary.path()), QStringList { "data.json" });
}

TEST(OwnerOnlyFileTest, FailuresNameThePathAndTheReason)
{
    QTemporaryDir temporary;
    const QString file = temporary.path() + QStringLiteral("/plain");
    writeBytes(file, "x");
    try {
        OwnerOnlyFile::createFolders(file + QStringLiteral("/sub"));
        ADD_FAILURE() << "created a folder inside a file";
    } catch (const FileSystemError& error) {
        // ENOTDIR because a component of the path is a regular file.
        EXPECT_EQ(error.errorCode(), ENOTDIR);
        EXPECT_TRUE(error.description().contains(file)) << error.what();
    }
    EXPECT_THROW(OwnerOnlyFile::createUnique(temporary.path() + QStringLiteral("/missing"), QStringLiteral("a")),
        FileSystemError);
    EXPECT_THROW(
        OwnerOnlyFile::replaceAtomically(temporary.path() + QStringLiteral("/missing/f"), "x"), FileSystemError);
}

TEST(OwnerOnlyFileTest, ParentFolderOfPaths)
{
    EXPECT_EQ(OwnerOnlyFile::parentFolder(QStringLiteral("/a/b/c.json")), "/a/b");
    EXPECT_EQ(OwnerOnlyFile::parentFolder(QStringLiteral("/c.json")), "/");
    // A bare name with no slash gets "." as its folder.
    EXPECT_EQ(OwnerOnlyFile::parentFolder(QStringLiteral("c.json")), ".");
}
