#include "core/DataFolder.h"

#include <QDir>
#include <QLockFile>
#include <QSysInfo>

namespace birzha {

QString dataFolderLockName()
{
    return QStringLiteral(".birzha.lock");
}

DataFolderLock::DataFolderLock() = default;

DataFolderLock::~DataFolderLock() = default;

DataFolderLock::Result DataFolderLock::take(QString* reason)
{
    m_lock = std::make_unique<QLockFile>(QDir::current().absoluteFilePath(dataFolderLockName()));
    // Only a dead holder makes a lock stale, however old it is: a console may run for days.
    m_lock->setStaleLockTime(0);
    if (m_lock->tryLock(0))
        return Result::Taken;
    const QLockFile::LockError error = m_lock->error();
    if (error == QLockFile::LockFailedError) {
        qint64 pid = 0;
        QString host;
        QString application;
        QString who;
        if (m_lock->getLockInfo(&pid, &host, &application)) {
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
