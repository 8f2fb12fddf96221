#include "core/Journal.h"

#include "core/DataFiles.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

namespace birzha {

namespace {

constexpr std::array<const char16_t*, EventKindCount> KindNames{
    u"Запуск",
    u"Завершение",
    u"Заявка выставлена",
    u"Заявка снята",
    u"Заявка принята",
    u"Заказ забронирован",
    u"Заказ завершен",
    u"Заказ удален",
    u"Цена изменена",
    u"Квота изменена",
    u"Государство добавлено",
    u"Государство удалено",
    u"Доска восстановлена",
    u"Заявка восстановлена",
    u"Доски не восстановлены",
};

constexpr std::array<const char16_t*, JournalColumnCount> ColumnTitles{
    u"Дата",       u"Время",  u"Событие", u"Доска", u"Номер", u"Время записи", u"Государство",
    u"Контрагент", u"Ресурс", u"Кол-во",  u"Цена",  u"Было",  u"Стало",        u"Платежка",
};

const QString SaleBoardName = QStringLiteral("Продажа");
const QString BuyBoardName = QStringLiteral("Покупка");

// The UTF-8 bytes of the names, compared against the file's bytes without decoding them.
const std::array<QByteArray, EventKindCount>& kindNameBytes()
{
    static const std::array<QByteArray, EventKindCount> bytes = [] {
        std::array<QByteArray, EventKindCount> result;
        for (int i = 0; i < EventKindCount; ++i)
            result[static_cast<std::size_t>(i)] = QString::fromUtf16(KindNames[static_cast<std::size_t>(i)]).toUtf8();
        return result;
    }();
    return bytes;
}

const QByteArray& saleBoardBytes()
{
    static const QByteArray bytes = SaleBoardName.toUtf8();
    return bytes;
}

const QByteArray& buyBoardBytes()
{
    static const QByteArray bytes = BuyBoardName.toUtf8();
    return bytes;
}

// Numbers are written with a '.' and the fewest digits that read back to the same value, whatever the
// operator's locale: the file is read by spreadsheets and by the console alike.
QString numberCell(double value)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return QString::fromLatin1(buffer, result.ptr - buffer);
}

// A line break inside a field would read back as the end of its line, so it is written as a space.
void appendCsvField(QByteArray& out, const QString& text)
{
    QByteArray bytes = text.toUtf8();
    if (bytes.contains('\n') || bytes.contains('\r'))
        bytes.replace('\n', ' ').replace('\r', ' ');
    const bool quote = bytes.contains(',') || bytes.contains('"');
    if (!quote) {
        out += bytes;
        return;
    }
    out += '"';
    for (char c : bytes) {
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
}

JournalEvent stamped(EventKind kind)
{
    const QDateTime now = QDateTime::currentDateTime();
    JournalEvent event;
    event.date = now.date();
    const QTime time = now.time();
    event.time = QTime(time.hour(), time.minute(), time.second());
    event.kind = kind;
    return event;
}

// Parsing ------------------------------------------------------------------------------------------

bool parseDigits(QByteArrayView text, int& value)
{
    if (text.isEmpty())
        return false;
    value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    return true;
}

bool parseDate(QByteArrayView text, QDate& date)
{
    int y = 0, m = 0, d = 0;
    if (text.size() != 10 || text[4] != '-' || text[7] != '-' || !parseDigits(text.sliced(0, 4), y) ||
        !parseDigits(text.sliced(5, 2), m) || !parseDigits(text.sliced(8, 2), d))
        return false;
    date = QDate(y, m, d);
    return date.isValid();
}

bool parseTime(QByteArrayView text, QTime& time)
{
    int h = 0, m = 0, s = 0;
    if (text.size() != 8 || text[2] != ':' || text[5] != ':' || !parseDigits(text.sliced(0, 2), h) ||
        !parseDigits(text.sliced(3, 2), m) || !parseDigits(text.sliced(6, 2), s))
        return false;
    time = QTime(h, m, s);
    return time.isValid();
}

bool parseInt(QByteArrayView text, std::int32_t& value)
{
    value = 0;
    if (text.isEmpty())
        return true;
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value);
    return result.ec == std::errc() && result.ptr == end;
}

bool parseDouble(QByteArrayView text, double& value)
{
    value = 0;
    if (text.isEmpty())
        return true;
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value);
    return result.ec == std::errc() && result.ptr == end;
}

bool parseOptional(QByteArrayView text, std::optional<double>& value)
{
    if (text.isEmpty()) {
        value.reset();
        return true;
    }
    double v = 0;
    if (!parseDouble(text, v))
        return false;
    value = v;
    return true;
}

QString textOf(QByteArrayView bytes)
{
    return bytes.isEmpty() ? QString() : QString::fromUtf8(bytes);
}

// The few names a journal repeats on nearly every line (states, resources) are converted once and
// then shared by every event that names them, instead of each event holding a copy of its own.
class NamePool
{
public:
    QString text(QByteArrayView bytes)
    {
        if (bytes.isEmpty())
            return {};
        const std::string_view key(bytes.data(), static_cast<std::size_t>(bytes.size()));
        if (const auto found = m_texts.find(key); found != m_texts.end())
            return found->second;
        QString made = QString::fromUtf8(bytes);
        // A journal of many distinct names (not a game's) gains nothing from the pool.
        if (m_texts.size() < MaxNames)
            m_texts.emplace(std::string(key), made);
        return made;
    }

private:
    static constexpr std::size_t MaxNames = 1024;
    struct Hash
    {
        using is_transparent = void;
        std::size_t operator()(std::string_view key) const noexcept { return std::hash<std::string_view>{}(key); }
    };
    std::unordered_map<std::string, QString, Hash, std::equal_to<>> m_texts;
};

using Fields = std::array<QByteArrayView, JournalColumnCount>;

bool toEvent(const Fields& f, JournalEvent& event, NamePool& names)
{
    auto at = [&f](JournalColumn c) { return f[static_cast<std::size_t>(c)]; };
    if (!parseDate(at(JournalColumn::Date), event.date) || !parseTime(at(JournalColumn::Time), event.time))
        return false;
    const QByteArrayView kind = at(JournalColumn::Kind);
    const auto& kinds = kindNameBytes();
    int k = 0;
    while (k < EventKindCount && kind != kinds[static_cast<std::size_t>(k)])
        ++k;
    if (k == EventKindCount)
        return false;
    event.kind = static_cast<EventKind>(k);

    const QByteArrayView board = at(JournalColumn::Board);
    if (board.isEmpty())
        event.board.reset();
    else if (board == saleBoardBytes())
        event.board = Board::Sell;
    else if (board == buyBoardBytes())
        event.board = Board::Buy;
    else
        return false;

    if (!parseInt(at(JournalColumn::Number), event.number) || !parseInt(at(JournalColumn::Quantity), event.quantity) ||
        !parseDouble(at(JournalColumn::Price), event.price) ||
        !parseOptional(at(JournalColumn::OldValue), event.oldValue) ||
        !parseOptional(at(JournalColumn::NewValue), event.newValue))
        return false;
    event.recordTime = textOf(at(JournalColumn::RecordTime));
    event.state = names.text(at(JournalColumn::State));
    event.counterparty = names.text(at(JournalColumn::Counterparty));
    event.resource = names.text(at(JournalColumn::Resource));
    event.paymentOrder = textOf(at(JournalColumn::PaymentOrder));
    return true;
}

// Reads one CSV record from pos. Returns false when the data ends before the record does (a torn
// line); otherwise pos is past the record's line end and count holds the number of fields, of which
// the first JournalColumnCount are in fields. A quoted field with doubled quotes is unescaped into
// scratch, which the views then point into.
class CsvCursor
{
public:
    explicit CsvCursor(QByteArrayView data) : m_data(data) {}
    bool atEnd() const { return m_pos >= m_data.size(); }
    qsizetype pos() const { return m_pos; }

    template <class OnField> bool record(OnField&& onField)
    {
        m_malformed = false;
        const char* p = m_data.data();
        const qsizetype n = m_data.size();
        qsizetype i = m_pos;
        int index = 0;
        for (;;) {
            QByteArrayView field;
            if (i < n && p[i] == '"') {
                const qsizetype start = ++i;
                bool escaped = false;
                for (;;) {
                    while (i < n && p[i] != '"' && p[i] != '\n' && p[i] != '\r')
                        ++i;
                    if (i >= n)
                        return false;
                    if (p[i] != '"') {
                        // A quote still open at the line's end: that line is at fault, not the rest of
                        // the file. It ends there and is not read as an event.
                        m_malformed = true;
                        return endLine(i);
                    }
                    if (i + 1 < n && p[i + 1] == '"') {
                        escaped = true;
                        i += 2;
                        continue;
                    }
                    break;
                }
                field = QByteArrayView(p + start, i - start);
                ++i; // the closing quote
                if (escaped) {
                    QByteArray& out = m_scratch[static_cast<std::size_t>(index % JournalColumnCount)];
                    out.clear();
                    for (qsizetype j = 0; j < field.size(); ++j) {
                        out += field[j];
                        if (field[j] == '"')
                            ++j;
                    }
                    field = out;
                }
            } else {
                const qsizetype start = i;
                while (i < n && p[i] != ',' && p[i] != '\n' && p[i] != '\r')
                    ++i;
                field = QByteArrayView(p + start, i - start);
            }
            onField(index++, field);
            if (i >= n)
                return false;
            if (p[i] == ',') {
                ++i;
                continue;
            }
            if (p[i] == '\r' || p[i] == '\n')
                return endLine(i);
            // Text after a closing quote: the line is taken to its end and not read as an event.
            m_malformed = true;
            while (i < n && p[i] != '\n' && p[i] != '\r')
                ++i;
            if (i >= n)
                return false;
            return endLine(i);
        }
    }

    // The last complete record had text after a closing quote.
    bool malformed() const { return m_malformed; }

private:
    // The line ends at i (a CR or LF): CR LF, LF and CR alone all end a line. A CR at the very end of
    // the data ends its line too; should its LF follow later, that reads as an empty line.
    bool endLine(qsizetype i)
    {
        const char* p = m_data.data();
        m_pos = p[i] == '\r' && i + 1 < m_data.size() && p[i + 1] == '\n' ? i + 2 : i + 1;
        return true;
    }

    QByteArrayView m_data;
    qsizetype m_pos = 0;
    bool m_malformed = false;
    std::array<QByteArray, JournalColumnCount> m_scratch;
};

JournalFailureSink& failureSink()
{
    static JournalFailureSink sink;
    return sink;
}

bool s_failing = false;

int openRetrying(const QByteArray& path, int flags, mode_t mode)
{
    int fd;
    do
        fd = ::open(path.constData(), flags | O_CLOEXEC, mode);
    while (fd < 0 && errno == EINTR);
    return fd;
}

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

bool readFully(int fd, char* into, off_t size, off_t offset)
{
    while (size > 0) {
        const ssize_t n = ::pread(fd, into, static_cast<std::size_t>(size), offset);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        into += n;
        size -= n;
        offset += n;
    }
    return true;
}

// Where the file's last line end of any kind (CR LF, LF or CR) is: the length of its complete lines.
// Read backwards from the end, so only the tail is looked at. Returns 0 or the error.
int completeLength(int fd, off_t size, off_t& complete)
{
    constexpr off_t Block = 4096;
    char block[Block];
    off_t end = size;
    while (end > 0) {
        const off_t start = std::max<off_t>(0, end - Block);
        if (!readFully(fd, block, end - start, start))
            return errno ? errno : EIO;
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
int openJournalForAppend(const QByteArray& path, int& fd)
{
    // O_NONBLOCK: a journal name that is a FIFO or a device does not hold the console up; it is refused.
    constexpr int Flags = O_RDWR | O_APPEND | O_NONBLOCK | O_NOCTTY;
    fd = openRetrying(path, Flags, 0);
    if (fd >= 0)
        return 0;
    if (errno == EISDIR)
        return IsFolder;
    if (errno != ENOENT)
        return errno;
    // O_EXCL never follows a link: a name that is there now (a dangling link) is not created through.
    fd = openRetrying(path, Flags | O_CREAT | O_EXCL, 0666);
    if (fd >= 0)
        return 0;
    if (errno == EEXIST) {
        struct stat info = {};
        if (::lstat(path.constData(), &info) == 0 && S_ISLNK(info.st_mode))
            return DanglingLink;
    }
    return errno;
}

// Appends the bytes; returns 0 or the error. A journal this process did not just write is checked
// first: one whose last line was torn by a crash is cut back to its last line end, so that the new
// lines start on a line of their own. Only the unterminated tail is ever cut, never a complete line.
int appendToJournal(const QByteArray& lines, JournalFlush flush)
{
    const QByteArray path = QFile::encodeName(dataFilePath(JournalFile));
    int fd = -1;
    if (const int opened = openJournalForAppend(path, fd))
        return opened;
    int error = 0;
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
    const char* p = bytes.constData();
    qsizetype left = error ? 0 : bytes.size();
    while (left > 0) {
        const ssize_t done = ::write(fd, p, static_cast<std::size_t>(left));
        if (done < 0) {
            if (errno == EINTR)
                continue;
            error = errno;
            break;
        }
        p += done;
        left -= done;
    }
    if (!error && flush == JournalFlush::Now && ::fdatasync(fd) != 0 && errno != EINVAL)
        error = errno;
    s_known = {};
    if (!error && ::fstat(fd, &info) == 0)
        s_known = {info.st_dev, info.st_ino, info.st_size};
    if (::close(fd) != 0 && !error) {
        error = errno;
        s_known = {};
    }
    return error;
}

} // namespace

QString eventKindName(EventKind kind)
{
    return QString::fromUtf16(KindNames[static_cast<std::size_t>(kind)]);
}

std::optional<EventKind> eventKindFromName(QStringView name)
{
    for (int i = 0; i < EventKindCount; ++i)
        if (name == QStringView(KindNames[static_cast<std::size_t>(i)]))
            return static_cast<EventKind>(i);
    return std::nullopt;
}

QString journalColumnTitle(JournalColumn column)
{
    return QString::fromUtf16(ColumnTitles[static_cast<std::size_t>(column)]);
}

QString JournalEvent::cell(JournalColumn column) const
{
    switch (column) {
    case JournalColumn::Date:
        return date.toString(Qt::ISODate);
    case JournalColumn::Time:
        return time.toString(QStringLiteral("HH:mm:ss"));
    case JournalColumn::Kind:
        return eventKindName(kind);
    case JournalColumn::Board:
        return !board ? QString() : *board == Board::Sell ? SaleBoardName : BuyBoardName;
    case JournalColumn::Number:
        return number == 0 ? QString() : QString::number(number);
    case JournalColumn::RecordTime:
        return recordTime;
    case JournalColumn::State:
        return state;
    case JournalColumn::Counterparty:
        return counterparty;
    case JournalColumn::Resource:
        return resource;
    case JournalColumn::Quantity:
        return quantity == 0 && price == 0 ? QString() : QString::number(quantity);
    case JournalColumn::Price:
        return quantity == 0 && price == 0 ? QString() : numberCell(price);
    case JournalColumn::OldValue:
        return oldValue ? numberCell(*oldValue) : QString();
    case JournalColumn::NewValue:
        return newValue ? numberCell(*newValue) : QString();
    case JournalColumn::PaymentOrder:
        return paymentOrder;
    }
    return {};
}

JournalEvent consoleEvent(EventKind kind)
{
    return stamped(kind);
}

JournalEvent bidEvent(EventKind kind, Board board, const zayavka& bid, const QString& counterparty)
{
    JournalEvent event = stamped(kind);
    event.board = board;
    event.number = bid.number;
    event.recordTime = bid.time;
    event.state = bid.state;
    event.counterparty = counterparty;
    event.resource = bid.resource;
    event.quantity = bid.quantity;
    event.price = bid.price;
    return event;
}

JournalEvent orderEvent(EventKind kind, const zak& order)
{
    JournalEvent event = stamped(kind);
    event.number = order.number;
    event.recordTime = order.time;
    event.state = order.state;
    const int k = resourceOfOperation(order.operation);
    event.resource = k != 0 ? resourceName(k) : order.operation;
    event.quantity = order.quantity;
    event.price = order.price;
    event.paymentOrder = order.paymentOrder;
    return event;
}

JournalEvent valueEvent(EventKind kind, int resource, double oldValue, double newValue)
{
    JournalEvent event = stamped(kind);
    event.resource = resourceName(resource);
    event.oldValue = oldValue;
    event.newValue = newValue;
    return event;
}

JournalEvent stateEvent(EventKind kind, const QString& state)
{
    JournalEvent event = stamped(kind);
    event.state = state;
    return event;
}

QByteArray journalHeader()
{
    QByteArray out;
    for (int c = 0; c < JournalColumnCount; ++c) {
        if (c > 0)
            out += ',';
        appendCsvField(out, journalColumnTitle(static_cast<JournalColumn>(c)));
    }
    out += "\r\n";
    return out;
}

QByteArray journalLines(const std::vector<JournalEvent>& events)
{
    QByteArray out;
    out.reserve(static_cast<qsizetype>(events.size()) * 128);
    for (const JournalEvent& event : events) {
        for (int c = 0; c < JournalColumnCount; ++c) {
            if (c > 0)
                out += ',';
            appendCsvField(out, event.cell(static_cast<JournalColumn>(c)));
        }
        out += "\r\n";
    }
    return out;
}

namespace {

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

JournalReading parseJournal(QByteArrayView data, bool fileStart)
{
    JournalReading reading;
    reading.events.reserve(static_cast<std::size_t>(data.size() / 96));
    CsvCursor cursor(data);
    Fields fields;
    NamePool names;
    bool first = fileStart;
    while (!cursor.atEnd()) {
        int count = 0;
        if (!cursor.record([&](int index, QByteArrayView field) {
                if (index < JournalColumnCount)
                    fields[static_cast<std::size_t>(index)] = field;
                count = index + 1;
            }))
            break; // a torn last line
        reading.completeBytes = cursor.pos();
        const bool header = first && count == JournalColumnCount &&
                            fields[0] == QByteArrayView(journalColumnTitle(JournalColumn::Date).toUtf8());
        first = false;
        if (header || (count == 1 && fields[0].isEmpty() && !cursor.malformed()))
            continue; // the header, or an empty line
        JournalEvent event;
        if (count == JournalColumnCount && !cursor.malformed() && toEvent(fields, event, names))
            reading.events.push_back(std::move(event));
        else
            ++reading.skipped;
    }
    return reading;
}

JournalReading readJournal()
{
    return readJournal(dataFilePath(JournalFile));
}

JournalReading readJournal(const QString& path)
{
    if (!QFileInfo::exists(path))
        return {};
    QByteArray data;
    try {
        data = readWholeFile(path);
    } catch (const Error& e) {
        throw Error(QStringLiteral("Журнал операций «%1» не прочитан: %2").arg(JournalFile, e.message()), e.detail());
    }
    return parseJournal(data);
}

qsizetype splitCsv(QByteArrayView data)
{
    CsvCursor cursor(data);
    qsizetype fields = 0;
    while (!cursor.atEnd())
        if (!cursor.record([&](int, QByteArrayView) { ++fields; }))
            break;
    return fields;
}

LastRun lastRun(const std::vector<JournalEvent>& events)
{
    std::size_t start = 0;
    for (std::size_t i = events.size(); i-- > 0;)
        if (events[i].kind == EventKind::Started) {
            start = i;
            break;
        }
    RunReplay replay;
    for (std::size_t i = start; i < events.size(); ++i)
        replay.take(events[i]);
    return replay.run();
}

void RunReplay::take(const JournalEvent& e)
{
    // A journal that does not begin with a start holds a run that never said it ended.
    if (!m_taken)
        m_endedNormally = false;
    m_taken = true;
    if (e.kind == EventKind::Started) {
        *this = RunReplay{};
        m_taken = true;
        m_endedNormally = false;
        return;
    }
    if (e.kind == EventKind::Ended) {
        m_endedNormally = true;
        return;
    }
    // A full board's counter stands one past its last slot.
    if (e.kind == EventKind::BoardRestored && e.board && e.number >= 1 && e.number <= BidBook::size + 1) {
        m_next[static_cast<std::size_t>(*e.board)] = e.number;
        return;
    }
    if (!e.board || !BidBook::inRange(e.number))
        return;
    const auto b = static_cast<std::size_t>(*e.board);
    switch (e.kind) {
    case EventKind::BidPosted:
    case EventKind::BidRestored: {
        zayavka& bid = m_bids[b][e.number];
        bid.number = e.number;
        bid.time = e.recordTime;
        bid.state = e.state;
        bid.resource = e.resource;
        bid.quantity = e.quantity;
        bid.price = e.price;
        if (e.kind == EventKind::BidPosted)
            m_next[b] = std::max(m_next[b], e.number + 1);
        break;
    }
    case EventKind::BidWithdrawn:
    case EventKind::BidTaken:
        m_bids[b].erase(e.number);
        break;
    default:
        break;
    }
}

LastRun RunReplay::run() const
{
    LastRun run;
    run.endedNormally = m_endedNormally;
    run.boards.next = m_next;
    // Whatever counter was recorded, the next bid never takes the number of one still on the board.
    for (std::size_t b = 0; b < 2; ++b) {
        run.boards.bids[b].reserve(m_bids[b].size());
        for (const auto& [number, bid] : m_bids[b])
            run.boards.bids[b].push_back(bid);
        if (!m_bids[b].empty())
            run.boards.next[b] = std::max(run.boards.next[b], m_bids[b].rbegin()->first + 1);
    }
    return run;
}

LastRun readLastRun()
{
    return readLastRun(dataFilePath(JournalFile));
}

LastRun readLastRun(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    int fd;
    do
        fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    auto refuse = [&path](const QString& reason) {
        return Error(QStringLiteral("Журнал операций «%1» не прочитан: %2").arg(JournalFile, reason), fileDetail(path));
    };
    if (fd < 0) {
        if (errno == ENOENT)
            return {};
        throw refuse(ioMessage(errno));
    }
    struct Closer
    {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat info = {};
    if (::fstat(fd, &info) != 0)
        throw refuse(ioMessage(errno));
    if (S_ISDIR(info.st_mode))
        throw refuse(QStringLiteral("это папка, а не файл"));
    if (!S_ISREG(info.st_mode))
        throw refuse(QStringLiteral("это не обычный файл"));

    // Every line end starts a line (a quote never spans one), so a piece read from any byte on is
    // read from the first line start in it. The piece doubles until it holds the last run's start.
    const off_t size = info.st_size;
    off_t piece = 4096;
    for (;;) {
        const off_t from = std::max<off_t>(0, size - piece);
        QByteArray bytes(static_cast<qsizetype>(size - from), Qt::Uninitialized);
        if (!readFully(fd, bytes.data(), size - from, from))
            throw refuse(ioMessage(errno ? errno : EIO));
        qsizetype start = 0;
        if (from > 0) {
            while (start < bytes.size() && bytes[start] != '\n' && bytes[start] != '\r')
                ++start;
            ++start;
        }
        JournalReading reading = parseJournal(QByteArrayView(bytes).sliced(std::min(start, bytes.size())), from == 0);
        const auto& events = reading.events;
        const bool endsNormally = !events.empty() && events.back().kind == EventKind::Ended;
        const bool hasStart = std::any_of(events.begin(), events.end(),
                                          [](const JournalEvent& e) { return e.kind == EventKind::Started; });
        if (from == 0 || hasStart || endsNormally)
            return endsNormally && !hasStart ? LastRun{} : lastRun(events);
        piece *= 2;
    }
}

void restoreBoards(Exchange& exchange, const BoardsState& boards)
{
    for (Board board : {Board::Sell, Board::Buy}) {
        const auto b = static_cast<std::size_t>(board);
        for (const zayavka& bid : boards.bids[b])
            exchange.bids(board).at(bid.number) = bid;
        exchange.nextBid(board) = boards.next[b];
    }
}

std::vector<JournalEvent> restorationEvents(const BoardsState& boards)
{
    std::vector<JournalEvent> events;
    for (Board board : {Board::Sell, Board::Buy}) {
        const auto b = static_cast<std::size_t>(board);
        JournalEvent counter = stamped(EventKind::BoardRestored);
        counter.board = board;
        counter.number = boards.next[b];
        events.push_back(counter);
        for (const zayavka& bid : boards.bids[b])
            events.push_back(bidEvent(EventKind::BidRestored, board, bid));
    }
    return events;
}

std::vector<JournalEvent> declinedEvents(const BoardsState& boards)
{
    std::vector<JournalEvent> events;
    for (Board board : {Board::Sell, Board::Buy}) {
        const auto b = static_cast<std::size_t>(board);
        if (boards.bids[b].empty())
            continue;
        JournalEvent declined = stamped(EventKind::BoardsDeclined);
        declined.board = board;
        declined.number = boards.next[b];
        declined.quantity = static_cast<std::int32_t>(boards.bids[b].size());
        events.push_back(declined);
    }
    return events;
}

std::vector<PricePoint> priceHistory(const std::vector<JournalEvent>& events, const QString& resource)
{
    std::vector<PricePoint> points;
    appendPriceHistory(points, events, resource);
    return points;
}

void appendPriceHistory(std::vector<PricePoint>& points, std::span<const JournalEvent> events, const QString& resource)
{
    for (const JournalEvent& e : events) {
        if ((e.kind != EventKind::OrderCompleted && e.kind != EventKind::PriceChanged) || !e.oldValue || !e.newValue ||
            e.resource != resource)
            continue;
        const QDateTime when(e.date, e.time);
        if (points.empty())
            points.push_back({when, *e.oldValue});
        points.push_back({when, *e.newValue});
    }
}

} // namespace birzha
