/*
 * Checks where a redirected POST may go, using HTTP over loopback. Each test starts one or two
 * small servers, gives one of them a redirect target, posts to its /moved path through a shared
 * network manager, and then looks at the reply and at the requests the servers recorded. The
 * target has to be set before posting, because the server reads it while answering.
 */
#include "platform/SameOriginRedirects.h"

#include "support/LoopbackHttpListener.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpSocket>
#include <QTest>

#include <memory>

namespace {

// Answers "/moved" with a 307 to `target` and everything else with "ok",
// recording the requests it receives.
class RedirectingServer {
public:
    RedirectingServer()
        : m_listener([this](QTcpSocket* socket, const LoopbackHttpListener::Request& request) {
              // Recorded before the path is looked at, so the /moved request counts too: a
              // followed redirect leaves two entries, a refused one leaves one.
              received.append(request);
              if (request.path == QLatin1String("/moved"))
                  socket->write("HTTP/1.1 307 Temporary Redirect\r\nLocation: " + target.toEncoded() +
                                "\r\nContent-Length: 0\r\n\r\n");
              else
                  socket->write("HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok");
          }) {}

    QUrl url(const QString& path) const {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_listener.port()).arg(path));
    }

    QUrl target;
    QList<LoopbackHttpListener::Request> received;

private:
    // Declared last and so destroyed first: its handler uses target and received, which have to
    // outlive it.
    LoopbackHttpListener m_listener;
};

} // namespace

class tst_SameOriginRedirects : public QObject {
    Q_OBJECT
private:
    QNetworkAccessManager m_network;

    std::unique_ptr<QNetworkReply> post(const QUrl& url) {
        QNetworkRequest request(url);
        request.setRawHeader("Authorization", "Bearer sk-redirect-secret");
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        SameOriginRedirects::apply(request);
        std::unique_ptr<QNetworkReply> reply(m_network.post(request, QByteArray("{}")));
        (void)QTest::qWaitFor([&reply] { return reply->isFinished(); }, 20000);
        return reply;
    }

private slots:
    void redirectToAnotherOriginIsRefused() {
        RedirectingServer first;
        RedirectingServer other;
        first.target = other.url("/elsewhere");
        const auto reply = post(first.url("/moved"));
        // post() drops the result of its wait, so a reply still unfinished after 20 seconds shows
        // up here.
        QVERIFY(reply->isFinished());
        QVERIFY(SameOriginRedirects::refused(*reply));
        QCOMPARE(first.received.size(), 1);
        QVERIFY(other.received.isEmpty());
    }

    void redirectWithinTheOriginIsFollowed() {
        RedirectingServer server;
        server.target = server.url("/landed");
        const auto reply = post(server.url("/moved"));
        QVERIFY(!SameOriginRedirects::refused(*reply));
        QCOMPARE(reply->error(), QNetworkReply::NoError);
        QCOMPARE(reply->readAll(), QByteArray("ok"));
        QCOMPARE(server.received.size(), 2);
        QCOMPARE(server.received.last().path, QStringLiteral("/landed"));
        QCOMPARE(server.received.last().header("Authorization"),
                 std::optional<QByteArray>("Bearer sk-redirect-secret"));
    }
};

QTEST_GUILESS_MAIN(tst_SameOriginRedirects)
#include "tst_SameOriginRedirects.moc"
