#include "ui/journal/JournalWindow.h"

#include "core/base/NumberText.h"
#include "core/journal/JournalFollower.h"
#include "core/journal/RecentNames.h"
#include "ui/framework/Controls.h"
#include "ui/framework/Mnemonics.h"
#include "ui/framework/SaveFolder.h"
#include "ui/framework/TextGrid.h"
#include "ui/windows/Unit1.h"

#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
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
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <numeric>
#include <set>
#include <span>

using namespace birzha;

birzha::LazyForm<TJournalForm> FormJournal;

QRect birzha::journalWindowPlace(const QRect& area, const QRect& main, int column, QSize preferred, QSize minimum)
{
    constexpr int Gap = 12;
    QSize size = preferred.boundedTo(area.size() - QSize(40, 80)).expandedTo(minimum);
    const int top = std::clamp(main.top(), area.top(), std::max(area.top(), area.bottom() + 1 - size.height()));
    const int right = area.right() - main.right() - 2 * Gap; // room to the right of the main window
    const int left = column - area.left() - Gap;             // room from the screen's left edge to the column
    if (right >= minimum.width()) {
        size.setWidth(std::min(size.width(), right));
        return {QPoint(main.right() + 1 + Gap, top), size};
    }
    if (left >= minimum.width()) {
        size.setWidth(std::min(size.width(), left));
        return {QPoint(area.left(), top), size};
    }
    // A screen too small for both: the window stays on it, over the main window.
    return {QPoint(area.left(), top), size.boundedTo(area.size())};
}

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
        picker->setMinimumContentsLength(10);
    }
    ExportButton = makeButton(this, "ExportButton", QStringLiteral("Экспорт в CSV…"));
    ExcelExportButton = makeButton(this, "ExcelExportButton", QStringLiteral("CSV для Excel…"));
    ExcelExportButton->setToolTip(
        QStringLiteral("Для Excel с русскими настройками: разделитель «;», десятичная запятая, UTF-8 с BOM"));
    CountLabel = makeLabel(this, "CountLabel", {});
    ReadingLine = new ReadingProgress(this, [this] { takeNewEvents(JournalFollower::Ahead::SoFar); });
    CloseButton = makeButton(this, "CloseButton", QStringLiteral("Закрыть"), {{}, true, 0});

    QStringList kinds;
    for (int k = 0; k < EventKindCount; ++k)
        kinds << eventKindName(static_cast<EventKind>(k));
    fillPicker(KindFilter, QStringLiteral("Все события"), kinds);
    fillPicker(StateFilter, QStringLiteral("Все государства"), {});
    fillPicker(ResourceFilter, QStringLiteral("Все ресурсы"), resourceNames());

    m_model = new JournalModel(this);
    EventTable = new PictureTable(this);
    EventTable->setObjectName(QStringLiteral("EventTable"));
    // Cells and titles drawn from texts shaped once, as in every grid of the console: an opening
    // paints the same rows again.
    useTextHeaders(EventTable);
    EventTable->setModel(m_model);
    EventTable->setItemDelegate(new TextCellPainter(EventTable));
    EventTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab leaves the table for the chart's picker and the buttons, rather than walk its cells.
    EventTable->setTabKeyNavigation(false);
    EventTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    EventTable->setWordWrap(false);
    // Fixed row heights and column widths: the view never measures the rows, so a journal of any
    // length costs only the rows on screen.
    EventTable->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    EventTable->verticalHeader()->setDefaultSectionSize(EventTable->fontMetrics().height() + 4);
    EventTable->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    fitColumns();
    EventTable->viewport()->installEventFilter(this);

    ChartResource = makeCombo(this, "ChartResource", resourceNames());
    ChartResource->setEditable(false);
    ChartResource->setCurrentIndex(0);
    ChartResourceLabel = makeLabel(this, "ChartResourceLabel", {});
    ChartResourceLabel->setText(
        withMnemonic(objectName(), ChartResourceLabel->objectName(), QStringLiteral("Мировая цена ресурса:")));
    ChartResourceLabel->setBuddy(ChartResource);
    m_chart = makePriceChart({}, {}, {});
    PriceChart = new PriceChartView(m_chart, this);
    PriceChart->setObjectName(QStringLiteral("PriceChart"));
    PriceChart->setRenderHint(QPainter::Antialiasing);
    PriceChart->setMinimumSize(240, 180);
    PriceChart->setFocusPolicy(Qt::NoFocus); // a picture: no key does anything there

    auto* filters = new QHBoxLayout;
    filters->addWidget(new QLabel(QStringLiteral("Событие:"), this));
    filters->addWidget(KindFilter);
    filters->addWidget(new QLabel(QStringLiteral("Государство:"), this));
    filters->addWidget(StateFilter);
    filters->addWidget(new QLabel(QStringLiteral("Ресурс:"), this));
    filters->addWidget(ResourceFilter);
    filters->addStretch(1);
    filters->addWidget(ExportButton);
    filters->addWidget(ExcelExportButton);

    auto* tablePane = new QWidget(this);
    auto* tableLayout = new QVBoxLayout(tablePane);
    tableLayout->setContentsMargins(0, 0, 0, 0);
    tableLayout->addLayout(filters);
    tableLayout->addWidget(EventTable, 1);

    auto* chartPane = new QWidget(this);
    auto* chartLayout = new QVBoxLayout(chartPane);
    chartLayout->setContentsMargins(0, 0, 0, 0);
    auto* chartPicker = new QHBoxLayout;
    chartPicker->addWidget(ChartResourceLabel);
    chartPicker->addWidget(ChartResource);
    chartPicker->addStretch(1);
    chartLayout->addLayout(chartPicker);
    chartLayout->addWidget(PriceChart, 1);

    // The chart below the table, so that the table has the window's whole width for its fourteen
    // columns; a time line reads well wide and low.
    auto* splitter = new QSplitter(Qt::Vertical, this);
    splitter->addWidget(tablePane);
    splitter->addWidget(chartPane);
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 2);
    splitter->setChildrenCollapsible(false);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(CountLabel);
    buttons->addWidget(ReadingLine);
    buttons->addStretch(1);
    buttons->addWidget(CloseButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(splitter, 1);
    layout->addLayout(buttons);
    // Wide enough for every column beside the chart, but never wider than the screen; beside the
    // main window's column of buttons, so that every one of them stays within reach.
    const QScreen* screen = Form1 ? Form1->screen() : QGuiApplication::primaryScreen();
    if (screen && Form1 && Form1->isVisible()) {
        const QRect place =
            journalWindowPlace(screen->availableGeometry(), Form1->frameGeometry(),
                               Form1->Button14->mapToGlobal(QPoint(0, 0)).x(), QSize(1400, 640), minimumSizeHint());
        resize(place.size());
        move(place.topLeft());
    } else {
        QSize size(1400, 640);
        if (screen)
            size = size.boundedTo(screen->availableGeometry().size() - QSize(40, 80));
        resize(size);
    }

    // Tab goes through the window as it reads: the filters and export above the table, the table, the
    // chart's picker beside it, "Закрыть" below. An opening puts the focus on the table, so that the
    // arrow and page keys read the journal at once and no key typed first changes a filter.
    setTabChain({KindFilter, StateFilter, ResourceFilter, ExportButton, ExcelExportButton, EventTable, ChartResource,
                 CloseButton});
    setFirstField(EventTable);

    // The dialog opens in the user's documents, then where the operator last exported.
    chooseExportFile = [this] {
        if (m_exportForExcel)
            return QFileDialog::getSaveFileName(this, QStringLiteral("Экспорт журнала для Excel"),
                                                saveDialogPath(ExportFolderKey, QStringLiteral("jurnal-excel.csv")),
                                                QStringLiteral("CSV для Excel (*.csv)"));
        return QFileDialog::getSaveFileName(this, QStringLiteral("Экспорт журнала"),
                                            saveDialogPath(ExportFolderKey, QStringLiteral("jurnal-export.csv")),
                                            QStringLiteral("CSV (*.csv)"));
    };

    on(KindFilter, &QComboBox::currentIndexChanged, &TJournalForm::FilterChange);
    on(StateFilter, &QComboBox::currentIndexChanged, &TJournalForm::FilterChange);
    on(ResourceFilter, &QComboBox::currentIndexChanged, &TJournalForm::FilterChange);
    on(ChartResource, &QComboBox::currentIndexChanged, &TJournalForm::ChartResourceChange);
    connect(ChartResource, &QComboBox::activated, this, [this] { m_chartPicked = true; });
    on(ExportButton, &QPushButton::clicked, &TJournalForm::ExportButtonClick);
    on(ExcelExportButton, &QPushButton::clicked, &TJournalForm::ExcelExportButtonClick);
    on(CloseButton, &QPushButton::clicked, &TJournalForm::CloseButtonClick);
}

// The first item lets everything through; a picked item that is still there stays picked.
void TJournalForm::fillPicker(QComboBox* picker, const QString& all, const QStringList& items)
{
    const QSignalBlocker quiet(picker);
    const QString picked = picker->currentIndex() > 0 ? picker->currentText() : QString();
    picker->clear();
    picker->addItem(all);
    picker->addItems(items);
    const int index = picked.isEmpty() ? 0 : picker->findText(picked, Qt::MatchExactly);
    picker->setCurrentIndex(std::max(index, 0));
}

void TJournalForm::FormActivate()
{
    takeNewEvents(JournalFollower::Ahead::SoFar);
}

void TJournalForm::takeNewEvents(JournalFollower::Ahead ahead)
{
    JournalFollower& journal = consoleJournal();
    ReadingLine->follow(journal.refresh(ahead).reading);
    const bool rebuilt = journal.generation() != m_generation || journal.events().size() < m_noted;
    if (rebuilt) {
        m_generation = journal.generation();
        m_noted = 0;
        m_states.clear();
        m_otherResources.clear();
        m_notedStates.clear();
        m_inCatalogue.clear();
        m_lastMoved.clear();
        m_longest = {};
        m_histories.clear();
        m_historyOf.clear();
    }
    const std::size_t from = m_noted;
    const bool newItems = note(from);
    const bool changed = rebuilt || m_noted > from;

    // The pickers offer what the journal holds: every state that took part, and the resources of the
    // catalogue followed by any other name a bid or a hand-edited order carried.
    if (newItems || rebuilt) {
        QStringList resources = resourceNames();
        for (const QString& name : m_otherResources)
            resources << name;
        fillPicker(StateFilter, QStringLiteral("Все государства"), QStringList(m_states.begin(), m_states.end()));
        fillPicker(ResourceFilter, QStringLiteral("Все ресурсы"), resources);
    }
    if (!m_chartPicked && !m_lastMoved.isEmpty() && m_lastMoved != ChartResource->currentText()) {
        const QSignalBlocker quiet(ChartResource);
        ChartResource->setCurrentIndex(ChartResource->findText(m_lastMoved, Qt::MatchExactly));
    }

    m_model->take(journal);
    if (changed)
        fitColumns();
    // A filter that a refilled picker changed applies now; otherwise the model took the new rows.
    FilterChange();
    if (changed || m_drawnResource != ChartResource->currentText())
        ChartResourceChange();
    // The view lays its rows out now rather than after it has painted them once: new rows widen the
    // row numbers' header and may bring the scroll bars (which the toolkit shows only once the event
    // loop comes round, unless their policy is set again), and each would paint every visible row again.
    if (changed) {
        EventTable->doItemsLayout();
        EventTable->setVerticalScrollBarPolicy(EventTable->verticalScrollBarPolicy());
        EventTable->setHorizontalScrollBarPolicy(EventTable->horizontalScrollBarPolicy());
    }
}

qint64 TJournalForm::msecsOf(QDate date, QTime time)
{
    // A change of the clock (summer time) falls on a whole minute, so a minute's start converted once
    // gives every second of it.
    const int msecs = time.msecsSinceStartOfDay();
    const qint64 minute = date.toJulianDay() * 1440 + msecs / 60000;
    if (minute != m_clockMinute) {
        m_clockMinute = minute;
        m_clockBase = QDateTime(date, QTime::fromMSecsSinceStartOfDay(msecs - msecs % 60000)).toMSecsSinceEpoch();
    }
    return m_clockBase + msecs % 60000;
}

bool TJournalForm::note(std::size_t from)
{
    const JournalFollower& journal = consoleJournal();
    const std::vector<JournalEvent>& events = journal.events();
    const QStringList& catalogue = resourceNames();
    const std::size_t statesBefore = m_states.size();
    const std::size_t othersBefore = m_otherResources.size();
    auto longest = [this](JournalColumn column, qsizetype length) {
        qsizetype& l = m_longest[static_cast<std::size_t>(column)];
        l = std::max(l, length);
    };
    RecentNames recentStates;
    auto noteState = [this, &recentStates](const QString& state) {
        if (state.isEmpty() || recentStates.find(state))
            return;
        if (m_notedStates.insert(state.constData()).second)
            m_states.insert(state);
        recentStates.remember(state, 1);
    };
    // Whether a resource is one of the catalogue's; any other is offered after them.
    RecentNames recentResources;
    auto inCatalogue = [this, &catalogue, &recentResources](const QString& resource) {
        if (const std::size_t* known = recentResources.find(resource))
            return *known != 0;
        const auto [known, added] = m_inCatalogue.try_emplace(resource.constData(), false);
        if (added) {
            known->second = catalogue.contains(resource);
            if (!known->second)
                m_otherResources.insert(resource);
        }
        recentResources.remember(resource, known->second ? 1 : 0);
        return known->second;
    };
    std::vector<PriceMoment>* history = nullptr;
    const QChar* historyOf = nullptr;
    for (std::size_t i = from; i < events.size(); ++i) {
        const JournalEvent& event = events[i];
        noteState(event.state);
        noteState(event.counterparty);
        const bool catalogued = !event.resource.isEmpty() && inCatalogue(event.resource);
        const bool moved = movesPrice(event.kind);
        if (moved && catalogued)
            m_lastMoved = event.resource;
        longest(JournalColumn::RecordTime, event.recordTime.size());
        longest(JournalColumn::PaymentOrder, event.paymentOrder.size());
        // The price of a resource over the game: the price before its first change, then the price
        // after each change.
        if (moved && event.oldValue && event.newValue) {
            if (!history || historyOf != event.resource.constData()) {
                historyOf = event.resource.constData();
                auto [found, added] = m_historyOf.try_emplace(historyOf, nullptr);
                if (added)
                    found->second = &m_histories[event.resource];
                history = found->second;
            }
            const qint64 when = msecsOf(event.date, event.time);
            if (history->empty())
                history->push_back({when, *event.oldValue});
            history->push_back({when, *event.newValue});
        }
    }
    // Numbers are as long as the journal writes them.
    for (const JournalColumn column : {JournalColumn::Number, JournalColumn::Quantity, JournalColumn::Price,
                                       JournalColumn::OldValue, JournalColumn::NewValue})
        longest(column, journal.longestCells()[static_cast<std::size_t>(column)]);
    m_noted = events.size();
    return m_states.size() != statesBefore || m_otherResources.size() != othersBefore;
}

// Each column as wide as its title or its longest entry. Names are measured as they are (there are few
// of them); numbers and the other free texts by their count of characters, as digits.
void TJournalForm::fitColumns()
{
    const QFontMetrics metrics = EventTable->fontMetrics();
    const QHeaderView* header = EventTable->horizontalHeader();
    constexpr int Padding = 16;
    // What a cell needs beside its text (the focus frame's margins), with a pixel to spare.
    const int margin =
        2 * (EventTable->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, EventTable) + 1) + 2;
    const int MaxWidth = metrics.horizontalAdvance(QLatin1Char('x')) * 40;
    auto widest = [&metrics](const auto& texts) {
        int width = 0;
        for (const QString& text : texts)
            width = std::max(width, metrics.horizontalAdvance(text));
        return width;
    };
    QStringList kinds;
    for (int k = 0; k < EventKindCount; ++k)
        kinds << eventKindName(static_cast<EventKind>(k));
    QStringList resources = resourceNames();
    for (const QString& name : m_otherResources)
        resources << name;
    const int digit = metrics.horizontalAdvance(QStringLiteral("0"));
    for (int c = 0; c < JournalColumnCount; ++c) {
        const auto column = static_cast<JournalColumn>(c);
        int width = 0;
        bool text = false; // names and free texts, which may be cut; dates, times and numbers never are
        switch (column) {
        case JournalColumn::Date:
            width = metrics.horizontalAdvance(QStringLiteral("0000-00-00"));
            break;
        case JournalColumn::Time:
            width = metrics.horizontalAdvance(QStringLiteral("00:00:00"));
            break;
        case JournalColumn::Kind:
            width = widest(kinds);
            text = true;
            break;
        case JournalColumn::Board:
            width = widest(QStringList{QStringLiteral("Продажа"), QStringLiteral("Покупка")});
            break;
        case JournalColumn::State:
        case JournalColumn::Counterparty:
            width = widest(m_states);
            text = true;
            break;
        case JournalColumn::Resource:
            width = widest(resources);
            text = true;
            break;
        case JournalColumn::RecordTime:
        case JournalColumn::PaymentOrder:
            width = digit * static_cast<int>(m_longest[static_cast<std::size_t>(c)]);
            text = true;
            break;
        default:
            width = digit * static_cast<int>(m_longest[static_cast<std::size_t>(c)]);
            break;
        }
        // A name of unusual length is cut rather than widen its column past reach; its tooltip shows it.
        width = std::min(width, MaxWidth);
        // The title is measured as the header draws it (bold, with its margins), and is never cut.
        const int title = header->sectionSizeHint(c);
        const auto at = static_cast<std::size_t>(c);
        m_roomy[at] = std::max(width + Padding, title);
        m_whole[at] = std::max(width + margin, title);
        m_least[at] = text ? title : m_whole[at];
    }
    spreadColumns();
}

// At their roomy widths while the table has the room, else as the room allows: every column at the least
// that shows its entries whole, and when that is still too wide the columns of names and free texts
// narrowed alike, the widest first, down to their titles (dates, times and numbers are never cut). A cut
// text shows in full in its tooltip.
void TJournalForm::spreadColumns()
{
    const int room = EventTable->viewport()->width();
    auto total = [](const auto& widths) { return std::accumulate(widths.begin(), widths.end(), 0); };
    std::array<int, JournalColumnCount> widths = m_roomy;
    if (total(widths) > room) {
        // The widest that the columns of texts may be, found by halving: the total grows with it.
        auto at = [this](int limit) {
            std::array<int, JournalColumnCount> w{};
            for (std::size_t c = 0; c < w.size(); ++c)
                w[c] = std::clamp(limit, m_least[c], m_whole[c]);
            return w;
        };
        int low = 0;
        int high = *std::max_element(m_whole.begin(), m_whole.end());
        while (low < high) {
            const int middle = (low + high + 1) / 2;
            if (total(at(middle)) <= room)
                low = middle;
            else
                high = middle - 1;
        }
        widths = at(low);
    }
    for (int c = 0; c < JournalColumnCount; ++c)
        EventTable->setColumnWidth(c, widths[static_cast<std::size_t>(c)]);
}

void TJournalForm::FilterChange()
{
    JournalFilter filter;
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
    exportShown(false);
}

// The same rows as a Russian Excel reads a CSV file by its own settings (spreadsheetCsv).
void TJournalForm::ExcelExportButtonClick()
{
    exportShown(true);
}

void TJournalForm::exportShown(bool forExcel)
{
    m_exportForExcel = forExcel;
    // What is exported is the whole history through the filters, never the part read so far.
    if (consoleJournal().readingAhead())
        takeNewEvents(JournalFollower::Ahead::Wait);
    const QString path = chooseExportFile();
    if (path.isEmpty())
        return;
    const std::vector<JournalEvent> events = m_model->shownEvents();
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw Error(QStringLiteral("Экспорт не записан: файл «%1» не открыт").arg(path), file.errorString());
    if (forExcel) {
        file.write(spreadsheetCsv(events));
    } else {
        file.write(journalHeader());
        file.write(journalLines(events));
    }
    if (!file.commit())
        throw Error(QStringLiteral("Экспорт не записан: файл «%1»").arg(path), file.errorString());
    rememberSaveFolder(ExportFolderKey, path);
    const QString where = QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
    showStatus((forExcel ? QStringLiteral("Журнал выгружен для Excel в %1, событий: %2")
                         : QStringLiteral("Журнал выгружен в %1, событий: %2"))
                   .arg(where)
                   .arg(events.size()));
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
    const std::vector<JournalEvent>& events = m_model->events();
    PriceChartSpan span;
    if (!events.empty())
        span.from = QDateTime(events.front().date, events.front().time);
    span.to = QDateTime::currentDateTime();
    if (const int k = static_cast<int>(resourceNames().indexOf(resource)) + 1; k > 0)
        span.price = exchange.worldPrices.at(k);
    const auto history = m_histories.find(resource);
    drawPriceChart(m_chart,
                   history == m_histories.end() ? std::span<const PriceMoment>()
                                                : std::span<const PriceMoment>(history->second),
                   resource, span);
    m_drawnResource = resource;
}

void TJournalForm::CloseButtonClick()
{
    closeForm();
}

bool TJournalForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == EventTable->viewport() && event->type() == QEvent::ToolTip)
        return birzha::showCutOffText(EventTable, static_cast<QHelpEvent*>(event));
    if (watched == EventTable->viewport() && event->type() == QEvent::Resize)
        spreadColumns();
    return TForm::eventFilter(watched, event);
}
