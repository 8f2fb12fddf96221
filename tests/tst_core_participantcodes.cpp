// The participants' access codes: random, compared in constant time, following the state list, and
// kept in a file of the operator's own that no one else may read from the moment it exists.
#include "core/base/Error.h"
#include "core/files/FileAccess.h"
#include "core/participants/ParticipantCodes.h"
#include "tests/support/DataDir.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <bitset>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace birzha;
using namespace testsupport;

namespace {

// The 128 bits a code stands for, decoded independently of the console's encoder.
std::bitset<128> bitsOf(const QString& code)
{
    static const QString alphabet = u"abcdefghijklmnopqrstuvwxyz234567"_s;
    std::bitset<128> bits;
    int at = 0;
    for (const QChar c : code) {
        const auto value = static_cast<unsigned>(alphabet.indexOf(c));
        for (int b = 4; b >= 0 && at < 128; --b)
            bits[static_cast<std::size_t>(at++)] = ((value >> b) & 1U) != 0;
    }
    return bits;
}

mode_t modeOf(const QString& path)
{
    struct stat info = {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return 0;
    return info.st_mode;
}

// Sets the process's umask for its lifetime: with 0, nothing the system does narrows a mode asked for.
struct Umask
{
    explicit Umask(mode_t mask) : previous(::umask(mask)) {}
    ~Umask() { ::umask(previous); }
    Umask(const Umask&) = delete;
    Umask& operator=(const Umask&) = delete;
    mode_t previous;
};

QStringList temporaries(const QString& folder)
{
    return QDir(folder).entryList({u"*.tmp"_s}, QDir::Files | QDir::Hidden | QDir::System);
}

} // namespace

class CoreParticipantCodesTest : public QObject
{
    Q_OBJECT
private slots:
    void codesAreRandom128Bits();
    void codesCompareWhole_data();
    void codesCompareWhole();
    void privateFromCreation();
    void codesFollowTheList();
    void aNewCodeStopsTheOld();
    void hostileFilesRefusedUntouched_data();
    void hostileFilesRefusedUntouched();
    void malformedLinesSkippedWithANote();
    void eachDataFolderKeepsItsOwnCodes();
};

// Every one of the 128 bits varies among a few hundred codes, and no code repeats: a generator that fed
// fewer bits (a 32-bit seed, a byte left at zero) shows as a bit that never changes.
void CoreParticipantCodesTest::codesAreRandom128Bits()
{
    QSet<QString> seen;
    std::bitset<128> ever;
    std::bitset<128> never;
    never.set();
    for (int i = 0; i < 300; ++i) {
        const QString code = newParticipantCode();
        QVERIFY2(isParticipantCode(code), qPrintable(code));
        QCOMPARE(code.size(), CodeLength);
        QVERIFY(!seen.contains(code));
        seen.insert(code);
        const std::bitset<128> bits = bitsOf(code);
        ever |= bits;
        never &= bits;
    }
    QVERIFY(ever.all());
    QVERIFY(never.none());
}

void CoreParticipantCodesTest::codesCompareWhole_data()
{
    const QString code = newParticipantCode();
    const auto changed = [&](qsizetype at) {
        QString other = code;
        other[at] = other[at] == u'a' ? u'b' : u'a';
        return other;
    };
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("same");
    QTest::newRow("same") << code << code << true;
    QTest::newRow("first differs") << changed(0) << code << false;
    QTest::newRow("last differs") << changed(CodeLength - 1) << code << false;
    QTest::newRow("shorter") << code.left(CodeLength - 1) << code << false;
    QTest::newRow("longer") << code + u"a"_s << code << false;
    QTest::newRow("empty") << QString() << code << false;
    QTest::newRow("upper case") << code.toUpper() << code << false;
}

void CoreParticipantCodesTest::codesCompareWhole()
{
    QFETCH(QString, given);
    QFETCH(QString, expected);
    QFETCH(bool, same);
    QCOMPARE(sameCode(given, expected), same);
}

// Under a umask that narrows nothing, the temporary file is 0600 as it is created, and so is the file
// it becomes; the settings folder made for it is the owner's alone. A replacement keeps it so.
void CoreParticipantCodesTest::privateFromCreation()
{
    QTemporaryDir home;
    const Umask open(0);
    const QString folder = home.filePath(u"config/birzha"_s);
    const QString path = participantCodesPath(folder, home.path());

    QVERIFY(QDir().mkpath(folder));
    QByteArray temporary;
    const fileio::Descriptor created(fileio::createPrivateTemporary(path, temporary));
    struct stat info = {};
    QVERIFY(::fstat(created.get(), &info) == 0);
    QCOMPARE(info.st_mode & 07777, mode_t(0600));
    ::unlink(temporary.constData());
    QVERIFY(QDir(folder).removeRecursively());

    ParticipantCodes codes(path);
    codes.load();
    codes.follow({u"Альбия"_s, u"Бетания"_s});
    codes.save();
    QCOMPARE(modeOf(path), mode_t(S_IFREG | 0600));
    QCOMPARE(modeOf(folder) & 07777, mode_t(0700));
    codes.renew(u"Альбия"_s);
    codes.save();
    QCOMPARE(modeOf(path), mode_t(S_IFREG | 0600));
    QCOMPARE(temporaries(folder), QStringList());
}

// A state removed loses its code, a state added gets one, and the others keep theirs, across a reading.
void CoreParticipantCodesTest::codesFollowTheList()
{
    QTemporaryDir home;
    const QString path = participantCodesPath(home.path(), home.path());
    ParticipantCodes codes(path);
    codes.load();
    QVERIFY(codes.follow({u"Альбия"_s, u"Бетания"_s, u"Альбия"_s, u"  "_s, u"Гвинерия"_s}));
    QCOMPARE(codes.codes().size(), 3); // a name once, a blank name none
    codes.save();
    const QString albia = codes.codeOf(u"Альбия"_s);
    const QString betania = codes.codeOf(u"Бетания"_s);
    QVERIFY(albia != betania);

    ParticipantCodes again(path);
    again.load();
    QCOMPARE(again.note(), QString());
    QCOMPARE(again.codes(), codes.codes());
    QVERIFY(!again.follow({u"Альбия"_s, u"Бетания"_s, u"Гвинерия"_s}));
    QVERIFY(again.follow({u"Альбия"_s, u"Гвинерия"_s, u"Дакия"_s}));
    QCOMPARE(again.codeOf(u"Альбия"_s), albia);
    QCOMPARE(again.codeOf(u"Бетания"_s), QString());
    QCOMPARE(again.stateOfCode(betania), QString());
    QVERIFY(isParticipantCode(again.codeOf(u"Дакия"_s)));
    QCOMPARE(again.stateOfCode(again.codeOf(u"Дакия"_s)), u"Дакия"_s);
    again.save();
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(!file.readAll().contains(betania.toLatin1()));

    // Dropping alone gives no code to a state that has none.
    QVERIFY(again.dropAbsent({u"Гвинерия"_s, u"Египтия"_s}));
    QCOMPARE(again.codes().keys(), QStringList{u"Гвинерия"_s});
}

void CoreParticipantCodesTest::aNewCodeStopsTheOld()
{
    QTemporaryDir home;
    const QString path = participantCodesPath(home.path(), home.path());
    ParticipantCodes codes(path);
    codes.load();
    codes.follow({u"Альбия"_s, u"Бетания"_s});
    codes.save();
    const QString old = codes.codeOf(u"Альбия"_s);
    const QString other = codes.codeOf(u"Бетания"_s);
    codes.renew(u"Альбия"_s);
    codes.save();
    ParticipantCodes read(path);
    read.load();
    const QString fresh = read.codeOf(u"Альбия"_s);
    QVERIFY(isParticipantCode(fresh));
    QVERIFY(fresh != old);
    QCOMPARE(read.stateOfCode(old), QString());
    QCOMPARE(read.stateOfCode(fresh), u"Альбия"_s);
    QCOMPARE(read.codeOf(u"Бетания"_s), other);
}

// What stands in the codes file's place and is no private file of the operator's is neither read nor
// replaced nor followed, and reading it never blocks.
void CoreParticipantCodesTest::hostileFilesRefusedUntouched_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("said");
    QTest::newRow("link out of the folder") << "link"
                                            << "ссылка";
    QTest::newRow("link to nothing") << "dangling"
                                     << "ссылка";
    QTest::newRow("fifo") << "fifo"
                          << "FIFO";
    QTest::newRow("folder") << "folder"
                            << "";
    QTest::newRow("oversized") << "oversized"
                               << "слишком велик";
    QTest::newRow("others may read") << "readable"
                                     << "доступен не только владельцу (права 644)";
}

void CoreParticipantCodesTest::hostileFilesRefusedUntouched()
{
    QFETCH(QString, kind);
    QFETCH(QString, said);
    QTemporaryDir home;
    QTemporaryDir elsewhere;
    const QString path = participantCodesPath(home.path(), home.path());
    const QString outside = elsewhere.filePath(u"codes"_s);
    const QByteArray valid = newParticipantCode().toLatin1() + " Альбия\n";
    {
        QFile file(outside);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(valid);
        file.close();
        QVERIFY(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner));
    }
    const QByteArray native = QFile::encodeName(path);
    if (kind == u"link"_s)
        QVERIFY(QFile::link(outside, path));
    else if (kind == u"dangling"_s)
        QVERIFY(QFile::link(elsewhere.filePath(u"none"_s), path));
    else if (kind == u"fifo"_s)
        QVERIFY(::mkfifo(native.constData(), 0600) == 0);
    else if (kind == u"folder"_s)
        QVERIFY(QDir().mkdir(path));
    else {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(kind == u"oversized"_s ? QByteArray(MaxCodesBytes + 1, '#') : valid);
        file.close();
        QVERIFY(::chmod(native.constData(), kind == u"oversized"_s ? 0600 : 0644) == 0);
    }
    const mode_t before = modeOf(path);

    ParticipantCodes codes(path);
    codes.load();
    QVERIFY(codes.refused());
    QVERIFY2(codes.note().contains(said), qPrintable(codes.note()));
    QVERIFY(codes.codes().isEmpty());
    codes.follow({u"Альбия"_s});
    QVERIFY(!messageOf([&] { codes.save(); }).isEmpty());
    QCOMPARE(modeOf(path), before);
    QCOMPARE(temporaries(home.path()), QStringList());
    QFile target(outside);
    QVERIFY(target.open(QIODevice::ReadOnly));
    QCOMPARE(target.readAll(), valid);
}

// Lines that are no code and state are skipped, and said; the rest is read, and the next write drops them.
void CoreParticipantCodesTest::malformedLinesSkippedWithANote()
{
    QTemporaryDir home;
    const QString path = participantCodesPath(home.path(), home.path());
    const QString albia = newParticipantCode();
    const QString betania = newParticipantCode();
    QByteArray content = "# a comment\r\n" + albia.toLatin1() + " Альбия\r\n" + albia.toLatin1() + " Копия\n" +
                         newParticipantCode().toLatin1() + " Альбия\n" + newParticipantCode().toUpper().toLatin1() +
                         " Заглавные\n" + albia.left(CodeLength - 1).toLatin1() + " Короткий\n" +
                         newParticipantCode().toLatin1() + "\n" + newParticipantCode().toLatin1() + "   \n" +
                         "\xff\xfe\x01 мусор\n" + betania.toLatin1() + "  Бетания с пробелом\n";
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        QVERIFY(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner));
    }
    ParticipantCodes codes(path);
    codes.load();
    QVERIFY(!codes.refused());
    QVERIFY2(codes.note().contains(u"пропущено строк"_s) && codes.note().endsWith(u": 7"_s), qPrintable(codes.note()));
    QCOMPARE(codes.codes().size(), 2);
    QCOMPARE(codes.codeOf(u"Альбия"_s), albia);
    QCOMPARE(codes.codeOf(u" Бетания с пробелом"_s), betania); // the name as it stands, blanks included
    codes.save();
    ParticipantCodes again(path);
    again.load();
    QCOMPARE(again.note(), QString());
    QCOMPARE(again.codes(), codes.codes());
}

// Each data folder has a file of its own; the same folder by another path (a link) is the same folder.
void CoreParticipantCodesTest::eachDataFolderKeepsItsOwnCodes()
{
    QTemporaryDir home;
    QTemporaryDir first;
    QTemporaryDir second;
    const QString firstPath = participantCodesPath(home.path(), first.path());
    const QString secondPath = participantCodesPath(home.path(), second.path());
    QVERIFY(firstPath != secondPath);
    QVERIFY(QFile::link(first.path(), home.filePath(u"link"_s)));
    QCOMPARE(participantCodesPath(home.path(), home.filePath(u"link"_s)), firstPath);
    QVERIFY(!firstPath.startsWith(first.path()));

    ParticipantCodes a(firstPath);
    a.load();
    a.follow({u"Альбия"_s});
    a.save();
    ParticipantCodes b(secondPath);
    b.load();
    QVERIFY(b.codes().isEmpty());
    b.follow({u"Альбия"_s});
    b.save();
    QVERIFY(a.codeOf(u"Альбия"_s) != b.codeOf(u"Альбия"_s));
    ParticipantCodes readA(firstPath);
    readA.load();
    QCOMPARE(readA.codeOf(u"Альбия"_s), a.codeOf(u"Альбия"_s));
    QCOMPARE(readA.stateOfCode(b.codeOf(u"Альбия"_s)), QString());
}

QTEST_GUILESS_MAIN(CoreParticipantCodesTest)
#include "tst_core_participantcodes.moc"
