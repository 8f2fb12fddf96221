// The participants' access codes in the console: the switch of the "Табло" window that allows them, the
// window that shows a state's code only when asked, replaces it and prints the cards, and the state list
// whose removal takes a state's code away.
#include "tests/support/TestSupport.h"

#include "core/base/SettingsFile.h"
#include "core/participants/ParticipantCodes.h"
#include "ui/board/BoardControl.h"
#include "ui/board/BoardSettings.h"
#include "ui/board/NetworkBoard.h"
#include "ui/board/ParticipantCodesWindow.h"
#include "ui/board/QrCode.h"
#include "ui/windows/Unit1.h"
#include "ui/windows/Unit17.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <sys/stat.h>

using namespace Qt::StringLiterals;
using namespace birzha;
using namespace testsupport;

namespace {

const QStringList SampleStates{u"Альбия"_s, u"Борея"_s, u"Вельтания"_s};
constexpr int Port = 18791;

// A stand-in for the network server that lives until its standard input ends, as the real one does.
void useStandInBoard(const QString& folder)
{
    const QString path = folder + u"/board-standin.sh"_s;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write the stand-in board");
    file.write("#!/bin/sh\nexec cat > /dev/null\n");
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    NetworkBoard::setProgram(path);
}

bool startNetworkBoard()
{
    if (!openFromMainWindow("BoardButton", FormBoardControl))
        return false;
    type(FormBoardControl, "AddressEdit", u"127.0.0.1"_s);
    type(FormBoardControl, "PortEdit", QString::number(Port));
    click(FormBoardControl, "NetworkSwitch");
    return networkBoard().running();
}

// The network board on, participants' bids allowed, and the codes window open.
bool openCodes()
{
    if (!startNetworkBoard())
        return false;
    if (!control<QCheckBox>(FormBoardControl, "ParticipantsSwitch")->isChecked())
        click(FormBoardControl, "ParticipantsSwitch");
    click(FormBoardControl, "CodesButton");
    return waitForActiveWindow(FormParticipantCodes);
}

QString page()
{
    return u"http://127.0.0.1:%1/"_s.arg(Port);
}

ParticipantCodes savedCodes()
{
    ParticipantCodes codes(consoleParticipantCodesPath());
    codes.load();
    return codes;
}

bool codeOnScreen()
{
    return !FormParticipantCodes->CodeView->text().isEmpty() || !FormParticipantCodes->CodeText->text().isEmpty();
}

void select(const QString& state)
{
    const QList<QListWidgetItem*> found = FormParticipantCodes->StateList->findItems(state, Qt::MatchExactly);
    if (found.size() != 1)
        qFatal("state not listed");
    FormParticipantCodes->StateList->setCurrentItem(found[0]);
}

QString pdfText(const QString& path)
{
    QProcess process;
    process.start(u"pdftotext"_s, {u"-layout"_s, path, u"-"_s});
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return u"pdftotext failed: "_s + QString::fromUtf8(process.readAllStandardError());
    return QString::fromUtf8(process.readAllStandardOutput());
}

} // namespace

class ParticipantCodesTest : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        QFile::remove(consoleSettings().path());
        consoleSettings().load();
    }
    void cleanup() { NetworkBoard::setProgram({}); }

    // Off by default, and allowed only while the network board is on; the choice is remembered.
    void theSwitchNeedsTheNetworkBoard()
    {
        {
            Program p;
            p.dir.writeSampleFiles();
            useStandInBoard(p.dir.path());
            QVERIFY(openFromMainWindow("BoardButton", FormBoardControl));
            auto* participants = control<QCheckBox>(FormBoardControl, "ParticipantsSwitch");
            auto* codesButton = control<QPushButton>(FormBoardControl, "CodesButton");
            QVERIFY(!participants->isChecked());
            QVERIFY(!participants->isEnabled());
            QVERIFY(!codesButton->isEnabled());
            QVERIFY(startNetworkBoard());
            QVERIFY(participants->isEnabled());
            QVERIFY(!participants->isChecked());
            QVERIFY(!codesButton->isEnabled());
            click(FormBoardControl, "ParticipantsSwitch");
            QVERIFY(participants->isChecked());
            QVERIFY(codesButton->isEnabled());
            QVERIFY(loadBoardSettings().participants);
            click(FormBoardControl, "NetworkSwitch"); // the board off: nothing to send bids to
            QVERIFY(!networkBoard().running());
            QVERIFY(!participants->isEnabled());
            QVERIFY(!codesButton->isEnabled());
            QVERIFY(loadBoardSettings().participants);
            QCOMPARE(p.errors.messages, QStringList());
        }
        consoleSettings().load();
        Program again;
        again.dir.writeSampleFiles();
        useStandInBoard(again.dir.path());
        QVERIFY(startNetworkBoard());
        QVERIFY(control<QCheckBox>(FormBoardControl, "ParticipantsSwitch")->isChecked());
        QVERIFY(control<QPushButton>(FormBoardControl, "CodesButton")->isEnabled());
        click(FormBoardControl, "ParticipantsSwitch");
        QVERIFY(!loadBoardSettings().participants);
    }

    // With the switch off the console makes no code: adding and removing states writes no codes file.
    void offMakesNoCodes()
    {
        Program p;
        p.dir.writeSampleFiles();
        const QStringList before = QDir(userConfigHome() + u"/birzha"_s).entryList({u"participants-*"_s});
        QVERIFY(openFromMainWindow("RzBitBtn1", Form17));
        type(Form17, "RzEdit1", u"Дакия"_s);
        click(Form17, "RzBitBtn1");
        pick(Form17, "RzComboBox1", 0);
        click(Form17, "RzBitBtn2");
        QCOMPARE(p.errors.messages, QStringList());
        QVERIFY(!QFileInfo::exists(consoleParticipantCodesPath()));
        QCOMPARE(QDir(userConfigHome() + u"/birzha"_s).entryList({u"participants-*"_s}), before);
    }

    // No code is on the screen until the operator asks for one, and it goes with another state, the
    // button "Скрыть код" and every opening of the window. The codes themselves are made once proposals
    // are on, since the network board is sent them.
    void aCodeShownOnlyWhenAsked()
    {
        Program p;
        p.dir.writeSampleFiles();
        useStandInBoard(p.dir.path());
        QVERIFY(openCodes());
        QCOMPARE(FormParticipantCodes->StateList->count(), 3);
        QVERIFY(!codeOnScreen());
        const ParticipantCodes made = savedCodes();
        QCOMPARE(made.codes().keys(), QStringList({u"Альбия"_s, u"Борея"_s, u"Вельтания"_s}));

        select(u"Борея"_s);
        click(FormParticipantCodes, "ShowCodeButton");
        QCOMPARE(p.errors.messages, QStringList());
        const ParticipantCodes codes = savedCodes();
        QCOMPARE(codes.codes(), made.codes()); // showing makes no new code
        struct stat info = {};
        QVERIFY(::stat(QFile::encodeName(consoleParticipantCodesPath()).constData(), &info) == 0);
        QCOMPARE(info.st_mode & 0777, mode_t(0600));
        const QString address = page() + u"s#"_s + codes.codeOf(u"Борея"_s);
        QCOMPARE(FormParticipantCodes->CodeText->text(), address);
        QCOMPARE(FormParticipantCodes->CodeView->text(), address);
        QVERIFY(!FormParticipantCodes->NoteLabel->text().contains(codes.codeOf(u"Борея"_s)));
        QVERIFY(!Form1->StatusLine->text().contains(codes.codeOf(u"Борея"_s)));

        select(u"Альбия"_s);
        QVERIFY(!codeOnScreen());
        click(FormParticipantCodes, "ShowCodeButton");
        QVERIFY(codeOnScreen());
        click(FormParticipantCodes, "HideCodeButton");
        QVERIFY(!codeOnScreen());
        click(FormParticipantCodes, "ShowCodeButton");
        QCOMPARE(savedCodes().codes(), codes.codes()); // asking again makes no new code
        click(FormParticipantCodes, "CloseButton");
        QVERIFY(!codeOnScreen());
        click(FormBoardControl, "CodesButton");
        QVERIFY(waitForActiveWindow(FormParticipantCodes));
        QVERIFY(!codeOnScreen());
    }

    // "Новый код" asks first, then the state has a code it never had and the old one is gone.
    void aNewCodeReplacesTheOld()
    {
        Program p;
        p.dir.writeSampleFiles();
        useStandInBoard(p.dir.path());
        QVERIFY(openCodes());
        select(u"Альбия"_s);
        click(FormParticipantCodes, "ShowCodeButton");
        const ParticipantCodes before = savedCodes();
        const QString old = before.codeOf(u"Альбия"_s);

        p.confirmations.answer = false;
        click(FormParticipantCodes, "NewCodeButton");
        QCOMPARE(p.confirmations.take(), QStringList{u"Заменить код государства «Альбия»?"_s});
        QCOMPARE(savedCodes().codes(), before.codes());

        p.confirmations.answer = true;
        click(FormParticipantCodes, "NewCodeButton");
        QCOMPARE(p.confirmations.take().size(), 1);
        const ParticipantCodes after = savedCodes();
        const QString fresh = after.codeOf(u"Альбия"_s);
        QVERIFY(isParticipantCode(fresh));
        QVERIFY(fresh != old);
        QCOMPARE(after.stateOfCode(old), QString());
        QCOMPARE(after.codeOf(u"Борея"_s), before.codeOf(u"Борея"_s));
        QCOMPARE(FormParticipantCodes->CodeText->text(), page() + u"s#"_s + fresh);
        QCOMPARE(p.errors.messages, QStringList());
    }

    // A state removed from the list loses its code at once; one added gets its code at once too, since
    // the network board is sent the codes in force while proposals are on.
    void theCodesFollowTheStateList()
    {
        Program p;
        p.dir.writeSampleFiles();
        useStandInBoard(p.dir.path());
        QVERIFY(openCodes());
        select(u"Борея"_s);
        click(FormParticipantCodes, "ShowCodeButton");
        const QString betania = savedCodes().codeOf(u"Борея"_s);
        QVERIFY(!betania.isEmpty());

        QVERIFY(openFromMainWindow("RzBitBtn1", Form17));
        pick(Form17, "RzComboBox1", 1);
        click(Form17, "RzBitBtn2");
        type(Form17, "RzEdit1", u"Дакия"_s);
        click(Form17, "RzBitBtn1");
        QCOMPARE(p.errors.messages, QStringList());
        QCOMPARE(savedCodes().codes().keys(), QStringList({u"Альбия"_s, u"Вельтания"_s, u"Дакия"_s}));
        QFile file(consoleParticipantCodesPath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(!file.readAll().contains(betania.toLatin1()));

        // The window left open on the removed state's code follows the list: the code is off the screen.
        QVERIFY(FormParticipantCodes->isVisible());
        QVERIFY(!codeOnScreen());
        QVERIFY(FormParticipantCodes->StateList->findItems(u"Борея"_s, Qt::MatchExactly).isEmpty());

        FormParticipantCodes->makeVisible();
        QVERIFY(waitForActiveWindow(FormParticipantCodes));
        QCOMPARE(FormParticipantCodes->StateList->count(), 3);
        select(u"Дакия"_s);
        click(FormParticipantCodes, "ShowCodeButton");
        QVERIFY(isParticipantCode(savedCodes().codeOf(u"Дакия"_s)));
    }

    // A codes file that is not the operator's private file is said and left alone; no code is shown.
    void aRefusedFileShowsNoCode()
    {
        Program p;
        p.dir.writeSampleFiles();
        useStandInBoard(p.dir.path());
        QVERIFY(QDir().mkpath(QFileInfo(consoleParticipantCodesPath()).absolutePath()));
        QVERIFY(QFile::link(p.dir.path() + u"/spisok"_s, consoleParticipantCodesPath()));
        QVERIFY(openCodes());
        click(FormParticipantCodes, "ShowCodeButton");
        // Said when proposals are turned on (the board can be sent no code) and again when a code is asked for.
        QCOMPARE(p.errors.messages.size(), 2);
        for (const QString& message : std::as_const(p.errors.messages))
            QVERIFY2(message.contains(u"ссылка"_s), qPrintable(message));
        QVERIFY(!codeOnScreen());
        QVERIFY(QFileInfo(consoleParticipantCodesPath()).isSymLink());
    }

    // One card a state, with its name and address, on a sheet a printer takes; printed to a PDF file
    // here and read back, its QR codes too where zbarimg is installed.
    void theCardsPrint()
    {
        Program p;
        p.dir.writeSampleFiles();
        useStandInBoard(p.dir.path());
        QVERIFY(openCodes());
        const QString path = p.dir.path() + u"/карточки.pdf"_s;
        int asked = 0;
        FormParticipantCodes->choosePrinter = [&](QPrinter& printer) {
            ++asked;
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(path);
            return true;
        };
        click(FormParticipantCodes, "PrintButton");
        QCOMPARE(p.errors.messages, QStringList());
        QCOMPARE(asked, 1);
        QVERIFY(!codeOnScreen());
        QCOMPARE(FormParticipantCodes->NoteLabel->text(), u"Карточки записаны: "_s + path);
        const ParticipantCodes codes = savedCodes();
        QCOMPARE(codes.codes().size(), 3);

        QString text = pdfText(path);
        text.remove(u' ');
        for (const QString& state : SampleStates) {
            QVERIFY2(text.contains(state), qPrintable(text));
            QVERIFY2(text.contains(codes.codeOf(state)), qPrintable(text));
        }
        QCOMPARE(text.count(page().remove(u' ') + u"s#"_s), 3);

        const QString zbar = QStandardPaths::findExecutable(u"zbarimg"_s);
        const QString render = QStandardPaths::findExecutable(u"pdftoppm"_s);
        if (zbar.isEmpty() || render.isEmpty())
            QSKIP("zbarimg (zbar-tools) or pdftoppm (poppler-utils) is not installed");
        QProcess pages;
        pages.start(render, {u"-r"_s, u"150"_s, u"-png"_s, path, p.dir.path() + u"/page"_s});
        QVERIFY(pages.waitForFinished(30000) && pages.exitCode() == 0);
        QProcess reader;
        reader.start(zbar, {u"--raw"_s, u"-q"_s, p.dir.path() + u"/page-1.png"_s});
        QVERIFY(reader.waitForFinished(30000));
        QStringList read = QString::fromUtf8(reader.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        read.sort();
        QStringList expected;
        for (const QString& state : SampleStates)
            expected << page() + u"s#"_s + codes.codeOf(state);
        expected.sort();
        QCOMPARE(read, expected);
    }
};

QTEST_MAIN(ParticipantCodesTest)
#include "tst_participantcodes.moc"
