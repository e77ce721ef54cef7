#pragma once

#include "archive/IndirizzoServer.h"
#include "archive/Motore.h"

struct pg_conn;

// A server archive: a database on a PostgreSQL server, reached through Qt's QPSQL driver (and
// libpq directly for the bulk reads). Texts are `citext`, compared without regard to letter case
// as the file archive's NOCASE columns are; counters are identity columns; dates are the same
// 'YYYY-MM-DD' texts as in a file.
class MotorePostgres final : public Motore {
  public:
    explicit MotorePostgres(QString percorso) : percorso_(std::move(percorso)) {}

    bool Server() const override { return true; }
    void Apri(Archivio& a, bool creaSeManca) override;
    QStringList Inizio(bool scrittura) const override;
    ErroreDB Errore(const QSqlError& errore, bool scrittura) const override;
    QString Identificatore(const QString& nome) const override;
    QString OrdineSenzaIndice(const QString& campo) const override;
    QString ConfrontoSenzaIndice(const QString& campo) const override;
    QString OrdineNulli(bool decrescente) const override;
    QString EsisteTabellaSql() const override;
    QString CampiSql() const override;
    QString IndiciSql() const override;
    QString CreaTabellaSql(const DefinizioneTabella& tabella) const override;
    QString AggiungiCampoSql(const DefinizioneTabella& tabella,
                             const DefinizioneCampo& campo) const override;
    QString CreaIndiceSql(const DefinizioneTabella& tabella,
                          const DefinizioneIndice& indice) const override;
    void PrimaDellaStruttura(Archivio& a) const override;
    bool SenzaTabelle() override { return senzaTabelle_; }
    void AllineaContatori(Archivio& a) const override;
    QString ImportoEsattoSql(const QString& x) const override;
    QString UnitaImportoSql(const QString& x) const override;
    QStringList CreaRiepilogoSql() const override;
    QStringList TogliRiepilogoSql() const override;
    QString RiepilogoPresenteSql() const override;
    void PrimaDelRiepilogo(Archivio& a) const override;

    const IndirizzoServer& Indirizzo() const { return indirizzo_; }

  private:
    // Why the connection failed, told apart by a second connection of libpq's own.
    ErroreDB Diagnosi(const QString& testo, bool creaSeManca, bool& creato) const;

    QString percorso_;
    IndirizzoServer indirizzo_;
    pg_conn* connessione_ = nullptr;
    bool senzaTabelle_ = false;
};

// The program's number for a server failure, from its SQLSTATE and message.
ErroreDB ErroreDaPostgres(const QString& sqlstate, const QString& messaggio,
                          bool connessioneCaduta);

// The parameters of a libpq connection to `indirizzo` (keywords and values, in order), with the
// session's password when one was given. `database` replaces the address's database when given.
void ParametriConnessione(const IndirizzoServer& indirizzo, const QString& database,
                          QList<QByteArray>& chiavi, QList<QByteArray>& valori);
