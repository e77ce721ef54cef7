/*
 * Checks for a newer version of the installed program and installs it, as a chain of asynchronous
 * downloads that all pass through Scarica. Controlla fetches the manifest and ManifestoScaricato
 * decides whether to offer it; Installa then starts ScaricaFile, which is called again for the
 * next file from the end of the previous one and hands the whole list to InstallaFile at the end.
 * The reply under way, the manifest, the temporary folder and the verified list carry the state
 * between steps. An error, an up-to-date program and a finished installation all leave through
 * Termina.
 */
#include "update/Aggiornatore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTemporaryDir>
#include <QTimer>

#include "archive/FileIni.h"
#include "archive/Percorsi.h"

namespace {
const QString SezioneAggiornamento = QStringLiteral("Aggiornamento");
// A manifest lists a few dozen files: anything near this is not one.
constexpr qint64 ManifestoMassimo = 1 << 20;
// Ceilings, in seconds, for values read from the settings file. They also keep the later
// conversion to milliseconds inside an int: 24 * 3600 * 1000 is 86,400,000.
constexpr int AttesaMassima = 3600;
constexpr int LimiteMassimo = 24 * 3600;
const QString NessunoInstallato = QStringLiteral(" Nessun file è stato installato.");

QString Secondi(int secondi) {
    return secondi == 1 ? QStringLiteral("1 secondo") : QStringLiteral("%1 secondi").arg(secondi);
}

// Turns a Qt error code into the end of a sentence, which Scarica places after the colon of its
// message. Codes without a phrase of their own show their number, so the message still tells them
// apart.
QString CausaDiRete(QNetworkReply::NetworkError errore) {
    switch (errore) {
        case QNetworkReply::ConnectionRefusedError:
            return QStringLiteral("il server ha rifiutato la connessione");
        case QNetworkReply::HostNotFoundError:
            return QStringLiteral("server non trovato");
        case QNetworkReply::RemoteHostClosedError:
            return QStringLiteral("il server ha chiuso la connessione");
        case QNetworkReply::TimeoutError:
            return QStringLiteral("il server non risponde");
        case QNetworkReply::SslHandshakeFailedError:
            return QStringLiteral("la connessione sicura non è riuscita");
        case QNetworkReply::TemporaryNetworkFailureError:
        case QNetworkReply::NetworkSessionFailedError:
            return QStringLiteral("la rete non è disponibile");
        case QNetworkReply::ProxyConnectionRefusedError:
        case QNetworkReply::ProxyConnectionClosedError:
        case QNetworkReply::ProxyNotFoundError:
        case QNetworkReply::ProxyTimeoutError:
        case QNetworkReply::ProxyAuthenticationRequiredError:
            return QStringLiteral("il proxy non risponde");
        case QNetworkReply::ProtocolUnknownError:
            return QStringLiteral("protocollo non gestito");
        default:
            return QStringLiteral("errore di rete %1").arg(static_cast<int>(errore));
    }
}

// An address passes only with a host and one of the two schemes, so a local file or an empty
// address is refused. Lower case is enough because QUrl lowers the scheme when it parses.
bool Web(const QUrl& indirizzo) {
    return indirizzo.isValid() && !indirizzo.host().isEmpty() &&
           (indirizzo.scheme() == QLatin1String("https") ||
            indirizzo.scheme() == QLatin1String("http"));
}

// Where a file of the manifest is: its path, each step encoded, under the manifest's folder for
// files, which is relative to the manifest's own address.
QUrl IndirizzoFile(const QUrl& manifesto, const QString& cartella, const QString& percorso) {
    // Encoding each step apart keeps the slashes as separators while characters such as # and ?
    // stay part of the name. With the manifest at /a/manifesto.txt, cartella "v2/" and percorso
    // "doc/b #1.txt" the result is /a/v2/doc/b%20%231.txt.
    QStringList passi;
    for (const QString& passo : percorso.split(QLatin1Char('/'))) {
        passi << QString::fromLatin1(QUrl::toPercentEncoding(passo));
    }
    // Resolving replaces whatever follows the last slash of the base, so cartella needs its final
    // slash to count as a folder: "v2" without it would drop out of the file's address.
    const QUrl base = manifesto.resolved(QUrl(cartella));
    return base.resolved(QUrl(passi.join(QLatin1Char('/')), QUrl::StrictMode));
}
}  // namespace

ImpostazioniAggiornamento LeggiImpostazioniAggiornamento(const QString& cartellaCondivisa) {
    const QString file = UnisciPercorso(cartellaCondivisa, NomeFileImpostazioniAggiornamento);
    ImpostazioniAggiornamento i;
    const QString indirizzo =
        LeggiFileIni(file, SezioneAggiornamento, QStringLiteral("Indirizzo")).trimmed();
    i.indirizzo = QUrl(indirizzo.isEmpty() ? IndirizzoPredefinito : indirizzo, QUrl::StrictMode);
    bool numero = false;
    const int attesa =
        LeggiFileIni(file, SezioneAggiornamento, QStringLiteral("Attesa")).trimmed().toInt(&numero);
    // Text that is no number, zero and negative values leave the default in place, while a value
    // above the ceiling is cut: 5000 becomes 3600.
    if (numero && attesa > 0) {
        i.attesaSecondi = qMin(attesa, AttesaMassima);
    }
    const auto limite = [&file](const char* chiave, int& secondi) {
        bool numero = false;
        const int valore = LeggiFileIni(file, SezioneAggiornamento, QLatin1String(chiave))
                               .trimmed()
                               .toInt(&numero);
        if (numero && valore > 0) {
            secondi = qMin(valore, LimiteMassimo);
        }
    };
    limite("LimiteFile", i.limiteFileSecondi);
    limite("LimiteAggiornamento", i.limiteAggiornamentoSecondi);
    return i;
}

Aggiornatore::Aggiornatore(const QString& cartellaCondivisa, const QByteArray& chiavePubblica,
                           QObject* parent)
    : QObject(parent),
      cartellaCondivisa_(cartellaCondivisa),
      chiave_(chiavePubblica),
      rete_(new QNetworkAccessManager(this)) {}

Aggiornatore::~Aggiornatore() {
    // A download under way ends here without telling anybody.
    if (risposta_) {
        // Disconnecting comes first because abort emits finished, whose handler would otherwise
        // call `fine` and through it Termina on an object being destroyed.
        risposta_->disconnect();
        risposta_->abort();
        delete risposta_.data();
    }
}

// Drops the temporary folder, with the files in it, and the list that points to them before the
// signal goes out. By then Installa's guard on scaricati_ is open again, so a slot may start
// another attempt; manifesto_ is kept for it.
void Aggiornatore::Termina(Esito esito, const QString& messaggio) {
    scaricati_.reset();
    verificati_.clear();
    Q_EMIT Concluso(esito, messaggio);
}

// Returns at once; the result comes later through `fine`, called from the finished handler. An
// abort ends there too, so the timers and the readyRead handler set a flag in the shared Stato
// before aborting, and the flags tell the causes apart.
void Aggiornatore::Scarica(const QUrl& indirizzo, const QString& nome, qint64 massimo,
                           std::function<bool(const QByteArray&)> blocco,
                           std::function<void(const Scaricamento&)> fine) {
    QNetworkRequest richiesta(indirizzo);
    richiesta.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                           QNetworkRequest::AlwaysNetwork);
    richiesta.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("tarvenna-aggiorna"));
    QNetworkReply* risposta = rete_->get(richiesta);
    risposta_ = risposta;

    // The wait restarts with every piece that arrives: a slow line is fine, a silent one is not.
    auto* attesa = new QTimer(risposta);
    attesa->setSingleShot(true);
    attesa->setInterval(impostazioni_.attesaSecondi * 1000);
    // However the bytes come, the download ends by its own limit and by the update's.
    auto* limite = new QTimer(risposta);
    limite->setSingleShot(true);
    const qint64 limiteFile = qint64{impostazioni_.limiteFileSecondi} * 1000;
    // The isForever test must come first, since remainingTime gives -1 for a deadline that never
    // ends and would pass for the shorter limit. With 1800 seconds per file and 600 left for the
    // update, the timer is set to 600 and the message will name the update's limit.
    const bool limiteDellAggiornamento =
        !scadenza_.isForever() && scadenza_.remainingTime() < limiteFile;
    limite->setInterval(static_cast<int>(
        limiteDellAggiornamento ? std::max<qint64>(scadenza_.remainingTime(), 0) : limiteFile));
    struct Stato {
        qint64 ricevuti = 0;
        bool oltre = false;
        bool scaduto = false;
        bool troppi = false;
        bool nonSalvato = false;
    };
    auto stato = std::make_shared<Stato>();
    connect(attesa, &QTimer::timeout, risposta, [risposta, stato] {
        stato->scaduto = true;
        risposta->abort();
    });
    connect(limite, &QTimer::timeout, risposta, [risposta, stato] {
        stato->oltre = true;
        risposta->abort();
    });
    connect(risposta, &QNetworkReply::readyRead, this, [=] {
        attesa->start();
        // Read before the status test so that the body of an error page is taken off the buffer
        // too; it is not counted, and ricevuti stays 0 for it.
        const QByteArray dati = risposta->readAll();
        // An error page is not the file.
        if (risposta->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200 ||
            stato->troppi || stato->nonSalvato) {
            return;
        }
        stato->ricevuti += dati.size();
        // Exactly `massimo` bytes are accepted. The piece that goes beyond is counted but not
        // passed to `blocco`, so the caller never handles more than it allowed.
        if (stato->ricevuti > massimo) {
            stato->troppi = true;
            risposta->abort();
            return;
        }
        if (!blocco(dati)) {
            stato->nonSalvato = true;
            risposta->abort();
        }
    });
    connect(risposta, &QNetworkReply::finished, this, [=, this] {
        attesa->stop();
        limite->stop();
        risposta->deleteLater();
        // Cleared before `fine` runs, because `fine` can start the next download and set risposta_
        // to a new reply, or lead to Installa, which returns if it is still set.
        if (risposta_ == risposta) {
            risposta_ = nullptr;
        }
        using Tipo = Scaricamento::Tipo;
        const int http = risposta->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        Scaricamento esito{Tipo::Completo, {}, stato->ricevuti};
        // The order of these tests matters: an abort also leaves an error in the reply, so the
        // flags have to be read before error() or a timeout would show as a network failure.
        if (stato->oltre && limiteDellAggiornamento) {
            esito = {Tipo::OltreIlLimite,
                     QStringLiteral("L'aggiornamento non si è concluso entro %1: il server degli "
                                    "aggiornamenti è troppo lento.")
                         .arg(Secondi(impostazioni_.limiteAggiornamentoSecondi)),
                     stato->ricevuti};
        } else if (stato->oltre) {
            esito = {Tipo::OltreIlLimite,
                     QStringLiteral("Lo scaricamento di \"%1\" non si è concluso entro %2: il "
                                    "server degli aggiornamenti è troppo lento.")
                         .arg(nome, Secondi(impostazioni_.limiteFileSecondi)),
                     stato->ricevuti};
        } else if (stato->scaduto) {
            esito = {Tipo::Scaduto,
                     QStringLiteral("Il server degli aggiornamenti non risponde (nessun dato per "
                                    "\"%1\" in %2 secondi).")
                         .arg(nome)
                         .arg(impostazioni_.attesaSecondi),
                     stato->ricevuti};
        } else if (stato->nonSalvato) {
            esito = {
                Tipo::NonSalvato,
                QStringLiteral("Impossibile salvare \"%1\" scaricato (disco pieno?).").arg(nome),
                stato->ricevuti};
        } else if (stato->troppi) {
            // The caller sees more bytes than it allowed, and says so in its own words.
        } else if (http != 0 && http != 200) {
            // Tested before error(), since Qt reports a status such as 404 as an error as well; 0
            // means that no HTTP answer arrived, which is left to the next branch.
            esito = {Tipo::ErroreHttp,
                     QStringLiteral("Il server degli aggiornamenti ha risposto con un errore "
                                    "(HTTP %1) per \"%2\".")
                         .arg(http)
                         .arg(nome),
                     stato->ricevuti};
        } else if (risposta->error() != QNetworkReply::NoError) {
            esito = {Tipo::ErroreRete,
                     QStringLiteral("Impossibile scaricare \"%1\" dal server degli "
                                    "aggiornamenti: %2.")
                         .arg(nome, CausaDiRete(risposta->error())),
                     stato->ricevuti};
        }
        fine(esito);
    });
    attesa->start();
    limite->start();
}

void Aggiornatore::Controlla() {
    // An earlier Installa may have left its deadline here, and it must not shorten the manifest's
    // download.
    scadenza_ = QDeadlineTimer(QDeadlineTimer::Forever);
    programma_ = LeggiProgrammaInf(cartellaCondivisa_);
    manifesto_.reset();
    if (!programma_) {
        Termina(Esito::Errore,
                QStringLiteral("Nella cartella \"%1\" manca il file \"%2\" che descrive il "
                               "programma da aggiornare: avviare l'aggiornamento dal pulsante "
                               "\"Aggiornamento on line\" del programma.")
                    .arg(QDir::toNativeSeparators(cartellaCondivisa_), NomeFileProgrammaInf));
        return;
    }
    impostazioni_ = LeggiImpostazioniAggiornamento(cartellaCondivisa_);
    const QUrl& indirizzo = impostazioni_.indirizzo;
    if (!Web(indirizzo)) {
        Termina(Esito::Errore,
                QStringLiteral("L'indirizzo degli aggiornamenti \"%1\" scritto in \"%2\" non è "
                               "valido.")
                    .arg(indirizzo.toString(),
                         QDir::toNativeSeparators(UnisciPercorso(
                             cartellaCondivisa_, NomeFileImpostazioniAggiornamento))));
        return;
    }
    Q_EMIT Stato(QStringLiteral("Ricerca degli aggiornamenti di %1 presso %2...")
                     .arg(programma_->programma, indirizzo.host()));
    Q_EMIT Avanzamento(0, 0);
    testoManifesto_.clear();
    Scarica(
        indirizzo, indirizzo.toString(), ManifestoMassimo,
        [this](const QByteArray& dati) {
            testoManifesto_ += dati;
            return true;
        },
        [this](const Scaricamento& esito) {
            if (esito.tipo != Scaricamento::Tipo::Completo) {
                Termina(Esito::Errore, esito.messaggio);
            } else if (esito.ricevuti > ManifestoMassimo) {
                // Scarica reports too many bytes as Completo, so the count is the sole sign that
                // the text was cut off.
                Termina(Esito::Errore,
                        QStringLiteral("Il server degli aggiornamenti non ha mandato un manifesto "
                                       "degli aggiornamenti."));
            } else {
                ManifestoScaricato();
            }
        });
}

void Aggiornatore::ManifestoScaricato() {
    QString perche;
    std::optional<Manifesto> letto = LeggiManifesto(testoManifesto_, chiave_, &perche);
    if (!letto) {
        Termina(Esito::Errore, QStringLiteral("Aggiornamento rifiutato: ") + perche +
                                   QLatin1Char('.') + NessunoInstallato);
        return;
    }
    if (letto->programma.compare(programma_->programma, Qt::CaseInsensitive) != 0) {
        Termina(Esito::Errore,
                QStringLiteral("Aggiornamento rifiutato: il manifesto degli aggiornamenti è per "
                               "\"%1\", non per \"%2\".")
                        .arg(letto->programma, programma_->programma) +
                    NessunoInstallato);
        return;
    }
    // An equal version and an older one offered both count as up to date, so an installed 2.1 is
    // not replaced by 2.0.
    if (ConfrontaVersioni(letto->versione, programma_->versione) <= 0) {
        Termina(Esito::GiaAggiornato,
                QStringLiteral("%1 è già aggiornato: la versione installata (%2) è l'ultima "
                               "disponibile.")
                    .arg(programma_->programma, programma_->versione));
        return;
    }
    // Set only after the checks above, which makes a filled manifesto_ the condition Installa
    // looks for. A slot may answer Disponibile with Installa directly, as risposta_ is already
    // null.
    manifesto_ = std::move(letto);
    Q_EMIT Stato(QStringLiteral("È disponibile la versione %1 di %2 (installata: %3).")
                     .arg(manifesto_->versione, programma_->programma, programma_->versione));
    Q_EMIT Disponibile(manifesto_->versione);
}

void Aggiornatore::Installa() {
    // Without an offer, or with a download or installation in progress, the call is ignored and no
    // signal follows.
    if (!manifesto_ || !programma_ || risposta_ || scaricati_) {
        return;
    }
    const QString cartella = programma_->cartella;
    const QString nativa = QDir::toNativeSeparators(cartella);
    if (!QFileInfo(cartella).isDir()) {
        Termina(Esito::Errore,
                QStringLiteral("La cartella del programma \"%1\" indicata in \"%2\" non esiste.")
                        .arg(nativa, NomeFileProgrammaInf) +
                    NessunoInstallato);
        return;
    }
    if (!CartellaScrivibile(cartella)) {
        Termina(Esito::Errore,
                QStringLiteral("La cartella del programma \"%1\" non può essere scritta: "
                               "l'aggiornamento non è stato installato. Se il programma è stato "
                               "installato con il gestore dei pacchetti del sistema, va "
                               "aggiornato con quello.")
                    .arg(nativa));
        return;
    }
    // Found before anything is downloaded; checked again just before the files are written.
    QStringList percorsi;
    for (const FileManifesto& f : manifesto_->file) {
        percorsi << f.percorso;
    }
    if (const QString rifiuto = ControllaCollegamenti(cartella, percorsi); !rifiuto.isEmpty()) {
        Termina(Esito::Errore, rifiuto);
        return;
    }
    scaricati_ = std::make_unique<QTemporaryDir>(QDir::tempPath() +
                                                 QStringLiteral("/tarvenna-aggiorna-XXXXXX"));
    if (!scaricati_->isValid()) {
        Termina(Esito::Errore,
                QStringLiteral("Impossibile creare una cartella per i file da scaricare in "
                               "\"%1\".")
                        .arg(QDir::toNativeSeparators(QDir::tempPath())) +
                    NessunoInstallato);
        return;
    }
    verificati_.clear();
    totale_ = 0;
    fatto_ = 0;
    // The clock starts once for the whole list, and Scarica reads what is left of it for each
    // file, so time spent on one file is lost to the next.
    scadenza_ = QDeadlineTimer(qint64{impostazioni_.limiteAggiornamentoSecondi} * 1000);
    for (const FileManifesto& f : manifesto_->file) {
        totale_ += f.dimensione;
    }
    ScaricaFile(0);
}

// Takes one file per call. The next call comes from the download's end handler, after this file
// has passed its checks, so files arrive one at a time in manifest order and the index past the
// last one means that all are verified.
void Aggiornatore::ScaricaFile(qsizetype indice) {
    const QList<FileManifesto>& elenco = manifesto_->file;
    if (indice == elenco.size()) {
        Q_EMIT Stato(
            QStringLiteral("Installazione della versione %1...").arg(manifesto_->versione));
        Q_EMIT Avanzamento(totale_, totale_);
        // The verified files still lie in the temporary folder, so this has to finish before
        // Termina removes it.
        const QString errore = InstallaFile(programma_->cartella, verificati_, rinomina);
        if (!errore.isEmpty()) {
            Termina(Esito::Errore, errore);
            return;
        }
        Termina(Esito::Installato,
                QStringLiteral("Aggiornamento completato: è installata la versione %1 di %2, che "
                               "sarà in uso dal prossimo avvio del programma.")
                    .arg(manifesto_->versione, programma_->programma));
        return;
    }
    const FileManifesto f = elenco.at(indice);
    Q_EMIT Stato(QStringLiteral("Scaricamento di \"%1\" (%2 di %3)...")
                     .arg(f.percorso)
                     .arg(indice + 1)
                     .arg(elenco.size()));
    // The index serves as the name: files "0", "1" and so on need no subfolders, and two paths
    // ending in the same file name cannot collide.
    const QString salvato = scaricati_->filePath(QString::number(indice));
    auto file = std::make_shared<QFile>(salvato);
    if (!file->open(QIODevice::WriteOnly)) {
        Termina(Esito::Errore, QStringLiteral("Impossibile salvare \"%1\" scaricato in \"%2\".")
                                       .arg(f.percorso, QDir::toNativeSeparators(salvato)) +
                                   NessunoInstallato);
        return;
    }
    // Files come from the update server's web, never from this computer's own files.
    const QUrl indirizzo = IndirizzoFile(impostazioni_.indirizzo, manifesto_->cartella, f.percorso);
    // Tested again because `cartella` comes from the manifest and may be a full address that
    // replaces the manifest's scheme and host.
    if (!Web(indirizzo)) {
        Termina(Esito::Errore,
                QStringLiteral("Il manifesto degli aggiornamenti indica un indirizzo non valido "
                               "per \"%1\".")
                        .arg(f.percorso) +
                    NessunoInstallato);
        return;
    }
    auto impronta = std::make_shared<CalcoloImpronta>();
    Scarica(
        indirizzo, f.percorso, f.dimensione,
        [this, file, impronta](const QByteArray& dati) {
            impronta->Aggiungi(dati);
            fatto_ += dati.size();
            Q_EMIT Avanzamento(fatto_, totale_);
            // A short write returns false, which makes Scarica stop and report NonSalvato.
            return file->write(dati) == dati.size();
        },
        [this, file, impronta, f, salvato, indice](const Scaricamento& esito) {
            // QFile buffers, so a full disk may show only at the flush; the result is kept here
            // and judged last, when size and digest have been found right.
            const bool salvatoBene = file->flush() && file->error() == QFileDevice::NoError;
            file->close();
            using Tipo = Scaricamento::Tipo;
            // A connection cut midway gets a message with the figures, such as 400 bytes of 1000.
            // With nothing received, the next branch gives the network's own cause.
            if (esito.tipo == Tipo::ErroreRete && esito.ricevuti > 0 &&
                esito.ricevuti < f.dimensione) {
                Termina(Esito::Errore,
                        QStringLiteral("Il file \"%1\" è arrivato incompleto (%2 byte di %3).")
                                .arg(f.percorso)
                                .arg(esito.ricevuti)
                                .arg(f.dimensione) +
                            NessunoInstallato);
            } else if (esito.tipo != Tipo::Completo) {
                Termina(Esito::Errore, esito.messaggio + NessunoInstallato);
            } else if (esito.ricevuti != f.dimensione) {
                // Scarica stops at the first piece beyond the size, so the full length is unknown
                // and the message can say just "more than"; a shorter file has an exact count.
                const QString arrivati = esito.ricevuti > f.dimensione
                                             ? QStringLiteral("più di %1 byte").arg(f.dimensione)
                                             : QStringLiteral("%1 byte invece di %2")
                                                   .arg(esito.ricevuti)
                                                   .arg(f.dimensione);
                Termina(Esito::Errore,
                        QStringLiteral("Il file \"%1\" scaricato non ha la dimensione indicata "
                                       "dall'aggiornamento firmato (%2).")
                                .arg(f.percorso, arrivati) +
                            NessunoInstallato);
            } else if (impronta->Risultato() != f.sha256) {
                Termina(Esito::Errore,
                        QStringLiteral("Il file \"%1\" scaricato non è quello dell'aggiornamento "
                                       "firmato (la sua impronta SHA-256 è diversa).")
                                .arg(f.percorso) +
                            NessunoInstallato);
            } else if (!salvatoBene) {
                Termina(Esito::Errore,
                        QStringLiteral("Impossibile salvare \"%1\" scaricato (disco pieno?).")
                                .arg(f.percorso) +
                            NessunoInstallato);
            } else {
                // Only here does a file enter the list for InstallaFile, after size, digest and
                // saving have all been confirmed.
                verificati_ << FileDaInstallare{f.percorso, salvato, f.eseguibile};
                ScaricaFile(indice + 1);
            }
        });
}
