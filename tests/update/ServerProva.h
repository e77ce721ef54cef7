#pragma once

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <memory>
#include <optional>

// A small HTTP server on 127.0.0.1, on a port the system picks, serving what the test puts in
// `risorse` and misbehaving on request: the faults a download meets on a real line.
class ServerProva : public QObject {
  public:
    enum class Modo {
        Normale,
        NonTrovato,  // 404
        Troncato,    // announces the whole body, sends half of it and closes
        Fermo,       // announces the whole body, sends half of it and then falls silent
        Muto,        // takes the connection and never answers
        Goccia,      // announces the whole body and sends it one byte every `goccia` ms
        Lento        // answers whole, but only after `ritardoMs`
    };
    struct Risorsa {
        QByteArray corpo;
        Modo modo = Modo::Normale;
    };

    ServerProva() {
        server_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = server_.nextPendingConnection()) {
                QObject::connect(s, &QTcpSocket::readyRead, this, [this, s] { Leggi(s); });
            }
        });
    }

    bool InAscolto() const { return server_.isListening(); }
    QUrl Indirizzo(const QString& percorso) const {
        return QUrl(
            QStringLiteral("http://127.0.0.1:%1/%2").arg(server_.serverPort()).arg(percorso));
    }

    QHash<QByteArray, Risorsa> risorse;  // by the request's path, "/manifesto.txt"
    QList<QByteArray> richieste;         // the paths asked for, in order
    int goccia = 200;
    int ritardoMs = 500;  // how long a Lento resource keeps the caller waiting

  private:
    void Leggi(QTcpSocket* s) {
        QByteArray& ricevuto = ricevuti_[s];
        ricevuto += s->readAll();
        const qsizetype fine = ricevuto.indexOf("\r\n\r\n");
        if (fine < 0) {
            return;
        }
        const QList<QByteArray> prima = ricevuto.left(ricevuto.indexOf("\r\n")).split(' ');
        ricevuti_.remove(s);
        const QByteArray percorso = prima.size() >= 2 ? prima.at(1) : QByteArray();
        richieste << percorso;
        const auto trovata = risorse.constFind(percorso);
        if (trovata == risorse.cend() || trovata->modo == Modo::NonTrovato) {
            Rispondi(s, "404 Not Found", "non trovato", {});
            s->disconnectFromHost();
            return;
        }
        const Risorsa& r = *trovata;
        switch (r.modo) {
            case Modo::Muto:
                return;
            case Modo::Lento:
                QTimer::singleShot(ritardoMs, s, [s, corpo = r.corpo] {
                    Rispondi(s, "200 OK", corpo, corpo.size());
                    s->disconnectFromHost();
                });
                return;
            case Modo::Troncato:
                Rispondi(s, "200 OK", r.corpo.left(r.corpo.size() / 2), r.corpo.size());
                s->flush();
                s->disconnectFromHost();
                return;
            case Modo::Fermo:
                Rispondi(s, "200 OK", r.corpo.left(r.corpo.size() / 2), r.corpo.size());
                s->flush();
                return;
            case Modo::Goccia: {
                Rispondi(s, "200 OK", {}, r.corpo.size());
                auto* gocce = new QTimer(s);
                auto mandati = std::make_shared<qsizetype>(0);
                const QByteArray corpo = r.corpo;
                QObject::connect(gocce, &QTimer::timeout, s, [s, gocce, mandati, corpo] {
                    if (*mandati >= corpo.size() || s->state() != QAbstractSocket::ConnectedState) {
                        gocce->stop();
                        s->disconnectFromHost();
                        return;
                    }
                    s->write(corpo.mid((*mandati)++, 1));
                });
                gocce->start(goccia);
                return;
            }
            default:
                Rispondi(s, "200 OK", r.corpo, r.corpo.size());
                s->disconnectFromHost();
                return;
        }
    }

    static void Rispondi(QTcpSocket* s, const QByteArray& stato, const QByteArray& corpo,
                         std::optional<qsizetype> annunciati) {
        QByteArray risposta = "HTTP/1.1 " + stato + "\r\nConnection: close\r\n";
        risposta +=
            "Content-Length: " + QByteArray::number(annunciati.value_or(corpo.size())) + "\r\n\r\n";
        s->write(risposta + corpo);
    }

    QTcpServer server_;
    QHash<QTcpSocket*, QByteArray> ricevuti_;
};
