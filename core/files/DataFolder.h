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
        ReadOnly,    // the operator may not write the folder at all: the console may only show it
        Failed,      // the lock cannot be taken for another reason (a full disk, a lock that is no
                     // lock file): the console must not start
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
