#include "ui/framework/Controls.h"

#include "core/exchange/StateList.h"
#include "core/files/DataFiles.h"
#include "ui/framework/Mnemonics.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace birzha {

namespace {

constexpr int MinimumComboLetters = 16;

} // namespace

void applyLook(QWidget* widget, const Look& look)
{
    if (look.bold || look.grow != 0) {
        QFont font = widget->font();
        font.setBold(look.bold);
        if (look.grow != 0)
            font.setPointSize(font.pointSize() + look.grow);
        widget->setFont(font);
    }
    if (look.color.isValid()) {
        // Only the enabled look takes the colour: a disabled control must still look disabled.
        QPalette palette = widget->palette();
        for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
            for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
                palette.setColor(group, role, look.color);
        widget->setPalette(palette);
    }
}

QLabel* makeLabel(QWidget* parent, const char* name, const QString& text, const Look& look)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    applyLook(label, look);
    return label;
}

QPushButton* makeButton(QWidget* parent, const char* name, const QString& text, const Look& look)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setText(withMnemonic(parent->window()->objectName(), button->objectName(), text));
    button->setAutoDefault(false);
    applyLook(button, look);
    return button;
}

QLineEdit* makeEdit(QWidget* parent, const char* name)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    return edit;
}

QComboBox* makeCombo(QWidget* parent, const char* name, const QStringList& items)
{
    auto* combo = new QComboBox(parent);
    combo->setObjectName(QString::fromLatin1(name));
    combo->setEditable(true);
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->addItems(items);
    combo->setCurrentIndex(-1);
    if (!items.isEmpty()) {
        // A fixed list (the eleven resources) drops down whole.
        combo->setMaxVisibleItems(static_cast<int>(items.size()));
    } else {
        // A list filled later (the states) keeps its width whatever the names: a long state name must
        // not widen its window. The list that drops down is as wide as its names need.
        combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        combo->setMinimumContentsLength(MinimumComboLetters);
    }
    // A Qt combo box keeps its current item while the operator types something else into the box.
    QObject::connect(combo->lineEdit(), &QLineEdit::textEdited, combo, [combo](const QString& text) {
        if (combo->currentIndex() < 0)
            return;
        const int cursor = combo->lineEdit()->cursorPosition();
        combo->setCurrentIndex(-1);
        combo->setEditText(text);
        combo->lineEdit()->setCursorPosition(cursor);
    });
    return combo;
}

QRadioButton* makeRadio(QWidget* parent, const char* name, const QString& text)
{
    auto* radio = new QRadioButton(parent);
    radio->setObjectName(QString::fromLatin1(name));
    radio->setText(withMnemonic(parent->window()->objectName(), radio->objectName(), text));
    return radio;
}

void setTabChain(std::initializer_list<QWidget*> chain)
{
    QWidget* previous = nullptr;
    for (QWidget* widget : chain) {
        if (previous)
            QWidget::setTabOrder(previous, widget);
        previous = widget;
    }
}

void setAlarm(QLineEdit* edit, bool alarm)
{
    QPalette palette = edit->palette();
    palette.setColor(QPalette::Base, alarm ? QColor(Qt::red) : QColor(Qt::white));
    edit->setPalette(palette);
}

QLabel* makeReasonLine(QWidget* parent, QLineEdit* field)
{
    auto* line = new QLabel(parent);
    line->setObjectName(field->objectName() + QStringLiteral("Reason"));
    applyLook(line, {.color = Maroon});
    line->setWordWrap(true);
    // The room for one line is kept, so that a reason coming or going never resizes the window.
    line->setMinimumHeight(line->fontMetrics().lineSpacing());
    return line;
}

void showReason(QLineEdit* field, QLabel* line, const QString& reason)
{
    setAlarm(field, !reason.isEmpty());
    field->setToolTip(reason);
    line->setText(reason);
}

bool hasAlarm(const QLineEdit* edit)
{
    return edit->palette().color(QPalette::Base) == QColor(Qt::red);
}

void fillStatePicker(QComboBox* picker, const QStringList& names)
{
    const QString typed = picker->currentText();
    const QStringList held = names.mid(0, MaxStates); // a picker holds the first 101 states of the list
    bool same = picker->count() == held.size();
    for (int i = 0; same && i < held.size(); ++i)
        same = picker->itemText(i) == held[i];
    if (!same) { // the same names again are left as they are: filling a picker lays out its list anew
        picker->clear();
        picker->addItems(held);
    }
    picker->setCurrentIndex(-1);
    picker->setEditText(typed);
}

void reloadStatePicker(QComboBox* picker)
{
    const QStringList names = readStateList();
    picker->setCurrentIndex(-1);
    picker->clearEditText();
    fillStatePicker(picker, names);
}

QString selectedText(const QComboBox* picker)
{
    return picker->currentIndex() >= 0 ? picker->itemText(picker->currentIndex()) : QString();
}

QStringList pickerItems(const QComboBox* picker)
{
    QStringList items;
    items.reserve(picker->count());
    for (int i = 0; i < picker->count(); ++i)
        items << picker->itemText(i);
    return items;
}

QString pickedState(const QComboBox* picker, bool byPrefix)
{
    if (picker->currentIndex() >= 0)
        return picker->itemText(picker->currentIndex());
    const int k = findStateName(pickerItems(picker), picker->currentText(), byPrefix);
    return k >= 0 ? picker->itemText(k) : QString();
}

} // namespace birzha
