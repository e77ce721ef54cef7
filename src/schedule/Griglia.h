#pragma once

#include <QAbstractTableModel>
#include <QByteArrayView>
#include <QColor>
#include <QDate>
#include <QList>
#include <QString>
#include <algorithm>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "core/CodiciErrore.h"
#include "core/SommaImporti.h"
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

    bool operator==(const RigaMovimento&) const = default;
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
    // Keeps the first `numero` rows (at most as many as there are) and forgets the others.
    void Tronca(qsizetype numero);

    void Aggiungi(const CelleMovimento& celle);
    // A row given as the grid shows it (date text, amount texts), as a caller that builds rows
    // without an archive has them.
    void Aggiungi(const RigaMovimento& riga);
    // Row `i` of other rows, as they hold it.
    void Aggiungi(const RigheMovimenti& da, qsizetype i);

    // Rows standing in the order `ordine` gives them (the archive's query, OrdineGriglia, or a
    // heading's order put by Ordina) take in or give up one row where it belongs, the others
    // keeping their order: the row numbers are a list of four bytes a row beside the rows, which
    // never move, so even a million rows take a change in a moment.
    // Row `i` of `da` put in its place; gives its row number. Posto: the number it would take.
    qsizetype Inserisci(const RigheMovimenti& da, qsizetype i, const Filtro& ordine);
    qsizetype Posto(const RigheMovimenti& da, qsizetype i, const Filtro& ordine) const;
    void Togli(qsizetype riga);
    // The row number of the movement with that key, -1 when none has it. `come`, whose first row
    // is that movement as it was read, lets it be found by its place in `ordine`; the keys are
    // walked only when it is not there (the movement is not shown, or has changed since).
    qsizetype Trova(qint64 indice, const Filtro& ordine,
                    const RigheMovimenti* come = nullptr) const;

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
    // The order rows stand in: a column's (Nessuna: the key's alone) in one direction, equal
    // values in the order of their keys in the same direction.
    struct Ordine {
        Filtro::Colonna colonna;
        bool decrescente;
    };
    static Ordine OrdineDi(const Filtro& filtro);
    struct Riga_;
    // Whether row `a` of `ra` comes before row `b` of `rb`: the one comparison of every order.
    static bool Precede(const RigheMovimenti& ra, const Riga_& a, const RigheMovimenti& rb,
                        const Riga_& b, Ordine ordine);
    // The first row number that `riga` (of `da`) comes before, among the first `numero` rows.
    qsizetype Dove(const RigheMovimenti& da, const Riga_& riga, Ordine ordine,
                   qsizetype numero) const;
    // A place for a row after the last one.
    Riga_& Nuova();
    void NumeriPropri();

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

    Riga_& Sede(quint32 posto) const {
        return blocchi_[posto / RighePerBlocco][posto % RighePerBlocco];
    }
    const Riga_& Compatta(qsizetype i) const {
        return Sede(numeri_.empty() ? static_cast<quint32>(i)
                                    : numeri_[static_cast<std::size_t>(i)]);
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
    // The place in the blocks of each row number, once a row has been put in or taken out
    // (until then row i stands in place i), the places given up, and how many were handed out.
    std::vector<quint32> numeri_;
    std::vector<quint32> liberi_;
    quint32 posti_ = 0;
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
// The count and totals of the rows shown, kept up to date movement by movement as they enter
// and leave the selection, summed by the same rule as the reading (SommaImporti): figures and
// texts are those a fresh reading of the same rows gives.
class TotaliMostrati {
  public:
    // As a reading of the whole selection gave them.
    void Imposta(const Totali& letti);
    void Aggiungi(double incasso, double pagamento);
    void Togli(double incasso, double pagamento);
    const Totali& Valore() const { return totali_; }

  private:
    void Scrivi();
    Totali totali_;
    SommaImporti incassi_;
    SommaImporti pagamenti_;
};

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
// A refresh's reading for a grid that reads its rows as they are drawn, in one read transaction:
// when the archive's summary answers the selection and no heading orders it, the count and totals
// from the summary and the first `prime` rows in the grid's order; otherwise, as CaricaSelezione,
// every row and the count and totals of exactly those. `completa`: the rows are all of the
// selection's. On failure there are no rows, and the totals and `completa` are left as they were.
ErroreDB ApriSelezione(Contesto& c, const Filtro& filtro, qsizetype prime, RigheMovimenti& righe,
                       Totali& totali, bool& completa);
// The rows that follow those `righe` holds (read by ApriSelezione and earlier calls), at most
// `quante` (all the rest when negative), added to them in a read transaction of their own that
// also reads the summary's count and totals of the selection again: when these are no longer
// `attesi` (another copy changed the selection since), nothing is added and `cambiata` is set. On
// failure `righe` is as it was.
ErroreDB LeggiSeguito(Contesto& c, const Filtro& filtro, const Totali& attesi, qsizetype quante,
                      RigheMovimenti& righe, bool& cambiata);
// The rows alone. On failure there are none.
ErroreDB CaricaMovimenti(Contesto& c, const Filtro& filtro, RigheMovimenti& righe);
// The movements with those keys that the selection shows, read by key with its conditions: at
// most one row a key, in no particular order; a key the selection does not show (or no movement
// has) gives none. On failure there are none.
ErroreDB RileggiMovimenti(Contesto& c, const Filtro& filtro, const QList<qint64>& chiavi,
                          RigheMovimenti& righe);
// Count and totals alone, each filling what it computes, a failure leaving the rest as it was:
// from the archive's summary of the movements when it can answer the selection
// (TotaliDalRiepilogo), else from the same reading of the rows.
ErroreDB CalcolaTotaleMovimenti(Contesto& c, const Filtro& filtro, Totali& totali);
ErroreDB CalcolaTotali(Contesto& c, const Filtro& filtro, Totali& totali);

class ModelloMovimenti;
// After a write of movements, the rows shown brought up to date from that change alone: the rows
// of the keys `tolte` leave `modello` (found at once by their place in the order when `come`'s
// first row is that movement as the grid showed it), the movements with the keys `lette` are
// read back with the conditions of `filtro` (the selection shown) and those it shows take their
// places in its order; `totali` follow. `fuori` receives how many of `lette` the selection does
// not show. On failure nothing has changed.
ErroreDB AggiornaDalCambio(Contesto& c, const Filtro& filtro, const QList<qint64>& tolte,
                           const QList<qint64>& lette, const RigheMovimenti& come,
                           ModelloMovimenti& modello, TotaliMostrati& totali, qsizetype& fuori);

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

    // Every row of the selection.
    void Imposta(RigheMovimenti righe);
    // The selection's first rows (ApriSelezione), of the `totali.numero` it counts: the model
    // has that many rows, and reads the others from the archive at `c` when they are asked for
    // (CaricaFino, CaricaTutte). `c` must outlive the model's use of these rows.
    void ImpostaPrime(Contesto& c, const Filtro& filtro, RigheMovimenti prime,
                      const Totali& totali);
    // The rows held, in order: all of them once Completa(), else the first ones.
    const RigheMovimenti& Righe() const { return righe_; }
    bool Completa() const { return righe_.size() >= totale_; }
    // How many rows a reading of further rows adds at least, beyond those asked for.
    int RighePerPagina() const { return righePerPagina_; }
    void ImpostaRighePerPagina(int righe) { righePerPagina_ = std::max(righe, 1); }

    enum class EsitoLettura {
        Letta,     // the rows asked for are held
        Cambiata,  // the selection is no longer what the rows held were read from: nothing was
                   // added, and the whole is to be read again
        Fallita    // the archive did not answer: the model now has only the rows it holds, until
                   // a later reading succeeds
    };
    // Makes the rows up to `riga` (and a page beyond it) held.
    EsitoLettura CaricaFino(int riga, ErroreDB* errore = nullptr);
    // Makes every row held, as whatever needs all the rows shown must first.
    EsitoLettura CaricaTutte(ErroreDB* errore = nullptr);

    // The rows as they are, in the order of one column (RigheMovimenti::Ordina); only once
    // every row is held (CaricaTutte), else nothing changes.
    void Ordina(Filtro::Colonna colonna, bool decrescente);
    // One movement entering the rows shown or leaving them, the other rows and the highlighted
    // one staying as they are (RigheMovimenti::Inserisci, Togli). Inserisci gives the new row;
    // one whose place is past the rows held, while the others are still to be read, is only
    // counted (the archive gives it with them). Togli: a row held.
    int Inserisci(const RigheMovimenti& da, qsizetype i, const Filtro& ordine);
    void Togli(int riga);
    // The count and totals of the selection as changes the window made itself leave them: the
    // figures a later page is read against.
    void SeguiTotali(const Totali& totali);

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

  Q_SIGNALS:
    // A view asked for a row not held yet (it showed empty): whoever drives the view reads it
    // (CaricaFino), outside the paint that asked. Sent once until that row or a later one is
    // asked for again after a reading.
    void RigaMancante(int riga);

  private:
    EsitoLettura Carica(qsizetype quante, ErroreDB* errore);

    RigheMovimenti righe_;
    // Rows read as they are drawn: the archive, the filter they were read with, the count and
    // totals they were read against, the selection's rows, and how many rows the model has (all
    // the selection's, or after a failed reading only those held).
    Contesto* contesto_ = nullptr;
    Filtro filtro_;
    Totali attesi_;
    qsizetype totale_ = 0;
    qsizetype righeModello_ = 0;
    int righePerPagina_ = 128;
    mutable int mancanteChiesta_ = -1;
    int evidenziata_ = -1;
    QDate oggi_;
    int giorniPreavviso_ = GiorniPreavvisoPredefiniti;
    bool grigioChiusi_ = false;
};
