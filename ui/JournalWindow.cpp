/*
 * Shows the operations journal as a filtered table beside a chart of one resource's world price.
 * When the window is activated it reads the journal, refills the pickers, hands the events to the
 * model, then applies the filter and redraws the chart. The model holds the whole event list in
 * journal order plus the indices of the rows that pass the filter, so filtering neither copies nor
 * reorders events. Export follows those indices, while the chart takes the whole list whatever the
 * filter.
 */
#include "ui/JournalWindow.h"

#include "core/NumberText.h"
#include "ui/Controls.h"
#include "ui/PriceChart.h"
#include "ui/TextGrid.h"
#include "ui/Unit1.h"

#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QLineSeries>
#include <QPushButton>
#include <QSaveFile>
#include <QScreen>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <set>

using namespace birzha;

birzha::LazyForm<TJournalForm> FormJournal;

namespace birzha {

// An unset criterion lets everything through, and the set ones must all hold.
bool JournalFilter::accepts(const JournalEvent& event) const
{
    if (kind && event.kind != *kind)
        return false;
    // A state matches on either side of a deal: filtering on B keeps an event whose state is A and
    // whose counterparty is B.
    if (!state.isEmpty() && event.state != state && event.counterparty != state)
        return false;
    return resource.isEmpty() || event.resource == resource;
}

JournalModel::JournalModel(QObject* parent) : QAbstractTableModel(parent) {}

// The rows are indices into m_events, so both must change within one model reset; otherwise a view
// could ask for a row that points past the new list.
void JournalModel::setEvents(std::vector<JournalEvent> events)
{
    beginResetModel();
    m_events = std::move(events);
    refilter();
    endResetModel();
}

void JournalModel::setFilter(const JournalFilter& filter)
{
    beginResetModel();
    m_filter = filter;
    refilter();
    endResetModel();
}

// Walks the events backwards, so the last one in the journal becomes row 0: with three events, all
// accepted, m_rows is 2, 1, 0. Must run after any change of m_events or m_filter.
void JournalModel::refilter()
{
    m_rows.clear();
    m_rows.reserve(m_events.size());
    // The decrement sits in the condition, so the body sees size - 1 down to 0, and an empty
    // journal gives no pass at all.
    for (int i = static_cast<int>(m_events.size()); i-- > 0;)
        if (m_filter.accepts(m_events[static_cast<std::size_t>(i)]))
            m_rows.push_back(i);
}

// Copies the events in table order, which is the reverse of the journal's order.
std::vector<JournalEvent> JournalModel::shownEvents() const
{
    std::vector<JournalEvent> shown;
    shown.reserve(m_rows.size());
    for (int i : m_rows)
        shown.push_back(m_events[static_cast<std::size_t>(i)]);
    return shown;
}

int JournalModel::rowCount(const QModelIndex& parent) const
{
    // The table is flat: a valid parent is a cell, and cells have no children.
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int JournalModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : JournalColumnCount;
}

QVariant JournalModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const auto column = static_cast<JournalColumn>(index.column());
    const bool numeric = column == JournalColumn::Number || column == JournalColumn::Quantity ||
                         column == JournalColumn::Price || column == JournalColumn::OldValue ||
                         column == JournalColumn::NewValue;
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(
            Qt::Alignment(numeric ? Qt::AlignRight | Qt::AlignVCenter : Qt::AlignLeft | Qt::AlignVCenter));
    if (role != Qt::DisplayRole)
        return {};
    const JournalEvent& event = eventAt(index.row());
    // Amounts are shown as the console shows numbers, with the system's decimal separator.
    switch (column) {
    case JournalColumn::Price:
        // Blank only when quantity and price are both zero; a zero price beside a real quantity is
        // still printed.
        return event.quantity == 0 && event.price == 0 ? QString() : floatToText(event.price);
    case JournalColumn::OldValue:
        // The old and new values are optional: an absent one is blank, while a stored zero is
        // shown as a number.
        return event.oldValue ? floatToText(*event.oldValue) : QString();
    case JournalColumn::NewValue:
        return event.newValue ? floatToText(*event.newValue) : QString();
    default:
        return event.cell(column);
    }
}

QVariant JournalModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal)
        return journalColumnTitle(static_cast<JournalColumn>(section));
    // Numbers the rows as displayed, from 1, so the figure changes with the filter and is not the
    // event's place in the journal.
    return section + 1;
}

} // namespace birzha

namespace {

// Pixels, in the order of JournalColumn. A new column needs its width here: with too few values
// the rest become 0 and the column is invisible, with no compile error.
constexpr std::array<int, JournalColumnCount> ColumnWidths{80, 64, 150, 70, 50, 90, 130, 130, 170, 60, 90, 90, 90, 90};

} // namespace

TJournalForm::TJournalForm() : TForm(QStringLiteral("Журнал операций"))
{
    setObjectName(QStringLiteral("FormJournal"));
    setSizeGripEnabled(true);

    KindFilter = makeCombo(this, "KindFilter");
    StateFilter = makeCombo(this, "StateFilter");
    ResourceFilter = makeCombo(this, "ResourceFilter");
    for (QComboBox* picker : {KindFilter, StateFilter, ResourceFilter}) {
        picker->setEditable(false);
        // The filters keep a modest width whatever names they hold, so the window fits a small screen.
        picker->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        picker->setMinimumContentsLength(14);
    }
    ExportButton = makeButton(this, "ExportButton", QStringLiteral("Экспорт в CSV…"));
    CountLabel = makeLabel(this, "CountLabel", {});
    CloseButton = makeButton(this, "CloseButton", QStringLiteral("Закрыть"), {{}, true, 0});

    QStringList kinds;
    // The names go in by enum value, so kind k lands at picker index k + 1, after the "all" item;
    // FilterChange relies on this to turn an index back into a kind.
    for (int k = 0; k < EventKindCount; ++k)
        kinds << eventKindName(static_cast<EventKind>(k));
    fillPicker(KindFilter, QStringLiteral("Все события"), kinds);
    fillPicker(StateFilter, QStringLiteral("Все государства"), {});
    fillPicker(ResourceFilter, QStringLiteral("Все ресурсы"), resourceNames());

    m_model = new JournalModel(this);
    EventTable = new QTableView(this);
    EventTable->setObjectName(QStringLiteral("EventTable"));
    EventTable->setModel(m_model);
    EventTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    EventTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    EventTable->setWordWrap(false);
    // Fixed row heights and column widths: the view never measures the rows, so a journal of any
    // length costs only the rows on screen.
    EventTable->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    EventTable->verticalHeader()->setDefaultSectionSize(EventTable->fontMetrics().height() + 4);
    EventTable->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    for (int c = 0; c < JournalColumnCount; ++c)
        EventTable->setColumnWidth(c, ColumnWidths[static_cast<std::size_t>(c)]);
    // Tooltip events of a table's cells arrive at its viewport, not at the table itself, so
    // eventFilter has to watch the viewport.
    EventTable->viewport()->installEventFilter(this);

    ChartResource = makeCombo(this, "ChartResource", resourceNames());
    ChartResource->setEditable(false);
    ChartResource->setCurrentIndex(0);
    // Starts as an empty chart that ChartResourceChange redraws in place. The QChartView takes
    // ownership of it, and m_chart stays a plain pointer for later use.
    m_chart = makePriceChart({}, {}, {});
    PriceChart = new QChartView(m_chart, this);
    PriceChart->setObjectName(QStringLiteral("PriceChart"));
    PriceChart->setRenderHint(QPainter::Antialiasing);
    PriceChart->setMinimumSize(320, 300);

    auto* filters = new QHBoxLayout;
    filters->addWidget(new QLabel(QStringLiteral("Событие:"), this));
    filters->addWidget(KindFilter);
    filters->addWidget(new QLabel(QStringLiteral("Государство:"), this));
    filters->addWidget(StateFilter);
    filters->addWidget(new QLabel(QStringLiteral("Ресурс:"), this));
    filters->addWidget(ResourceFilter);
    filters->addStretch(1);
    filters->addWidget(ExportButton);

    auto* tablePane = new QWidget(this);
    auto* tableLayout = new QVBoxLayout(tablePane);
    tableLayout->setContentsMargins(0, 0, 0, 0);
    tableLayout->addLayout(filters);
    tableLayout->addWidget(EventTable, 1);

    auto* chartPane = new QWidget(this);
    auto* chartLayout = new QVBoxLayout(chartPane);
    chartLayout->setContentsMargins(0, 0, 0, 0);
    chartLayout->addWidget(new QLabel(QStringLiteral("Мировая цена ресурса:"), this));
    chartLayout->addWidget(ChartResource);
    chartLayout->addWidget(PriceChart, 1);

    auto* splitter = new QSplitter(Qt::Horizontal, this);
    splitter->addWidget(tablePane);
    splitter->addWidget(chartPane);
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(CountLabel);
    buttons->addStretch(1);
    buttons->addWidget(CloseButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(splitter, 1);
    layout->addLayout(buttons);
    // Wide enough for every column beside the chart, but never wider than the screen: the close
    // button stays within reach on a small one.
    QSize size(1400, 640);
    // The 40 by 80 pixels leave room for the window's frame. With 1280 by 720 available the bound
    // is 1240 by 640, so the width shrinks and the height stays.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableGeometry().size() - QSize(40, 80));
    resize(size);

    // A replaceable callable, so the export can be given a path without opening the dialog. An
    // empty string means the choice was cancelled.
    chooseExportFile = [this] {
        return QFileDialog::getSaveFileName(this, QStringLiteral("Экспорт журнала"),
                                            QStringLiteral("jurnal-export.csv"), QStringLiteral("CSV (*.csv)"));
    };

    // Connected after the widgets and the model are set up, so index changes made during
    // construction reach no handler.
    on(KindFilter, &QComboBox::currentIndexChanged, &TJournalForm::FilterChange);
    on(StateFilter, &QComboBox::currentIndexChanged, &TJournalForm::FilterChange);
    on(ResourceFilter, &QComboBox::currentIndexChanged, &TJournalForm::FilterChange);
    on(ChartResource, &QComboBox::currentIndexChanged, &TJournalForm::ChartResourceChange);
    // QComboBox emits activated only for the user's own choice, not for setCurrentIndex, so this
    // flag tells a deliberate pick from the one FormActivate makes.
    connect(ChartResource, &QComboBox::activated, this, [this] { m_chartPicked = true; });
    on(ExportButton, &QPushButton::clicked, &TJournalForm::ExportButtonClick);
    on(CloseButton, &QPushButton::clicked, &TJournalForm::CloseButtonClick);
}

// The first item lets everything through; a picked item that is still there stays picked.
void TJournalForm::fillPicker(QComboBox* picker, const QString& all, const QStringList& items)
{
    // Clearing and refilling would otherwise emit currentIndexChanged and run FilterChange on a
    // half-filled picker.
    const QSignalBlocker quiet(picker);
    // Index 0 is the "all" item and -1 an empty picker; neither counts as a pick to restore.
    const QString picked = picker->currentIndex() > 0 ? picker->currentText() : QString();
    picker->clear();
    picker->addItem(all);
    picker->addItems(items);
    // findText gives -1 when the picked name is gone, and the max below turns that into 0, the
    // "all" item.
    const int index = picked.isEmpty() ? 0 : picker->findText(picked, Qt::MatchExactly);
    picker->setCurrentIndex(std::max(index, 0));
}

// TForm::event calls this when the window becomes active and was not the last active form, so
// coming back from the file dialog does not read the journal again.
void TJournalForm::FormActivate()
{
    JournalReading reading = readJournal();

    // The pickers offer what the journal holds: every state that took part, and the resources of the
    // catalogue followed by any other name a bid or a hand-edited order carried.
    std::set<QString> states;
    // The sets drop duplicates and sort the names, so the pickers list them in a steady order.
    std::set<QString> otherResources;
    const QStringList& catalogue = resourceNames();
    for (const JournalEvent& event : reading.events) {
        if (!event.state.isEmpty())
            states.insert(event.state);
        if (!event.counterparty.isEmpty())
            states.insert(event.counterparty);
        if (!event.resource.isEmpty() && !catalogue.contains(event.resource))
            otherResources.insert(event.resource);
    }
    QStringList resources = catalogue;
    for (const QString& name : otherResources)
        resources << name;
    fillPicker(StateFilter, QStringLiteral("Все государства"), QStringList(states.begin(), states.end()));
    fillPicker(ResourceFilter, QStringLiteral("Все ресурсы"), resources);

    // Until the operator picks a resource, the chart follows the one in the latest completed order
    // or price change.
    if (!m_chartPicked) {
        // Searches from the journal's end. Only catalogue names qualify because ChartResource
        // holds no others, so the findText below has a match.
        const auto moved = std::find_if(reading.events.rbegin(), reading.events.rend(), [](const JournalEvent& e) {
            return (e.kind == EventKind::OrderCompleted || e.kind == EventKind::PriceChanged) &&
                   resourceNames().contains(e.resource);
        });
        if (moved != reading.events.rend()) {
            // Kept quiet because the model still holds the previous events at this point; the
            // chart is drawn once, at the end.
            const QSignalBlocker quiet(ChartResource);
            ChartResource->setCurrentIndex(ChartResource->findText(moved->resource, Qt::MatchExactly));
        }
    }

    // The last use of the reading: its events are moved away, and the iterator found above must
    // not be used after this. The filter and the chart both take their events from the model, so
    // they come afterwards.
    m_model->setEvents(std::move(reading.events));
    // Needed even if no picker was touched: a refill can drop a vanished pick back to "all"
    // without a signal, and the count must match the new events.
    FilterChange();
    ChartResourceChange();
}

void TJournalForm::FilterChange()
{
    JournalFilter filter;
    // Index 0 leaves the criterion unset; index 3, for example, stands for the kind with value 2.
    if (KindFilter->currentIndex() > 0)
        filter.kind = static_cast<EventKind>(KindFilter->currentIndex() - 1);
    if (StateFilter->currentIndex() > 0)
        filter.state = StateFilter->currentText();
    if (ResourceFilter->currentIndex() > 0)
        filter.resource = ResourceFilter->currentText();
    m_model->setFilter(filter);
    CountLabel->setText(QStringLiteral("Событий: %1 из %2").arg(m_model->rowCount()).arg(m_model->events().size()));
}

// The rows shown, in the order shown, in the journal's own format.
void TJournalForm::ExportButtonClick()
{
    const QString path = chooseExportFile();
    if (path.isEmpty())
        return;
    // The target is replaced only at commit, so an export that fails leaves an existing file of
    // that name as it was. A failed write also makes commit fail, which is why the two writes are
    // not checked one by one.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw Error(QStringLiteral("Экспорт не записан: файл «%1» не открыт").arg(path), file.errorString());
    file.write(journalHeader());
    file.write(journalLines(m_model->shownEvents()));
    if (!file.commit())
        throw Error(QStringLiteral("Экспорт не записан: файл «%1»").arg(path), file.errorString());
}

QLineSeries* TJournalForm::priceSeries() const
{
    return priceChartSeries(m_chart);
}

// The chart spans the game from the journal's first event to now; a resource whose price never
// moved is drawn flat at its world price.
void TJournalForm::ChartResourceChange()
{
    const QString resource = ChartResource->currentText();
    PriceChartSpan span;
    const std::vector<JournalEvent>& events = m_model->events();
    // The model keeps journal order whatever the table shows, so front() is the journal's first
    // event. With no events the start keeps its default.
    if (!events.empty())
        span.from = QDateTime(events.front().date, events.front().time);
    span.to = QDateTime::currentDateTime();
    // The catalogue counts from 0 and worldPrices is indexed from 1: the first resource gives k =
    // 1, while an unknown name gives -1 + 1 = 0 and leaves the span's price at its default.
    if (const int k = static_cast<int>(resourceNames().indexOf(resource)) + 1; k > 0)
        span.price = exchange.worldPrices.at(k);
    drawPriceChart(m_chart, priceHistory(events, resource), resource, span);
}

void TJournalForm::CloseButtonClick()
{
    closeForm();
}

bool TJournalForm::eventFilter(QObject* watched, QEvent* event)
{
    // The type check makes the cast valid, since Qt delivers ToolTip events as QHelpEvent. The
    // result decides whether the event stops here or goes on to the table.
    if (watched == EventTable->viewport() && event->type() == QEvent::ToolTip)
        return birzha::showCutOffText(EventTable, static_cast<QHelpEvent*>(event));
    return TForm::eventFilter(watched, event);
}
