/*
 * Builds the login overlay: a white frame holding a centred box, 380 pixels wide, with a gradient
 * banner, name and password fields, a Login button, a hidden red wait message and a path label.
 * The constructor only lays out widgets and chains Enter from the name field to the password field
 * and from there to the button's click. The fields, the button and the wait label are public
 * members, so other code reads and connects to them. The panel starts hidden.
 */
#include "LoginPanel.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

LoginPanel::LoginPanel(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("login"));
    // Filled with its background, so the widgets under the panel do not show through it.
    setAutoFillBackground(true);
    setStyleSheet(QStringLiteral("LoginPanel { background: white; }"));
    auto* outer = new QGridLayout(this);
    auto* box = new QFrame;
    box->setFrameShape(QFrame::StyledPanel);
    box->setFixedWidth(380);
    auto* g = new QGridLayout(box);

    auto* logo = new QLabel;
    logo->setObjectName(QStringLiteral("Image10"));
    logo->setFixedHeight(90);
    logo->setStyleSheet(
        QStringLiteral("background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 #216ebe, stop:1 #2e9646);"
                       " border-radius: 8px;"));
    // The title is a child of the banner placed by fixed geometry rather than a layout: 36 plus 52
    // ends at 88, inside the 90-pixel banner.
    auto* title = new QLabel(QStringLiteral("PDMR"), logo);
    title->setObjectName(QStringLiteral("Label16"));
    title->setStyleSheet(QStringLiteral("color: white; font-size: 32pt; font-weight: bold; background: transparent;"));
    title->setGeometry(16, 36, 300, 52);

    benutzername = new QLineEdit;
    benutzername->setObjectName(QStringLiteral("benutzername"));
    kennwort = new QLineEdit;
    kennwort->setObjectName(QStringLiteral("kennwort"));
    kennwort->setEchoMode(QLineEdit::Password);
    auto* userLabel = new QLabel(QStringLiteral("Benutzername:"));
    userLabel->setObjectName(QStringLiteral("Label17"));
    userLabel->setBuddy(benutzername);
    auto* passLabel = new QLabel(QStringLiteral("Kennwort:"));
    passLabel->setObjectName(QStringLiteral("Label18"));
    passLabel->setBuddy(kennwort);
    login = new QPushButton(QStringLiteral("Login"));
    login->setObjectName(QStringLiteral("Button11"));
    wartezeit = new QLabel;
    wartezeit->setObjectName(QStringLiteral("wartezeit"));
    // Plain text, so whatever message is set is shown literally.
    wartezeit->setTextFormat(Qt::PlainText);
    wartezeit->setWordWrap(true);
    wartezeit->setStyleSheet(QStringLiteral("color: #b00000; font-weight: bold;"));
    wartezeit->hide();
    auto* path = new QLabel(QStringLiteral("____________________"));
    path->setObjectName(QStringLiteral("DBpfad"));

    g->addWidget(logo, 0, 0, 1, 2);
    g->addWidget(userLabel, 1, 0);
    g->addWidget(benutzername, 1, 1);
    g->addWidget(passLabel, 2, 0);
    g->addWidget(kennwort, 2, 1);
    g->addWidget(login, 3, 1);
    g->addWidget(wartezeit, 4, 0, 1, 2);
    g->addWidget(path, 5, 0, 1, 2);
    outer->addWidget(box, 0, 0, Qt::AlignCenter);
    // Enter in the name moves on to the password; Enter in the password logs in.
    connect(benutzername, &QLineEdit::returnPressed, kennwort, [this] { kennwort->setFocus(); });
    // Enter in the password goes through the button's click, so whatever is connected to clicked
    // runs exactly as for a mouse press.
    connect(kennwort, &QLineEdit::returnPressed, login, &QPushButton::click);
    hide();
}
