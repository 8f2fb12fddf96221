#include "core/DataFolder.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QSysInfo>

namespace birzha {

QString dataFolderLockName()
{
    return QStringLiteral(".birzha.lock");
}

DataFolderLock::DataFolderLock() = default;

DataFolderLock::~DataFolderLock() = default;

namespace {

// How long a lock file may stay without its holder's name before it counts as left over.
constexpr qint64 NamelessLockSeconds = 5;

bool unreadableLockIsLeftOver()
{
    const QFileInfo lock(QDir::current().absoluteFilePath(dataFolderLockName()));
    const QDateTime changed = lock.lastModified();
    return lock.isFile() && changed.isValid() &&
           qAbs(changed.secsTo(QDateTime::currentDateTime())) > NamelessLockSeconds;
}

} // namespace

DataFolderLock::Result DataFolderLock::take(QString* reason)
{
    m_lock = std::make_unique<QLockFile>(QDir::current().absoluteFilePath(dataFolderLockName()));
    // Only a dead holder makes a lock stale, however old it is: a console may run for days.
    m_lock->setStaleLockTime(0);
    if (m_lock->tryLock(0))
        return Result::Taken;
    qint64 pid = 0;
    QString host;
    QString application;
    const bool named = m_lock->getLockInfo(&pid, &host, &application);
    if (m_lock->error() == QLockFile::LockFailedError && !named && unreadableLockIsLeftOver()) {
        // A lock that names no holder was left by a console that died while writing it, or by a
        // power cut before its text reached the disk: nobody can ever release it, so it is taken
        // over. A console starting this very moment writes its name within a blink, so only a lock
        // that stayed nameless for a while counts.
        m_lock->removeStaleLockFile();
        if (m_lock->tryLock(0))
            return Result::Taken;
    }
    const QLockFile::LockError error = m_lock->error();
    if (error == QLockFile::LockFailedError) {
        QString who;
        if (named) {
            who = QStringLiteral(" (процесс %1").arg(pid);
            if (!host.isEmpty() && host != QSysInfo::machineHostName())
                who += QStringLiteral(" на компьютере %1").arg(host);
            who += u')';
        }
        *reason = QStringLiteral("Папка данных уже открыта другой копией программы%1").arg(who);
        m_lock.reset();
        return Result::HeldByOther;
    }
    *reason = QStringLiteral("В папке данных «%1» нельзя создать файл блокировки «%2» (%3): изменения в файлах "
                             "сохранить не удастся")
                  .arg(QDir::currentPath(), dataFolderLockName(),
                       error == QLockFile::PermissionError ? QStringLiteral("доступ запрещен")
                                                           : QStringLiteral("ошибка ввода-вывода"));
    m_lock.reset();
    return Result::NotPossible;
}

void DataFolderLock::release()
{
    if (m_lock)
        m_lock->unlock();
    m_lock.reset();
}

bool DataFolderLock::held() const
{
    return m_lock && m_lock->isLocked();
}

} // namespace birzha
