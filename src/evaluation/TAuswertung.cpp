/*
 * Builds the evaluation dialog. Text and radio filters feed an EvaluationFilter; "Abfragen" turns
 * it into an EvaluationStatement, which is logged and run by the EvaluationResult model behind the
 * grid, and a footer under the grid shows the three weight sums aligned with their columns. A
 * context menu acts on the current row: it shows the ticket, opens the photos, or deletes the
 * weighing with a reason that is journaled. Four tool buttons print or export the current result,
 * each export behind a progress dialog that can cancel it. Every handler asks Access for the right
 * before it acts.
 */
#include "TAuswertung.h"

#include "TodayLists.h"

#include "WeighingPhotos.h"

#include "Access.h"
#include "Clock.h"
#include "Database.h"
#include "DatabaseError.h"
#include "ErrorBoundary.h"
#include "ExportPlace.h"
#include "Icons.h"
#include "Journal.h"
#include "MessageLog.h"
#include "Prompt.h"
#include "Query.h"
#include "SaveDialog.h"
#include "SpreadsheetExport.h"
#include "TAuswertungsdruck.h"
#include "WeighingCommands.h"
#include "WeightFormat.h"

#include <QButtonGroup>
#include <QCoreApplication>
#include <QDateEdit>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

using ErrorBoundary::guard;

namespace {

// The grid's footer: the three sums under the weight columns, following their widths and the
// horizontal scrolling.
class Footer : public QWidget
{
public:
    // The footer takes over the three labels by reparenting them. A section resize, a change of
    // header geometry or a horizontal scroll each places them again through place().
    Footer(QTableView* grid, QLabel* const (&sums)[3]) : m_grid(grid)
    {
        for (int i = 0; i < 3; ++i) {
            m_labels[i] = sums[i];
            m_labels[i]->setParent(this);
            m_labels[i]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        }
        setFixedHeight(26);
        setAutoFillBackground(true);
        QHeaderView* h = grid->horizontalHeader();
        connect(h, &QHeaderView::sectionResized, this, [this] { place(); });
        connect(h, &QHeaderView::geometriesChanged, this, [this] { place(); });
        connect(grid->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { place(); });
    }

protected:
    void resizeEvent(QResizeEvent*) override { place(); }

private:
    void place()
    {
        QHeaderView* h = m_grid->horizontalHeader();
        // The footer lies beside the grid, not in it: through the screen's coordinates.
        const int offset = mapFromGlobal(m_grid->viewport()->mapToGlobal(QPoint(0, 0))).x();
        for (int i = 0; i < 3; ++i) {
            // sectionViewportPosition already includes the horizontal scroll, so a label moves
            // left as the grid scrolls; the width is 4 pixels short so the right-aligned text
            // keeps off the column edge.
            const int section = EvaluationResult::Brutto + i;
            m_labels[i]->setGeometry(offset + h->sectionViewportPosition(section), 0, h->sectionSize(section) - 4,
                                     height());
        }
    }

    QTableView* m_grid;
    QLabel* m_labels[3] = {};
};

// Id 0 starts checked, so each group begins at its first item and checkedId() has a value from the
// start.
QRadioButton* radio(QButtonGroup* group, QBoxLayout* layout, const QString& text, int id)
{
    auto* b = new QRadioButton(text);
    group->addButton(b, id);
    layout->addWidget(b);
    if (id == 0)
        b->setChecked(true);
    return b;
}

// The button shows only an icon, so both the tool tip and the accessible name carry the action.
QToolButton* speedButton(const char* name, Icons::Kind kind, const QString& action)
{
    auto* b = new QToolButton;
    b->setObjectName(QString::fromLatin1(name));
    b->setIcon(Icons::icon(kind));
    b->setIconSize(QSize(32, 32));
    b->setToolTip(action);
    b->setAccessibleName(action);
    return b;
}

} // namespace

// m_result is built from the database here, in the initializer list; buildGrid() below uses it as
// the grid's model and shows its sums.
TAuswertung::TAuswertung(Database& db, MessageLog& log, const QString& photoDir, TAuswertungsdruck& druck,
                         std::function<void(const QString&)> showTicket, QWidget* parent)
    : QDialog(parent), m_db(db), m_log(log), m_photoDir(photoDir), m_druck(druck), m_showTicket(std::move(showTicket)),
      m_result(db)
{
    setObjectName(QStringLiteral("Auswertung"));
    setWindowTitle(QStringLiteral("Auswertungen"));
    setModal(true);
    auto* v = new QVBoxLayout(this);

    // The head: a picture band with the centred title over it.
    auto* head = new QLabel;
    head->setObjectName(QStringLiteral("Image9"));
    head->setFixedHeight(46);
    head->setStyleSheet(QStringLiteral("background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 #216ebe,"
                                       " stop:1 #2e9646); border-radius: 6px;"));
    auto* title = new QLabel(QStringLiteral("Auswertungen"), head);
    title->setObjectName(QStringLiteral("wiegungsart"));
    title->setAlignment(Qt::AlignCenter);
    title->setStyleSheet(QStringLiteral("color: white; font-size: 18pt; font-weight: bold; background: transparent;"));
    auto* headLayout = new QHBoxLayout(head);
    headLayout->addWidget(title);
    v->addWidget(head);

    // buildFilters must run first: it creates m_count, which showSums() writes at the end of
    // buildGrid.
    v->addWidget(buildFilters());
    v->addWidget(buildGrid(), 1);
    resize(1200, 760);
}

QWidget* TAuswertung::buildFilters()
{
    auto* box = new QWidget;
    auto* g = new QGridLayout(box);
    g->setContentsMargins(0, 0, 0, 0);
    const char* names[7] = {"Firma", "adresse", "plz", "ort", "produkt", "fahrzeug", "wiegenummer"};
    const char* labels[7] = {"Firma:", "Adresse:", "PLZ:", "Ort:", "Produkt:", "Fahrzeug", "WiegeNr.:"};
    auto* search = new QPushButton(QStringLiteral("Abfragen"));
    search->setObjectName(QStringLiteral("Button1"));
    // Enter in a filter presses "Abfragen", once.
    search->setDefault(true);
    // Field i gets label row i / 4 * 2 and column i % 4, so Produkt (i 4) sits in rows 2 and 3 of
    // column 0 and WiegeNr. (i 6) in column 2. m_texts keeps the order that filter() reads.
    for (int i = 0; i < 7; ++i) {
        m_texts[i] = new QLineEdit;
        m_texts[i]->setObjectName(QString::fromLatin1(names[i]));
        auto* l = new QLabel(QString::fromUtf8(labels[i]));
        l->setBuddy(m_texts[i]);
        g->addWidget(l, i / 4 * 2, i % 4);
        g->addWidget(m_texts[i], i / 4 * 2 + 1, i % 4);
    }

    struct Group
    {
        const char* name;
        const char* caption;
        const char* items[3];
    };
    const Group groups[4] = {
        {"firmenart", "Firma", {"Alle", "Kunde", "Lieferant"}},
        {"verwiegeart", "Verwiegeart", {"Alle", "Erst/Zweitwiegungen", "Einzelwiegungen"}},
        {"einoderausgang", "", {"Alle", "Eingang", "Ausgang"}},
        {"zeitleiste", "Zeitleiste", {"Uneingeschränkt", "Einzeltag", "Zeitspanne"}},
    };
    auto* radios = new QHBoxLayout;
    for (int i = 0; i < 4; ++i) {
        auto* gb = new QGroupBox(QString::fromUtf8(groups[i].caption));
        gb->setObjectName(QString::fromLatin1(groups[i].name));
        // The direction group has no caption, so it gets an accessible name instead.
        if (!*groups[i].caption)
            gb->setAccessibleName(QStringLiteral("Richtung"));
        auto* gl = new QVBoxLayout(gb);
        // m_groups[0..3] keep the order firmenart, verwiegeart, einoderausgang, zeitleiste, which
        // filter() relies on; each button id 0 to 2 is passed on unchanged.
        m_groups[i] = new QButtonGroup(gb);
        for (int k = 0; k < 3; ++k)
            radio(m_groups[i], gl, QString::fromUtf8(groups[i].items[k]), k);
        radios->addWidget(gb);
    }
    auto* dates = new QVBoxLayout;
    // Both dates start on the same fixed day until the user changes them.
    m_von = new QDateEdit(QDate(2006, 12, 4));
    m_von->setObjectName(QStringLiteral("datumvon"));
    m_bis = new QDateEdit(QDate(2006, 12, 4));
    m_bis->setObjectName(QStringLiteral("datumbis"));
    for (QDateEdit* d : {m_von, m_bis}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    }
    m_von->setAccessibleName(QStringLiteral("Datum von"));
    m_bis->setAccessibleName(QStringLiteral("Datum bis"));
    dates->addWidget(m_von);
    dates->addWidget(m_bis);
    dates->addWidget(search);
    dates->addStretch();
    radios->addLayout(dates);
    g->addLayout(radios, 4, 0, 1, 4);
    connect(search, &QPushButton::clicked, this, guard([this] { Button1Click(); }));

    auto* exports = new QHBoxLayout;
    const std::pair<QToolButton*, void (TAuswertung::*)()> buttons[] = {
        {speedButton("SpeedButton6", Icons::Kind::Preview, QStringLiteral("Zusammenfassung drucken")),
         &TAuswertung::SpeedButton6Click},
        {speedButton("SpeedButton7", Icons::Kind::Spreadsheet, QStringLiteral("Als Tabelle (Excel) speichern")),
         &TAuswertung::SpeedButton7Click},
        {speedButton("SpeedButton8", Icons::Kind::Document, QStringLiteral("Zusammenfassung als Rich Text speichern")),
         &TAuswertung::SpeedButton8Click},
        {speedButton("SpeedButton9", Icons::Kind::Pdf, QStringLiteral("Zusammenfassung als PDF speichern")),
         &TAuswertung::SpeedButton9Click},
    };
    for (const auto& [button, handler] : buttons) {
        // Each button calls its member function through a pointer captured by value.
        connect(button, &QToolButton::clicked, this, guard([this, h = handler] { (this->*h)(); }));
        exports->addWidget(button);
    }
    exports->addStretch();
    m_count = new QLabel;
    m_count->setObjectName(QStringLiteral("anzahl"));
    exports->addWidget(m_count);
    g->addLayout(exports, 5, 0, 1, 4);
    return box;
}

QWidget* TAuswertung::buildGrid()
{
    auto* box = new QWidget;
    auto* v = new QVBoxLayout(box);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    m_grid = new QTableView;
    m_grid->setObjectName(QStringLiteral("cxGrid1"));
    m_grid->setAccessibleName(QStringLiteral("Wiegungen"));
    m_grid->setModel(&m_result);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->verticalHeader()->setDefaultSectionSize(22);
    m_grid->verticalHeader()->hide();
    const auto& columns = EvaluationResult::columns();
    for (int c = 0; c < 10; ++c) {
        // A width of 0 keeps the view's default for that column.
        if (columns[size_t(c)].width)
            m_grid->setColumnWidth(c, columns[size_t(c)].width);
    }
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("PopupMenu1"));
    const std::tuple<const char*, const char*, void (TAuswertung::*)()> items[] = {
        {"Wiegeschein1", "Wiegeschein", &TAuswertung::Wiegeschein1Click},
        {"Verwiegefotos1", "Verwiegefotos", &TAuswertung::Verwiegefotos1Click},
        {"Wiegunglschen1", "Wiegung löschen", &TAuswertung::Wiegunglschen1Click},
    };
    for (const auto& [name, text, handler] : items) {
        QAction* a = m_menu->addAction(QString::fromUtf8(text));
        a->setObjectName(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, guard([this, h = handler] { (this->*h)(); }));
    }
    // The selection moves to the clicked row before the menu opens; a click beside all rows keeps
    // the previous current row.
    connect(m_grid, &QTableView::customContextMenuRequested, this, [this](const QPoint& pos) {
        // The menu acts on the row that was clicked.
        const QModelIndex at = m_grid->indexAt(pos);
        if (at.isValid())
            m_grid->setCurrentIndex(at);
        m_menu->popup(m_grid->viewport()->mapToGlobal(pos));
    });
    v->addWidget(m_grid, 1);

    const char* sumNames[3] = {"summe_brutto", "summe_tara", "summe_netto"};
    for (int i = 0; i < 3; ++i) {
        m_sums[i] = new QLabel;
        m_sums[i]->setObjectName(QString::fromLatin1(sumNames[i]));
        QFont f = m_sums[i]->font();
        f.setBold(true);
        m_sums[i]->setFont(f);
    }
    v->addWidget(new Footer(m_grid, m_sums));
    // Before any query the result is not open, so the sums and the count start empty.
    showSums();
    return box;
}

EvaluationFilter TAuswertung::filter() const
{
    EvaluationFilter f;
    QString* texts[7] = {&f.firma, &f.adresse, &f.plz, &f.ort, &f.produkt, &f.fahrzeug, &f.wiegenummer};
    for (int i = 0; i < 7; ++i)
        *texts[i] = m_texts[i]->text();
    f.firmenart = m_groups[0]->checkedId();
    f.verwiegeart = m_groups[1]->checkedId();
    f.einoderausgang = m_groups[2]->checkedId();
    f.zeitleiste = m_groups[3]->checkedId();
    f.datumvon = m_von->date();
    f.datumbis = m_bis->date();
    return f;
}

void TAuswertung::Button1Click()
{
    if (!Access::check(Access::Action::Evaluate))
        return;
    // shown collects the same lines and values only to give the text for the log and for an error
    // message; m_result runs the statement itself.
    const EvaluationStatement statement(filter());
    Query shown(m_db);
    for (const QString& line : statement.lines())
        shown.add(line);
    for (const QVariant& value : statement.values())
        shown.bind(value);
    m_log.append(shown.statementText());
    try {
        // A database error is shown together with the statement text; the sums are refreshed
        // afterwards in either case.
        m_result.run(statement);
    } catch (const DatabaseError& e) {
        Prompt::instance().message(shown.statementText() + QStringLiteral("\n\n") + e.message());
    }
    showSums();
    if (m_result.rowCount() > 0)
        m_grid->setCurrentIndex(m_result.index(0, 0));
}

void TAuswertung::showSums()
{
    const EvaluationResult::Sums& s = m_result.sums();
    const double values[3] = {s.brutto, s.tara, s.netto};
    const char* captions[3] = {"Summe Brutto", "Summe Tara", "Summe Netto"};
    for (int i = 0; i < 3; ++i) {
        // Sums and count stay blank while no query has opened the result, so an unopened grid
        // shows no zero sums.
        const QString text = m_result.isOpen() ? WeightFormat::grouped(values[i], QStringLiteral("Kg")) : QString();
        m_sums[i]->setText(text);
        m_sums[i]->setAccessibleName(QString::fromLatin1(captions[i]) + QLatin1Char(' ') + text);
        // A sum wider than its column widens the column, so no digit is hidden.
        const int column = EvaluationResult::Brutto + i;
        // With a text needing 100 pixels, needed is 112, so a column 90 wide grows to 112; a wider
        // column is left as it is.
        const int needed = m_sums[i]->fontMetrics().horizontalAdvance(text) + 12;
        if (m_grid->columnWidth(column) < needed)
            m_grid->setColumnWidth(column, needed);
    }
    const QString count =
        m_result.isOpen() ? QStringLiteral("%1 Wiegungen").arg(QLocale(QLocale::German).toString(s.rows)) : QString();
    m_count->setText(count);
}

int TAuswertung::currentRow() const
{
    const QModelIndex i = m_grid->currentIndex();
    // Returns -1 when no row is current; every caller checks for that.
    return i.isValid() ? i.row() : -1;
}

void TAuswertung::Wiegeschein1Click()
{
    if (!Access::check(Access::Action::Evaluate))
        return;
    const int r = currentRow();
    if (r >= 0 && m_showTicket)
        m_showTicket(EvaluationResult::cellText(m_result.row(r).values[0]));
}

void TAuswertung::Verwiegefotos1Click()
{
    if (!Access::check(Access::Action::Evaluate))
        return;
    const int r = currentRow();
    if (r < 0)
        return;
    const QString number = EvaluationResult::cellText(m_result.row(r).values[0]);
    // Cameras 1 to 4 are each tried; every file found opens its own viewer, and an empty path
    // means no photo for that camera.
    for (int camera = 1; camera <= 4; ++camera) {
        const QString file = WeighingPhotos::file(m_db, m_photoDir, number, camera);
        if (!file.isEmpty())
            PhotoViewer::open(file);
    }
}

void TAuswertung::Wiegunglschen1Click()
{
    const int r = currentRow();
    // With no current row the handler returns before asking Access.
    if (r < 0 || !Access::check(Access::Action::DeleteWeighing))
        return;
    // The weighing named in the question is the one deleted.
    const EvaluationResult::Row row = m_result.row(r);
    // A first weighing has no net weight yet, so the question shows its Tara column labelled as
    // the first weight; for any other kind it shows Netto.
    const bool open = row.wiegeart == QLatin1String("Erstwiegung");
    const std::optional<QString> reason = Prompt::instance().reason(
        QStringLiteral("Möchten Sie die Wiegung wirklich unwiederruflich löschen?\n\n") +
            TodayLists::describe(row.values[0].toString(), row.values[1].toString(), row.datum,
                                 open ? QStringLiteral("Erstgewicht") : QStringLiteral("netto"),
                                 row.values[open ? EvaluationResult::Tara : EvaluationResult::Netto].toDouble(),
                                 row.simulated),
        QStringLiteral("Löschen"));
    // An empty optional means the question was cancelled, and nothing is deleted.
    if (!reason)
        return;
    // Only the row: its photos stay on disk. The journal keeps that it was deleted, by whom and why.
    Journal::deleteRow(m_db, Journal::withReason(QStringLiteral("Löschung Auswertung"), *reason), row.id);
    // After the refresh the same index is selected, or the new last row: deleting row 9 of 10
    // selects row 8.
    m_result.rerun();
    showSums();
    if (m_result.rowCount() > 0)
        m_grid->setCurrentIndex(m_result.index(qMin(r, m_result.rowCount() - 1), 0));
}

void TAuswertung::SpeedButton6Click()
{
    if (!Access::check(Access::Action::Evaluate))
        return;
    m_druck.preview(m_result, this);
}

QString TAuswertung::exportName(const char* what, const char* suffix)
{
    // Builds the suggested name from the kind, today's date from Clock and the suffix.
    return ExportPlace::fileName(QString::fromUtf8(what), Clock::now().date(), QString::fromLatin1(suffix));
}

void TAuswertung::exportFile(
    const QString& file, const std::function<bool(const QString&, QString&, const std::function<bool(qint64)>&)>& write)
{
    // The dialog checked the name it gave; the spreadsheet's may differ in its extension.
    if (const QString refused = ExportPlace::refusal(file); !refused.isEmpty()) {
        Prompt::instance().message(refused);
        return;
    }
    // The maximum is the row count, capped at INT_MAX because the dialog takes an int; each
    // reported value is capped the same way.
    QProgressDialog progress(QStringLiteral("Export von %1 Wiegungen ...").arg(m_result.sums().rows),
                             QStringLiteral("Abbrechen"), 0, int(qMin<qint64>(m_result.sums().rows, INT_MAX)), this);
    progress.setObjectName(QStringLiteral("exportfortschritt"));
    progress.setWindowModality(Qt::WindowModal);
    // The dialog shows only after 500 ms, so a short export shows no dialog at all.
    progress.setMinimumDuration(500);
    // Without auto-close, reaching the maximum after the last row does not close the dialog while
    // the sums and the commit are still being written.
    progress.setAutoClose(false);
    QString error;
    const bool written = write(file, error, [&progress](qint64 rows) {
        progress.setValue(int(qMin<qint64>(rows, INT_MAX)));
        // Processing events during the synchronous write lets the cancel button be pressed; the
        // next progress answer then stops the writer.
        QCoreApplication::processEvents();
        return !progress.wasCanceled();
    });
    progress.close();
    // An empty error means the user cancelled, which needs no message.
    if (!written && !error.isEmpty())
        Prompt::instance().message(error);
}

void TAuswertung::SpeedButton7Click()
{
    if (!Access::check(Access::Action::Evaluate))
        return;
    const QString chosen = SaveDialog::ask(this, QStringLiteral("xlsx"), exportName("Auswertung", "xlsx"));
    if (chosen.isEmpty())
        return;
    // The extension is changed before exportFile, so its refusal check sees the name that is
    // actually written.
    exportFile(SpreadsheetExport::fileName(chosen), [this](const QString& file, QString& error, const auto& progress) {
        return SpreadsheetExport::write(file, m_result, error, progress);
    });
}

void TAuswertung::SpeedButton8Click()
{
    if (!Access::check(Access::Action::Evaluate))
        return;
    const QString chosen = SaveDialog::ask(this, QStringLiteral("doc"), exportName("Zusammenfassung", "doc"));
    if (chosen.isEmpty())
        return;
    // The Rich Text list is written under the chosen name as it stands, with the suffix "doc"
    // offered by the dialog.
    exportFile(chosen, [this](const QString& file, QString& error, const auto& progress) {
        return m_druck.writeRtf(m_result, file, error, progress);
    });
}

void TAuswertung::SpeedButton9Click()
{
    if (!Access::check(Access::Action::Evaluate))
        return;
    const QString chosen = SaveDialog::ask(this, QStringLiteral("pdf"), exportName("Zusammenfassung", "pdf"));
    if (chosen.isEmpty())
        return;
    // The PDF goes through the print helper, like the preview, under the chosen name.
    exportFile(chosen, [this](const QString& file, QString& error, const auto& progress) {
        return m_druck.writePdf(m_result, file, error, progress);
    });
}
