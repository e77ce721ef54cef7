// The computer's identity: the public address read from a page served by a local test server.
#include <QElapsedTimer>
#include <QHostAddress>
#include <QHostInfo>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include "config/IdentitaComputer.h"
#include "core/Contesto.h"
#include "support/DialoghiScriptati.h"

namespace {
// Answers every request with `risposta` (nothing at all when empty), on 127.0.0.1 and a port of
// its own.
class ServerPagina : public QObject {
  public:
    // The server lives in the test's own thread, so a connection is taken and answered only while
    // the code under test lets events run. Port 0 lets the system choose a free port, which Url()
    // then reads back.
    explicit ServerPagina(QByteArray risposta) : risposta_(std::move(risposta)) {
        server_.listen(QHostAddress::LocalHost, 0);
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            // One newConnection signal can stand for several waiting sockets, so the queue is
            // drained until it gives null.
            while (QTcpSocket* s = server_.nextPendingConnection()) {
                // The socket is also the context object, so this handler goes away with it.
                connect(s, &QTcpSocket::readyRead, s, [this, s] {
                    ++richieste;
                    // The request is emptied from the buffer without being looked at: any path or
                    // method gets the same answer.
                    s->readAll();
                    // With an empty answer the socket stays open and silent, which is the case
                    // serverMuto needs.
                    if (!risposta_.isEmpty()) {
                        s->write(risposta_);
                        // The close waits until the bytes just written have gone out, so the
                        // answer is not cut short.
                        s->disconnectFromHost();
                    }
                });
            }
        });
    }
    QUrl Url() const {
        return QUrl(QStringLiteral("http://127.0.0.1:%1/ip").arg(server_.serverPort()));
    }
    int richieste = 0;

  private:
    QTcpServer server_;
    QByteArray risposta_;
};

// Content-Length is counted from the bytes of the body, so it agrees with what is sent:
// "<p>ciao</p>" gives 11.
QByteArray Http(const QByteArray& stato, const QByteArray& corpo) {
    return "HTTP/1.1 " + stato +
           "\r\nContent-Type: text/html\r\nContent-Length: " + QByteArray::number(corpo.size()) +
           "\r\nConnection: close\r\n\r\n" + corpo;
}
}  // namespace

class TestIdentita : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void estrai_data();
    void estrai();
    void pagina_data();
    void pagina();
    void nessunServer();
    void serverMuto();
    void nomeEIndirizzoPrivato();
};

void TestIdentita::estrai_data() {
    QTest::addColumn<QByteArray>("pagina");
    QTest::addColumn<QString>("ip");
    QTest::newRow("trovato") << QByteArray("<script>\nvar ip = '203.0.113.7';\n</script>")
                             << "203.0.113.7";
    QTest::newRow("la prima riga conta")
        << QByteArray("var ip = '1.1.1.1'; var ip = '2.2.2.2';") << "1.1.1.1";
    // The text between the quotes is returned as it stands, blanks included, and is not tidied
    // into an address.
    QTest::newRow("spazi dentro gli apici") << QByteArray("var ip = ' 10.0.0.1 ';") << " 10.0.0.1 ";
    QTest::newRow("manca la riga") << QByteArray("<html>niente</html>") << ImpossibileTrovareIp;
    QTest::newRow("maiuscole diverse") << QByteArray("VAR IP = '1.2.3.4';") << ImpossibileTrovareIp;
    QTest::newRow("senza apici") << QByteArray("var ip = 1.2.3.4;") << ImpossibileTrovareIp;
    QTest::newRow("un apice solo") << QByteArray("var ip = '1.2.3.4;") << ImpossibileTrovareIp;
    // Empty quotes count as found and give an empty text, unlike a missing line, which gives
    // ImpossibileTrovareIp.
    QTest::newRow("apici vuoti") << QByteArray("var ip = '';") << "";
    QTest::newRow("pagina vuota") << QByteArray() << ImpossibileTrovareIp;
}

void TestIdentita::estrai() {
    QFETCH(QByteArray, pagina);
    QFETCH(QString, ip);
    QCOMPARE(EstraiIpPubblico(pagina), ip);
}

void TestIdentita::pagina_data() {
    QTest::addColumn<QByteArray>("risposta");
    QTest::addColumn<QString>("ip");
    QTest::newRow("trovato") << Http("200 OK", "<script>var ip = '203.0.113.7';</script>")
                             << "203.0.113.7";
    QTest::newRow("manca la riga") << Http("200 OK", "<p>ciao</p>") << ImpossibileTrovareIp;
    QTest::newRow("senza apici") << Http("200 OK", "var ip = 203.0.113.7;") << ImpossibileTrovareIp;
    // The body holds a readable line, yet the result is ImpossibileAccederePagina: a 500 status
    // decides before the body counts.
    QTest::newRow("errore del server")
        << Http("500 Internal Server Error", "var ip = '1.2.3.4';") << ImpossibileAccederePagina;
}

void TestIdentita::pagina() {
    QFETCH(QByteArray, risposta);
    QFETCH(QString, ip);
    ServerPagina server(risposta);
    QCOMPARE(IpPubblico(server.Url(), 5000), ip);
    // The counter shows that one call makes one request, with no second try behind the result.
    QCOMPARE(server.richieste, 1);
    // Asked again, the page is fetched again (no cache).
    QCOMPARE(IpPubblico(server.Url(), 5000), ip);
    QCOMPARE(server.richieste, 2);
}

void TestIdentita::nessunServer() {
    // A port that was free a moment ago: nobody listens there.
    quint16 porta = 0;
    {
        // The server closes at the end of this block, which frees the port while its number is
        // kept in porta.
        QTcpServer s;
        QVERIFY(s.listen(QHostAddress::LocalHost, 0));
        porta = s.serverPort();
    }
    QCOMPARE(IpPubblico(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(porta)), 5000),
             ImpossibileAccederePagina);
    // A URL that is not http ends in the same text as a refused connection, so a caller has one
    // failure to handle.
    QCOMPARE(IpPubblico(QUrl(QStringLiteral("ftp://127.0.0.1/")), 5000), ImpossibileAccederePagina);
}

void TestIdentita::serverMuto() {
    // A server that takes the request and never answers: the wait ends by itself.
    ServerPagina server{QByteArray()};
    QElapsedTimer t;
    t.start();
    // The second argument bounds the wait in milliseconds. The 5000 checked below is far above
    // 300, so a slow machine passes but an endless wait does not.
    QCOMPARE(IpPubblico(server.Url(), 300), ImpossibileAccederePagina);
    QVERIFY(t.elapsed() < 5000);
    // The request did arrive, so the failure comes from the wait running out and not from a
    // refused connection.
    QCOMPARE(server.richieste, 1);
}

void TestIdentita::nomeEIndirizzoPrivato() {
    Contesto c;
    DialoghiScriptati d;
    c.dialoghi = &d;
    const QString nome = NomeComputer(c);
    QVERIFY(!nome.isEmpty());
    const QString ip = IpPrivato(c);
    // The test asks the resolver about the same name and picks its expectations from the answer,
    // so it holds on machines of both kinds.
    if (QHostInfo::fromName(nome).addresses().isEmpty()) {
        // A machine whose own name does not resolve: the user is told, the label stays empty.
        QVERIFY(ip.isEmpty());
        QCOMPARE(d.Testi(), QStringList{QStringLiteral("Windows Sockets are not responding. "
                                                       "Unable to successfully get Host Name.")});
        return;
    }
    // QHostAddress is null when the text does not parse, so this accepts any well-formed address
    // without knowing the machine's own.
    QVERIFY(!QHostAddress(ip).isNull());
    QVERIFY(d.chiesti.isEmpty());
}

// No widget is created here, so an application object without a GUI is enough for the event loop
// and the network.
QTEST_GUILESS_MAIN(TestIdentita)
#include "tst_identita.moc"
