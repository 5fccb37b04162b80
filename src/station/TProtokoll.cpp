/*
 * Builds the dialog that checks the weighing journal and runs its three actions. pruefen runs the
 * check on the database and the anchor file and keeps the result in m_report. alsPdf writes that
 * kept report, so the PDF holds whatever the last check produced: the default-built report if no
 * check has run or the last one failed. codePruefen does not depend on the report; it looks up the
 * typed code on its own. Each button handler is wrapped in ErrorBoundary::guard.
 */
#include "TProtokoll.h"

#include "Clock.h"
#include "DatabaseError.h"
#include "ErrorBoundary.h"
#include "ExportPlace.h"
#include "ExportTarget.h"
#include "Prompt.h"
#include "SaveDialog.h"
#include "Ui.h"

#include <QApplication>
#include <QDir>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

using ErrorBoundary::guard;

TProtokoll::TProtokoll(Database& db, const QString& anchorFile, QWidget* parent)
    : QDialog(parent), m_db(db), m_anchorFile(anchorFile)
{
    setObjectName(QStringLiteral("protokoll"));
    setWindowTitle(QStringLiteral("Wiegeprotokoll prüfen"));
    auto* g = new QGridLayout(this);
    m_bericht = Ui::named(new QPlainTextEdit, "protokollbericht");
    m_bericht->setReadOnly(true);
    m_bericht->setAccessibleName(QStringLiteral("Ergebnis der Prüfung"));
    m_bericht->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    auto* again = Ui::named(new QPushButton(QStringLiteral("Erneut prüfen")), "pruefen");
    auto* pdf = Ui::named(new QPushButton(QStringLiteral("Als PDF speichern")), "als_pdf");
    m_code = Ui::named(new QLineEdit, "pruefcode");
    m_code->setPlaceholderText(QStringLiteral("10 Zeichen vom Wiegeschein"));
    m_code->setMaxLength(16);
    auto* check = Ui::named(new QPushButton(QStringLiteral("Prüfcode prüfen")), "code_pruefen");
    m_ergebnis = Ui::named(new QLabel, "pruefergebnis");
    m_ergebnis->setWordWrap(true);
    // r.text comes from the lookup; plain text format shows it literally, so angle brackets in it
    // are never taken as markup.
    m_ergebnis->setTextFormat(Qt::PlainText);
    m_ergebnis->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* close = Ui::named(new QPushButton(QStringLiteral("Schließen")), "schliessen");

    g->addWidget(m_bericht, 0, 0, 1, 4);
    g->addWidget(again, 1, 0);
    g->addWidget(pdf, 1, 1);
    g->addWidget(Ui::buddy(QStringLiteral("Prüfcode vom Wiegeschein:"), m_code), 2, 0);
    g->addWidget(m_code, 2, 1, 1, 2);
    g->addWidget(check, 2, 3);
    g->addWidget(m_ergebnis, 3, 0, 1, 4);
    g->addWidget(close, 4, 3);
    g->setColumnStretch(2, 1);
    connect(again, &QPushButton::clicked, this, guard([this] { pruefen(); }));
    connect(pdf, &QPushButton::clicked, this, guard([this] { alsPdf(); }));
    connect(check, &QPushButton::clicked, this, guard([this] { codePruefen(); }));
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    // Enter in the code field checks the code.
    Ui::defaultButton(this, check);
    resize(820, 560);
}

void TProtokoll::pruefen()
{
    // The wait cursor is pushed once and must be popped on each way out, so the error branch
    // restores it before it returns.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        m_report = JournalCheck::run(m_db, m_anchorFile);
    } catch (const DatabaseError& e) {
        QApplication::restoreOverrideCursor();
        // Cleared so that alsPdf cannot save the report of an earlier run as if it belonged to
        // this failed one.
        m_report = {};
        m_bericht->setPlainText(e.text());
        return;
    }
    QApplication::restoreOverrideCursor();
    m_bericht->setPlainText(m_report.lines().join(QLatin1Char('\n')));
}

void TProtokoll::codePruefen()
{
    const JournalCheck::CodeResult r = JournalCheck::lookupCode(m_db, m_code->text());
    m_ergebnis->setText(r.text);
    // Only a Confirmed status is shown in green; every other status is shown in red.
    const bool confirmed = r.status == JournalCheck::CodeResult::Status::Confirmed;
    m_ergebnis->setStyleSheet(confirmed ? QStringLiteral("color: #1d6b2a; font-weight: bold;")
                                      : QStringLiteral("color: #b00000; font-weight: bold;"));
}

void TProtokoll::alsPdf()
{
    // The suggested file name is built from the title and today's date; an empty result means the
    // dialog was cancelled.
    const QString file = SaveDialog::ask(
        this, QStringLiteral("pdf"),
        ExportPlace::fileName(QStringLiteral("Prüfung Wiegeprotokoll"), Clock::now().date(), QStringLiteral("pdf")));
    if (file.isEmpty())
        return;
    QString error;
    // The PDF is written to a temporary path and only committed to the chosen file when writing
    // finished; writable and commit report their problems through error.
    ExportTarget target(file);
    try {
        if (target.writable(error)) {
            JournalCheck::toPdf(m_report, target.temporaryPath());
            target.commit(error);
        }
    } catch (const std::exception&) {
        error = QStringLiteral("Die Datei %1 kann nicht geschrieben werden.").arg(QDir::toNativeSeparators(file));
    }
    // Nothing is shown when both the check for writability and the commit left error empty.
    if (!error.isEmpty())
        Prompt::instance().message(error);
}
