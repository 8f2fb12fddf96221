#include "core/DataFiles.h"

#include "core/Encoding.h"
#include "core/NumberText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace birzha {

namespace {

constexpr char EndOfData = 26;

// The messages an operator knows from the desktop: the common failures by name, anything
// else by the operating system's error code.
QString ioMessage(int error)
{
    switch (error) {
    case ENOENT:
        return QStringLiteral("File not found");
    case EACCES:
    case EPERM:
        return QStringLiteral("File access denied");
    case EMFILE:
    case ENFILE:
        return QStringLiteral("Too many open files");
    case ENAMETOOLONG:
    case EILSEQ:
        return QStringLiteral("Invalid filename");
    case ENOSPC:
    case EDQUOT:
        return QStringLiteral("Disk full");
    default:
        return QStringLiteral("I/O error %1").arg(error);
    }
}

[[noreturn]] void throwIo(int error)
{
    throw Error(ioMessage(error));
}

class Descriptor
{
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return m_fd; }
    // Closes now so that a failure to close (the last chance to report a failed write) is seen.
    int close()
    {
        const int result = ::close(m_fd);
        m_fd = -1;
        return result;
    }

private:
    int m_fd;
};

QByteArray nativePath(const QString& path)
{
    return QFile::encodeName(path);
}

int openRetrying(const QByteArray& path, int flags, mode_t mode = 0)
{
    int fd;
    do
        fd = ::open(path.constData(), flags | O_CLOEXEC, mode);
    while (fd < 0 && errno == EINTR);
    return fd;
}

// The whole content of a file; throws the I/O message.
QByteArray readAll(const QString& path)
{
    const Descriptor file(openRetrying(nativePath(path), O_RDONLY));
    if (file.get() < 0)
        throwIo(errno);
    QByteArray data;
    struct stat info = {};
    if (::fstat(file.get(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0)
        data.reserve(static_cast<qsizetype>(info.st_size));
    char chunk[65536];
    for (;;) {
        const ssize_t got = ::read(file.get(), chunk, sizeof chunk);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            throwIo(errno);
        }
        if (got == 0)
            break;
        data.append(chunk, static_cast<qsizetype>(got));
    }
    return data;
}

bool writeAll(int fd, const QByteArray& bytes)
{
    const char* p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t done = ::write(fd, p, static_cast<std::size_t>(left));
        if (done < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += done;
        left -= done;
    }
    return true;
}

// One file being replaced: where it lives, what it held, and the temporary file beside it.
struct Replacement
{
    QString path;     // the file itself (a symbolic link is followed)
    QByteArray bytes; // the new content
    bool existed = false;
    mode_t mode = 0;
    QByteArray oldBytes; // kept only when several files change together
    QByteArray temporary;
};

QString resolveTarget(const QString& name)
{
    const QString path = dataFilePath(name);
    const QFileInfo info(path);
    return info.isSymLink() ? info.symLinkTarget() : path;
}

// Writes the new content to a fresh file in the target's folder, flushed to the disk, with the
// permissions of the file it will replace.
void writeTemporary(Replacement& r)
{
    const QFileInfo target(r.path);
    const QString folder = target.dir().path();
    int fd = -1;
    for (int attempt = 0; fd < 0; ++attempt) {
        const QString name = QStringLiteral(".%1.%2-%3.tmp")
                                 .arg(target.fileName())
                                 .arg(::getpid())
                                 .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
        r.temporary = nativePath(folder + u'/' + name);
        fd = openRetrying(r.temporary, O_WRONLY | O_CREAT | O_EXCL, 0666);
        if (fd < 0 && (errno != EEXIST || attempt >= 100)) {
            const int error = errno;
            r.temporary.clear();
            throwIo(error);
        }
    }
    Descriptor file(fd);
    int error = 0;
    if (r.existed && ::fchmod(file.get(), r.mode & 07777) != 0)
        error = errno;
    if (!error && !writeAll(file.get(), r.bytes))
        error = errno;
    // A file system that cannot sync (EINVAL) still holds the data once the file is closed. The data
    // and the size are what the rename needs on the disk; the timestamps need no extra journal write.
    if (!error && ::fdatasync(file.get()) != 0 && errno != EINVAL)
        error = errno;
    if (file.close() != 0 && !error)
        error = errno;
    if (error) {
        ::unlink(r.temporary.constData());
        r.temporary.clear();
        throwIo(error);
    }
}

void discardTemporaries(std::vector<Replacement>& targets)
{
    for (Replacement& r : targets) {
        if (!r.temporary.isEmpty())
            ::unlink(r.temporary.constData());
        r.temporary.clear();
    }
}

// Puts back a file that an earlier rename of the same batch replaced. Best effort: the error
// that stopped the batch is the one reported.
void restore(Replacement& r)
{
    if (!r.existed) {
        ::unlink(nativePath(r.path).constData());
        return;
    }
    Replacement back{r.path, r.oldBytes, true, r.mode, {}, {}};
    try {
        writeTemporary(back);
        if (::rename(back.temporary.constData(), nativePath(r.path).constData()) != 0)
            ::unlink(back.temporary.constData());
    } catch (const Error&) {
    }
}

// A text shown inside a message: on one line and not too long.
QString quoted(const QString& text)
{
    QString shown = text.left(60);
    for (QChar& c : shown)
        if (c == u'\r' || c == u'\n' || c.unicode() == EndOfData)
            c = u' ';
    return text.size() > shown.size() ? shown + u'…' : shown;
}

char* endLine(char* out)
{
    *out++ = '\r';
    *out++ = '\n';
    return out;
}

// Number text as a file holds it, written at out (FloatBytesMax bytes of room). A value whose text
// could not be read back (infinity, or the largest doubles, which round up past the range at fifteen
// digits) is refused, since one such line would make the whole file unreadable.
// `what` names the value in a refusal; it is built only when there is one.
template <class What> char* putNumber(char* out, double value, What&& what)
{
    char* end = floatToBytes(value, out);
    if (!end)
        throw Error(QStringLiteral("%1 нельзя сохранить в файле: разделителя дробной части «%2» нет в кодировке "
                                   "Windows-1251")
                        .arg(what(), decimalSeparator()));
    bool readable = std::isfinite(value);
    if (readable && std::fabs(value) > 1e308) {
        try {
            bytesToFloat(std::string_view(out, static_cast<std::size_t>(end - out)));
        } catch (const Error&) {
            readable = false;
        }
    }
    if (!readable)
        throw Error(QStringLiteral("%1 нельзя сохранить в файле: число %2 вне допустимого диапазона")
                        .arg(what(), floatToText(value)));
    return end;
}

// The refusal of an order whose text a file cannot hold, naming the first such field.
void requireStorableOrder(const zak& order, int n)
{
    if (isStorable(order.time) && isStorable(order.state) && isStorable(order.operation) &&
        isStorable(order.paymentOrder))
        return;
    const QString suffix = QStringLiteral(" (заказ %1)").arg(n);
    requireStorable(order.time, QStringLiteral("Время") + suffix);
    requireStorable(order.state, QStringLiteral("Государство") + suffix);
    requireStorable(order.operation, QStringLiteral("Операция") + suffix);
    requireStorable(order.paymentOrder, QStringLiteral("Номер платежки") + suffix);
}

std::string_view bytesOf(QByteArrayView bytes)
{
    return {bytes.data(), static_cast<std::size_t>(bytes.size())};
}

void loadTable(ResourceTable& table, const QString& name)
{
    LineReader reader(name);
    for (int k = 1; k <= ResourceCount; ++k)
        table[k] = bytesToFloat(bytesOf(reader.readView()));
}

} // namespace

QString dataFilePath(const QString& name)
{
    if (name.isEmpty() || name.contains(u'/'))
        return name;
    const QDir here = QDir::current();
    const QStringList entries =
        here.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    if (entries.contains(name))
        return name;
    for (const QString& entry : entries)
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return entry;
    return name;
}

LineReader::LineReader(const QString& name) : m_data(readAll(dataFilePath(name)))
{
    const qsizetype end = m_data.indexOf(EndOfData);
    if (end >= 0)
        m_data.truncate(end);
}

QByteArrayView LineReader::readView()
{
    if (atEnd())
        return {};
    const char* begin = m_data.constData() + m_pos;
    const qsizetype left = m_data.size() - m_pos;
    const auto* lf = static_cast<const char*>(std::memchr(begin, '\n', static_cast<std::size_t>(left)));
    qsizetype length = lf ? lf - begin : left;
    m_pos += lf ? length + 1 : length;
    // The usual CR before the LF is cut off without a copy; only a line with another CR is rebuilt.
    if (length > 0 && begin[length - 1] == '\r')
        --length;
    if (length <= 0)
        return {begin, 0};
    if (!std::memchr(begin, '\r', static_cast<std::size_t>(length)))
        return {begin, length};
    m_scratch.clear();
    for (qsizetype i = 0; i < length; ++i)
        if (begin[i] != '\r')
            m_scratch += begin[i];
    return m_scratch;
}

QByteArray LineReader::readLine()
{
    return readView().toByteArray();
}

QString LineReader::readText()
{
    return fromCp1251(readView());
}

void replaceFile(const QString& name, const QByteArray& bytes)
{
    replaceFiles({{name, bytes}});
}

void replaceFiles(const std::vector<std::pair<QString, QByteArray>>& files)
{
    std::vector<Replacement> targets;
    targets.reserve(files.size());
    for (const auto& [name, bytes] : files) {
        Replacement r;
        r.path = resolveTarget(name);
        r.bytes = bytes;
        struct stat info = {};
        if (::stat(nativePath(r.path).constData(), &info) == 0 && S_ISREG(info.st_mode)) {
            r.existed = true;
            r.mode = info.st_mode;
            if (files.size() > 1)
                r.oldBytes = readAll(r.path);
        }
        targets.push_back(std::move(r));
    }

    try {
        for (Replacement& r : targets)
            writeTemporary(r);
    } catch (...) {
        discardTemporaries(targets);
        throw;
    }

    for (std::size_t i = 0; i < targets.size(); ++i) {
        Replacement& r = targets[i];
        if (::rename(r.temporary.constData(), nativePath(r.path).constData()) != 0) {
            const int error = errno;
            for (std::size_t j = 0; j < i; ++j)
                restore(targets[j]);
            discardTemporaries(targets);
            throwIo(error);
        }
        r.temporary.clear();
    }
}

// Each text is checked and encoded in one pass into one buffer, sized once; the numbers are formatted
// straight into it.
QByteArray linesBytes(const QStringList& values)
{
    qsizetype size = 0;
    for (const QString& value : values)
        size += value.size() + 2;
    QByteArray out(size, Qt::Uninitialized);
    char* p = out.data();
    for (const QString& value : values) {
        p = encodeStorable(value, p);
        if (!p)
            throw Error(QStringLiteral("Текст «%1» нельзя сохранить в файле: в нем перевод строки или символ, "
                                       "которого нет в кодировке Windows-1251")
                            .arg(quoted(value)));
        p = endLine(p);
    }
    return out;
}

QByteArray ordersBytes(const Exchange& exchange)
{
    if (exchange.nextOrder < 1 || exchange.nextOrder > OrderSlots + 1)
        throw Error(QStringLiteral("Внутренняя ошибка: счетчик заказов равен %1").arg(exchange.nextOrder));
    const int count = exchange.nextOrder - 1;
    qsizetype size = 0;
    for (int n = 1; n <= count; ++n) {
        const zak& order = exchange.orders[n];
        size += order.time.size() + order.state.size() + order.operation.size() + order.paymentOrder.size() +
                2 * IntBytesMax + FloatBytesMax + 7 * 2;
    }
    QByteArray out(size, Qt::Uninitialized);
    char* p = out.data();
    for (int n = 1; n <= count; ++n) {
        const zak& order = exchange.orders[n];
        char* line = endLine(intToBytes(order.number, p));
        for (const QString* text : {&order.time, &order.state, &order.operation}) {
            line = encodeStorable(*text, line);
            if (!line)
                requireStorableOrder(order, n);
            line = endLine(line);
        }
        line = endLine(intToBytes(order.quantity, line));
        try {
            line = endLine(putNumber(line, order.price, [n] { return QStringLiteral("Сумму заказа %1").arg(n); }));
        } catch (const Error&) {
            // A text that cannot be stored, here or in a later order, is the refusal named first.
            for (int m = n; m <= count; ++m)
                requireStorableOrder(exchange.orders[m], m);
            throw;
        }
        line = encodeStorable(order.paymentOrder, line);
        if (!line)
            requireStorableOrder(order, n);
        p = endLine(line);
    }
    out.truncate(p - out.constData());
    return out;
}

QByteArray tableBytes(const ResourceTable& table)
{
    QByteArray out(ResourceCount * (FloatBytesMax + 2), Qt::Uninitialized);
    char* p = out.data();
    for (int k = 1; k <= ResourceCount; ++k)
        p = endLine(putNumber(p, table[k], [k] { return QStringLiteral("Значение для «%1»").arg(resourceName(k)); }));
    out.truncate(p - out.constData());
    return out;
}

QStringList readStateList()
{
    LineReader reader(SpisokFile);
    QStringList names;
    while (!reader.atEnd())
        names << reader.readText();
    return names;
}

void writeStateList(const QStringList& names)
{
    replaceFile(SpisokFile, linesBytes(names));
}

void loadWorldPrices(Exchange& exchange)
{
    loadTable(exchange.worldPrices, CenaFile);
}

void saveWorldPrices(const Exchange& exchange)
{
    replaceFile(CenaFile, tableBytes(exchange.worldPrices));
}

void loadQuotas(Exchange& exchange)
{
    loadTable(exchange.quotas, KvotaFile);
}

void saveQuotas(const Exchange& exchange)
{
    replaceFile(QStringLiteral("Kvota"), tableBytes(exchange.quotas));
}

QStringList readValueTexts(const QString& name)
{
    LineReader reader(name);
    QStringList texts;
    for (int k = 1; k <= ResourceCount; ++k)
        texts << reader.readText();
    return texts;
}

double readCoefficient()
{
    QByteArray line;
    {
        LineReader reader(KoefFile);
        line = reader.readLine();
    }
    return bytesToFloat(bytesOf(line));
}

void loadOrders(Exchange& exchange)
{
    LineReader reader(ZakazFile);
    std::int32_t i = 1;
    while (!reader.atEnd()) {
        if (i > OrderSlots)
            throw Error(
                QStringLiteral("В файле «zakaz» больше %1 заказов: книга заказов вмещает не более %1").arg(OrderSlots));
        // The texts are decoded into the slot's own strings: a slot that already holds the text keeps it.
        zak& slot = exchange.orders[i];
        slot.number = bytesToInt(bytesOf(reader.readView()));
        assignFromCp1251(slot.time, reader.readView());
        assignFromCp1251(slot.state, reader.readView());
        assignFromCp1251(slot.operation, reader.readView());
        slot.quantity = bytesToInt(bytesOf(reader.readView()));
        slot.price = bytesToFloat(bytesOf(reader.readView()));
        assignFromCp1251(slot.paymentOrder, reader.readView());
        ++i;
    }
    exchange.nextOrder = i;
}

void saveOrders(const Exchange& exchange)
{
    replaceFile(ZakazFile, ordersBytes(exchange));
}

} // namespace birzha
