/*
 * Builds the three-tab notebook of today's weighings from the Names table, one page per TodayLists
 * list. Each page has a QueryModel over the list's query, a table, three labels for the selected
 * entry and a pop-up menu whose actions emit ticketRequested, photosRequested or deleteRequested
 * with the page's list. Selecting a row moves the list's query to that row and refreshes the
 * labels from it. reload rereads a model, selects its first row and puts the query on its first
 * record.
 */
#include "TodayListsView.h"

#include "ErrorBoundary.h"
#include "PictureButton.h"
#include "Ui.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QTableView>

using ErrorBoundary::guard;

namespace {

// The object names of one page's widgets and menu actions.
struct PageNames
{
    const char* tab;
    const char* group;
    const char* list;
    const char* labels[3];
    const char* values[3];
    const char* menu;
    const char* items[3][2]; // caption, handler; in the order ticket, photos, delete
};

// Entry i describes the page of TodayLists::List(i), so the order here must follow that of the
// lists.
const PageNames Names[3] = {
    {"Eingangswiegung",
     "Eingangswiegung",
     "DBLookupListBox1",
     {"Label37", "Label38", "Label39"},
     {"DBText1", "DBText2", "DBText3"},
     "popup_eingang",
     {{"Wiegeschein", "Wiegeschein1"}, {"Verwiegefotos", "Verwiegefotos1"}, {nullptr, nullptr}}},
    {"Einzelwiegung Heute",
     "Einzelwiegungen Heute",
     "DBLookupListBox2",
     {"Label10", "Label11", "Label12"},
     {"DBText4", "DBText5", "DBText6"},
     "popup_einzel_heute",
     {{"Wiegeschein", "MenuItem1"}, {"Verwiegefotos", "MenuItem2"}, {"Wiegung löschen", "Wiegunglschen1"}}},
    {"Ein-Ausgang Heute",
     "Ein-Ausgang Heute",
     "DBLookupListBox3",
     {"Label40", "Label41", "Label42"},
     {"DBText7", "DBText8", "DBText9"},
     "popup_summe_heute",
     {{"Wiegeschein", "MenuItem3"}, {"Verwiegefotos", "MenuItem4"}, {"Wiegung löschen", "MenuItem5"}}},
};

const char* const Captions[3] = {"Wiegenr.:", "Produkt:", "KFZ:"};

} // namespace

TodayListsView::TodayListsView(TodayLists& lists, QWidget* parent) : QTabWidget(parent), m_lists(lists)
{
    setObjectName(QStringLiteral("TabbedNotebook1"));
    setUsesScrollButtons(false);
    setElideMode(Qt::ElideNone);
    setStyleSheet(QStringLiteral("QTabBar::tab { padding: 4px 3px; font-size: 9pt; }"));
    for (int i = 0; i < 3; ++i) {
        const auto list = TodayLists::List(i);
        const PageNames& n = Names[i];
        auto* page = new QWidget;
        auto* outer = new QVBoxLayout(page);
        auto* group = new QGroupBox(QString::fromUtf8(n.group));
        auto* g = new QGridLayout(group);
        Page& p = m_pages[i];
        using Show = QueryModel::Column::Show;
        // Only the open first weighings show their tare reading, headed Gewicht; the other lists
        // show the net.
        const bool open = list == TodayLists::Erstwiegungen;
        p.model = std::make_unique<QueryModel>(
            lists.query(list),
            std::vector<QueryModel::Column>{
                {QStringLiteral("wiegenummer"), QStringLiteral("Nr.")},
                {QStringLiteral("datum"), QStringLiteral("Zeit"), Show::DayTime},
                {QStringLiteral("namegesamt"), QStringLiteral("Firma"), Show::AsIs, QStringLiteral("simulation"),
                 QStringLiteral(" – SIMULATION")},
                {open ? QStringLiteral("wiegung.Tara") : QStringLiteral("netto"),
                 open ? QStringLiteral("Gewicht") : QStringLiteral("Netto"), Show::Weight}});
        p.list = Ui::named(new QTableView, n.list);
        p.list->setModel(p.model.get());
        p.list->setAccessibleName(QString::fromUtf8(n.tab));
        p.list->setEditTriggers(QAbstractItemView::NoEditTriggers);
        p.list->setSelectionBehavior(QAbstractItemView::SelectRows);
        p.list->setSelectionMode(QAbstractItemView::SingleSelection);
        p.list->verticalHeader()->hide();
        p.list->setShowGrid(false);
        p.list->setWordWrap(false);
        p.list->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
        // Everything fits its content except the company column, which takes the remaining width.
        p.list->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
        p.list->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(p.list->selectionModel(), &QItemSelectionModel::currentChanged, this,
                [this, list](const QModelIndex& current) {
                    // The view row is mapped to the query's row before seeking, and the labels are
                    // then filled from the query's current record.
                    m_lists.query(list).seek(m_pages[list].model->queryRow(current.row()));
                    showCurrent(list);
                });
        g->addWidget(p.list, 0, 0, 1, 2);
        // Addresses of the page's label members, so the loop below fills number, product and
        // vehicle in this order.
        QLabel** values[3] = {&p.number, &p.product, &p.vehicle};
        for (int r = 0; r < 3; ++r) {
            auto* caption = Ui::named(new QLabel(QString::fromUtf8(Captions[r])), n.labels[r]);
            auto* value = Ui::named(new QLabel, n.values[r]);
            value->setTextFormat(Qt::PlainText);
            // Read out as the value it shows; the caption describes it.
            value->setAccessibleDescription(caption->text());
            value->setStyleSheet(QStringLiteral("font-weight: bold;"));
            // All three captions point at the table, so each leads to the list they describe.
            caption->setBuddy(p.list);
            g->addWidget(caption, r + 1, 0);
            g->addWidget(value, r + 1, 1);
            *values[r] = value;
        }
        g->setColumnStretch(1, 1);
        outer->addWidget(group);
        // Only the first page, the open first weighings, gets the Image12 delete button.
        if (i == 0) {
            m_image12 = new PictureButton(QStringLiteral("Image12"), Icons::Kind::Delete,
                                          QStringLiteral("Erstwiegung löschen"), false, 28);
            outer->addWidget(m_image12, 0, Qt::AlignRight);
        }
        p.menu = Ui::named(new QMenu(this), n.menu);
        // Same order as items: index 0 ticket, 1 photos, 2 delete.
        void (TodayListsView::*const requests[3])(TodayLists::List) = {
            &TodayListsView::ticketRequested, &TodayListsView::photosRequested, &TodayListsView::deleteRequested};
        for (int k = 0; k < 3; ++k) {
            if (!n.items[k][0])
                continue; // the open first weighings have no delete
            QAction* a = p.menu->addAction(QString::fromUtf8(n.items[k][0]));
            a->setObjectName(QString::fromLatin1(n.items[k][1]));
            // The signal is captured per action, so each action emits its own signal with this
            // page's list.
            connect(a, &QAction::triggered, this, [this, list, request = requests[k]] {
                Q_EMIT(this->*request)(list);
            });
        }
        connect(p.list, &QTableView::customContextMenuRequested, this, [this, list](const QPoint& pos) {
            // The menu acts on the row it was opened on: that row is selected first. Beside the rows
            // there is nothing to act on.
            QTableView* view = m_pages[list].list;
            const QModelIndex at = view->indexAt(pos);
            // A right click beside the rows gives an invalid index: no menu opens.
            if (!at.isValid())
                return;
            Ui::selectRow(view, at.row());
            m_pages[list].menu->popup(view->viewport()->mapToGlobal(pos));
        });
        addTab(page, QString::fromUtf8(n.tab));
    }
}

void TodayListsView::reload(TodayLists::List list)
{
    Page& p = m_pages[list];
    p.model->reload();
    {
        // Signals are blocked while row 0 is selected, so currentChanged does not seek; the query
        // is put on its first record explicitly below.
        const QSignalBlocker block(p.list->selectionModel());
        Ui::selectRow(p.list, 0);
    }
    m_lists.query(list).first();
    showCurrent(list);
}

void TodayListsView::reloadAll()
{
    for (int i = 0; i < 3; ++i)
        reload(TodayLists::List(i));
}

void TodayListsView::select(TodayLists::List list, int row)
{
    // row counts in the query's rows; modelRow turns it into the view's row, and the selection
    // then seeks and refreshes as a click would.
    Ui::selectRow(m_pages[list].list, m_pages[list].model->modelRow(row));
}

void TodayListsView::showCurrent(TodayLists::List list)
{
    const Query& q = m_lists.query(list);
    Page& p = m_pages[list];
    // The labels show the fields of the query's current record as text.
    p.number->setText(q.field(QStringLiteral("wiegenummer")).asText());
    p.product->setText(q.field(QStringLiteral("produktgesamt")).asText());
    p.vehicle->setText(q.field(QStringLiteral("fahrzeuggesamt")).asText());
}
