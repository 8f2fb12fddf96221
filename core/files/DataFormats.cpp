#include "core/files/DataFormats.h"

#include "core/base/Encoding.h"
#include "core/base/Error.h"
#include "core/base/NumberText.h"
#include "core/files/DataNames.h"
#include "core/files/FileAccess.h"
#include "core/files/FileReplacement.h"

#include <cerrno>
#include <cmath>
#include <cstring>

namespace birzha {

using namespace fileio;

namespace {

constexpr char EndOfData = 26;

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

// For an order whose text the encoder has just refused: names the field at fault. Never returns, so
// that the writer never goes on past a refused text, even if the two checks ever disagreed.
[[noreturn]] void refuseOrder(const zak& order, int n)
{
    requireStorableOrder(order, n);
    throw Error(QStringLiteral("Заказ %1 не удается записать").arg(n));
}

std::string_view bytesOf(QByteArrayView bytes)
{
    return {bytes.data(), static_cast<std::size_t>(bytes.size())};
}

// A conversion that failed while reading keeps its message; the detail says where: the file and
// folder, the line, the field, and for a number the decimal separator in force.
[[noreturn]] void rethrowAt(const Error& e, const LineReader& reader, const QString& field, bool number)
{
    QString detail = reader.where();
    if (!field.isEmpty())
        detail += QStringLiteral(", поле «%1»").arg(field);
    detail += u'.';
    if (number)
        detail += u' ' + separatorNote();
    throw Error(e.message(), detail);
}

// `field` names the value; it is called only when the conversion fails.
template <class Field> double floatAt(LineReader& reader, Field&& field)
{
    const QByteArrayView line = reader.readView();
    try {
        return bytesToFloat(bytesOf(line));
    } catch (const Error& e) {
        rethrowAt(e, reader, field(), true);
    }
}

template <class Field> std::int32_t intAt(LineReader& reader, Field&& field)
{
    const QByteArrayView line = reader.readView();
    try {
        return bytesToInt(bytesOf(line));
    } catch (const Error& e) {
        rethrowAt(e, reader, field(), false);
    }
}

void loadTable(ResourceTable& table, const QString& name)
{
    LineReader reader(name);
    for (int k = 1; k <= ResourceCount; ++k)
        table[k] = floatAt(reader, [k] { return resourceName(k); });
}

} // namespace

LineReader::LineReader(const QString& name)
{
    settleInterruptedReplacement();
    const DataFileLookup found = lookUpDataFile(name);
    m_path = found.path;
    if (!found.exists && found.listError)
        throw Error(ioMessage(ENOENT),
                    fileDetail(found.path) + QStringLiteral(". Папку нельзя просмотреть (%1): файл под другим "
                                                            "написанием имени не искали.")
                                                 .arg(ioMessage(found.listError)));
    m_data = readRegular(found.path);
    const qsizetype end = m_data.indexOf(EndOfData);
    if (end >= 0)
        m_data.truncate(end);
}

QString LineReader::where() const
{
    return fileDetail(m_path) + QStringLiteral(", строка %1").arg(m_line);
}

QByteArrayView LineReader::readView()
{
    ++m_line;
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

namespace {

qsizetype orderRoom(const zak& order)
{
    return order.time.size() + order.state.size() + order.operation.size() + order.paymentOrder.size() +
           2 * IntBytesMax + FloatBytesMax + 7 * 2;
}

// Writes the seven lines of order n at out (orderRoom bytes of room) and returns their end.
char* putOrder(char* out, const zak& order, int n)
{
    char* line = endLine(intToBytes(order.number, out));
    for (const QString* text : {&order.time, &order.state, &order.operation}) {
        line = encodeStorable(*text, line);
        if (!line)
            refuseOrder(order, n);
        line = endLine(line);
    }
    line = endLine(intToBytes(order.quantity, line));
    line = endLine(putNumber(line, order.price, [n] { return QStringLiteral("Сумму заказа %1").arg(n); }));
    line = encodeStorable(order.paymentOrder, line);
    if (!line)
        refuseOrder(order, n);
    return endLine(line);
}

} // namespace

QByteArray orderBytes(const zak& order, int n)
{
    QByteArray out(orderRoom(order), Qt::Uninitialized);
    out.truncate(putOrder(out.data(), order, n) - out.constData());
    return out;
}

QByteArray ordersBytes(const Exchange& exchange, std::vector<qsizetype>* starts)
{
    if (exchange.nextOrder < 1 || exchange.nextOrder > OrderSlots + 1)
        throw Error(QStringLiteral("Внутренняя ошибка: счетчик заказов равен %1").arg(exchange.nextOrder));
    const int count = exchange.nextOrder - 1;
    qsizetype size = 0;
    for (int n = 1; n <= count; ++n)
        size += orderRoom(exchange.orders[n]);
    if (starts) {
        starts->clear();
        starts->reserve(static_cast<std::size_t>(count));
    }
    QByteArray out(size, Qt::Uninitialized);
    char* p = out.data();
    for (int n = 1; n <= count; ++n) {
        if (starts)
            starts->push_back(p - out.constData());
        try {
            p = putOrder(p, exchange.orders[n], n);
        } catch (const Error&) {
            // A text that cannot be stored, in this order or a later one, is the refusal named first.
            for (int m = n; m <= count; ++m)
                requireStorableOrder(exchange.orders[m], m);
            throw;
        }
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
    LineReader reader(KoefFile);
    return floatAt(reader, [] { return QStringLiteral("коэффициент"); });
}

namespace {

// Reads the orders of "zakaz" from its reader into the exchange.
void readOrders(LineReader& reader, Exchange& exchange)
{
    // The book about to be read is no longer the one this console wrote, whatever the reading gives.
    exchange.ordersFile.inMemory = false;
    std::int32_t i = 1;
    while (!reader.atEnd()) {
        if (i > OrderSlots)
            throw Error(
                QStringLiteral("В файле «zakaz» больше %1 заказов: книга заказов вмещает не более %1").arg(OrderSlots),
                fileDetail(dataFilePath(ZakazFile)) + u'.');
        // The texts are decoded into the slot's own strings: a slot that already holds the text keeps it.
        zak& slot = exchange.orders[i];
        slot.number = intAt(reader, [i] { return QStringLiteral("заказ %1, номер").arg(i); });
        assignFromCp1251(slot.time, reader.readView());
        assignFromCp1251(slot.state, reader.readView());
        assignFromCp1251(slot.operation, reader.readView());
        slot.quantity = intAt(reader, [i] { return QStringLiteral("заказ %1, количество").arg(i); });
        slot.price = floatAt(reader, [i] { return QStringLiteral("заказ %1, сумма").arg(i); });
        assignFromCp1251(slot.paymentOrder, reader.readView());
        ++i;
    }
    exchange.nextOrder = i;
}

} // namespace

void loadOrders(Exchange& exchange, QByteArray* bytes)
{
    LineReader reader(ZakazFile);
    if (bytes)
        *bytes = reader.bytes();
    readOrders(reader, exchange);
}

void refreshOrders(Exchange& exchange)
{
    LineReader reader(ZakazFile);
    if (exchange.ordersFile.inMemory && reader.bytes() == exchange.ordersFile.bytes)
        return;
    readOrders(reader, exchange);
}

void saveOrders(const Exchange& exchange)
{
    replaceFile(ZakazFile, ordersBytes(exchange));
}

} // namespace birzha
