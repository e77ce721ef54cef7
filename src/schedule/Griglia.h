#pragma once

#include <QAbstractTableModel>
#include <QByteArrayView>
#include <QColor>
#include <QDate>
#include <QString>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "core/CodiciErrore.h"
#include "schedule/Scadenze.h"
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

// One movement as the walk over a selection hands it over, straight from the archive: the texts
// are its UTF-8 bytes, valid only during the call that receives them.
struct CelleMovimento {
    qint64 Indice = 0;
    QByteArrayView DataScadenza;  // 'YYYY-MM-DD', or empty for none
    QByteArrayView Descrizione;
    QByteArrayView CliFor;
    QByteArrayView Riferimento;
    QByteArrayView ModalitaPagamento;
    double Pagamento = 0;
    double Incasso = 0;
    QByteArrayView Stato;
    int Chiuso = 0;
};

// The selection's rows held compactly, as a million of them must be: numbers and dates as
// numbers, every text once in UTF-8 (a customer, method or state that recurs is kept once for
// all its rows), the cells formatted only when they are asked for. Blocks that never move hold
// rows and texts, so the rows are never copied while they are read.
class RigheMovimenti {
  public:
    RigheMovimenti();
    ~RigheMovimenti();
    RigheMovimenti(RigheMovimenti&&) noexcept;
    RigheMovimenti& operator=(RigheMovimenti&&) noexcept;

    qsizetype size() const { return numero_; }
    bool empty() const { return numero_ == 0; }
    void clear();

    void Aggiungi(const CelleMovimento& celle);
    // A row given as the grid shows it (date text, amount texts), as a caller that builds rows
    // without an archive has them.
    void Aggiungi(const RigaMovimento& riga);

    qint64 Indice(qsizetype i) const { return Compatta(i).indice; }
    QDate DataScadenza(qsizetype i) const;
    bool Chiuso(qsizetype i) const { return Compatta(i).chiuso == 1; }
    double Pagamento(qsizetype i) const { return Compatta(i).pagamento; }
    double Incasso(qsizetype i) const { return Compatta(i).incasso; }
    // The cell of one grid column as the grid shows it (ModelloMovimenti::Colonna).
    QVariant Cella(qsizetype i, int colonna) const;
    // The UTF-8 bytes of a text cell (ModelloMovimenti::ColDescrizione, ColCliFor,
    // ColRiferimento, ColModalita, ColStato) as the archive gave them, valid while the rows are;
    // empty for any other column.
    std::string_view Byte(qsizetype i, int colonna) const;
    // The whole row as texts.
    RigaMovimento Riga(qsizetype i) const;
    RigaMovimento operator[](qsizetype i) const { return Riga(i); }
    RigaMovimento front() const { return Riga(0); }

    // Walks the rows as texts, each made when it is reached.
    class Iteratore {
      public:
        Iteratore(const RigheMovimenti* righe, qsizetype i) : righe_(righe), i_(i) {}
        RigaMovimento operator*() const { return righe_->Riga(i_); }
        Iteratore& operator++() {
            ++i_;
            return *this;
        }
        bool operator!=(const Iteratore& altro) const { return i_ != altro.i_; }

      private:
        const RigheMovimenti* righe_;
        qsizetype i_;
    };
    Iteratore begin() const { return {this, 0}; }
    Iteratore end() const { return {this, numero_}; }

    // Puts the rows in the order of one column, as the archive's query orders them
    // (OrdineGriglia): texts compared byte by byte with the plain letters' case folded, no date
    // first, equal values in the order of their keys in the same direction. The rows are moved
    // in place: no text is copied and nothing is read again. Colonna::Nessuna leaves them.
    void Ordina(Filtro::Colonna colonna, bool decrescente);

    // Bytes the rows hold on the heap: rows, texts and their index.
    std::size_t MemoriaUsata() const;

  private:
    enum Testo { Descrizione, CliFor, Riferimento, Modalita, Stato, NumeroTesti };
    struct Riga_ {
        qint64 indice;
        double pagamento;
        double incasso;
        qint32 giorno;  // yyyymmdd, 0 for none
        quint32 testi[NumeroTesti];
        qint32 chiuso;
    };
    static constexpr qsizetype RighePerBlocco = 4096;
    // Text blocks start small, so that a short grid costs little, and double up to this size.
    static constexpr std::size_t ByteMinimiBloccoTesti = 1 << 14;
    static constexpr std::size_t ByteMassimiBloccoTesti = 1 << 20;

    const Riga_& Compatta(qsizetype i) const {
        return blocchi_[static_cast<std::size_t>(i / RighePerBlocco)][i % RighePerBlocco];
    }
    quint32 Conserva(int colonna, QByteArrayView byte);
    std::string_view Vista(quint32 testo) const;
    QString Stringa(quint32 testo) const;

    struct Posizione {
        quint32 blocco;
        quint32 inizio : 20;     // within the block
        quint32 lunghezza : 12;  // a text field holds at most 250 characters, 1000 bytes
    };
    struct Condivisione;

    std::vector<std::unique_ptr<Riga_[]>> blocchi_;
    qsizetype numero_ = 0;
    std::vector<std::unique_ptr<char[]>> testi_;
    std::size_t byteBloccoTesti_ = 0;  // the size of the last block
    std::size_t usatiUltimoBlocco_ = 0;
    std::size_t byteTesti_ = 0;  // of all the blocks
    std::vector<std::unique_ptr<Posizione[]>> posizioni_;
    quint32 numeroTesti_ = 0;
    std::unique_ptr<Condivisione> condivisione_;  // only while rows are being added
};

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

// Sets the count and totals and their texts as the boxes show them, whoever counted them.
void ImpostaTotali(Totali& totali, qint64 numero, double incassi, double pagamenti);

// The one reading of a selection that every view of it uses: the movements in the grid's order
// handed one by one to `perRiga`, and the count and totals of exactly those, in one read
// transaction. A busy archive makes the busy retry walk again from the start: `inizio` is called
// at the start of every attempt, so that a caller keeping the rows starts afresh. On failure the
// totals are left as they were.
ErroreDB PercorriSelezione(Contesto& c, const Filtro& filtro, const std::function<void()>& inizio,
                           const std::function<void(const CelleMovimento&)>& perRiga,
                           Totali& totali);

// The whole refresh: the rows in the grid's order and the count and totals of exactly those
// rows. On failure there are no rows and the totals are left as they were.
ErroreDB CaricaSelezione(Contesto& c, const Filtro& filtro, RigheMovimenti& righe, Totali& totali);
// The rows alone. On failure there are none.
ErroreDB CaricaMovimenti(Contesto& c, const Filtro& filtro, RigheMovimenti& righe);
// Count and totals alone, each filling what it computes, a failure leaving the rest as it was:
// from the archive's summary of the movements when it can answer the selection
// (TotaliDalRiepilogo), else from the same reading of the rows.
ErroreDB CalcolaTotaleMovimenti(Contesto& c, const Filtro& filtro, Totali& totali);
ErroreDB CalcolaTotali(Contesto& c, const Filtro& filtro, Totali& totali);

// The ten columns of the grid over the compact rows; column 0 (key) and 9 (closed) are hidden by
// the view. Holds no widgets per cell, so a million rows stay light.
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

    // Every cell of a row answers with its movement's Urgenza (as an int) in this role, so that
    // whatever shows the rows (the grid, a printout, an export) colours them by the same rule.
    static constexpr int RuoloUrgenza = Qt::UserRole + 1;
    // The text colour of an overdue movement (clear red) and of one due soon (dark orange); no
    // colour for the others.
    static QColor ColoreUrgenza(Urgenza urgenza);

    using QAbstractTableModel::QAbstractTableModel;

    void Imposta(RigheMovimenti righe);
    const RigheMovimenti& Righe() const { return righe_; }
    // The rows as they are, in the order of one column (RigheMovimenti::Ordina).
    void Ordina(Filtro::Colonna colonna, bool decrescente);

    // The highlighted row (light blue), -1 for none. It does not follow a movement: a refill
    // (Imposta) leaves no row highlighted, as the rows may now be other movements.
    void ImpostaEvidenziata(int riga);
    int Evidenziata() const { return evidenziata_; }

    // The day the urgency is measured from and the days ahead that count as due soon. Until it
    // is set no row is urgent; the window sets it at its load and at every refresh, so that a
    // window left open overnight moves on with the date.
    void ImpostaScadenze(const QDate& oggi, int giorniPreavviso);

    // Closed movements drawn in grey, as the grid does when it shows open and closed ones
    // together; the text colour of a closed row then answers that grey.
    void ImpostaGrigioChiusi(bool grigio);
    static QColor ColoreChiuso() { return {128, 128, 128}; }
    Urgenza UrgenzaRiga(int riga) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& indice, int ruolo) const override;
    QVariant headerData(int sezione, Qt::Orientation orientamento, int ruolo) const override;

  private:
    RigheMovimenti righe_;
    int evidenziata_ = -1;
    QDate oggi_;
    int giorniPreavviso_ = GiorniPreavvisoPredefiniti;
    bool grigioChiusi_ = false;
};
