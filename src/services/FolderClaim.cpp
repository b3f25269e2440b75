#include "services/FolderClaim.h"

#include <QFile>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

std::shared_ptr<FolderClaim> FolderClaim::tryClaim(const QString& folder)
{
    const int descriptor = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        return nullptr;
    if (::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
        ::close(descriptor);
        return nullptr;
    }
    return std::make_shared<FolderClaim>(descriptor);
}

FolderClaim::FolderClaim(int descriptor)
    : m_descriptor(descriptor)
{
}

FolderClaim::~FolderClaim()
{
    ::close(m_descriptor);
}
