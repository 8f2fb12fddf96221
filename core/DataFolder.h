#pragma once

#include <QString>
#include <memory>

class QLockFile;

namespace birzha {

// The lock that keeps one console per data folder: a lock file in the current directory, held for
// the life of the console. A lock left by a console that crashed is taken over.
class DataFolderLock
{
public:
    DataFolderLock();
    ~DataFolderLock();
    DataFolderLock(const DataFolderLock&) = delete;
    DataFolderLock& operator=(const DataFolderLock&) = delete;

    enum class Result {
        Taken,       // this console holds the folder
        HeldByOther, // another running console holds it: this one must not start
        NotPossible, // no lock file can be made (a folder the operator may not write)
    };
    // Tries once, without waiting. `reason` says why the lock was not taken.
    Result take(QString* reason);
    void release();
    bool held() const;

private:
    std::unique_ptr<QLockFile> m_lock;
};

// The name of the lock file in the data folder.
QString dataFolderLockName();

} // namespace birzha
