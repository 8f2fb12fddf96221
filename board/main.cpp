// birzha-board: the public board of the exchange on the local network.
//
//   birzha-board FOLDER --listen ADDR:PORT [--parent-pipe] [--max-clients N] [--max-per-address N]
//
// Follows the data folder FOLDER read-only and serves the board's page, /board.json and the live
// stream /live. Once listening it prints one line, the page's address ("http://127.0.0.1:8080/"), on
// standard output, or on standard error with --parent-pipe, and flushes it. It holds nothing that
// needs saving, so SIGTERM and SIGINT simply end it. Exit codes: 0 at the end of standard input with
// --parent-pipe, 2 for a wrong command line or folder, 3 when the address cannot be listened on.
//
// A parent that starts it (the console, through QProcess) passes --parent-pipe and keeps the write
// end of the program's standard input open: the program ends when that pipe reaches end of file,
// which the system does when the parent ends, however it ends. On Linux it also asks for SIGTERM when
// its parent dies.
//
// With --parent-pipe the two pipes are also the channel with the console (core/proposals/DeskChannel):
// standard input brings the codes in force and each proposal's status, standard output takes the
// proposals the states' pages send, and nothing else. A broken stream on standard input (a frame
// oversized, of an unknown kind or that does not decode) ends the channel: every code is forgotten, the
// reason goes once to standard error, and the public board is served on until the end of the input.
// Alone, the board knows no code and takes no proposal.

#include "board/BoardFeed.h"
#include "board/BoardServer.h"
#include "board/StateDesk.h"
#include "core/base/Error.h"
#include "core/base/NumberText.h"
#include "core/proposals/DeskChannel.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QLocale>
#include <QSocketNotifier>
#include <QTcpServer>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

[[noreturn]] void refuse(const QString& message)
{
    std::fprintf(stderr, "birzha-board: %s\n", qUtf8Printable(message));
    std::exit(2);
}

// Every viewer holds one descriptor: the soft limit goes up to the hard one.
rlim_t raiseOpenFilesLimit()
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return 1024;
    if (limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &limit);
        ::getrlimit(RLIMIT_NOFILE, &limit);
    }
    return limit.rlim_cur;
}

// "ADDR:PORT", "[v6]:PORT" or ":PORT" (every address).
bool parseListen(const QString& text, QHostAddress& address, quint16& port)
{
    const qsizetype colon = text.lastIndexOf(u':');
    if (colon < 0)
        return false;
    QString host = text.left(colon);
    bool ok = false;
    const uint value = text.mid(colon + 1).toUInt(&ok);
    if (!ok || value > 65535)
        return false;
    port = static_cast<quint16>(value);
    if (host.startsWith(u'[') && host.endsWith(u']'))
        host = host.mid(1, host.size() - 2);
    if (host.isEmpty() || host == "*"_L1) {
        address = QHostAddress(QHostAddress::Any);
        return true;
    }
    return address.setAddress(host);
}

// The program's texts, in Russian as the console's: the help, the refusals of a wrong command line and
// the reason an address cannot be listened on.
QString helpText()
{
    return u"Использование: birzha-board ПАПКА --listen АДРЕС:ПОРТ [ПАРАМЕТР]…\n"
           "Табло биржи в локальной сети: доски заявок, цены и квоты, только для чтения.\n"
           "\n"
           "Табло следит за файлами данных пульта в ПАПКЕ и отдаёт браузерам страницу /,\n"
           "снимок табло /board.json и поток обновлений /live; с --parent-pipe и кодами от пульта\n"
           "также страницу государства /s и приём его заявок POST /proposal.\n"
           "\n"
           "      --listen АДРЕС:ПОРТ  где принимать соединения: 0.0.0.0:8080 — на всех адресах,\n"
           "                           127.0.0.1:8080 — только с этого компьютера\n"
           "      --parent-pipe        завершиться, когда закроется стандартный ввод; ввод и вывод —\n"
           "                           канал с пультом (коды участников и их заявки)\n"
           "      --max-clients N      наибольшее число соединений\n"
           "      --max-per-address N  наибольшее число соединений с одного адреса, 0 — без\n"
           "                           ограничения (по умолчанию 64; больше — за обратным прокси)\n"
           "  -h, --help               показать эту справку и выйти\n"
           "  -v, --version            показать версию и выйти\n"
           "\n"
           "Код выхода: 0 — стандартный ввод закрыт (--parent-pipe), 2 — неверная командная строка\n"
           "или папка, 3 — на адресе нельзя принимать соединения.\n"_s;
}

// Why the command line did not parse: an unknown option, an option without its value, or a value
// given to a switch.
QString commandLineComplaint(const QCommandLineParser& parser, const QStringList& arguments,
                             const QList<QCommandLineOption>& valued)
{
    if (const QStringList unknown = parser.unknownOptionNames(); !unknown.isEmpty())
        return u"неизвестный параметр «%1%2»"_s.arg(unknown.constFirst().size() == 1 ? u"-"_s : u"--"_s,
                                                    unknown.constFirst());
    const QString& last = arguments.constLast();
    for (const QCommandLineOption& option : valued)
        for (const QString& name : option.names())
            if (last == u"--"_s + name || last == u"-"_s + name)
                return u"у параметра «--%1» нет значения"_s.arg(name);
    for (const QString& argument : arguments.mid(1))
        if (argument.startsWith(u'-') && argument.contains(u'='))
            return u"параметр «%1» пишется без значения"_s.arg(argument.section(u'=', 0, 0));
    return u"неверная командная строка"_s;
}

// The server says why in Qt's English only: the reason is asked of a listening socket of this
// program's own, on the same address.
QString listenComplaint(const QHostAddress& address, quint16 port)
{
    QString host = address.toString();
    if (address.protocol() == QAbstractSocket::IPv6Protocol)
        host = u'[' + host + u']';
    QTcpServer probe;
    const QAbstractSocket::SocketError error =
        probe.listen(address, port) ? QAbstractSocket::UnknownSocketError : probe.serverError();
    switch (error) {
    case QAbstractSocket::AddressInUseError:
        return u"порт %1 занят другой программой (адрес %2)"_s.arg(port).arg(host);
    case QAbstractSocket::SocketAccessError:
        return u"нет прав принимать соединения на порту %1: порты ниже 1024 — только для администратора"_s.arg(port);
    case QAbstractSocket::SocketAddressNotAvailableError:
        return u"адрес %1 не принадлежит этому компьютеру"_s.arg(host);
    default:
        return u"на адресе %1:%2 нельзя принимать соединения (ошибка сокета %3)"_s.arg(host).arg(port).arg(int(error));
    }
}

// The console's end of the channel: frames read from standard input, frames written to standard
// output without ever blocking the server (what the pipe does not take waits here, up to a cap).
class ConsoleChannel : public QObject
{
public:
    static constexpr qsizetype MaxWaitingBytes = 256 * 1024;

    explicit ConsoleChannel(birzha::board::StateDesk*& desk, QObject* parent = nullptr)
        : QObject(parent), m_desk(desk), m_input(STDIN_FILENO, QSocketNotifier::Read, this),
          m_output(STDOUT_FILENO, QSocketNotifier::Write, this)
    {
        ::fcntl(STDOUT_FILENO, F_SETFL, ::fcntl(STDOUT_FILENO, F_GETFL) | O_NONBLOCK);
        m_output.setEnabled(false);
        connect(&m_input, &QSocketNotifier::activated, this, &ConsoleChannel::read);
        connect(&m_output, &QSocketNotifier::activated, this, &ConsoleChannel::flush);
    }

    // Queues a frame for the console; false when too much waits already (the console does not read).
    bool send(const QByteArray& frame)
    {
        if (m_waiting.size() + frame.size() > MaxWaitingBytes)
            return false;
        m_waiting += frame;
        flush();
        return true;
    }

private:
    void read()
    {
        char buffer[4096];
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (got < 0 && (errno == EINTR || errno == EAGAIN))
            return;
        if (got <= 0) {
            m_input.setEnabled(false);
            QCoreApplication::quit();
            return;
        }
        // After a break the input is still read, for its end alone.
        if (m_decoder.broken())
            return;
        m_decoder.feed(QByteArrayView(buffer, got));
        while (const std::optional<birzha::Frame> frame = m_decoder.next()) {
            try {
                if (frame->kind == birzha::MessageKind::CodesInForce)
                    m_desk->setCodes(birzha::decodeCodesInForce(frame->payload));
                else if (frame->kind == birzha::MessageKind::ProposalStatus)
                    m_desk->takeStatus(birzha::decodeProposalStatus(frame->payload));
            } catch (const birzha::Error& e) {
                m_decoder.breakStream(e.message());
            }
            if (m_decoder.broken())
                break;
        }
        if (m_decoder.broken()) {
            std::fprintf(stderr, "birzha-board: канал с пультом прерван, заявки участников не принимаются: %s\n",
                         qUtf8Printable(m_decoder.fault()));
            m_desk->closeChannel();
        }
    }

    void flush()
    {
        while (!m_waiting.isEmpty()) {
            const ssize_t put = ::write(STDOUT_FILENO, m_waiting.constData(), static_cast<size_t>(m_waiting.size()));
            if (put < 0 && errno == EINTR)
                continue;
            if (put < 0 && errno != EAGAIN) {
                // The console no longer reads: nothing more is sent.
                m_waiting.clear();
                break;
            }
            if (put < 0)
                break;
            m_waiting.remove(0, put);
        }
        m_output.setEnabled(!m_waiting.isEmpty());
    }

    birzha::board::StateDesk*& m_desk;
    QSocketNotifier m_input;
    QSocketNotifier m_output;
    birzha::FrameDecoder m_decoder{birzha::ChannelEnd::Board};
    QByteArray m_waiting;
};

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(u"birzha-board"_s);
    QCoreApplication::setApplicationVersion(QStringLiteral(BIRZHA_VERSION));

    QCommandLineParser parser;
    // The help is helpText(), not Qt's, which speaks English around the options.
    const QCommandLineOption helpOption(QStringList{u"h"_s, u"help"_s});
    const QCommandLineOption versionOption(QStringList{u"v"_s, u"version"_s});
    const QCommandLineOption listenOption(u"listen"_s, QString(), u"АДРЕС:ПОРТ"_s);
    const QCommandLineOption pipeOption(u"parent-pipe"_s);
    const QCommandLineOption clientsOption(u"max-clients"_s, QString(), u"N"_s);
    const QCommandLineOption perAddressOption(u"max-per-address"_s, QString(), u"N"_s);
    parser.addOptions({helpOption, versionOption, listenOption, pipeOption, clientsOption, perAddressOption});
    const QStringList arguments = QCoreApplication::arguments();
    if (!parser.parse(arguments))
        refuse(commandLineComplaint(parser, arguments, {listenOption, clientsOption, perAddressOption}));
    if (parser.isSet(helpOption)) {
        std::fputs(qUtf8Printable(helpText()), stdout);
        return 0;
    }
    if (parser.isSet(versionOption)) {
        std::printf("birzha-board %s\n", BIRZHA_VERSION);
        return 0;
    }

    const QStringList folders = parser.positionalArguments();
    if (folders.size() != 1)
        refuse(u"укажите одну папку данных"_s);
    if (!parser.isSet(listenOption))
        refuse(u"укажите адрес: --listen АДРЕС:ПОРТ"_s);
    QHostAddress address;
    quint16 port = 0;
    if (!parseListen(parser.value(listenOption), address, port))
        refuse(u"адрес «%1» не вида АДРЕС:ПОРТ"_s.arg(parser.value(listenOption)));
    if (!QDir::setCurrent(folders.first()))
        refuse(u"папка «%1» недоступна"_s.arg(folders.first()));

    const bool piped = parser.isSet(pipeOption);
    // The desk is made below, once the server is; the channel reads no frame before the event loop.
    birzha::board::StateDesk* desk = nullptr;
    ConsoleChannel* channel = nullptr;
    if (piped) {
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        channel = new ConsoleChannel(desk, &app);
        // The parent may have ended before the request above took effect.
        if (::getppid() == 1)
            return 0;
    }
    std::signal(SIGPIPE, SIG_IGN);

    // The board shows numbers as the console writes them.
    birzha::setDecimalSeparator(QLocale::system().decimalPoint().at(0));

    birzha::board::Limits limits;
    const rlim_t files = raiseOpenFilesLimit();
    limits.maxConnections = static_cast<int>(std::min<rlim_t>(files > 64 ? files - 64 : 1, 4000));
    if (parser.isSet(clientsOption)) {
        bool ok = false;
        const int wanted = parser.value(clientsOption).toInt(&ok);
        if (!ok || wanted < 1)
            refuse(u"--max-clients: «%1» не положительное целое"_s.arg(parser.value(clientsOption)));
        limits.maxConnections = std::min(limits.maxConnections, wanted);
    }
    if (parser.isSet(perAddressOption)) {
        bool ok = false;
        limits.maxPerAddress = parser.value(perAddressOption).toInt(&ok);
        if (!ok || limits.maxPerAddress < 0)
            refuse(u"--max-per-address: «%1» не целое число от 0"_s.arg(parser.value(perAddressOption)));
    }

    birzha::board::BoardServer server(limits);
    birzha::board::BoardFeed feed([&server](const QByteArray& json) { server.publish(json); }, 150);
    // Alone, the desk never gets a code: every code is wrong.
    birzha::board::StateDesk stateDesk([channel](const QByteArray& frame) { return channel && channel->send(frame); });
    if (!piped)
        stateDesk.closeChannel();
    desk = &stateDesk;
    server.attachDesk(&stateDesk, [&feed](const QString& state) { return feed.affairsOf(state); });
    QObject::connect(&feed, &birzha::board::BoardFeed::affairsChanged, &server,
                     &birzha::board::BoardServer::affairsChanged);
    feed.poll();
    if (!server.start(address, port)) {
        std::fprintf(stderr, "birzha-board: %s\n", qUtf8Printable(listenComplaint(address, port)));
        return 3;
    }
    QString host = address.toString();
    if (address.protocol() == QAbstractSocket::IPv6Protocol)
        host = u'[' + host + u']';
    // With --parent-pipe standard output carries the channel's frames and nothing else: the address
    // goes to standard error there.
    std::fprintf(piped ? stderr : stdout, "http://%s:%u/\n", qUtf8Printable(host), server.port());
    std::fflush(piped ? stderr : stdout);
    const int code = QCoreApplication::exec();
    // The channel and the desk end before the server: the desk is on the stack below it.
    server.attachDesk(nullptr, {});
    return code;
}
