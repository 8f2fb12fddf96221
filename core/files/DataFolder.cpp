#include "core/files/DataFolder.h"

#include "core/files/FileAccess.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSysInfo>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

// What is wrong with a lock file that names no holder, when it is no ordinary lock file; empty when it
// is one (a console writing its name this very moment).
QString brokenLock()
{
    const QString name = dataFolderLockName();
    const QByteArray native = QFile::encodeName(name);
    struct stat info = {};
    if (::lstat(native.constData(), &info) != 0)
        return {};
    if (S_ISDIR(info.st_mode))
        return QStringLiteral("На месте файла блокировки «%1» в папке данных «%2» находится папка. Программа не "
                              "запущена: удалите или переименуйте эту папку и запустите программу снова.")
            .arg(name, QDir::currentPath());
    if (!S_ISREG(info.st_mode))
        return QStringLiteral("Файл блокировки «%1» в папке данных «%2» — не обычный файл. Программа не запущена: "
                              "удалите его и запустите программу снова.")
            .arg(name, QDir::currentPath());
    const fileio::Descriptor file(fileio::openToRead(native));
    if (file.get() < 0)
        return QStringLiteral("Файл блокировки «%1» в папке данных «%2» нельзя прочитать (%3), поэтому неизвестно, "
                              "открыта ли папка другой копией программы. Программа не запущена: если другой копии "
                              "нет, удалите этот файл и запустите программу снова.")
            .arg(name, QDir::currentPath(), ioMessage(errno));
    return {};
}

// Why the lock file cannot be written, found by trying as the lock does: the system's own error.
QString writeFailure()
{
    const QByteArray native = QFile::encodeName(dataFolderLockName());
    fileio::Descriptor file(fileio::openRetrying(native, O_WRONLY | O_CREAT | O_EXCL, 0644));
    if (file.get() < 0)
        return ioMessage(errno);
    const char probe[64] = {};
    int error = fileio::writeAll(file.get(), QByteArrayView(probe, sizeof probe)) ? 0 : errno;
    if (!error && ::fdatasync(file.get()) != 0 && errno != EINVAL)
        error = errno;
    file.close();
    ::unlink(native.constData());
    return error ? ioMessage(error) : QStringLiteral("ошибка ввода-вывода");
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
    if (error == QLockFile::LockFailedError && !named) {
        if (const QString broken = brokenLock(); !broken.isEmpty()) {
            *reason = broken;
            m_lock.reset();
            return Result::Failed;
        }
    }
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
    m_lock.reset();
    if (error == QLockFile::PermissionError) {
        // Nothing can be written in such a folder, so no second console can spoil it.
        *reason = QStringLiteral("Папка данных «%1» открыта только для чтения: в нее нельзя писать (файл блокировки "
                                 "«%2» не создан, доступ запрещен), поэтому никакие изменения и журнал операций не "
                                 "сохраняются")
                      .arg(QDir::currentPath(), dataFolderLockName());
        return Result::ReadOnly;
    }
    // Another console could take the folder as soon as the lock can be made (space freed): this one
    // must not work without it.
    *reason = QStringLiteral("В папке данных «%1» нельзя создать файл блокировки «%2» (%3). Программа не запущена: "
                             "устраните причину и запустите ее снова.")
                  .arg(QDir::currentPath(), dataFolderLockName(), writeFailure());
    return Result::Failed;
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
