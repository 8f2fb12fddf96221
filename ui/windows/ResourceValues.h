#pragma once

#include "core/exchange/ResourceTables.h"
#include "ui/framework/Forms.h"

#include <array>

class QFrame;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;

namespace birzha {

// The eleven-row layout of the world-price and quota windows: row i holds Label<i> with the name of
// resource i inside the lowered frame Bevel<i>, and Edit<i> with its value. Every activation rereads
// the window's table from its file and shows it; "закрыть" hides the window and saves nothing.
class ResourceValuesForm : public TForm
{
    Q_OBJECT
public:
    // view: the view window, whose edits start as "Edit1" ... "Edit11" and cannot be typed into (what
    // it shows is never saved); otherwise an editor, whose edits start empty.
    ResourceValuesForm(const QString& caption, TableKind kind, bool view);

    // Row i of the layout, i = 1 to 11.
    QLabel* label(int i) const;
    QFrame* bevel(int i) const;
    QLineEdit* edit(int i) const;

    QPushButton* Button1; // "закрыть"

public slots:
    void FormActivate() override;
    void Button1Click();

protected:
    TableKind kind() const { return m_kind; }
    // The row of buttons below the table; editors put their own button before "закрыть".
    QHBoxLayout* m_buttons;

private:
    struct Row
    {
        QFrame* bevel;
        QLabel* label;
        QLineEdit* edit;
    };
    const Row& row(int i) const;

    TableKind m_kind;
    std::array<Row, ResourceCount> m_rows{};
};

// The price and quota editors: the same layout and "принять", which takes all eleven edits into the
// table, rewrites its file and hides the window.
class ResourceEditorForm : public ResourceValuesForm
{
    Q_OBJECT
public:
    ResourceEditorForm(const QString& caption, TableKind kind);

    QPushButton* BitBtn1; // "принять"

public slots:
    void BitBtn1Click();
};

} // namespace birzha
