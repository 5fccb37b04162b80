// Renders the station's windows into PNG files so they can be looked at without a display:
//   pondashots <output folder> [station folder]
#include "ItemWindows.h"
#include "Journal.h"
#include "Prompt.h"
#include "PendingWeighing.h"
#include "Tfirmaanlegen.h"
#include "TicketRenderer.h"
#include "TAuswertung.h"
#include "SummaryList.h"
#include "Query.h"
#include "TForm1.h"
#include "TProtokoll.h"
#include "Tdruck_wiegung.h"
#include "Translations.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QPrinter>
#include <QPrintPreviewDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

int main(int argc, char** argv)
{
    // Qt requires this attribute before the QApplication object exists, so it is set first.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    Translations::installGerman();
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    QTemporaryDir temp;
    // Without a station folder, the form runs on a temporary folder that QTemporaryDir deletes
    // when main returns, so nothing is left behind.
    const QString station = argc > 2 ? QString::fromLocal8Bit(argv[2]) : temp.path();
    QDir().mkpath(out);

    TForm1 form(station);
    form.show();
    // Optionally clicks the named page button, then processes events so the change is laid out and
    // painted before the form is grabbed into the output folder.
    auto grab = [&](const char* page, const char* file) {
        if (page)
            form.findChild<QPushButton*>(QString::fromLatin1(page))->click();
        QApplication::processEvents();
        form.grab().save(QDir(out).filePath(QString::fromLatin1(file)));
    };
    // All shots run once, from inside app.exec() 1.5 s after start, and end with app.quit(). Each
    // step relies on the state the previous one left.
    QTimer::singleShot(1500, [&] {
        grab(nullptr, "station-video.png");
        grab("konfiguration_erlauben", "station-konfiguration.png");
        grab("administration_erlauben", "station-administration.png");
        // Every dialog of the station, shown without its own event loop.
        const char* dialogs[][2] = {
            {"Firmenauswahlmaske", "firmenauswahl"},     {"firmaanlegen", "firmaanlegen"},
            {"Fahrzeugauswahlmaske", "fahrzeugauswahl"}, {"fahrzeuganlegen", "fahrzeuganlegen"},
            {"fahrzeuganpassen", "fahrzeuganpassen"},    {"produktauswahlmaske", "produktauswahl"},
            {"produktanlegen", "produktanlegen"},        {"produktanpassen", "produktanpassen"}};
        // Dialogs not found by object name are skipped; the three editor types are given "2"
        // before showing.
        for (auto& d : dialogs) {
            QDialog* dialog = form.findChild<QDialog*>(QString::fromLatin1(d[0]));
            if (!dialog)
                continue;
            if (auto* editor = qobject_cast<Tfirmaanlegen*>(dialog))
                editor->setArt(QStringLiteral("2"));
            if (auto* v = qobject_cast<Tfahrzeuganpassen*>(dialog))
                v->setId(QStringLiteral("2"));
            if (auto* p = qobject_cast<Tproduktanpassen*>(dialog))
                p->setId(QStringLiteral("2"));
            // exec() would wait for the user here, while show plus processEvents is enough to
            // paint the dialog for grab().
            dialog->show();
            QApplication::processEvents();
            dialog->grab().save(QDir(out).filePath(QString::fromLatin1(d[1]) + QStringLiteral(".png")));
            dialog->hide();
        }
        // The selection after a take-over and a quick entry, with an entry panel open.
        form.selection().setCompany(2, QStringLiteral("Kieswerk Huber GmbH"), QStringLiteral("Hauptstraße 12"),
                                    QStringLiteral("4020"), QStringLiteral("Linz"), true);
        form.selection().quickEntry(form.database(), Selection::Group::Product, QStringLiteral("Mutterboden"));
        // The click is invoked by name through the meta-object, so it works for whatever widget
        // class Image3 is, as long as that class has an invokable click.
        form.findChild<QWidget*>(QStringLiteral("Image3"))
            ->metaObject()
            ->invokeMethod(form.findChild<QWidget*>(QStringLiteral("Image3")), "click");
        grab("videoansicht_erlauben", "station-auswahl.png");
        // The user grid with a row being given a password, the password dialog, the login panel.
        for (QWidget* panel : {form.findChild<QWidget*>(QStringLiteral("fahrzeugauswahl"))})
            panel->hide();
        form.findChild<QPushButton*>(QStringLiteral("administration_erlauben"))->click();
        form.findChild<QWidget*>(QStringLiteral("cxGrid1Einfuegen"))
            ->metaObject()
            ->invokeMethod(form.findChild<QWidget*>(QStringLiteral("cxGrid1Einfuegen")), "click");
        grab(nullptr, "station-benutzer.png");
        if (auto* dialog = form.findChild<QDialog*>(QStringLiteral("kennwort_aendern_seite"))) {
            dialog->show();
            QApplication::processEvents();
            dialog->grab().save(QDir(out).filePath(QStringLiteral("kennwort_aendern.png")));
            dialog->hide();
        }
        // The logout control is shown first so the click acts on a visible widget. The login panel
        // is hidden after the shot so later grabs of the form do not show it.
        form.findChild<QWidget*>(QStringLiteral("abmelden"))->show();
        form.findChild<QWidget*>(QStringLiteral("abmelden"))
            ->metaObject()
            ->invokeMethod(form.findChild<QWidget*>(QStringLiteral("abmelden")), "click");
        grab(nullptr, "station-login.png");
        form.findChild<QWidget*>(QStringLiteral("login"))->hide();
        // The evaluation with a result, and its summary list in the print preview.
        {
            Query q(form.database());
            // Forty rows with tare 9800. For n=1 that gives gross 24490.5, net 14690.5 and alibi
            // "00000-000001". The day of month is n%9+1, from 1 to 9, so it fits the single digit
            // after the 0 in the date text.
            for (int n = 1; n <= 40; ++n)
                q.setSql(QStringLiteral("insert into wiegung (wiegenummer, wiegeart, datum, Firma_id, Material_id,"
                                        " Fahrzeug_id, brutto, Tara, netto, brutto_alibi, tara_alibi, ein_oder_aus,"
                                        " schnellfirma) values (?, 'Einzelwiegung', '2026-12-0%1 08:15:00', 1, 1, 1, ?,"
                                        " 9800, ?, ?, 'Hand', 'E', 'Kieswerk Huber GmbH')")
                             .arg(n % 9 + 1),
                         {n, 24480 + n * 10.5, 14680 + n * 10.5, QStringLiteral("00000-%1").arg(n, 6, 10, QLatin1Char('0'))})
                    .execute();
            // Sample weighings as if brought along from an older version.
            Journal::adoptUnrecorded(form.database(), QStringLiteral("Übernahme"));
            Query(form.database())
                .setSql(QStringLiteral("update firmenstamm set Kunde_Lieferant='A' where id=1"))
                .execute();
            TAuswertung* evaluation = form.auswertung();
            // The evaluation runs before its window is grabbed and before result() is read for the
            // preview.
            evaluation->Button1Click();
            evaluation->show();
            QApplication::processEvents();
            evaluation->grab().save(QDir(out).filePath(QStringLiteral("auswertung.png")));
            QPrinter printer(QPrinter::HighResolution);
            printer.setPageLayout(SummaryList::pageLayout());
            // The preview emits paintRequested to render its pages, and the handler paints the
            // summary list from the evaluation's result with today's date. The preview is shown
            // rather than exec()'d so it can be grabbed and hidden.
            QPrintPreviewDialog preview(&printer, evaluation);
            QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, [&](QPrinter* p) {
                SummaryList::paint(*p, evaluation->result(), QDate::currentDate());
            });
            preview.resize(1100, 800);
            preview.show();
            QApplication::processEvents();
            preview.grab().save(QDir(out).filePath(QStringLiteral("auswertung-vorschau.png")));
            preview.hide();
            evaluation->hide();
        }
        // The error panel with the longest of its texts.
        form.setFehlertext(PendingWeighing::GivenUpReason, true);
        grab(nullptr, "station-fehler.png");
        form.setFehlertext(QString(), false);
        // The ticket of a completed pair, as a PDF: both times and both alibi numbers.
        form.database().exec(QStringLiteral(
            "insert into wiegung (wiegenummer, wiegeart, datum, datum_zweitwiegung, Firma_id, Material_id, Fahrzeug_id,"
            " brutto, Tara, netto, brutto_alibi, tara_alibi, netto_alibi, ein_oder_aus) values (90017, 'Zweitwiegung',"
            " '2026-12-11 07:05:00', '2026-12-11 07:48:30', 2, 2, 2, 24480.5, 10000, 14480.5, '00000-000018',"
            " '00000-000017', '', 'A')"));
        Journal::recordRow(form.database(), QStringLiteral("Zweitwiegung"), form.database().lastInsertId());
        TicketRenderer::toPdf(TicketRenderer::build(form.database(), QStringLiteral("90017"), form.photoDir()),
                              QDir(out).filePath(QStringLiteral("ticket-zweitwiegung.pdf")));
        // The journal check after that weighing, and a check code typed from its ticket.
        if (auto* protokoll = form.findChild<TProtokoll*>(QStringLiteral("protokoll"))) {
            // pruefen runs first. Then the stored pruefcode of row 90017 is put into the field and
            // codePruefen checks it before the window and the report are saved.
            protokoll->pruefen();
            Query code(form.database());
            code.setSql(QStringLiteral("select pruefcode from wiegung_gesamt where wiegenummer=90017"));
            code.open();
            protokoll->findChild<QLineEdit*>(QStringLiteral("pruefcode"))->setText(code.field(0, 0).asText());
            protokoll->codePruefen();
            protokoll->show();
            QApplication::processEvents();
            protokoll->grab().save(QDir(out).filePath(QStringLiteral("protokoll.png")));
            JournalCheck::toPdf(protokoll->report(), QDir(out).filePath(QStringLiteral("protokoll.pdf")));
            protokoll->hide();
        }
        // The ticket preview as the station opens it, over the main window.
        QTimer::singleShot(1000, [&] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (auto* d = qobject_cast<QPrintPreviewDialog*>(w); d && d->isVisible()) {
                    d->grab().save(QDir(out).filePath(QStringLiteral("ticket-vorschau.png")));
                    d->close();
                }
            }
        });
        form.ticketForm()->setWeighNumber(QStringLiteral("90017"));
        form.ticketForm()->preview();
        // quit ends app.exec() once control is back in the event loop, and main returns its exit
        // code.
        app.quit();
    });
    return app.exec();
}
