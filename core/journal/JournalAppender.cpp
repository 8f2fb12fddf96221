#include "core/journal/JournalAppender.h"

#include "core/files/DataFiles.h"
#include "core/journal/JournalCsv.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace birzha {

namespace {

JournalFailureSink& failureSink()
{
    static JournalFailureSink sink;
    return sink;
}

bool s_failing = false;

// What appendToJournal returns besides an errno (no errno is negative).
constexpr int NotRegularFile = -1;
constexpr int IsFolder = -2;
constexpr int DanglingLink = -3;

QString appendFailure(int error)
{
    switch (error) {
    case NotRegularFile:
        return QStringLiteral("это не обычный файл");
    case IsFolder:
        return QStringLiteral("это папка, а не файл");
    case DanglingLink:
        return QStringLiteral("это ссылка на несуществующий файл");
    default:
        return ioMessage(error);
    }
}

// The journal as this process left it after its last append. A file that still matches needs no
// check before the next one.
struct KnownJournal
{
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = -1;
};
KnownJournal s_known;

// Where the file's last line end of any kind (CR LF, LF or CR) is: the length of its complete lines.
// Read backwards from the end, so only the tail is looked at. Returns 0 or the error.
int completeLength(int fd, off_t size, off_t& complete)
{
    constexpr off_t Block = 4096;
    char block[Block];
    off_t end = size;
    while (end > 0) {
        const off_t start = std::max<off_t>(0, end - Block);
        const qsizetype got = fileio::readAt(fd, block, start, static_cast<qsizetype>(end - start));
        if (got != end - start)
            return got < 0 ? errno : EIO;
        for (off_t i = end - start; i-- > 0;)
            if (block[i] == '\n' || block[i] == '\r') {
                complete = start + i + 1;
                return 0;
            }
        end = start;
    }
    complete = 0;
    return 0;
}

// Opens the journal for appending, creating it when it is not there. A link is followed to the file it
// names, but a link naming nothing is refused rather than made to create its target elsewhere.
// Its descriptor is -1 when it cannot, with the error said in `error`.
fileio::Descriptor openJournalForAppend(const QByteArray& path, int& error)
{
    // O_NONBLOCK: a journal name that is a FIFO or a device does not hold the console up; it is refused.
    constexpr int Flags = O_RDWR | O_APPEND | O_NONBLOCK | O_NOCTTY;
    fileio::Descriptor file(fileio::openRetrying(path, Flags, 0));
    if (file.get() >= 0 || errno != ENOENT) {
        error = file.get() >= 0 ? 0 : errno == EISDIR ? IsFolder : errno;
        return file;
    }
    // O_EXCL never follows a link: a name that is there now (a dangling link) is not created through.
    fileio::Descriptor created(fileio::openRetrying(path, Flags | O_CREAT | O_EXCL, 0666));
    error = created.get() >= 0 ? 0 : errno;
    if (error == EEXIST) {
        struct stat info = {};
        if (::lstat(path.constData(), &info) == 0 && S_ISLNK(info.st_mode))
            error = DanglingLink;
    }
    return created;
}

// Appends the bytes; returns 0 or the error. A journal this process did not just write is checked
// first: one whose last line was torn by a crash is cut back to its last line end, so that the new
// lines start on a line of their own. Only the unterminated tail is ever cut, never a complete line.
int appendToJournal(const QByteArray& lines, JournalFlush flush)
{
    const QByteArray path = QFile::encodeName(dataFilePath(JournalFile));
    int error = 0;
    fileio::Descriptor file = openJournalForAppend(path, error);
    if (file.get() < 0)
        return error;
    const int fd = file.get();
    struct stat info = {};
    QByteArray bytes;
    off_t complete = 0;
    if (::fstat(fd, &info) != 0)
        error = errno;
    else if (S_ISDIR(info.st_mode))
        error = IsFolder;
    else if (!S_ISREG(info.st_mode))
        error = NotRegularFile;
    else if (info.st_size == 0)
        bytes = journalHeader();
    else if (info.st_dev != s_known.device || info.st_ino != s_known.inode || info.st_size != s_known.size) {
        if ((error = completeLength(fd, info.st_size, complete)) == 0 && complete != info.st_size) {
            if (::ftruncate(fd, complete) != 0)
                error = errno;
            else if (complete == 0)
                bytes = journalHeader();
        }
    }
    bytes += lines;
    if (!error && !fileio::writeAll(fd, bytes))
        error = errno;
    if (!error && flush == JournalFlush::Now && ::fdatasync(fd) != 0 && errno != EINVAL)
        error = errno;
    s_known = {};
    if (!error && ::fstat(fd, &info) == 0)
        s_known = {info.st_dev, info.st_ino, info.st_size};
    if (file.close() != 0 && !error) {
        error = errno;
        s_known = {};
    }
    return error;
}

JournalAppendHook& appendHook()
{
    static JournalAppendHook hook;
    return hook;
}

// Tells the append hook when the append is over, however it ended.
struct AppendNotice
{
    AppendNotice() = default;
    AppendNotice(const AppendNotice&) = delete;
    AppendNotice& operator=(const AppendNotice&) = delete;
    ~AppendNotice()
    {
        if (appendHook())
            appendHook()();
    }
};

bool s_writable = true;

} // namespace

void setJournalWritable(bool writable)
{
    s_writable = writable;
}

void journal(const std::vector<JournalEvent>& events, JournalFlush flush)
{
    if (events.empty() || !s_writable)
        return;
    const AppendNotice notice;
    const int error = appendToJournal(journalLines(events), flush);
    if (!error) {
        s_failing = false;
        return;
    }
    if (std::exchange(s_failing, true))
        return;
    if (failureSink())
        failureSink()(QStringLiteral("Журнал операций «%1» не записан: %2. Действие выполнено.")
                          .arg(JournalFile, appendFailure(error)),
                      QStringLiteral("Следующие записи журнал примет, когда запись снова станет возможной; об "
                                     "ошибках до тех пор сообщения не будет."));
}

JournalAppendHook setJournalAppendHook(JournalAppendHook hook)
{
    return std::exchange(appendHook(), std::move(hook));
}

JournalFailureSink setJournalFailureSink(JournalFailureSink sink)
{
    s_failing = false;
    return std::exchange(failureSink(), std::move(sink));
}

} // namespace birzha
