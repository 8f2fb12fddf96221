#include "ui/windows/ResourceValues.h"

#include "core/base/NumberText.h"
#include "ui/framework/Controls.h"
#include "ui/windows/Unit1.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace birzha {

namespace {

constexpr int EditWidth = 140;

const char* indexed(QByteArray& storage, const char* prefix, int i)
{
    storage = QByteArray(prefix) + QByteArray::number(i);
    return storage.constData();
}

} // namespace

ResourceValuesForm::ResourceValuesForm(const QString& caption, TableKind kind, bool view) : TForm(caption), m_kind(kind)
{
    setFrame(Frame::FixedDialog);
    auto* grid = new QGridLayout(this);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(4);

    QByteArray name;
    QWidget* previous = nullptr;
    for (int i = 1; i <= ResourceCount; ++i) {
        Row& r = m_rows[static_cast<std::size_t>(i - 1)];
        r.bevel = new QFrame(this);
        r.bevel->setObjectName(QString::fromLatin1(indexed(name, "Bevel", i)));
        r.bevel->setFrameShape(QFrame::Panel);
        r.bevel->setFrameShadow(QFrame::Sunken);
        r.label = makeLabel(r.bevel, indexed(name, "Label", i), resourceName(i), {.color = Navy, .bold = true});
        auto* inside = new QHBoxLayout(r.bevel);
        inside->setContentsMargins(6, 3, 6, 3);
        inside->addWidget(r.label);
        r.edit = makeEdit(this, indexed(name, "Edit", i));
        r.edit->setMinimumWidth(EditWidth);
        r.edit->setAlignment(Qt::AlignRight); // numbers, as in the grids
        if (view) {
            r.edit->setText(QString::fromLatin1(indexed(name, "Edit", i)));
            // A view: the values sit on the window's own background, take no focus and show no cursor.
            r.edit->setReadOnly(true);
            r.edit->setFocusPolicy(Qt::NoFocus);
            QPalette palette = r.edit->palette();
            palette.setColor(QPalette::Base, palette.color(QPalette::Window));
            r.edit->setPalette(palette);
        }
        grid->addWidget(r.bevel, i - 1, 0);
        grid->addWidget(r.edit, i - 1, 1);
        if (previous)
            setTabOrder(previous, r.edit);
        previous = r.edit;
    }

    Button1 = makeButton(this, "Button1", QStringLiteral("закрыть"), Bold);
    m_buttons = new QHBoxLayout;
    m_buttons->addStretch(1);
    m_buttons->addWidget(Button1);
    grid->addLayout(m_buttons, ResourceCount, 0, 1, 2);
    grid->setSizeConstraint(QLayout::SetFixedSize);
    setTabOrder(previous, Button1);

    on(Button1, &QPushButton::clicked, &ResourceValuesForm::Button1Click);
}

const ResourceValuesForm::Row& ResourceValuesForm::row(int i) const
{
    if (i < 1 || i > ResourceCount)
        throw Error(QStringLiteral("Строка %1 вне таблицы 1–%2").arg(i).arg(ResourceCount));
    return m_rows[static_cast<std::size_t>(i - 1)];
}

QLabel* ResourceValuesForm::label(int i) const
{
    return row(i).label;
}

QFrame* ResourceValuesForm::bevel(int i) const
{
    return row(i).bevel;
}

QLineEdit* ResourceValuesForm::edit(int i) const
{
    return row(i).edit;
}

// The table is reread from its file at every activation, so typed but unaccepted values are lost. A
// line that fails stops here: the entries before it are read, the edits keep what they showed.
void ResourceValuesForm::FormActivate()
{
    loadResourceTable(exchange, m_kind);
    const ResourceTable& table = resourceTable(exchange, m_kind);
    for (int i = 1; i <= ResourceCount; ++i)
        edit(i)->setText(floatToText(table[i]));
}

void ResourceValuesForm::Button1Click()
{
    closeForm();
}

ResourceEditorForm::ResourceEditorForm(const QString& caption, TableKind kind)
    : ResourceValuesForm(caption, kind, false)
{
    BitBtn1 = makeButton(this, "BitBtn1", QStringLiteral("принять"), {.color = Green, .bold = true});
    m_buttons->insertWidget(1, BitBtn1);
    setTabChain({edit(ResourceCount), BitBtn1, Button1});

    on(BitBtn1, &QPushButton::clicked, &ResourceEditorForm::BitBtn1Click);
    // Ctrl+Enter takes the values; Enter only moves to the next value, so that no keystroke in a
    // field rewrites the file.
    setMainAction(BitBtn1);
}

// All eleven values are converted before anything changes; the file is then replaced whole and the
// table in memory follows only when the write succeeded.
void ResourceEditorForm::BitBtn1Click()
{
    ResourceTable values;
    for (int i = 1; i <= ResourceCount; ++i) {
        try {
            values[i] = typedFloat({edit(i)->text(), label(i)->text()});
        } catch (const Error&) {
            edit(i)->setFocus();
            edit(i)->selectAll();
            throw;
        }
    }
    const std::vector<TableChange> changes = replaceResourceTable(exchange, kind(), values);
    closeForm();
    // The status line has a fixed width: what does not fit there is counted, not cut off.
    const QLabel* line = Form1 ? Form1->StatusLine : nullptr;
    showStatus(tableChangesText(kind(), changes, [line](const QString& text) {
        return !line || line->fontMetrics().horizontalAdvance(text) <= line->contentsRect().width();
    }));
}

} // namespace birzha
