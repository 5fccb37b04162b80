/*
 * Paints the weight text right-aligned in a fixed 240×80 box, in bold monospace: bright green
 * normally, dimmed while the scale weighs. The setters store the new state at once and start a
 * single-shot timer. Its timeout updates the accessible name and requests one repaint, so several
 * changes within a frame produce only one paint.
 */
#include "WeightDisplay.h"

#include <QFontMetrics>
#include <QPainter>

namespace {
// 40 ms per frame gives at most 25 paints a second.
constexpr int FrameMs = 40;
}

WeightDisplay::WeightDisplay(QWidget* parent) : QWidget(parent)
{
    setAccessibleName(QStringLiteral("Gewicht"));
    setFixedSize(sizeHint());
    m_repaint.setSingleShot(true);
    connect(&m_repaint, &QTimer::timeout, this, [this] {
        // Read out as the weight it shows.
        setAccessibleName(QStringLiteral("Gewicht %1 kg%2")
                              .arg(m_text, m_weighing ? QStringLiteral(", die Waage wiegt") : QString()));
        update();
    });
}

void WeightDisplay::setWeighing(bool weighing)
{
    if (weighing == m_weighing)
        return;
    m_weighing = weighing;
    setToolTip(weighing ? QStringLiteral("Die Waage wiegt: das Gewicht folgt, sobald sie geantwortet hat.")
                        : QString());
    // A timer already running will pick up the new state. Otherwise the dimming is shown on the
    // next pass of the event loop, without waiting for a frame.
    if (!m_repaint.isActive())
        m_repaint.start(0);
}

void WeightDisplay::setText(const QString& text)
{
    if (text == m_text)
        return;
    m_text = text;
    if (!m_repaint.isActive())
        m_repaint.start(m_sincePaint.isValid() && m_sincePaint.elapsed() < FrameMs ? FrameMs : 0);
}

void WeightDisplay::paintEvent(QPaintEvent*)
{
    // This restarts on every paint, so setText measures from the latest paint.
    m_sincePaint.start();
    QPainter p(this);
    QFont f(QStringLiteral("Liberation Mono"));
    f.setStyleHint(QFont::Monospace);
    f.setBold(true);
    // As large as the height allows, smaller for a long text so that no digit is cut off.
    f.setPixelSize(height() * 3 / 4);
    const int needed = QFontMetrics(f).horizontalAdvance(m_text);
    if (needed > width())
        f.setPixelSize(qMax(8, f.pixelSize() * width() / needed));
    p.setFont(f);
    p.setPen(m_weighing ? QColor(0x5A, 0x6E, 0x5A) : QColor(0x7C, 0xFC, 0x7C));
    p.drawText(rect(), Qt::AlignRight | Qt::AlignVCenter, m_text);
}
