#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <vector>

#include "core/ErroreDB.h"
#include "schedule/Selezione.h"

struct Contesto;

// One grid row as the grid shows it: amounts as amount text, empty when 0; dates as date text.
struct RigaMovimento {
    qint64 Indice = 0;
    QString DataScadenza;
    QString Descrizione;
    QString CliFor;
    QString Riferimento;
    QString ModalitaPagamento;
    QString Pagamento;
    QString Incasso;
    QString Stato;
    int Chiuso = 0;
};

// The selection's rows in the grid's order. On failure the rows read so far are dropped.
ErroreDB CaricaMovimenti(Contesto& c, const Filtro& filtro, std::vector<RigaMovimento>& righe);

// Count and totals of the selection, and their texts as the boxes show them.
struct Totali {
    qint64 numero = 0;
    double incassi = 0;
    double pagamenti = 0;
    QString TotaleMovimenti;  // "5"
    QString TotaleIncassi;    // "€ 1.254,50"
    QString TotalePagamenti;  // "€ 1.260,00"
    QString Saldo;            // "€ -5,50": receipts minus payments, as read back from the boxes
};
// The whole refresh in one read transaction and one pass: the rows in the grid's order, and the
// count and totals of exactly those rows. On failure there are no rows and the totals are left
// as they were.
ErroreDB CaricaSelezione(Contesto& c, const Filtro& filtro, std::vector<RigaMovimento>& righe,
                         Totali& totali);
// Count and totals alone, without the rows.
// Both fill what they compute; a failure leaves the rest as it was.
ErroreDB CalcolaTotaleMovimenti(Contesto& c, const Filtro& filtro, Totali& totali);
ErroreDB CalcolaTotali(Contesto& c, const Filtro& filtro, Totali& totali);

// The ten columns of the grid over plain rows; column 0 (key) and 9 (closed) are hidden by the
// view. Holds no widgets per cell, so a million rows stay light.
class ModelloMovimenti : public QAbstractTableModel {
    Q_OBJECT
  public:
    enum Colonna {
        ColIndice,
        ColData,
        ColDescrizione,
        ColCliFor,
        ColRiferimento,
        ColModalita,
        ColPagamento,
        ColIncasso,
        ColStato,
        ColChiuso,
        NumeroColonne
    };

    using QAbstractTableModel::QAbstractTableModel;

    void Imposta(std::vector<RigaMovimento> righe);
    const std::vector<RigaMovimento>& Righe() const { return righe_; }

    // The highlighted row (light blue), -1 for none. It does not follow a movement: a refill
    // (Imposta) leaves no row highlighted, as the rows may now be other movements.
    void ImpostaEvidenziata(int riga);
    int Evidenziata() const { return evidenziata_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& indice, int ruolo) const override;
    QVariant headerData(int sezione, Qt::Orientation orientamento, int ruolo) const override;

  private:
    std::vector<RigaMovimento> righe_;
    int evidenziata_ = -1;
};
