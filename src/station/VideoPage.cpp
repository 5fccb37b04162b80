/*
 * Builds the video page: a webcam view filling a margin-free layout, plus a hidden,
 * semi-transparent frame with weigh-number and weight labels. showOverlay fills in the frame and
 * brings it to the front, and hideOverlay hides it again.
 */
#include "VideoPage.h"

#include "Ui.h"
#include "WebcamView.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

VideoPage::VideoPage(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Videoansicht"));
    auto* vl = new QVBoxLayout(this);
    vl->setContentsMargins(0, 0, 0, 0);
    m_browser = Ui::named(new WebcamView, "WebBrowser1");
    vl->addWidget(m_browser);

    // The overlay lies inside the webcam page, so a photo region over it shows number and weight.
    auto* panel = Ui::named(new QFrame(this), "Panel5");
    // Alpha 220 of 255 lets the webcam picture show faintly through the frame. The QLabel rule
    // applies only to labels inside this frame.
    panel->setStyleSheet(QStringLiteral("#Panel5 { background: rgba(255,255,255,220); }"
                                        " QLabel { font-size: 14pt; font-weight: bold; }"));
    auto* g = new QGridLayout(panel);
    m_number = Ui::named(new QLabel, "videowiegenummer");
    m_weight = Ui::named(new QLabel, "videogewicht");
    g->addWidget(Ui::buddy(QStringLiteral("Wiegenummer:"), m_number), 0, 0);
    g->addWidget(m_number, 0, 1);
    g->addWidget(Ui::buddy(QStringLiteral("Gewicht:"), m_weight), 1, 0);
    g->addWidget(m_weight, 1, 1);
    // The frame is placed by fixed geometry and is not added to vl, so it floats over the top-left
    // corner of the page instead of taking space from the browser.
    panel->setGeometry(8, 8, 300, 70);
    panel->hide();
    m_panel5 = panel;
}

void VideoPage::showOverlay(const QString& number, const QString& weight)
{
    m_number->setText(number);
    // Callers pass the bare number, and the unit is added here, so "12340" shows as "12340 kg".
    m_weight->setText(weight + QStringLiteral(" kg"));
    m_panel5->show();
    // raise puts the frame above its sibling, the webcam view, each time it is shown.
    m_panel5->raise();
}

void VideoPage::hideOverlay()
{
    m_panel5->hide();
}
