#include "ui/windows/Unit17.h"

#include "core/exchange/StateList.h"
#include "core/files/DataFiles.h"
#include "core/journal/Journal.h"
#include "core/participants/ParticipantCodes.h"
#include "ui/framework/Controls.h"
#include "ui/framework/Mnemonics.h"
#include "ui/framework/TextGrid.h"
#include "ui/windows/Unit1.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

using namespace birzha;

birzha::LazyForm<TForm17> Form17;

namespace {

constexpr int GlyphSize = 16;

// The glyphs of "Добавить" (a green tick) and "Удалить" (a red cross).
QIcon glyph(bool tick)
{
    QPixmap pixmap(GlyphSize, GlyphSize);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(tick ? Green : Red, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    if (tick) {
        painter.drawPolyline(QPolygonF({QPointF(2.5, 8.5), QPointF(6.5, 12.5), QPointF(13.5, 3.5)}));
    } else {
        painter.drawLine(QPointF(3.5, 3.5), QPointF(12.5, 12.5));
        painter.drawLine(QPointF(12.5, 3.5), QPointF(3.5, 12.5));
    }
    return QIcon(pixmap);
}

} // namespace

StateListNews& stateListNews()
{
    static StateListNews news;
    return news;
}

QStringList TForm17::shownNames() const
{
    QStringList names;
    for (int i = 0; i < stateCount; ++i)
        names << stateNames[static_cast<std::size_t>(i)];
    return names;
}

TForm17::TForm17() : TForm(QStringLiteral("Настройка списка государств"))
{
    setObjectName(QStringLiteral("Form17"));
    setFrame(Frame::FixedDialog);

    RzLabel3 = makeLabel(this, "RzLabel3", QStringLiteral("Список государств"), Bold);
    RzListBox1 = new QListWidget(this);
    RzListBox1->setObjectName(QStringLiteral("RzListBox1"));
    RzListBox1->setMinimumSize(220, 260);
    RzListBox1->setItemDelegate(new TextCellPainter(RzListBox1)); // each name laid out once when painted
    RzListBox1->setUniformItemSizes(true); // one line each: the list is laid out without measuring every name
    RzLabel1 = makeLabel(this, "RzLabel1", QStringLiteral("Добавление нового государства"), Bold);
    RzEdit1 = makeEdit(this, "RzEdit1");
    RzBitBtn1 = makeButton(this, "RzBitBtn1", QStringLiteral("Добавить"));
    RzBitBtn1->setIcon(glyph(true));
    RzLabel2 = makeLabel(this, "RzLabel2", QStringLiteral("Удаление государства"), Bold);
    RzComboBox1 = makeCombo(this, "RzComboBox1");
    RzComboBox1->setMinimumWidth(220);
    RzBitBtn2 = makeButton(this, "RzBitBtn2", QStringLiteral("Удалить"));
    RzBitBtn2->setIcon(glyph(false));
    RzBitBtn3 = makeButton(this, "RzBitBtn3", QStringLiteral("Закрыть"), Bold);
    for (QPushButton* button : {RzBitBtn1, RzBitBtn2})
        button->setMinimumWidth(110);

    auto* list = new QVBoxLayout;
    list->addWidget(RzLabel3);
    list->addWidget(RzListBox1, 1);

    auto* edits = new QGridLayout;
    edits->addWidget(RzLabel1, 0, 0, 1, 2);
    edits->addWidget(RzEdit1, 1, 0);
    edits->addWidget(RzBitBtn1, 1, 1);
    edits->setRowMinimumHeight(2, 16);
    edits->addWidget(RzLabel2, 3, 0, 1, 2);
    edits->addWidget(RzComboBox1, 4, 0);
    edits->addWidget(RzBitBtn2, 4, 1);
    edits->setRowStretch(5, 1);
    auto* close = new QHBoxLayout;
    close->addStretch(1);
    close->addWidget(RzBitBtn3);
    edits->addLayout(close, 6, 0, 1, 2);

    auto* layout = new QHBoxLayout(this);
    layout->addLayout(list);
    layout->addSpacing(12);
    layout->addLayout(edits);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    setTabChain({RzEdit1, RzBitBtn1, RzComboBox1, RzBitBtn2, RzBitBtn3, RzListBox1});
    // The list is made first (it stands on the left) but is tabbed to last.
    setFirstField(RzEdit1);

    on(RzBitBtn1, &QPushButton::clicked, &TForm17::RzBitBtn1Click);
    on(RzBitBtn2, &QPushButton::clicked, &TForm17::RzBitBtn2Click);
    on(RzBitBtn3, &QPushButton::clicked, &TForm17::RzBitBtn3Click);
    // Ctrl+Enter acts where the focus is (mainAction); Enter in the name field moves to "Добавить".
    setMainAction(RzBitBtn1);
}

// Every activation rereads "spisok" and tells the windows with state pickers, which follow it.
void TForm17::FormActivate()
{
    m_fileLines = -1;
    stateNames.fill(QString());
    const StateListHead list = readStateListHead();
    for (int i = 0; i < list.names.size(); ++i)
        stateNames[static_cast<std::size_t>(i)] = list.names[i];
    stateCount = static_cast<int>(list.names.size());
    m_fileLines = list.lines;

    // The removal picker shows nothing until a name is picked: the box never shows a name it would not remove.
    RzComboBox1->setCurrentIndex(-1);
    RzComboBox1->clearEditText();
    fillStatePicker(RzComboBox1, list.names);
    bool same = RzListBox1->count() == list.names.size();
    for (int i = 0; same && i < list.names.size(); ++i)
        same = RzListBox1->item(i)->text() == list.names[i];
    if (!same) { // the same list again is left as it is, with its layout
        RzListBox1->clear();
        RzListBox1->addItems(list.names);
    }
    if (list.overlong())
        reportError(overlongStateListMessage(list.lines));

    // The windows with state pickers refresh themselves; one not made yet fills its picker when it is
    // first shown.
    emit stateListNews().stateListChanged();
}

// The name goes at the end of a fresh reading of "spisok", exactly as typed. The field empties once
// the name is in the file, so that a second Enter cannot add it again.
void TForm17::RzBitBtn1Click()
{
    const QStringList names = statesWithAdded(readStateListHead(), RzEdit1->text());
    writeStateList(names);
    journal(stateEvent(EventKind::StateAdded, names.last()));
    showStatus(QStringLiteral("Государство «%1» добавлено в список").arg(names.last()));
    RzEdit1->clear();
    FormActivate();
}

// The picked entry goes by its position, and every empty entry with it. The names are those the
// window shows; when the last activation could not read the file, a fresh reading stands in for them,
// provided it is still the list on show.
void TForm17::RzBitBtn2Click()
{
    const int k = RzComboBox1->currentIndex();
    const StateListHead lastRead{shownNames(), m_fileLines};
    const StateListHead list = listForRemoval(m_fileLines >= 0 ? &lastRead : nullptr, pickerItems(RzComboBox1), k);
    const QStringList kept = statesKept(list, k);
    if (!confirm(QStringLiteral("Удалить государство «%1» из списка?").arg(list.names.at(k))))
        return;
    writeStateList(kept);
    journal(stateEvent(EventKind::StateRemoved, list.names[k]));
    // A state that left the list has no code from now on; the removal itself has completed.
    if (const QString why = dropCodesOfRemovedStates(consoleParticipantCodesPath(), kept); !why.isEmpty())
        reportError(why);
    showStatus(QStringLiteral("Государство «%1» удалено из списка").arg(list.names[k]));

    keptNames.fill(QString());
    for (int i = 0; i < kept.size(); ++i)
        keptNames[static_cast<std::size_t>(i)] = kept[i];
    keptCount = static_cast<int>(kept.size());
    FormActivate();
}

QAbstractButton* TForm17::mainAction() const
{
    const QWidget* focus = focusWidget();
    if (focus == RzEdit1 || focus == RzBitBtn1)
        return RzBitBtn1;
    if (focus && (focus == RzComboBox1 || focus->parentWidget() == RzComboBox1 || focus == RzBitBtn2))
        return RzBitBtn2;
    return nullptr;
}

QString TForm17::mainActionBlocked() const
{
    if (mainAction())
        return {};
    return QStringLiteral("Выберите действие: «%1» (поле «%2») или «%3» (поле «%4»)")
        .arg(plainCaption(RzBitBtn1), RzLabel1->text(), plainCaption(RzBitBtn2), RzLabel2->text());
}

void TForm17::RzBitBtn3Click()
{
    closeForm();
}
