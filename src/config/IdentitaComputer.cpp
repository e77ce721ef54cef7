/*
 * Finds the machine's name, the first address that name resolves to, and the address an outside
 * web page reports for it. The first two start from one shared lookup of the host name, which also
 * tells the user when there is none. The public address takes another path: the page's URL comes
 * from the settings file, one request runs while a local event loop waits for it, and the reply is
 * searched for a quoted value. Failures on that path come back as fixed texts ready to be shown,
 * without a message to the user.
 */
#include "config/IdentitaComputer.h"

#include <QEventLoop>
#include <QHostInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include "archive/FileIni.h"
#include "archive/Percorsi.h"
#include "core/Contesto.h"
#include "core/Dialoghi.h"

namespace {
const QString MessaggioNome =
    QStringLiteral(" has occurred. Unable to successfully get Host Name.");

void Avvisa(Contesto& c, const QString& testo) {
    if (c.dialoghi != nullptr) {
        c.dialoghi->Messaggio(testo);
    }
}

QString NomeHost(Contesto& c) {
    const QString nome = QHostInfo::localHostName();
    if (nome.isEmpty()) {
        // The system gives no error number of its own here; 0 stands for "unknown".
        Avvisa(c, QStringLiteral("Windows Sockets error  0") + MessaggioNome);
    }
    return nome;
}
}  // namespace

QUrl PaginaIpPubblico(const Contesto& c) {
    // Trimmed, so a key holding only blanks counts as missing and the default page is used.
    const QString letta = LeggiFileIni(FileImpostazioni(c), QStringLiteral("Rete"),
                                       QStringLiteral("PaginaIpPubblico"))
                              .trimmed();
    return QUrl(letta.isEmpty() ? PaginaIpPubblicoPredefinita : letta);
}

QString NomeComputer(Contesto& c) {
    return NomeHost(c);
}

QString IpPrivato(Contesto& c) {
    const QString nome = NomeHost(c).trimmed();
    if (nome.isEmpty()) {
        return {};
    }
    // This lookup blocks the calling thread until it ends; no events are processed meanwhile,
    // unlike in IpPubblico.
    const QHostInfo info = QHostInfo::fromName(nome);
    if (info.error() != QHostInfo::NoError || info.addresses().isEmpty()) {
        Avvisa(c, QStringLiteral("Windows Sockets are not responding. ") +
                      QStringLiteral("Unable to successfully get Host Name."));
        return {};
    }
    return info.addresses().front().toString();
}

QString EstraiIpPubblico(const QByteArray& pagina) {
    const QString testo = QString::fromLatin1(pagina);
    const qsizetype riga = testo.indexOf(QLatin1String("var ip ="));
    if (riga < 0) {
        return ImpossibileTrovareIp;
    }
    const qsizetype primo = testo.indexOf(QLatin1Char('\''), riga);
    if (primo < 0) {
        return ImpossibileTrovareIp;
    }
    const qsizetype secondo = testo.indexOf(QLatin1Char('\''), primo + 1);
    if (secondo < 0) {
        return ImpossibileTrovareIp;
    }
    return testo.mid(primo + 1, secondo - primo - 1);
}

QString IpPubblico(const QUrl& pagina, int limiteMs) {
    if (!pagina.isValid() || pagina.scheme() != QLatin1String("http")) {
        return ImpossibileAccederePagina;
    }
    QNetworkAccessManager rete;
    QNetworkRequest richiesta(pagina);
    richiesta.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                           QNetworkRequest::AlwaysNetwork);
    richiesta.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    richiesta.setTransferTimeout(limiteMs);
    QNetworkReply* risposta = rete.get(richiesta);
    QEventLoop attesa;
    QObject::connect(risposta, &QNetworkReply::finished, &attesa, &QEventLoop::quit);
    // A second guard, for a server that keeps the connection open while sending nothing at all.
    QTimer::singleShot(limiteMs + 1000, &attesa, &QEventLoop::quit);
    // A reply that has already finished will not emit its signal again, and the loop would then
    // run until the timer.
    if (!risposta->isFinished()) {
        attesa.exec();
    }
    QString risultato = ImpossibileAccederePagina;
    // The loop may have been ended by the timer with the reply still running; it counts as a
    // failure and is aborted.
    if (risposta->isFinished() && risposta->error() == QNetworkReply::NoError) {
        risultato = EstraiIpPubblico(risposta->readAll());
    } else {
        risposta->abort();
    }
    // Deleted here, while the manager that owns it still exists.
    delete risposta;
    return risultato;
}
