#pragma once

#include "archive/Motore.h"

// An archive file: an SQLite 3 database, opened with the rollback journal and no busy wait of
// its own (the program's retry waits), with the search function registered on the connection.
class MotoreSqlite final : public Motore {
  public:
    explicit MotoreSqlite(QString percorso) : percorso_(std::move(percorso)) {}

    bool Server() const override { return false; }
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
    void PrimaDellaStruttura(Archivio&) const override {}
    bool SenzaTabelle() override;
    void AllineaContatori(Archivio&) const override {}
    QString ImportoEsattoSql(const QString& x) const override;
    QString UnitaImportoSql(const QString& x) const override;
    QStringList CreaRiepilogoSql() const override;
    QStringList TogliRiepilogoSql() const override;
    QString RiepilogoPresenteSql() const override;
    // The write transaction already holds the file's lock.
    void PrimaDelRiepilogo(Archivio&) const override {}

  private:
    // Whether the open file holds the tables every archive has (Schema::TabelleIndispensabili).
    bool TabelleDellArchivio(Archivio& a, bool wal);

    QString percorso_;
};
