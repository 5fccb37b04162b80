/*
 * Shows a camera's web page in a restricted browser that is created on the first open; until then
 * a placeholder label fills the widget. CameraPage turns off window, clipboard, file and
 * full-screen features, denies every permission request and silences JavaScript dialogs. It lets a
 * navigation through only where onCamera accepts it against the camera address that open stored on
 * the page.
 */
#include "WebcamView.h"

#include <QLabel>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace {

// The camera's page shows its picture and nothing else: it opens no dialog over the station (not
// even over the login panel), no window, no file chooser, asks for no permission, and stays on the
// camera's address.
class CameraPage : public QWebEnginePage
{
public:
    explicit CameraPage(QObject* parent) : QWebEnginePage(parent)
    {
        QWebEngineSettings* s = settings();
        s->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
        s->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
        s->setAttribute(QWebEngineSettings::JavascriptCanPaste, false);
        s->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
        s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
        s->setAttribute(QWebEngineSettings::FullScreenSupportEnabled, false);
        connect(this, &QWebEnginePage::featurePermissionRequested, this,
                [this](const QUrl& origin, QWebEnginePage::Feature feature) {
                    setFeaturePermission(origin, feature, QWebEnginePage::PermissionDeniedByUser);
                });
    }
    // This is the address every navigation is checked against. open sets it before load, so the
    // first request already compares with the right host; while it is empty, onCamera accepts only
    // about:blank.
    QUrl camera;

protected:
    // The navigation type and main-frame flag are ignored, so frames and links follow the same
    // host rule as the first load.
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool) override
    {
        return WebcamView::onCamera(camera, url);
    }
    // Returning null refuses every new window or tab the page asks for.
    QWebEnginePage* createWindow(WebWindowType) override { return nullptr; }
    void javaScriptAlert(const QUrl&, const QString&) override {}
    // Returning false answers a confirm as cancelled and a prompt as dismissed, so nothing waits
    // on a dialog.
    bool javaScriptConfirm(const QUrl&, const QString&) override { return false; }
    bool javaScriptPrompt(const QUrl&, const QString&, const QString&, QString*) override { return false; }
    // An empty list means no file is ever chosen.
    QStringList chooseFiles(FileSelectionMode, const QStringList&, const QStringList&) override { return {}; }
};

} // namespace

bool WebcamView::onCamera(const QUrl& camera, const QUrl& target)
{
    // about:blank passes whatever the camera is.
    if (target.scheme() == QLatin1String("about") && target.path() == QLatin1String("blank"))
        return true;
    const bool web = target.scheme() == QLatin1String("http") || target.scheme() == QLatin1String("https");
    return camera.isValid() && target.isValid() && (web || target.scheme() == camera.scheme()) &&
           !camera.host().isEmpty() && target.host().compare(camera.host(), Qt::CaseInsensitive) == 0;
}

WebcamView::WebcamView(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_placeholder = new QLabel(QStringLiteral("Keine Videoansicht konfiguriert"));
    m_placeholder->setAlignment(Qt::AlignCenter);
    m_placeholder->setStyleSheet(QStringLiteral("color: #888; background: #f4f4f4;"));
    layout->addWidget(m_placeholder);
    setAccessibleName(QStringLiteral("Videoansicht"));
}

void WebcamView::open(const QUrl& url)
{
    if (!m_browser) {
        m_browser = new QWebEngineView(this);
        // The view is the page's parent, so the page goes with it.
        m_browser->setPage(new CameraPage(m_browser));
        m_browser->setContextMenuPolicy(Qt::NoContextMenu);
        m_browser->setAccessibleName(QStringLiteral("Videoansicht"));
        // The browser takes the placeholder's slot in the layout; the placeholder is only hidden.
        layout()->replaceWidget(m_placeholder, m_browser);
        m_placeholder->hide();
    }
    m_url = url;
    // The cast holds because the only page ever set on this view is the CameraPage above.
    static_cast<CameraPage*>(m_browser->page())->camera = url;
    m_browser->load(url);
}
