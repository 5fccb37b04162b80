/*
 * Builds the group box "Auswahl": three picture buttons, each beside a caption and value labels
 * for company, product and vehicle, then a reset button pushed to the bottom by a stretch row, a
 * row with the hidden password-change and logout buttons, and a hidden logged-in label. Six
 * further hidden labels hold ids and quick-entry markers and are never laid out. Two helpers make
 * the labels: valueLabel for the visible plain-text values, and hidden for invisible labels
 * parented straight to the group. All widgets are public members; the constructor sets only layout
 * and properties and leaves their text and visibility to other code.
 */
#include "SelectionGroup.h"

#include "PictureButton.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace {

// Returns an unparented label, which becomes owned by the group once it is added to a layout; bold
// is used for the three chosen names.
QLabel* valueLabel(const char* name, const QString& accessible, bool bold = false)
{
    auto* l = new QLabel;
    l->setObjectName(QString::fromLatin1(name));
    // No accessible name of its own: assistive technology reads the value shown, and what it is.
    l->setAccessibleDescription(accessible);
    // Names from the database are shown as they are, never read as markup.
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(true);
    // Selectable, so the operator can copy a shown value.
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    if (bold)
        l->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 13pt;"));
    return l;
}

// Parented to the group directly because it never enters a layout; the parent owns it and it stays
// invisible, only carrying text for code that reads it.
QLabel* hidden(const char* name, QWidget* parent)
{
    auto* l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setTextFormat(Qt::PlainText);
    l->hide();
    return l;
}

} // namespace

SelectionGroup::SelectionGroup(QWidget* parent) : QGroupBox(QStringLiteral("Auswahl"), parent)
{
    setObjectName(QStringLiteral("GroupBox1"));
    auto* g = new QGridLayout(this);
    image1 =
        new PictureButton(QStringLiteral("Image1"), Icons::Kind::Company, QStringLiteral("Firma wählen"), false, 44);
    image2 =
        new PictureButton(QStringLiteral("Image2"), Icons::Kind::Product, QStringLiteral("Produkt wählen"), false, 44);
    image3 =
        new PictureButton(QStringLiteral("Image3"), Icons::Kind::Vehicle, QStringLiteral("Fahrzeug wählen"), false, 44);
    image4 = new PictureButton(QStringLiteral("Image4"), Icons::Kind::Reset, QStringLiteral("Auswahl zurücksetzen"),
                               true, 32);

    firmaGewaehlt = valueLabel("firma_gewaehlt", QStringLiteral("Firma"), true);
    firmaAdresse = valueLabel("firma_adresse", QStringLiteral("Adresse"));
    firmaPlzOrt = valueLabel("Firma_plz_ort", QStringLiteral("Postleitzahl und Ort"));
    produktGewaehlt = valueLabel("produkt_gewaehlt", QStringLiteral("Produkt"), true);
    fahrzeugGewaehlt = valueLabel("Fahrzeug_gewaehlt", QStringLiteral("Fahrzeug"), true);

    // A grey caption set as buddy of the value it heads, so the two belong together for focus and
    // accessibility.
    auto caption = [](const QString& text, QWidget* value) {
        auto* l = new QLabel(text);
        l->setStyleSheet(QStringLiteral("color: #555;"));
        l->setBuddy(value);
        return l;
    };
    auto* firmaBox = new QVBoxLayout;
    firmaBox->addWidget(caption(QStringLiteral("Firma:"), firmaGewaehlt));
    firmaBox->addWidget(firmaGewaehlt);
    firmaBox->addWidget(firmaAdresse);
    firmaBox->addWidget(firmaPlzOrt);
    auto* produktBox = new QVBoxLayout;
    produktBox->addWidget(caption(QStringLiteral("Produkt:"), produktGewaehlt));
    produktBox->addWidget(produktGewaehlt);
    auto* fahrzeugBox = new QVBoxLayout;
    fahrzeugBox->addWidget(caption(QStringLiteral("Fahrzeug:"), fahrzeugGewaehlt));
    fahrzeugBox->addWidget(fahrzeugGewaehlt);
    g->addWidget(image1, 0, 0, Qt::AlignTop);
    g->addLayout(firmaBox, 0, 1, Qt::AlignTop);
    g->addWidget(image2, 1, 0, Qt::AlignTop);
    g->addLayout(produktBox, 1, 1, Qt::AlignTop);
    g->addWidget(image3, 2, 0, Qt::AlignTop);
    g->addLayout(fahrzeugBox, 2, 1, Qt::AlignTop);
    // The value column takes all width left beside the fixed-size buttons.
    g->setColumnStretch(1, 1);
    g->setVerticalSpacing(18);
    // The empty row 3 absorbs spare height, which keeps the reset button and the user row at the
    // bottom of the box.
    g->setRowStretch(3, 1);
    g->addWidget(image4, 4, 0, 1, 2);

    kennwortAendern = new QPushButton(QStringLiteral("Kennwort ändern"));
    kennwortAendern->setObjectName(QStringLiteral("kennwort_aendern"));
    // Both user buttons start hidden; nothing in this constructor shows them.
    kennwortAendern->hide();
    // A shift change logs off without a trip through the configuration page.
    abmelden = new QPushButton(QStringLiteral("Abmelden"));
    abmelden->setObjectName(QStringLiteral("abmelden"));
    abmelden->hide();
    auto* userRow = new QHBoxLayout;
    userRow->addWidget(kennwortAendern);
    userRow->addWidget(abmelden);
    g->addLayout(userRow, 5, 0, 1, 2);
    // Who works at the station, while user control is on.
    angemeldet = new QLabel;
    angemeldet->setObjectName(QStringLiteral("angemeldet"));
    angemeldet->setTextFormat(Qt::PlainText);
    angemeldet->setWordWrap(true);
    angemeldet->hide();
    g->addWidget(angemeldet, 6, 0, 1, 2);

    // These labels are not in the grid, so they take no space whatever text they hold.
    firmaId = hidden("firma_gewaehlt_id", this);
    produktId = hidden("produkt_gewaehlt_id", this);
    fahrzeugId = hidden("fahrzeug_gewaehlt_id", this);
    firmaHand = hidden("firma_hand", this);
    produktHand = hidden("produkt_hand", this);
    fahrzeugHand = hidden("fahrzeug_hand", this);
}
