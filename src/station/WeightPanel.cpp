/*
 * Lays out the weight strip in one row: the weight display with its unit, the zero button, the
 * tare entry, the Ein/Aus direction group and the single-weighing button. The widgets are kept in
 * members such as gewicht, tara, ein, aus, image7 and image11 for other code to connect; nothing
 * is connected here.
 */
#include "WeightPanel.h"

#include "PictureButton.h"
#include "Ui.h"
#include "WeightDisplay.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

WeightPanel::WeightPanel(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("Panel1"));
    setFrameShape(QFrame::StyledPanel);
    // The dark background and white text are scoped by #Panel1, so they reach only widgets inside
    // this frame.
    setStyleSheet(QStringLiteral("#Panel1 { background: #10202e; border-radius: 6px; }"
                                 " #Panel1 QLabel, #Panel1 QRadioButton, #Panel1 QGroupBox { color: white; }"));
    auto* h = new QHBoxLayout(this);
    gewicht = Ui::named(new WeightDisplay, "gewicht");
    auto* kg = Ui::named(new QLabel(QStringLiteral("kg")), "Label1");
    kg->setStyleSheet(QStringLiteral("font-size: 20pt;"));
    image7 = new PictureButton(QStringLiteral("Image7"), Icons::Kind::Zero, QStringLiteral("Null stellen"), false, 40);

    // The tare field starts at "0" rather than empty.
    tara = Ui::named(new QLineEdit(QStringLiteral("0")), "Tara");
    tara->setFixedWidth(100);
    tara->setStyleSheet(QStringLiteral("font-size: 14pt;"));
    // Digits, the thousands point and the decimal comma; Delete and the arrow keys still work.
    Ui::filterNumberKeys(tara, QStringLiteral(".,"));
    auto* taraLabel = Ui::buddy(QStringLiteral("Tara:"), tara);

    auto* direction = Ui::named(new QGroupBox(QStringLiteral("Ein Aus")), "einzelwiegungsart");
    // The group's light box turns its radio text black, while the title stays white. The title
    // sits in the 14 px top margin over the dark panel, outside the light box.
    direction->setStyleSheet(QStringLiteral("QGroupBox { background: #f4f7fa; border-radius: 4px; margin-top: 14px; }"
                                            " QGroupBox::title { subcontrol-origin: margin; left: 4px; color: white; }"
                                            " QRadioButton { color: black; }"));
    auto* dl = new QVBoxLayout(direction);
    ein = new QRadioButton(QStringLiteral("Ein"));
    aus = new QRadioButton(QStringLiteral("Aus"));
    // Both radio buttons share the group box as parent, so they exclude each other; checking Ein
    // makes one direction always selected.
    ein->setChecked(true);
    dl->addWidget(ein);
    dl->addWidget(aus);

    image11 = new PictureButton(QStringLiteral("Image11"), Icons::Kind::SingleWeighing, QStringLiteral("Einzelwiegung"),
                                true, 40);
    // The button keeps its own height and does not stretch to the height of the row.
    image11->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    image11->setStyleSheet(QStringLiteral("color: black;"));

    // The display gets stretch 1 and the other widgets none, so any share of extra width goes to
    // the display's slot.
    h->addWidget(gewicht, 1);
    h->addWidget(kg);
    h->addWidget(image7);
    h->addSpacing(4);
    h->addWidget(taraLabel);
    h->addWidget(tara);
    h->addWidget(direction);
    h->addWidget(image11);
}
