#pragma once

#include <QString>
#include <memory>

// A claim on a dictation's folder in the recovery area: an exclusive lock on
// the folder that lasts as long as the object. A dictation's recording claims
// its folder from the moment the folder exists until its text is safe, so a
// second copy of the application that starts meanwhile leaves it alone
// instead of recovering a recording that is still being made or saved. The
// system drops the claim of a process that ends, however it ends.
class FolderClaim {
public:
    // Claims `folder`; answers null when someone else holds it or it cannot
    // be opened.
    static std::shared_ptr<FolderClaim> tryClaim(const QString& folder);

    explicit FolderClaim(int descriptor);
    FolderClaim(const FolderClaim&) = delete;
    FolderClaim& operator=(const FolderClaim&) = delete;
    ~FolderClaim();

private:
    int m_descriptor;
};
