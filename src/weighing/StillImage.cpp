#include "StillImage.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QThread>
#include <memory>

namespace StillImage {

namespace {

class Fetcher : public QThread
{
public:
    Fetcher(QList<QUrl> urls, int timeoutMs) : m_urls(std::move(urls)), m_timeoutMs(timeoutMs)
    {
        m_results.resize(m_urls.size());
    }
    QList<Result> results() const { return m_results; }

protected:
    void run() override
    {
        QNetworkAccessManager net;
        net.setTransferTimeout(m_timeoutMs);
        int open = int(m_urls.size());
        for (int i = 0; i < m_urls.size(); ++i) {
            QNetworkRequest request(m_urls[i]);
            request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
            QNetworkReply* reply = net.get(request);
            QObject::connect(reply, &QNetworkReply::finished, reply, [this, reply, i, &open] {
                Result& r = m_results[i];
                const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
                // The camera's own answer first: it says more than the transfer's error.
                if (status != 0 && status != 200)
                    r.error = QStringLiteral("HTTP %1").arg(status);
                else if (reply->error() != QNetworkReply::NoError)
                    r.error = reply->errorString();
                else if (!r.image.loadFromData(reply->readAll()))
                    r.error = QStringLiteral("die Antwort ist kein Bild");
                reply->deleteLater();
                if (--open == 0)
                    exit();
            });
        }
        // Ended by the last answer, or from outside when the cameras take too long.
        exec();
    }

private:
    QList<QUrl> m_urls;
    int m_timeoutMs;
    QList<Result> m_results;
};

} // namespace

QList<Result> fetch(const QList<QUrl>& urls, int timeoutMs)
{
    if (urls.isEmpty())
        return {};
    Fetcher fetcher(urls, timeoutMs);
    fetcher.start();
    QElapsedTimer waited;
    waited.start();
    // The transfer time-out ends every request; the margin covers a name lookup that hangs.
    while (!fetcher.wait(QDeadlineTimer(20))) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers);
        if (waited.elapsed() > timeoutMs + 2000) {
            fetcher.quit(); // the requests still open go with the thread's manager
            fetcher.wait();
            QList<Result> late;
            for (int i = 0; i < urls.size(); ++i)
                late << Result{{}, QStringLiteral("keine Antwort der Kamera")};
            return late;
        }
    }
    return fetcher.results();
}

} // namespace StillImage
