#include "ui/framework/Mnemonics.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <iterator>

namespace birzha {

namespace {

// One entry gives the letter of a control of one window; an entry with no window gives the letter of
// a caption in every window where it appears (the shared "Отменить", "закрыть", ...). The letters
// within one window differ. Add a new button's letter here.
struct Mnemonic
{
    const char* window; // nullptr: any window, matched by caption
    const char* control;
    const char16_t* caption;
    char16_t letter;
};

constexpr Mnemonic Table[] = {
    // The main window: both boards' "Снять с торгов" need their own letters.
    {"Form1", "Button7", u"Снять с торгов", u'С'},
    {"Form1", "Button6", u"Купить", u'К'},
    {"Form1", "Button2", u"Заявка на продажу", u'З'},
    {"Form1", "Button8", u"Снять с торгов", u'Я'},
    {"Form1", "Button5", u"Продать", u'П'},
    {"Form1", "Button1", u"Заявка на покупку", u'У'},
    {"Form1", "Button4", u"сводная таблица по операциям", u'Б'},
    {"Form1", "BitBtn4", u"Бронир. заказ", u'Р'},
    {"Form1", "BitBtn2", u"Купить у биржи", u'Ж'},
    {"Form1", "BitBtn3", u"Продать бирже", u'Е'},
    {"Form1", "BitBtn1", u"МИРОВЫЕ ЦЕНЫ", u'М'},
    {"Form1", "Button10", u"Изменить цены", u'И'},
    {"Form1", "Button11", u"Квоты на количество ресурса", u'В'},
    {"Form1", "RzBitBtn1", u"Настройка", u'Н'},
    {"Form1", "Button13", u"Выход", u'Х'},
    {"Form1", "Button14", u"Журнал операций", u'Л'},
    {"Form1", "BoardButton", u"Табло", u'Т'},
    {"Form1", "HelpButton", u"Справка", u'А'}, // every other letter of its caption is taken
    {"Form1", "InboxButton", u"Входящие", u'Д'},
    // Letters still free in the main window: Г, О, Ф, Ч, Ш, Щ, Э, Ю.

    // The public board's switches ("Закрыть" takes the shared К).
    {"FormBoardControl", "ShowButton", u"Показать табло", u'П'},
    {"FormBoardControl", "HideButton", u"Убрать табло", u'У'},
    {"FormBoardControl", "NetworkSwitch", u"Табло в сети", u'С'},
    {"FormBoardControl", "ParticipantsSwitch", u"Заявки участников", u'З'},
    {"FormBoardControl", "CodesButton", u"Коды участников", u'Д'},
    // The participants' codes ("Закрыть" takes the shared К).
    {"FormParticipantCodes", "ShowCodeButton", u"Показать код", u'П'},
    {"FormParticipantCodes", "HideCodeButton", u"Скрыть код", u'С'},
    {"FormParticipantCodes", "NewCodeButton", u"Новый код", u'Н'},
    {"FormParticipantCodes", "PrintButton", u"Печать…", u'Ч'},

    // The inbox of proposals ("Принять" and "Закрыть" take the shared П and К).
    {"FormInbox", "DeclineButton", u"Отклонить", u'О'},

    // The journal window: the chart's resource picker, by its caption, and the export for Excel
    // ("Экспорт в CSV…" and "Закрыть" take the shared Э and К).
    {"FormJournal", "ChartResourceLabel", u"Мировая цена ресурса:", u'Ц'},
    {"FormJournal", "ExcelExportButton", u"CSV для Excel…", u'Д'},

    // The guide ("Закрыть" takes the shared К).
    {"FormHelp", "AboutButton", u"О программе", u'О'},

    // The summary windows ("Закрыть" takes the shared К).
    {"Form8", "BitBtn2", u"Отчёт об игре…", u'О'},
    {"Form8", "BitBtn3", u"Печать…", u'П'},
    {"Form9", "BitBtn2", u"Отчёт об игре…", u'О'},
    {"Form9", "BitBtn3", u"Печать…", u'П'},

    // Captions shared by several windows.
    {nullptr, nullptr, u"Отменить", u'О'},
    {nullptr, nullptr, u"Отмена", u'О'},
    {nullptr, nullptr, u"отмена", u'О'},
    {nullptr, nullptr, u"закрыть", u'К'},
    {nullptr, nullptr, u"Закрыть", u'К'},
    {nullptr, nullptr, u"принять", u'П'},
    {nullptr, nullptr, u"Принять", u'П'},
    {nullptr, nullptr, u"Принять номер заявки", u'П'},
    {nullptr, nullptr, u"Cнять заявку", u'Н'},
    {nullptr, nullptr, u"Цена за все", u'В'},
    {nullptr, nullptr, u"Цена за ед.", u'Д'},
    {nullptr, nullptr, u"Принять количество и цену", u'Ц'},
    {nullptr, nullptr, u"Купить ", u'К'},
    {nullptr, nullptr, u"Продать", u'П'},
    {nullptr, nullptr, u"Купить ресурс", u'К'},
    {nullptr, nullptr, u"Продать ресурс", u'Д'},
    {nullptr, nullptr, u"Завершить заказ", u'З'},
    {nullptr, nullptr, u"Удалить заказ", u'У'},
    {nullptr, nullptr, u"Добавить", u'Д'},
    {nullptr, nullptr, u"Удалить", u'У'},
    {nullptr, nullptr, u"Экспорт в CSV…", u'Э'},
};

QString marked(const QString& caption, QChar letter)
{
    const qsizetype at = caption.indexOf(letter, 0, Qt::CaseInsensitive);
    if (at < 0)
        return caption;
    QString text = caption;
    text.replace(QStringLiteral("&"), QStringLiteral("&&"));
    return text.insert(at + caption.left(at).count(QLatin1Char('&')), QLatin1Char('&'));
}

} // namespace

QString withMnemonic(const QString& window, const QString& control, const QString& caption)
{
    for (const Mnemonic& m : Table)
        if (m.window && window == QLatin1StringView(m.window) && control == QLatin1StringView(m.control) &&
            caption == QStringView(m.caption))
            return marked(caption, QChar(m.letter));
    for (const Mnemonic& m : Table)
        if (!m.window && caption == QStringView(m.caption))
            return marked(caption, QChar(m.letter));
    return caption;
}

int latinKeyOf(QChar letter)
{
    // The standard Russian keyboard (ЙЦУКЕН), row by row, and the keys of the Latin layout at the same
    // places.
    static constexpr char16_t Cyrillic[] = u"ЙЦУКЕНГШЩЗХЪФЫВАПРОЛДЖЭЯЧСМИТЬБЮЁ";
    static constexpr int Latin[] = {
        Qt::Key_Q,     Qt::Key_W,      Qt::Key_E,        Qt::Key_R,         Qt::Key_T,           Qt::Key_Y,
        Qt::Key_U,     Qt::Key_I,      Qt::Key_O,        Qt::Key_P,         Qt::Key_BracketLeft, Qt::Key_BracketRight,
        Qt::Key_A,     Qt::Key_S,      Qt::Key_D,        Qt::Key_F,         Qt::Key_G,           Qt::Key_H,
        Qt::Key_J,     Qt::Key_K,      Qt::Key_L,        Qt::Key_Semicolon, Qt::Key_Apostrophe,  Qt::Key_Z,
        Qt::Key_X,     Qt::Key_C,      Qt::Key_V,        Qt::Key_B,         Qt::Key_N,           Qt::Key_M,
        Qt::Key_Comma, Qt::Key_Period, Qt::Key_QuoteLeft};
    static_assert(std::size(Cyrillic) - 1 == std::size(Latin), "one Latin key for each Cyrillic letter");
    const char16_t upper = letter.toUpper().unicode();
    for (std::size_t i = 0; i + 1 < std::size(Cyrillic); ++i)
        if (Cyrillic[i] == upper)
            return Latin[i];
    return 0;
}

namespace {

// Sees the keys that no shortcut took: a Cyrillic letter typed under the Russian layout is taken by
// its button's own mnemonic before this is asked.
class LatinLayoutLetters : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return QObject::eventFilter(watched, event);
        const auto* key = static_cast<const QKeyEvent*>(event);
        if (key->modifiers() != Qt::AltModifier || key->isAutoRepeat())
            return false;
        const auto* receiver = qobject_cast<QWidget*>(watched);
        QWidget* window =
            QApplication::activeModalWidget() ? QApplication::activeModalWidget() : QApplication::activeWindow();
        if (!receiver || !window || window != receiver->window())
            return false;
        for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
            const QKeySequence own = QKeySequence::mnemonic(button->text());
            if (own.isEmpty() || latinKeyOf(QChar(static_cast<char16_t>(own[0].key()))) != key->key())
                continue;
            if (!button->isEnabled() || !button->isVisible())
                return false;
            button->animateClick();
            return true;
        }
        return false;
    }
};

} // namespace

void answerLatinLayout()
{
    static LatinLayoutLetters* filter = nullptr;
    if (filter || !qApp)
        return;
    filter = new LatinLayoutLetters(qApp);
    qApp->installEventFilter(filter);
}

QString plainCaption(const QString& caption)
{
    QString plain;
    plain.reserve(caption.size());
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption[i] == QLatin1Char('&') && i + 1 < caption.size())
            ++i; // "&&" stands for one '&'; a lone '&' marks the letter after it
        plain += caption[i];
    }
    return plain;
}

QString plainCaption(const QAbstractButton* button)
{
    return plainCaption(button->text());
}

} // namespace birzha
