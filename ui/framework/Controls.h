#pragma once

#include <QColor>
#include <QString>
#include <QStringList>
#include <initializer_list>

class QWidget;
class QLabel;
class QPushButton;
class QLineEdit;
class QComboBox;
class QRadioButton;

namespace birzha {

// Colours that carry meaning in the console's windows.
inline const QColor Navy{0, 0, 128};
inline const QColor Maroon{128, 0, 0};
inline const QColor Green{0, 128, 0};
inline const QColor Red{255, 0, 0};
inline const QColor Blue{0, 0, 255};

// How a caption looks: its colour, weight and how many points larger than the window's font. Written
// with the field names: {.color = Navy, .bold = true, .grow = 8}.
struct Look
{
    QColor color = {};
    bool bold = false;
    int grow = 0;
};

// The bold caption in the window's own colour and size: most buttons and headings.
inline const Look Bold{.bold = true};

void applyLook(QWidget* widget, const Look& look);

// Controls carry their positional names (Button1, Edit3, ...) as objectName. A button's caption gets
// its Alt-letter from the table of ui/framework/Mnemonics (its window must be named first).
QLabel* makeLabel(QWidget* parent, const char* name, const QString& text, const Look& look = {});
QPushButton* makeButton(QWidget* parent, const char* name, const QString& text, const Look& look = {});
QLineEdit* makeEdit(QWidget* parent, const char* name);
// An editable drop-down list with nothing selected. Typing into its box deselects the item, so that
// only a picked item counts as a choice; the typed text stays. Its width does not follow its names;
// a list of given items drops down whole.
QComboBox* makeCombo(QWidget* parent, const char* name, const QStringList& items = {});
QRadioButton* makeRadio(QWidget* parent, const char* name, const QString& text);

// Sets the tab order of a window's controls, first to last.
void setTabChain(std::initializer_list<QWidget*> chain);

// Paints an edit red (a value the operator must change) or back to white.
void setAlarm(QLineEdit* edit, bool alarm);
bool hasAlarm(const QLineEdit* edit);
// The line beside a field that says why its value is refused (named after the field: "Edit3Reason"),
// so that the reason is read without the pointer; empty while the value is fine.
QLabel* makeReasonLine(QWidget* parent, QLineEdit* field);
// Shows a field check's outcome: red with the reason beside it (and as its tooltip), or white and no
// reason.
void showReason(QLineEdit* field, QLabel* line, const QString& reason);

// Replaces the items of a state picker with the names, in order, leaving no item selected and the
// typed text as it was.
void fillStatePicker(QComboBox* picker, const QStringList& names);
// Refills a state picker at its window's activation from the state list: the first 101 names of
// "spisok", in file order, nothing selected and the box emptied. A list that cannot be read raises its
// message and leaves the picker as it was.
void reloadStatePicker(QComboBox* picker);
// The text of the selected item, or empty when no item is selected.
QString selectedText(const QComboBox* picker);
// The items of a drop-down list, in order.
QStringList pickerItems(const QComboBox* picker);
// The state a state picker names: its selected item, or else the state its box names as typed (exactly,
// or with byPrefix the one state the typed text begins: see findStateName); empty when none.
QString pickedState(const QComboBox* picker, bool byPrefix);

} // namespace birzha
