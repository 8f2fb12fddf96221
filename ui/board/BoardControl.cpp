/*
 * Builds the operator's window for the projector and network boards and keeps it in step with
 * them. Click slots act on FormBoard, networkBoard() or proposalDesk(), and those that change a
 * choice call remember() to save it. The network controls are redrawn from the board itself by
 * showNetworkState(), which runs on the board's changed() signal, on activation and after the
 * participants switch. A start or stop therefore reaches the controls through that signal, not
 * from the click.
 */
#include "ui/board/BoardControl.h"

#include "core/base/Error.h"
#include "ui/board/BoardSettings.h"
#include "ui/board/NetworkBoard.h"
#include "ui/board/ParticipantCodesWindow.h"
#include "ui/board/ProjectorBoard.h"
#include "ui/board/ProposalDesk.h"
#include "ui/board/QrCode.h"
#include "ui/framework/Controls.h"
#include "ui/framework/Mnemonics.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHostAddress>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

using namespace birzha;

birzha::LazyForm<TBoardControl> FormBoardControl;

namespace {

// QScreen gives its geometry in device-independent pixels, so a 3840×2160 screen at scale 2 reads
// as 1920×1080 here.
QString screenCaption(const QScreen* screen)
{
    const QRect g = screen->geometry();
    return QStringLiteral("%1 — %2×%3").arg(screen->name()).arg(g.width()).arg(g.height());
}

} // namespace

TBoardControl::TBoardControl() : TForm(QStringLiteral("Табло"))
{
    setObjectName(QStringLiteral("FormBoardControl"));
    setFrame(Frame::FixedDialog);

    ScreenPicker = new QComboBox(this);
    ScreenPicker->setObjectName(QStringLiteral("ScreenPicker"));
    ShowButton = makeButton(this, "ShowButton", QStringLiteral("Показать табло"), Bold);
    HideButton = makeButton(this, "HideButton", QStringLiteral("Убрать табло"), Bold);

    NetworkSwitch = new QCheckBox(this);
    NetworkSwitch->setText(withMnemonic(objectName(), QStringLiteral("NetworkSwitch"), QStringLiteral("Табло в сети")));
    NetworkSwitch->setObjectName(QStringLiteral("NetworkSwitch"));
    applyLook(NetworkSwitch, Bold);
    AddressEdit = makeEdit(this, "AddressEdit");
    PortEdit = makeEdit(this, "PortEdit");
    // Five characters hold the largest port, 65535, but 99999 fits too, so NetworkSwitchClick()
    // still checks the range.
    PortEdit->setMaxLength(5);
    StatusLabel = makeLabel(this, "StatusLabel", {});
    StatusLabel->setWordWrap(true);
    PageAddress = makeLabel(this, "PageAddress", {}, {.color = Navy, .bold = true, .grow = 4});
    PageAddress->setTextInteractionFlags(Qt::TextSelectableByMouse);
    OtherAddresses = makeLabel(this, "OtherAddresses", {});
    OtherAddresses->setTextInteractionFlags(Qt::TextSelectableByMouse);
    PageCode = new QrCodeView(this);
    PageCode->setObjectName(QStringLiteral("PageCode"));
    PageCode->setFixedSize(220, 220);
    ParticipantsSwitch = new QCheckBox(this);
    ParticipantsSwitch->setText(
        withMnemonic(objectName(), QStringLiteral("ParticipantsSwitch"), QStringLiteral("Заявки участников")));
    ParticipantsSwitch->setObjectName(QStringLiteral("ParticipantsSwitch"));
    CodesButton = makeButton(this, "CodesButton", QStringLiteral("Коды участников"));
    CloseButton = makeButton(this, "CloseButton", QStringLiteral("Закрыть"), Bold);

    auto* screenRow = new QHBoxLayout;
    screenRow->addWidget(makeLabel(this, "ScreenCaption", QStringLiteral("Экран:")));
    screenRow->addWidget(ScreenPicker, 1);
    auto* showRow = new QHBoxLayout;
    showRow->addWidget(ShowButton);
    showRow->addWidget(HideButton);
    auto* projector = new QGroupBox(QStringLiteral("Табло на экране"), this);
    auto* projectorLayout = new QVBoxLayout(projector);
    projectorLayout->addLayout(screenRow);
    projectorLayout->addLayout(showRow);

    auto* network = new QGroupBox(QStringLiteral("Табло в сети"), this);
    auto* fields = new QFormLayout;
    fields->addRow(QStringLiteral("Адрес:"), AddressEdit);
    fields->addRow(QStringLiteral("Порт:"), PortEdit);
    auto* networkText = new QVBoxLayout;
    networkText->addWidget(NetworkSwitch, 0, Qt::AlignLeft);
    networkText->addLayout(fields);
    networkText->addWidget(StatusLabel);
    networkText->addWidget(PageAddress);
    networkText->addWidget(OtherAddresses);
    auto* participants = new QHBoxLayout;
    participants->addWidget(ParticipantsSwitch);
    participants->addWidget(CodesButton);
    participants->addStretch(1);
    networkText->addLayout(participants);
    networkText->addStretch(1);
    auto* networkLayout = new QHBoxLayout(network);
    networkLayout->addLayout(networkText, 1);
    networkLayout->addWidget(PageCode);

    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(CloseButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(projector);
    layout->addWidget(network);
    layout->addLayout(bottom);
    // The window follows its layout's size hint, growing and shrinking as the labels fill and the
    // QR code comes and goes.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // Keeps the width from collapsing when the code is hidden and the address labels are empty.
    network->setMinimumWidth(560);

    const BoardSettings settings = loadBoardSettings();
    AddressEdit->setText(settings.address);
    PortEdit->setText(QString::number(settings.port));
    ParticipantsSwitch->setChecked(settings.participants);

    on(ShowButton, &QPushButton::clicked, &TBoardControl::ShowButtonClick);
    on(HideButton, &QPushButton::clicked, &TBoardControl::HideButtonClick);
    // The signal is clicked, not toggled: setChecked() in showNetworkState() does not emit it, so
    // redrawing the state never starts or stops the server.
    on(NetworkSwitch, &QCheckBox::clicked, &TBoardControl::NetworkSwitchClick);
    on(ParticipantsSwitch, &QCheckBox::clicked, &TBoardControl::ParticipantsSwitchClick);
    on(CodesButton, &QPushButton::clicked, &TBoardControl::CodesButtonClick);
    on(CloseButton, &QPushButton::clicked, &TBoardControl::CloseButtonClick);
    // With this as the context object, the connection ends with the window, while the board lives
    // on.
    connect(&networkBoard(), &NetworkBoard::changed, this, [this] { showNetworkState(); });
    fillScreens();
    showNetworkState();
}

// Nothing here listens for screens being plugged in or removed, so the list is read anew on each
// activation.
void TBoardControl::FormActivate()
{
    fillScreens();
    showNetworkState();
}

// The screens as they are now (a projector may have been plugged in since), the remembered one
// picked when it is there, else the last: a second screen is usually the projector.
void TBoardControl::fillScreens()
{
    const QString remembered = loadBoardSettings().screen;
    // Read before clear() empties the picker. A pick made in the window wins over the saved one,
    // so a screen chosen but not yet shown survives a refresh; the saved name counts only while
    // nothing is picked, as on the first fill.
    const QString current = ScreenPicker->currentData().toString();
    const QString wanted = current.isEmpty() ? remembered : current;
    ScreenPicker->clear();
    const QList<QScreen*> screens = QGuiApplication::screens();
    for (const QScreen* screen : screens)
        ScreenPicker->addItem(screenCaption(screen), screen->name());
    const int found = ScreenPicker->findData(wanted);
    // findData() gives -1 for a screen that is gone. With two screens the fallback is index 1;
    // with none it is -1, which leaves nothing selected.
    ScreenPicker->setCurrentIndex(found >= 0 ? found : ScreenPicker->count() - 1);
    ScreenPicker->setEnabled(screens.size() > 1);
}

void TBoardControl::ShowButtonClick()
{
    // The picker holds names, not pointers, because Qt deletes a QScreen when its screen is
    // removed. The name is looked up among the present screens at the click, and chosen stays null
    // if it is no longer there.
    QScreen* chosen = nullptr;
    const QString name = ScreenPicker->currentData().toString();
    for (QScreen* screen : QGuiApplication::screens())
        if (screen->name() == name)
            chosen = screen;
    FormBoard->showOn(chosen);
    remember();
}

void TBoardControl::HideButtonClick()
{
    // Before the board has been created there is nothing to hide, and the click does nothing.
    if (FormBoard.created())
        FormBoard->hide();
}

void TBoardControl::NetworkSwitchClick()
{
    // Qt has already flipped the box when clicked arrives, so isChecked() is what the operator
    // asks for, not the state so far.
    if (!NetworkSwitch->isChecked()) {
        // stop() comes before remember(), which saves running(): in the other order the board
        // would be remembered as on.
        networkBoard().stop();
        remember();
        return;
    }
    // A wrong field leaves the switch off: nothing is started on a guess.
    NetworkSwitch->setChecked(false);
    const QString address = AddressEdit->text().trimmed();
    // QHostAddress takes only a literal IP address and does not resolve names, so an empty field
    // or a host name is null and is refused. The throw leaves before start(), with the box already
    // cleared.
    if (QHostAddress(address).isNull())
        throw Error(QStringLiteral("Адрес табло «%1» — не IP-адрес").arg(address),
                    QStringLiteral("Например, 0.0.0.0 (все адреса машины) или 192.168.1.10"));
    bool ok = false;
    const int port = PortEdit->text().trimmed().toInt(&ok);
    // toInt() clears ok for an empty field or letters; 0 and 70000 parse but fall outside the
    // range.
    if (!ok || port < 1 || port > 65535)
        throw Error(QStringLiteral("Порт табло «%1» — не число от 1 до 65535").arg(PortEdit->text()));
    // start() emits changed() before it returns, and showNetworkState() then sets the box from the
    // board. remember() has to follow, since it saves running().
    networkBoard().start(address, port);
    remember();
}

// The states' bids come through the network board, so the switch counts only while it is on; the
// choice is kept for the next time it is.
void TBoardControl::ParticipantsSwitchClick()
{
    // Saved first, so that loadBoardSettings() already gives the new choice during the two calls
    // below.
    remember();
    showNetworkState();
    proposalDesk().sendCodes();
}

void TBoardControl::CodesButtonClick()
{
    FormParticipantCodes->makeVisible();
}

void TBoardControl::CloseButtonClick()
{
    closeForm();
}

// Takes every network control from the board's state, so it may be called at any time and as often
// as needed.
void TBoardControl::showNetworkState()
{
    const NetworkBoard& board = networkBoard();
    NetworkSwitch->setChecked(board.running());
    // The server gets its address and port as start arguments, so the fields are locked while it
    // runs; a change means switching off and on again.
    AddressEdit->setEnabled(!board.running());
    PortEdit->setEnabled(!board.running());
    // The status is empty until the first start; after that the board supplies the text, including
    // why it stopped.
    StatusLabel->setText(board.status().isEmpty() ? QStringLiteral("Табло в сети выключено") : board.status());
    PageAddress->setText(board.pageAddress());
    OtherAddresses->setText(board.otherAddresses().isEmpty()
                                ? QString()
                                : QStringLiteral("Также: ") + board.otherAddresses().join(QStringLiteral(", ")));
    // The address is cleared on a stop or a failure, so the code disappears together with the
    // server it points to.
    PageCode->setText(board.pageAddress());
    PageCode->setVisible(!board.pageAddress().isEmpty());
    // Disabling keeps the tick, so the choice survives while the network board is off and
    // remember() still saves it.
    ParticipantsSwitch->setEnabled(board.running());
    CodesButton->setEnabled(board.running() && ParticipantsSwitch->isChecked());
    // Without participants' bids no code is shown: an open codes window goes.
    if (!CodesButton->isEnabled() && FormParticipantCodes.created() && FormParticipantCodes->isVisible())
        FormParticipantCodes->closeForm();
}

void TBoardControl::remember()
{
    // Starts from the saved values, so a port field that is not a number keeps the port saved
    // before.
    BoardSettings settings = loadBoardSettings();
    settings.screen = ScreenPicker->currentData().toString();
    // Taken from the board, not from the box, so only a board that was really started is
    // remembered as on.
    settings.network = networkBoard().running();
    settings.participants = ParticipantsSwitch->isChecked();
    // Stored as typed, since this also runs for the projector button. An empty address comes back
    // from loadBoardSettings() as the default.
    settings.address = AddressEdit->text().trimmed();
    bool ok = false;
    const int port = PortEdit->text().trimmed().toInt(&ok);
    // Only parsing is checked here; the range is checked on loading, so a saved 70000 comes back
    // as 8080.
    if (ok)
        settings.port = port;
    // As with the window places, a choice that cannot be kept costs only its default next time.
    saveBoardSettings(settings);
}
