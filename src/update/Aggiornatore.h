#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

#include "startup/AggiornamentoOnLine.h"
#include "update/Installazione.h"
#include "update/Manifesto.h"

class QNetworkAccessManager;
class QNetworkReply;
class QTemporaryDir;

// The updater's own settings, in "Aggiornamento.inf" in the shared folder, section
// [Aggiornamento]:
//   Indirizzo   the address of the release manifest (http or https)
//   Attesa      how many seconds a silent server is waited for before giving up
//   LimiteFile  how many seconds one download (the manifest, a file) may take in all
//   LimiteAggiornamento  how many seconds the downloads of an update's files may take in all
// A missing key takes the value below. A server that keeps sending a byte now and then is never
// silent: the limits end the wait for it.
inline const QString NomeFileImpostazioniAggiornamento = QStringLiteral("Aggiornamento.inf");
inline const QString IndirizzoPredefinito =
    QStringLiteral("https://aggiornamenti.tarvenna.it/tarvenna/manifesto.txt");
inline constexpr int AttesaPredefinita = 30;
inline constexpr int LimiteFilePredefinito = 30 * 60;
inline constexpr int LimiteAggiornamentoPredefinito = 2 * 60 * 60;

struct ImpostazioniAggiornamento {
    QUrl indirizzo;
    int attesaSecondi = AttesaPredefinita;
    int limiteFileSecondi = LimiteFilePredefinito;
    int limiteAggiornamentoSecondi = LimiteAggiornamentoPredefinito;
};
ImpostazioniAggiornamento LeggiImpostazioniAggiornamento(const QString& cartellaCondivisa);

// One update, in two steps, each ended by a signal: Controlla reads the hand-off file, fetches
// the manifest, checks its signature and compares versions; when a newer version is there,
// Installa downloads its files, checks each one's size and digest, and only when all of them
// check installs them (see Installazione.h). Nothing downloaded is ever run, and nothing is
// written into the program's folder before every file has been verified.
class Aggiornatore : public QObject {
    Q_OBJECT
  public:
    enum class Esito {
        GiaAggiornato,  // the installed version is not older than the one offered
        Installato,     // the new version is in the program's folder
        Errore          // nothing installed (the message says why)
    };
    Q_ENUM(Esito)

    // `chiavePubblica`: the 32 bytes of the key whose signature the manifest must carry.
    Aggiornatore(const QString& cartellaCondivisa, const QByteArray& chiavePubblica,
                 QObject* parent = nullptr);
    ~Aggiornatore() override;

    // Ends with Disponibile or Concluso.
    void Controlla();
    // After Disponibile; ends with Concluso.
    void Installa();

    // The installed program and the version offered (once known).
    const std::optional<ProgrammaInstallato>& Programma() const { return programma_; }

    // For tests: the renames of the installation (see InstallaFile).
    Rinomina rinomina;

  Q_SIGNALS:
    // What is being done, for the user.
    void Stato(const QString& testo);
    // Bytes downloaded of all the files, and their total.
    void Avanzamento(qint64 fatto, qint64 totale);
    // A newer version is offered: Installa may follow.
    void Disponibile(const QString& versione);
    void Concluso(Aggiornatore::Esito esito, const QString& messaggio);

  private:
    // How one download ended.
    struct Scaricamento {
        enum class Tipo {
            Completo,
            Scaduto,
            OltreIlLimite,
            ErroreHttp,
            ErroreRete,
            NonSalvato
        } tipo;
        // For the user, when not complete.
        QString messaggio;
        // Bytes taken; more than the most allowed when the server sent more.
        qint64 ricevuti = 0;
    };
    // One GET whose body goes to `blocco` as it arrives (false from it: the bytes could not be
    // kept); taking more than `massimo` bytes stops it. `nome` names it in messages.
    void Scarica(const QUrl& indirizzo, const QString& nome, qint64 massimo,
                 std::function<bool(const QByteArray&)> blocco,
                 std::function<void(const Scaricamento&)> fine);
    void ManifestoScaricato();
    void ScaricaFile(qsizetype indice);
    void Termina(Esito esito, const QString& messaggio);

    QString cartellaCondivisa_;
    QByteArray chiave_;
    ImpostazioniAggiornamento impostazioni_;
    QNetworkAccessManager* rete_;
    QPointer<QNetworkReply> risposta_;
    std::optional<ProgrammaInstallato> programma_;
    std::optional<Manifesto> manifesto_;
    QByteArray testoManifesto_;
    std::unique_ptr<QTemporaryDir> scaricati_;
    QList<FileDaInstallare> verificati_;
    qint64 totale_ = 0;
    qint64 fatto_ = 0;
    // When the files' downloads must be over; forever outside Installa.
    QDeadlineTimer scadenza_{QDeadlineTimer::Forever};
};
