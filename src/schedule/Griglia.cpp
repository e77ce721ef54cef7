/*
 * Reads the selected movements from the archive, keeps them in memory in a compact form and shows
 * them through a table model. RigheMovimenti stores fixed-size rows in blocks and their texts in a
 * shared pool. The reading functions fill it either whole, adding up the totals on the way, or in
 * pages whose totals come from the summary. ModelloMovimenti then announces rows it does not hold
 * yet and has them read on request. A further page is accepted only while the summary still
 * matches the totals the model expects, so changes made by the window itself must update both.
 */
#include "schedule/Griglia.h"

#include <QColor>
#include <QSet>
#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_map>

#include "archive/Archivio.h"
#include "archive/Lettura.h"
#include "archive/Schema.h"
#include "core/Contesto.h"
#include "core/DateImporti.h"
#include "core/SommaImporti.h"
#include "schedule/Riepilogo.h"

// Sets the numbers and their texts together, so the two cannot drift apart. The balance text is
// worked out from the two amounts, not from their formatted texts.
void ImpostaTotali(Totali& t, qint64 numero, double incassi, double pagamenti) {
    t.numero = numero;
    t.TotaleMovimenti = QString::number(numero);
    t.incassi = incassi;
    t.pagamenti = pagamenti;
    t.TotaleIncassi = FormattaTotale(incassi);
    t.TotalePagamenti = FormattaTotale(pagamenti);
    t.Saldo = FormattaSaldo(incassi, pagamenti);
}

namespace {

// The column order here is what LeggiCelle reads by position, so the two must change together. The
// text ends inside a WHERE clause, which lets callers append further conditions that begin with
// AND, then an order and a limit.
QString SqlGriglia() {
    return QStringLiteral(
               "SELECT Indice, DataScadenza, Descrizione, CliFor, Riferimento, ModalitaPagamento, "
               "Pagamento, Incasso, Stato, Chiuso FROM %1 WHERE Indice > 0")
        .arg(Schema::Nome(Schema::TabellaMovimenti));
}

// One row of SqlGriglia's columns.
void LeggiCelle(const Lettura& q, CelleMovimento& celle) {
    celle.Indice = q.Intero(0);
    celle.DataScadenza = q.Byte(1);
    celle.Descrizione = q.Byte(2);
    celle.CliFor = q.Byte(3);
    celle.Riferimento = q.Byte(4);
    celle.ModalitaPagamento = q.Byte(5);
    celle.Pagamento = q.Reale(6);
    celle.Incasso = q.Reale(7);
    celle.Stato = q.Byte(8);
    celle.Chiuso = static_cast<int>(q.Intero(9));
}

// Amount text, empty for an amount that shows as 0,00.
QString TestoImporto(double importo) {
    if (importo == 0) {
        return {};
    }
    QString testo = FormattaImporto(importo);
    // An amount can differ from zero and still be written as 0,00, so the formatted text is
    // checked as well as the number.
    if (testo == QLatin1String("0,00")) {
        testo.clear();
    }
    return testo;
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// Compact rows

// While rows are added: per text column, the texts seen so far by their bytes, so a recurring
// customer, method or state is stored once. A column whose values are mostly distinct
// (descriptions, references) stops paying for the lookups.
struct RigheMovimenti::Condivisione {
    struct Colonna {
        // The keys are views of the bytes stored in the text blocks, not copies. They stay valid
        // because a block is never moved or resized once allocated: when the list of blocks grows,
        // only the pointers move.
        std::unordered_map<std::string_view, quint32> testi;
        // Counts the lookups made while the column is active; Conserva compares it with the number
        // of distinct texts to decide whether sharing is worth going on with.
        qsizetype letti = 0;
        bool attiva = true;
    };
    Colonna colonne[NumeroTesti];
};

// These members are defined here, not in the header, because destroying or moving a pointer to
// Condivisione needs the complete type. A move hands over the blocks without changing their
// addresses, so the views used as lookup keys stay valid.
RigheMovimenti::RigheMovimenti() = default;
RigheMovimenti::~RigheMovimenti() = default;
RigheMovimenti::RigheMovimenti(RigheMovimenti&&) noexcept = default;
RigheMovimenti& RigheMovimenti::operator=(RigheMovimenti&&) noexcept = default;

// Replacing the whole object also gives back the blocks, the text pool and the lookup tables,
// which Tronca(0) would keep.
void RigheMovimenti::clear() {
    *this = RigheMovimenti();
}

// Stores a text in the pool and returns its number, the value a row keeps in place of the text.
// Equal texts of a column get the same number only while sharing is active for that column;
// afterwards each call stores a new copy. Equal numbers therefore prove equal texts, but different
// numbers prove nothing.
quint32 RigheMovimenti::Conserva(int colonna, QByteArrayView byte) {
    // Text 0 is the empty text, shared by every empty or missing value.
    if (byte.isEmpty()) {
        return 0;
    }
    if (!condivisione_) {
        condivisione_ = std::make_unique<Condivisione>();
    }
    Condivisione::Colonna& col = condivisione_->colonne[colonna];
    const std::string_view chiave(byte.data(), static_cast<std::size_t>(byte.size()));
    if (col.attiva) {
        ++col.letti;
        if (const auto trovato = col.testi.find(chiave); trovato != col.testi.end()) {
            return trovato->second;
        }
    }
    // The grid's text fields hold at most 250 characters (1000 bytes); the bound only keeps a
    // text from another tool inside what a position can name.
    const auto lunghezza = std::min(static_cast<std::size_t>(byte.size()), std::size_t(4095));
    // A text never straddles two blocks: if it does not fit in what is left, a new block is opened
    // and the remainder stays unused. The first text always opens one, since the block size starts
    // at 0. Each block is twice as large as the one before, up to the maximum, so small selections
    // stay small and large ones need few allocations.
    if (usatiUltimoBlocco_ + lunghezza > byteBloccoTesti_) {
        byteBloccoTesti_ = byteBloccoTesti_ == 0
                               ? ByteMinimiBloccoTesti
                               : std::min(byteBloccoTesti_ * 2, ByteMassimiBloccoTesti);
        testi_.push_back(std::make_unique_for_overwrite<char[]>(byteBloccoTesti_));
        byteTesti_ += byteBloccoTesti_;
        usatiUltimoBlocco_ = 0;
    }
    char* destinazione = testi_.back().get() + usatiUltimoBlocco_;
    std::memcpy(destinazione, byte.data(), lunghezza);
    if (numeroTesti_ == 0) {
        numeroTesti_ = 1;  // the empty text
    }
    const quint32 numero = numeroTesti_++;
    const auto blocco = static_cast<std::size_t>(numero / RighePerBlocco);
    // Text numbers grow by one at a time, so at most one block of positions is missing here. The
    // number splits into a block (quotient) and a slot in it (remainder), the same split Vista
    // uses to read it back.
    if (blocco >= posizioni_.size()) {
        posizioni_.push_back(std::make_unique_for_overwrite<Posizione[]>(RighePerBlocco));
    }
    posizioni_[blocco][numero % RighePerBlocco] = {static_cast<quint32>(testi_.size() - 1),
                                                   static_cast<quint32>(usatiUltimoBlocco_),
                                                   static_cast<quint32>(lunghezza)};
    usatiUltimoBlocco_ += lunghezza;
    if (col.attiva) {
        // The key must view the stored copy: the caller's bytes may be gone as soon as this call
        // returns.
        col.testi.emplace(std::string_view(destinazione, lunghezza), numero);
        // After 1024 lookups a column stops sharing once more than half of them brought a new
        // text. With 600 distinct texts, 1200 > 1024 and the table is dropped; with 400, 800 is
        // below and it stays. Numbers already given out remain valid, since they refer to the pool
        // and not to this table.
        if (col.letti >= 1024 && static_cast<qsizetype>(col.testi.size()) * 2 > col.letti) {
            col.attiva = false;
            col.testi = {};
        }
    }
    return numero;
}

// Keeps the first `numero` rows, with the argument held between 0 and the present size. The texts
// of the dropped rows stay in the pool, so reading the same page again costs little where sharing
// is active.
void RigheMovimenti::Tronca(qsizetype numero) {
    numero = std::clamp<qsizetype>(numero, 0, numero_);
    if (numeri_.empty()) {
        // Row i stands in place i: the places past those kept are handed out again.
        posti_ = static_cast<quint32>(numero);
    } else {
        for (auto i = static_cast<std::size_t>(numero); i < numeri_.size(); ++i) {
            liberi_.push_back(numeri_[i]);
        }
        numeri_.resize(static_cast<std::size_t>(numero));
    }
    numero_ = numero;
}

// Hands out the place for one more row at the end: a place given up earlier if there is one, else
// the next unused one. The row returned is not cleared and may hold an earlier row's values, so
// the caller has to set every field.
RigheMovimenti::Riga_& RigheMovimenti::Nuova() {
    quint32 posto = posti_;
    if (!liberi_.empty()) {
        posto = liberi_.back();
        liberi_.pop_back();
    } else {
        if (posto / RighePerBlocco >= blocchi_.size()) {
            blocchi_.push_back(std::make_unique_for_overwrite<Riga_[]>(RighePerBlocco));
        }
        ++posti_;
    }
    // Once the list of places exists, each new row must be entered in it. While it is empty, the
    // row number alone gives the place.
    if (!numeri_.empty()) {
        numeri_.push_back(posto);
    }
    ++numero_;
    return Sede(posto);
}

// Row numbers of their own, from now on: until a row is put in or taken out, row i stands in
// place i and the list is not kept.
void RigheMovimenti::NumeriPropri() {
    if (numeri_.empty() && numero_ > 0) {
        // Room for the rows a session of saves adds, without doubling a list of millions.
        const auto numero = static_cast<std::size_t>(numero_);
        // For 1,000,000 rows this reserves 1,000,000 + 15,625 + 256 entries, so the first 15,881
        // insertions need no new allocation.
        numeri_.reserve(numero + numero / 64 + 256);
        numeri_.resize(numero);
        for (std::size_t i = 0; i < numeri_.size(); ++i) {
            numeri_[i] = static_cast<quint32>(i);
        }
    }
}

// The reference to the new row stays good while the texts are stored, because Conserva adds to the
// text pool and never touches the row blocks. The due date is kept as one whole number, which
// makes comparing dates a plain integer comparison.
void RigheMovimenti::Aggiungi(const CelleMovimento& celle) {
    Riga_& r = Nuova();
    r.indice = celle.Indice;
    r.pagamento = celle.Pagamento;
    r.incasso = celle.Incasso;
    r.giorno = GiornoArchivio(celle.DataScadenza);
    r.testi[Descrizione] = Conserva(Descrizione, celle.Descrizione);
    r.testi[CliFor] = Conserva(CliFor, celle.CliFor);
    r.testi[Riferimento] = Conserva(Riferimento, celle.Riferimento);
    r.testi[Modalita] = Conserva(Modalita, celle.ModalitaPagamento);
    r.testi[Stato] = Conserva(Stato, celle.Stato);
    r.chiuso = celle.Chiuso;
}

// Takes a row as the user reads it, with local date and amount texts, and turns it back into the
// archive's form. A date that cannot be read becomes an empty one. The converted bytes are held in
// `iso` and `testi` until the row has been added, when the pool has its own copy.
void RigheMovimenti::Aggiungi(const RigaMovimento& riga) {
    const QDate data = LeggiData(riga.DataScadenza);
    const QByteArray iso = data.isValid() ? data.toString(Qt::ISODate).toUtf8() : QByteArray();
    const QByteArray testi[] = {riga.Descrizione.toUtf8(), riga.CliFor.toUtf8(),
                                riga.Riferimento.toUtf8(), riga.ModalitaPagamento.toUtf8(),
                                riga.Stato.toUtf8()};
    CelleMovimento celle;
    celle.Indice = riga.Indice;
    celle.DataScadenza = iso;
    celle.Descrizione = testi[0];
    celle.CliFor = testi[1];
    celle.Riferimento = testi[2];
    celle.ModalitaPagamento = testi[3];
    celle.Stato = testi[4];
    celle.Pagamento = LeggiImporto(riga.Pagamento);
    celle.Incasso = LeggiImporto(riga.Incasso);
    celle.Chiuso = riga.Chiuso;
    Aggiungi(celle);
}

void RigheMovimenti::Aggiungi(const RigheMovimenti& da, qsizetype i) {
    const Riga_ origine = da.Compatta(i);
    Riga_& r = Nuova();
    r = origine;
    for (int t = 0; t < NumeroTesti; ++t) {
        // A text number has a meaning only inside the object that issued it. The copied row still
        // carries the numbers of `da`, so each text is looked up there and stored again here.
        const std::string_view v = da.Vista(origine.testi[t]);
        r.testi[t] = Conserva(t, QByteArrayView(v.data(), static_cast<qsizetype>(v.size())));
    }
}

RigheMovimenti::Ordine RigheMovimenti::OrdineDi(const Filtro& filtro) {
    // As OrdineGriglia has the archive order them.
    if (filtro.colonnaOrdine != Filtro::Colonna::Nessuna) {
        return {filtro.colonnaOrdine, filtro.decrescente};
    }
    // Without a heading's order the grid runs downwards in either case: latest due date first, or
    // highest key first. Colonna::Nessuna stands for ordering by the key alone.
    return {filtro.ordine == Filtro::Ordine::Data ? Filtro::Colonna::DataScadenza
                                                  : Filtro::Colonna::Nessuna,
            true};
}

// Tells whether row `a` stands strictly before row `b`. The two may belong to different objects,
// so each text is read from its own pool. Binary searches here rely on this giving the same order
// as the archive's query; if one changes without the other, rows are put in the wrong place or not
// found.
bool RigheMovimenti::Precede(const RigheMovimenti& ra, const Riga_& a, const RigheMovimenti& rb,
                             const Riga_& b, Ordine ordine) {
    const auto segno = [](auto x, auto y) { return x == y ? 0 : (x < y ? -1 : 1); };
    // The archive's NOCASE: plain letters' case folded, then the bytes, then the length.
    const auto testi = [&](Testo t) -> int {
        // Inside one object the same number means the same text, which spares the comparison.
        // Different numbers still need it, since a column that stopped sharing stores equal texts
        // more than once.
        if (&ra == &rb && a.testi[t] == b.testi[t]) {
            return 0;
        }
        const std::string_view x = ra.Vista(a.testi[t]);
        const std::string_view y = rb.Vista(b.testi[t]);
        const std::size_t n = std::min(x.size(), y.size());
        for (std::size_t k = 0; k < n; ++k) {
            auto cx = static_cast<unsigned char>(x[k]);
            auto cy = static_cast<unsigned char>(y[k]);
            cx = cx >= 'A' && cx <= 'Z' ? cx + 32 : cx;
            cy = cy >= 'A' && cy <= 'Z' ? cy + 32 : cy;
            if (cx != cy) {
                return cx < cy ? -1 : 1;
            }
        }
        return segno(x.size(), y.size());
    };
    int c = 0;
    switch (ordine.colonna) {
        case Filtro::Colonna::Nessuna:
            break;
        case Filtro::Colonna::DataScadenza:
            c = segno(a.giorno, b.giorno);
            break;
        case Filtro::Colonna::Pagamento:
            c = segno(a.pagamento, b.pagamento);
            break;
        case Filtro::Colonna::Incasso:
            c = segno(a.incasso, b.incasso);
            break;
        case Filtro::Colonna::Descrizione:
            c = testi(Descrizione);
            break;
        case Filtro::Colonna::CliFor:
            c = testi(CliFor);
            break;
        case Filtro::Colonna::Riferimento:
            c = testi(Riferimento);
            break;
        case Filtro::Colonna::ModalitaPagamento:
            c = testi(Modalita);
            break;
        case Filtro::Colonna::Stato:
            c = testi(Stato);
            break;
    }
    // The key breaks ties, so rows with distinct keys are never equal and each has exactly one
    // place.
    if (c == 0) {
        c = segno(a.indice, b.indice);
    }
    // The descending order turns round the tie on the key as well: with equal dates, key 42 stands
    // before key 41. A missing date is kept as 0, so it comes last when descending and first when
    // ascending.
    return ordine.decrescente ? c > 0 : c < 0;
}

// Binary search among the first `numero` rows, which must already be in `ordine`, for the first
// one that `riga` precedes. With keys 9, 7, 4 descending and a row of key 5, it looks at 7 (5 does
// not precede it), then at 4 (it does), and returns 2. The result equals `numero` when the row
// belongs after them all.
qsizetype RigheMovimenti::Dove(const RigheMovimenti& da, const Riga_& riga, Ordine ordine,
                               qsizetype numero) const {
    qsizetype primo = 0;
    while (numero > 0) {
        const qsizetype meta = numero / 2;
        if (Precede(da, riga, *this, Compatta(primo + meta), ordine)) {
            numero = meta;
        } else {
            primo += meta + 1;
            numero -= meta + 1;
        }
    }
    return primo;
}

// Finds where Inserisci would put the row without adding it, since the model has to announce the
// row number before the rows change.
qsizetype RigheMovimenti::Posto(const RigheMovimenti& da, qsizetype i, const Filtro& ordine) const {
    return Dove(da, da.Compatta(i), OrdineDi(ordine), numero_);
}

// Adds the row at the end, then finds its place among the rows before it. Only the list of places
// is rearranged, so no stored row moves. A row that belongs at the end anyway needs no list, which
// keeps plain loading in order free of it.
qsizetype RigheMovimenti::Inserisci(const RigheMovimenti& da, qsizetype i, const Filtro& ordine) {
    Aggiungi(da, i);
    const qsizetype riga = Dove(*this, Compatta(numero_ - 1), OrdineDi(ordine), numero_ - 1);
    if (riga != numero_ - 1) {
        NumeriPropri();
        const quint32 posto = numeri_.back();
        numeri_.pop_back();
        numeri_.insert(numeri_.begin() + riga, posto);
    }
    return riga;
}

// The row's place goes to liberi_ for Nuova to use again, while its texts stay in the pool. A
// number out of range is ignored; the model relies on that for rows it has announced but does not
// hold.
void RigheMovimenti::Togli(qsizetype riga) {
    if (riga < 0 || riga >= numero_) {
        return;
    }
    // An empty list of places means that row i stands in place i. Emptying it with a place still
    // waiting in liberi_ would break that for the next row added, so the last removal starts
    // afresh.
    if (numero_ == 1) {
        clear();
        return;
    }
    NumeriPropri();
    const auto dove = numeri_.begin() + riga;
    liberi_.push_back(*dove);
    numeri_.erase(dove);
    --numero_;
}

// Finds the row number of a movement by its key, or returns -1. When the order depends on a
// column, the key alone cannot guide a binary search; the first row of `come`, if it is the same
// movement with the values it had in the grid, supplies the missing column value. Otherwise the
// rows are scanned one by one.
qsizetype RigheMovimenti::Trova(qint64 indice, const Filtro& ordine,
                                const RigheMovimenti* come) const {
    const Ordine o = OrdineDi(ordine);
    const auto cercata = [&](const RigheMovimenti& da, const Riga_& riga) -> qsizetype {
        // The first row that does not come before it: the movement itself, if it is there.
        qsizetype primo = 0;
        qsizetype numero = numero_;
        while (numero > 0) {
            const qsizetype meta = numero / 2;
            if (Precede(*this, Compatta(primo + meta), da, riga, o)) {
                primo += meta + 1;
                numero -= meta + 1;
            } else {
                numero = meta;
            }
        }
        // The search always ends somewhere, so the key is checked: the movement may be missing, or
        // `come` may carry other values than the row held here.
        return primo < numero_ && Indice(primo) == indice ? primo : -1;
    };
    if (o.colonna == Filtro::Colonna::Nessuna) {
        // The key is the whole order.
        Riga_ chiave{};
        chiave.indice = indice;
        return cercata(*this, chiave);
    }
    if (come != nullptr && !come->empty() && come->Indice(0) == indice) {
        if (const qsizetype trovata = cercata(*come, come->Compatta(0)); trovata >= 0) {
            return trovata;
        }
    }
    // Reached also when the search guided by `come` fails, so outdated values there cost time but
    // do not hide a row that is present.
    for (qsizetype i = 0; i < numero_; ++i) {
        if (Indice(i) == indice) {
            return i;
        }
    }
    return -1;
}

std::string_view RigheMovimenti::Vista(quint32 testo) const {
    // Number 0 has no position of its own: its slot is never written, so it must not be read.
    if (testo == 0) {
        return {};
    }
    const Posizione& p = posizioni_[testo / RighePerBlocco][testo % RighePerBlocco];
    return {testi_[p.blocco].get() + p.inizio, p.lunghezza};
}

QString RigheMovimenti::Stringa(quint32 testo) const {
    const std::string_view v = Vista(testo);
    return QString::fromUtf8(v.data(), static_cast<qsizetype>(v.size()));
}

// Sorts the rows held here without going back to the archive. Only the fixed-size rows are copied
// and moved; the texts stay where they are, since each row carries its text numbers along.
void RigheMovimenti::Ordina(Filtro::Colonna colonna, bool decrescente) {
    if (colonna == Filtro::Colonna::Nessuna || numero_ < 2) {
        return;
    }
    std::vector<Riga_> copia;
    copia.reserve(static_cast<std::size_t>(numero_));
    for (qsizetype i = 0; i < numero_; ++i) {
        copia.push_back(Compatta(i));
    }
    const Ordine ordine{colonna, decrescente};
    std::sort(copia.begin(), copia.end(),
              [&](const Riga_& a, const Riga_& b) { return Precede(*this, a, *this, b, ordine); });
    // The rows stand in their places again: the places given up are gone with the list.
    for (qsizetype i = 0; i < numero_; ++i) {
        Sede(static_cast<quint32>(i)) = copia[static_cast<std::size_t>(i)];
    }
    // With the rows back in places 0 to numero_ - 1, both lists must go together with the reset of
    // posti_; a leftover entry would point a row number at the wrong place.
    numeri_ = {};
    liberi_ = {};
    posti_ = static_cast<quint32>(numero_);
    // The division rounds up: one row more than a full block keeps two blocks. Blocks past the
    // last row, left over from removed rows, are released.
    blocchi_.resize((static_cast<std::size_t>(numero_) + RighePerBlocco - 1) / RighePerBlocco);
}

QDate RigheMovimenti::DataScadenza(qsizetype i) const {
    const qint32 g = Compatta(i).giorno;
    // The day is written as year, month and day digits: 20250314 gives 20250314 / 10000 = 2025,
    // 202503 % 100 = 3 and 20250314 % 100 = 14.
    return g == 0 ? QDate() : QDate(g / 10000, g / 100 % 100, g % 100);
}

QVariant RigheMovimenti::Cella(qsizetype i, int colonna) const {
    const Riga_& r = Compatta(i);
    switch (colonna) {
        case ModelloMovimenti::ColIndice:
            return r.indice;
        case ModelloMovimenti::ColData:
            return TestoGiorno(r.giorno);
        case ModelloMovimenti::ColDescrizione:
            return Stringa(r.testi[Descrizione]);
        case ModelloMovimenti::ColCliFor:
            return Stringa(r.testi[CliFor]);
        case ModelloMovimenti::ColRiferimento:
            return Stringa(r.testi[Riferimento]);
        case ModelloMovimenti::ColModalita:
            return Stringa(r.testi[Modalita]);
        case ModelloMovimenti::ColPagamento:
            return TestoImporto(r.pagamento);
        case ModelloMovimenti::ColIncasso:
            return TestoImporto(r.incasso);
        case ModelloMovimenti::ColStato:
            return Stringa(r.testi[Stato]);
        case ModelloMovimenti::ColChiuso:
            return r.chiuso;
        default:
            return {};
    }
}

// Gives the stored bytes of a text column without building a string; other columns give an empty
// view. The view points into the pool and must not be kept beyond clear() or the life of this
// object.
std::string_view RigheMovimenti::Byte(qsizetype i, int colonna) const {
    const Riga_& r = Compatta(i);
    switch (colonna) {
        case ModelloMovimenti::ColDescrizione:
            return Vista(r.testi[Descrizione]);
        case ModelloMovimenti::ColCliFor:
            return Vista(r.testi[CliFor]);
        case ModelloMovimenti::ColRiferimento:
            return Vista(r.testi[Riferimento]);
        case ModelloMovimenti::ColModalita:
            return Vista(r.testi[Modalita]);
        case ModelloMovimenti::ColStato:
            return Vista(r.testi[Stato]);
        default:
            return {};
    }
}

// Gives the row back in the texts the user reads. Amounts that show as 0,00 come out empty, as
// they do in the grid's cells.
RigaMovimento RigheMovimenti::Riga(qsizetype i) const {
    const Riga_& r = Compatta(i);
    RigaMovimento m;
    m.Indice = r.indice;
    m.DataScadenza = TestoGiorno(r.giorno);
    m.Descrizione = Stringa(r.testi[Descrizione]);
    m.CliFor = Stringa(r.testi[CliFor]);
    m.Riferimento = Stringa(r.testi[Riferimento]);
    m.ModalitaPagamento = Stringa(r.testi[Modalita]);
    m.Pagamento = TestoImporto(r.pagamento);
    m.Incasso = TestoImporto(r.incasso);
    m.Stato = Stringa(r.testi[Stato]);
    m.Chiuso = r.chiuso;
    return m;
}

// Counts what is allocated, not what is filled: whole blocks of rows, texts and positions, and the
// full capacity of the lists. The lookup tables of Condivisione are left out.
std::size_t RigheMovimenti::MemoriaUsata() const {
    return blocchi_.size() * RighePerBlocco * sizeof(Riga_) + byteTesti_ +
           posizioni_.size() * RighePerBlocco * sizeof(Posizione) +
           (numeri_.capacity() + liberi_.capacity()) * sizeof(quint32) +
           (blocchi_.capacity() + testi_.capacity() + posizioni_.capacity()) * sizeof(void*);
}

// ---------------------------------------------------------------------------------------------
// Reading the selection

namespace {
// Walks the rows of one grid query, handing each to `perRiga` (when given) and counting and
// adding up all of them into `totali` (when given); the number of rows read.
qsizetype Leggi(Archivio& a, const QString& sql, const QVariantList& parametri,
                const std::function<void(const CelleMovimento&)>& perRiga, Totali* totali) {
    SommaImporti incassi;
    SommaImporti pagamenti;
    qint64 numero = 0;
    Lettura q(a, sql, parametri);
    // One set of cells serves all the rows and is overwritten at each step, so `perRiga` must copy
    // whatever it wants to keep.
    CelleMovimento celle;
    while (q.Avanti()) {
        LeggiCelle(q, celle);
        pagamenti.Aggiungi(celle.Pagamento);
        incassi.Aggiungi(celle.Incasso);
        ++numero;
        if (perRiga) {
            perRiga(celle);
        }
    }
    if (totali != nullptr) {
        ImpostaTotali(*totali, numero, incassi.Valore(), pagamenti.Valore());
    }
    return static_cast<qsizetype>(numero);
}

// The whole selection in the grid's order, inside the caller's transaction.
void PercorriIntera(Archivio& a, const Filtro& filtro,
                    const std::function<void(const CelleMovimento&)>& perRiga, Totali& totali) {
    // A walk of the movements and one sort, not the due date's index: faster for any selection
    // wider than a few months.
    const QString data = QStringLiteral("DataScadenza");
    const Condizioni cond = QuerySelezione(filtro, a.motore().ConfrontoSenzaIndice(data));
    Leggi(a,
          SqlGriglia() + cond.sql +
              OrdineGriglia(filtro, a.motore(), a.motore().OrdineSenzaIndice(data)),
          cond.parametri, perRiga, &totali);
}

// Up to this many rows a page in the due date's order is read through the date's index; more
// are read as the whole selection is, in one walk and one sort, which is faster for them.
constexpr qsizetype RigheDallIndice = 10000;

// The rows that follow those `righe` holds in the grid's order (no heading's order), at most
// `quante` (all when negative), added to `righe`, inside the caller's transaction. Each page
// starts where the last row held stands: after its key in the order of entry; after its due date
// and key in the date's order, where the movements without a date come last, by key.
void LeggiDopo(Archivio& a, const Filtro& filtro, RigheMovimenti& righe, qsizetype quante) {
    const auto aggiungi = [&righe](const CelleMovimento& celle) { righe.Aggiungi(celle); };
    const auto limite = [](qsizetype n) {
        return n >= 0 ? QStringLiteral(" LIMIT %1").arg(n) : QString();
    };
    const QString campo = QStringLiteral("DataScadenza");
    const bool dallIndice =
        filtro.ordine == Filtro::Ordine::Data && quante >= 0 && quante <= RigheDallIndice;
    const QString data = dallIndice ? campo : a.motore().ConfrontoSenzaIndice(campo);
    Condizioni cond = QuerySelezione(filtro, data);
    if (filtro.ordine != Filtro::Ordine::Data) {
        // Keys go downwards in this order, so the next page is whatever lies below the last key
        // held. Unlike skipping a number of rows, this does not make the archive walk through the
        // earlier pages again.
        if (!righe.empty()) {
            cond.sql += QStringLiteral(" AND Indice < ?");
            cond.parametri << righe.Indice(righe.size() - 1);
        }
        Leggi(a, SqlGriglia() + cond.sql + QStringLiteral(" ORDER BY Indice DESC") + limite(quante),
              cond.parametri, aggiungi, nullptr);
        return;
    }
    const QString perData =
        OrdineGriglia(filtro, a.motore(), dallIndice ? campo : a.motore().OrdineSenzaIndice(campo));
    if (righe.empty()) {
        Leggi(a, SqlGriglia() + cond.sql + perData + limite(quante), cond.parametri, aggiungi,
              nullptr);
        return;
    }
    const QDate ultima = righe.DataScadenza(righe.size() - 1);
    const qint64 chiave = righe.Indice(righe.size() - 1);
    qsizetype lette = 0;
    if (ultima.isValid()) {
        // The pair is compared date first, then key. After a last row of 2025-03-10 with key 42
        // come the rows of that same day with key 41 or lower, then the earlier days. A missing
        // date makes the comparison null in SQL, so undated movements are left out here and are
        // read by the query below.
        Condizioni datate = cond;
        datate.sql += QStringLiteral(" AND (%1, Indice) < (?, ?)").arg(data);
        datate.parametri << ultima.toString(Qt::ISODate) << chiave;
        lette = Leggi(a, SqlGriglia() + datate.sql + perData + limite(quante), datate.parametri,
                      aggiungi, nullptr);
        // When the dated rows fill the page, the undated ones are left for a later call. If 100
        // were asked for and only 60 came, the last query below is limited to the remaining 40.
        if (quante >= 0 && lette >= quante) {
            return;
        }
    } else {
        // The last row held has no date, so the dated ones are all behind it and only undated
        // movements with lower keys are left.
        cond.sql += QStringLiteral(" AND Indice < ?");
        cond.parametri << chiave;
    }
    cond.sql += QStringLiteral(" AND DataScadenza IS NULL");
    Leggi(a,
          SqlGriglia() + cond.sql + QStringLiteral(" ORDER BY Indice DESC") +
              limite(quante >= 0 ? quante - lette : -1),
          cond.parametri, aggiungi, nullptr);
}

// The same count and totals, to the 1/10000 the summary holds them in: the totals the window
// keeps by the difference of its own changes may be off by a binary error.
bool StesseCifre(const Totali& a, const Totali& b) {
    return a.numero == b.numero &&
           SommaImporti::Unita(a.incassi) == SommaImporti::Unita(b.incassi) &&
           SommaImporti::Unita(a.pagamenti) == SommaImporti::Unita(b.pagamenti);
}
}  // namespace

ErroreDB PercorriSelezione(Contesto& c, const Filtro& filtro, const std::function<void()>& inizio,
                           const std::function<void(const CelleMovimento&)>& perRiga,
                           Totali& totali) {
    // Totals are gathered apart and handed over only on success, so a failed reading leaves the
    // caller's figures as they were. Rows already passed to `perRiga` cannot be taken back;
    // `inizio`, called at the start of the body, lets the caller discard those of an earlier run.
    Totali contati;
    const ErroreDB e = Opera(c, Modo::Lettura, [&](Archivio& a) {
        if (inizio) {
            inizio();
        }
        PercorriIntera(a, filtro, perRiga, contati);
    });
    if (e.ok()) {
        totali = contati;
    }
    return e;
}

ErroreDB ApriSelezione(Contesto& c, const Filtro& filtro, qsizetype prime, RigheMovimenti& righe,
                       Totali& totali, bool& completa) {
    RigheMovimenti lette;
    Totali letti;
    bool tutte = true;
    const ErroreDB e = Opera(c, Modo::Lettura, [&](Archivio& a) {
        lette.clear();
        tutte = true;
        // LeggiDopo can continue only the two orders without a heading. With a heading's order, or
        // when the summary cannot give the totals, the selection is read whole.
        if (filtro.colonnaOrdine == Filtro::Colonna::Nessuna &&
            TotaliDalRiepilogo(a, filtro, letti)) {
            LeggiDopo(a, filtro, lette, prime);
            // The summary and the rows of one snapshot agree; rows that say otherwise (a page
            // short of the count, or longer) are not shown beside it: the selection is read and
            // counted whole instead.
            const bool intera = lette.size() < prime;
            if (intera ? lette.size() == letti.numero : lette.size() <= letti.numero) {
                tutte = lette.size() == letti.numero;
                return;
            }
            lette.clear();
        }
        PercorriIntera(
            a, filtro, [&lette](const CelleMovimento& celle) { lette.Aggiungi(celle); }, letti);
    });
    // A failure leaves `righe` empty, while `totali` and `completa` keep their earlier values;
    // callers have to look at the error first.
    righe = e.ok() ? std::move(lette) : RigheMovimenti();
    if (e.ok()) {
        totali = letti;
        completa = tutte;
    }
    return e;
}

ErroreDB LeggiSeguito(Contesto& c, const Filtro& filtro, const Totali& attesi, qsizetype quante,
                      RigheMovimenti& righe, bool& cambiata) {
    const qsizetype tenute = righe.size();
    bool diverse = false;
    const ErroreDB e = Opera(c, Modo::Lettura, [&](Archivio& a) {
        // Drops whatever a previous run of this body added, so that the page always continues from
        // the rows the caller had.
        righe.Tronca(tenute);
        Totali ora;
        // The check and the reading share one transaction. If the figures differ from those
        // expected, the new page might not follow on from the rows held, so nothing is added and
        // `cambiata` tells the caller to load again.
        diverse = !TotaliDalRiepilogo(a, filtro, ora) || !StesseCifre(ora, attesi);
        if (!diverse) {
            LeggiDopo(a, filtro, righe, quante);
        }
    });
    // A reading that fails halfway may already have added rows; cutting back to the earlier length
    // leaves `righe` with the rows it came with, and `cambiata` is not set.
    if (!e.ok()) {
        righe.Tronca(tenute);
        return e;
    }
    cambiata = diverse;
    return e;
}

ErroreDB CaricaSelezione(Contesto& c, const Filtro& filtro, RigheMovimenti& righe, Totali& totali) {
    RigheMovimenti lette;
    const ErroreDB e = PercorriSelezione(
        c, filtro, [&] { lette.clear(); },
        [&](const CelleMovimento& celle) { lette.Aggiungi(celle); }, totali);
    righe = e.ok() ? std::move(lette) : RigheMovimenti();
    return e;
}

ErroreDB CaricaMovimenti(Contesto& c, const Filtro& filtro, RigheMovimenti& righe) {
    Totali totali;
    return CaricaSelezione(c, filtro, righe, totali);
}

namespace {
// The summary's count and totals of the selection, in one read transaction; `risposto` false
// when it cannot answer. The count needs no exact amounts.
ErroreDB DalRiepilogo(Contesto& c, const Filtro& filtro, bool soloNumero, Totali& letti,
                      bool& risposto) {
    risposto = false;
    // Asked before a transaction is opened: a filter the summary cannot answer costs no access to
    // the archive here.
    if (!RiepilogoRisponde(filtro)) {
        return {};
    }
    return Opera(c, Modo::Lettura, [&](Archivio& a) {
        SommeRiepilogo s;
        // Inexact amounts rule out the summary's sums but not its count, so a request for the
        // number alone accepts them.
        risposto = SommeDalRiepilogo(a, filtro, s) && (soloNumero || s.inesatti == 0);
        if (risposto) {
            ImpostaTotali(letti, s.numero, s.Incassi(), s.Pagamenti());
        }
    });
}

// From the summary, else from the reading of the rows.
ErroreDB Conta(Contesto& c, const Filtro& filtro, bool soloNumero, Totali& letti) {
    bool risposto = false;
    const ErroreDB e = DalRiepilogo(c, filtro, soloNumero, letti, risposto);
    // An error ends the work here. Only a summary that cannot answer leads to the slower walk
    // through the rows.
    if (!e.ok() || risposto) {
        return e;
    }
    return PercorriSelezione(c, filtro, {}, {}, letti);
}
}  // namespace

ErroreDB RileggiMovimenti(Contesto& c, const Filtro& filtro, const QList<qint64>& chiavi,
                          RigheMovimenti& righe) {
    // The filter is applied together with the keys, so a movement that no longer matches it is
    // missing from the result. The query sets no order: callers must place each row themselves.
    const Condizioni cond = QuerySelezione(filtro);
    RigheMovimenti lette;
    const ErroreDB e = Opera(c, Modo::Lettura, [&](Archivio& a) {
        lette.clear();
        // By the primary key, a few hundred at a time: the instalments of a movement are many
        // keys, and an engine takes only so many parameters at once.
        constexpr qsizetype PerVolta = 500;
        // With 1200 keys there are three queries, of 500, 500 and 200 keys, all in one
        // transaction. Without keys no query is run and the result is empty.
        for (qsizetype inizio = 0; inizio < chiavi.size(); inizio += PerVolta) {
            const QList<qint64> parte = chiavi.mid(inizio, PerVolta);
            QStringList segni;
            // The filter's values come first because its placeholders stand before the list of
            // keys in the text of the query.
            QVariantList parametri = cond.parametri;
            for (const qint64 k : parte) {
                segni << QStringLiteral("?");
                parametri << k;
            }
            Lettura q(
                a,
                SqlGriglia() + cond.sql +
                    QStringLiteral(" AND Indice IN (%1)").arg(segni.join(QStringLiteral(", "))),
                parametri);
            CelleMovimento celle;
            while (q.Avanti()) {
                LeggiCelle(q, celle);
                lette.Aggiungi(celle);
            }
        }
    });
    righe = e.ok() ? std::move(lette) : RigheMovimenti();
    return e;
}

// Writes just the count and its text, leaving the amounts in `totali` alone; CalcolaTotali does
// the reverse. Calling both fills everything, but in two separate readings, between which the
// archive may change.
ErroreDB CalcolaTotaleMovimenti(Contesto& c, const Filtro& filtro, Totali& totali) {
    Totali letti;
    const ErroreDB e = Conta(c, filtro, true, letti);
    if (e.ok()) {
        totali.numero = letti.numero;
        totali.TotaleMovimenti = letti.TotaleMovimenti;
    }
    return e;
}

ErroreDB CalcolaTotali(Contesto& c, const Filtro& filtro, Totali& totali) {
    Totali letti;
    const ErroreDB e = Conta(c, filtro, false, letti);
    if (e.ok()) {
        totali.incassi = letti.incassi;
        totali.pagamenti = letti.pagamenti;
        totali.TotaleIncassi = letti.TotaleIncassi;
        totali.TotalePagamenti = letti.TotalePagamenti;
        totali.Saldo = letti.Saldo;
    }
    return e;
}

// Starts the running sums from the totals read. The texts are taken over as they are, so Scrivi is
// not needed until a movement comes or goes.
void TotaliMostrati::Imposta(const Totali& letti) {
    totali_ = letti;
    incassi_ = SommaImporti::Da(letti.incassi);
    pagamenti_ = SommaImporti::Da(letti.pagamenti);
}

void TotaliMostrati::Aggiungi(double incasso, double pagamento) {
    ++totali_.numero;
    incassi_.Aggiungi(incasso);
    pagamenti_.Aggiungi(pagamento);
    Scrivi();
}

// Takes a movement out by adding its amounts with the sign turned, so the same sums serve both
// directions. The caller must pass the amounts that were counted, not the movement's new ones.
void TotaliMostrati::Togli(double incasso, double pagamento) {
    --totali_.numero;
    incassi_.Aggiungi(-incasso);
    pagamenti_.Aggiungi(-pagamento);
    Scrivi();
}

void TotaliMostrati::Scrivi() {
    ImpostaTotali(totali_, totali_.numero, incassi_.Valore(), pagamenti_.Valore());
}

// Brings the grid and totals up to date after a change without loading the selection again: the
// movements in `tolte` leave, then those in `lette` enter with the values now in the archive. An
// edited movement is in both lists, so it can move to a new place in the order.
ErroreDB AggiornaDalCambio(Contesto& c, const Filtro& filtro, const QList<qint64>& tolte,
                           const QList<qint64>& lette, const RigheMovimenti& come,
                           ModelloMovimenti& modello, TotaliMostrati& totali, qsizetype& fuori) {
    RigheMovimenti mostrate;
    // The archive is read before anything is altered, so a failed reading leaves the model and the
    // totals untouched.
    if (const ErroreDB e = RileggiMovimenti(c, filtro, lette, mostrate); !e.ok()) {
        return e;
    }
    QSet<qint64> fatte;
    for (const qint64 k : tolte) {
        // Keys start at 1 in the grid's query, and a key listed twice must be taken out once.
        if (k <= 0 || fatte.contains(k)) {
            continue;
        }
        fatte.insert(k);
        const RigheMovimenti& righe = modello.Righe();
        const qsizetype riga = righe.Trova(k, filtro, &come);
        if (riga >= 0) {
            // The amounts must be read before the row is removed, since afterwards the same row
            // number names another movement.
            totali.Togli(righe.Incasso(riga), righe.Pagamento(riga));
            modello.Togli(static_cast<int>(riga));
        }
    }
    for (qsizetype i = 0; i < mostrate.size(); ++i) {
        modello.Inserisci(mostrate, i, filtro);
        totali.Aggiungi(mostrate.Incasso(i), mostrate.Pagamento(i));
    }
    // Counts the movements asked for that did not come back, for instance because they no longer
    // match the filter: 3 asked and 2 returned give 1.
    fuori = lette.size() - mostrate.size();
    // Without this the next page would compare the summary with the old totals and report the
    // window's own change as someone else's.
    modello.SeguiTotali(totali.Valore());
    return {};
}

// ---------------------------------------------------------------------------------------------
// The grid's model

void ModelloMovimenti::Imposta(RigheMovimenti righe) {
    beginResetModel();
    righe_ = std::move(righe);
    // Without a context nothing more can be read: the rows given are the whole selection, and
    // Carica returns at once.
    contesto_ = nullptr;
    totale_ = righeModello_ = righe_.size();
    mancanteChiesta_ = -1;
    // A refill shows no highlighted row: the row number now names another movement.
    evidenziata_ = -1;
    endResetModel();
}

void ModelloMovimenti::ImpostaPrime(Contesto& c, const Filtro& filtro, RigheMovimenti prime,
                                    const Totali& totali) {
    beginResetModel();
    righe_ = std::move(prime);
    // Just the address is kept, for reading later pages, so the context must outlive its use by
    // this model.
    contesto_ = &c;
    filtro_ = filtro;
    attesi_ = totali;
    // The view is told the full count at once, so its scroll bar has the right length from the
    // start. With 200 rows held out of 5000, rows 200 to 4999 exist for the view but show empty
    // cells until they are read. The larger of the two numbers is taken so that no row held is
    // hidden.
    totale_ = righeModello_ = std::max<qsizetype>(totali.numero, righe_.size());
    mancanteChiesta_ = -1;
    evidenziata_ = -1;
    endResetModel();
}

ModelloMovimenti::EsitoLettura ModelloMovimenti::CaricaFino(int riga, ErroreDB* errore) {
    if (riga < righe_.size()) {
        return EsitoLettura::Letta;
    }
    // Reads up to the row asked for and one page beyond it. With 200 rows held and row 500 wanted,
    // that is 301 rows plus the page.
    return Carica(riga + 1 - righe_.size() + righePerPagina_, errore);
}

ModelloMovimenti::EsitoLettura ModelloMovimenti::CaricaTutte(ErroreDB* errore) {
    return Carica(-1, errore);
}

// Reads the next `quante` rows, or all that remain when negative, and brings the view's row count
// into line. Three numbers must agree at the end: rows held in righe_, rows of the selection in
// totale_ and rows announced to the view in righeModello_.
ModelloMovimenti::EsitoLettura ModelloMovimenti::Carica(qsizetype quante, ErroreDB* errore) {
    if (contesto_ == nullptr || righe_.size() >= totale_) {
        return EsitoLettura::Letta;
    }
    const qsizetype prima = righe_.size();
    bool cambiata = false;
    const ErroreDB e = LeggiSeguito(*contesto_, filtro_, attesi_, quante, righe_, cambiata);
    if (errore != nullptr) {
        *errore = e;
    }
    // A finished attempt allows unread rows to be asked for again by data(), whatever its outcome.
    mancanteChiesta_ = -1;
    if (!e.ok()) {
        // The rows not read are not left standing empty as if they were movements.
        if (righeModello_ > prima) {
            beginRemoveRows({}, static_cast<int>(prima), static_cast<int>(righeModello_) - 1);
            righeModello_ = prima;
            endRemoveRows();
        }
        return EsitoLettura::Fallita;
    }
    // Rows and counts stay as they were; it is up to the caller to load the selection afresh.
    if (cambiata) {
        return EsitoLettura::Cambiata;
    }
    // Fewer rows than the summary counted (it cannot be, in one snapshot): only those are shown.
    if (quante < 0 || righe_.size() - prima < quante) {
        totale_ = std::min(totale_, righe_.size());
    }
    if (righeModello_ > totale_) {
        beginRemoveRows({}, static_cast<int>(totale_), static_cast<int>(righeModello_) - 1);
        righeModello_ = totale_;
        endRemoveRows();
    }
    const qsizetype mostrate = righeModello_;
    if (mostrate < totale_) {
        // The rows taken away by a failed reading come back.
        beginInsertRows({}, static_cast<int>(mostrate), static_cast<int>(totale_) - 1);
        righeModello_ = totale_;
        endInsertRows();
    }
    // Rows the view already had as empty cells need a change signal; those just inserted are drawn
    // anyway. With 200 rows held before, 300 now and 5000 announced, rows 200 to 299 are
    // signalled.
    const qsizetype cambiate = std::min(righe_.size(), mostrate);
    if (cambiate > prima) {
        Q_EMIT dataChanged(index(static_cast<int>(prima), 0),
                           index(static_cast<int>(cambiate) - 1, NumeroColonne - 1));
    }
    return EsitoLettura::Letta;
}

void ModelloMovimenti::SeguiTotali(const Totali& totali) {
    attesi_ = totali;
}

void ModelloMovimenti::Ordina(Filtro::Colonna colonna, bool decrescente) {
    // Sorting a part would put rows in an order the unread ones do not follow, so nothing happens
    // until the selection is complete.
    if (!Completa()) {
        return;
    }
    beginResetModel();
    righe_.Ordina(colonna, decrescente);
    // The row numbers now name other movements.
    evidenziata_ = -1;
    endResetModel();
}

// Puts the movement in its place and returns its row. Qt needs the row number before the data
// changes, so the place is found first and the insertion repeats the same search.
int ModelloMovimenti::Inserisci(const RigheMovimenti& da, qsizetype i, const Filtro& ordine) {
    const auto riga = static_cast<int>(righe_.Posto(da, i, ordine));
    // Past the last row held, the true place is unknown while others are still unread: storing the
    // movement here could put it ahead of rows that precede it.
    if (!Completa() && riga >= righe_.size()) {
        // Its place is among the rows not read yet: it is counted, and read with them.
        const bool mostrate = righeModello_ == totale_;
        ++totale_;
        // After a failed reading the view shows fewer rows than totale_; then only the total
        // grows, and the next successful reading announces the row along with the others.
        if (mostrate) {
            beginInsertRows({}, static_cast<int>(righeModello_), static_cast<int>(righeModello_));
            ++righeModello_;
            endInsertRows();
        }
        return riga;
    }
    beginInsertRows({}, riga, riga);
    righe_.Inserisci(da, i, ordine);
    ++totale_;
    ++righeModello_;
    // The highlight follows its movement: with row 5 highlighted, an insertion at 3 or at 5 itself
    // moves it to 6.
    if (evidenziata_ >= riga) {
        ++evidenziata_;
    }
    endInsertRows();
    return riga;
}

void ModelloMovimenti::Togli(int riga) {
    if (riga < 0 || riga >= rowCount()) {
        return;
    }
    beginRemoveRows({}, riga, riga);
    // A row announced but not yet read has nothing stored, so this call does nothing for it; the
    // counts below still go down.
    righe_.Togli(riga);
    --totale_;
    --righeModello_;
    if (evidenziata_ == riga) {
        evidenziata_ = -1;
    } else if (evidenziata_ > riga) {
        --evidenziata_;
    }
    endRemoveRows();
}

// A row out of range clears the highlight. The row losing it and the row gaining it are both
// redrawn, text colour included, because data() leaves a highlighted row's text in the ordinary
// colour.
void ModelloMovimenti::ImpostaEvidenziata(int riga) {
    if (riga < 0 || riga >= rowCount()) {
        riga = -1;
    }
    if (riga == evidenziata_) {
        return;
    }
    const int vecchia = evidenziata_;
    evidenziata_ = riga;
    for (const int r : {vecchia, riga}) {
        if (r >= 0) {
            Q_EMIT dataChanged(index(r, 0), index(r, NumeroColonne - 1),
                               {Qt::BackgroundRole, Qt::ForegroundRole});
        }
    }
}

QColor ModelloMovimenti::ColoreUrgenza(Urgenza urgenza) {
    switch (urgenza) {
        case Urgenza::Scaduto:
            return {210, 0, 0};
        case Urgenza::InScadenza:
            return {200, 95, 0};
        case Urgenza::Nessuna:
            break;
    }
    // An invalid colour means no colour of its own; data() turns it into an empty value and the
    // view uses its default.
    return {};
}

void ModelloMovimenti::ImpostaScadenze(const QDate& oggi, int giorniPreavviso) {
    if (oggi == oggi_ && giorniPreavviso == giorniPreavviso_) {
        return;
    }
    oggi_ = oggi;
    giorniPreavviso_ = giorniPreavviso;
    if (rowCount() > 0) {
        // A new date or notice period can alter the urgency of many rows at once, so the whole
        // table is signalled, but just for the two roles that depend on it.
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, NumeroColonne - 1),
                           {Qt::ForegroundRole, RuoloUrgenza});
    }
}

void ModelloMovimenti::ImpostaGrigioChiusi(bool grigio) {
    if (grigio == grigioChiusi_) {
        return;
    }
    grigioChiusi_ = grigio;
    if (rowCount() > 0) {
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, NumeroColonne - 1),
                           {Qt::ForegroundRole});
    }
}

Urgenza ModelloMovimenti::UrgenzaRiga(int riga) const {
    // Until a valid current date is set nothing is urgent, and neither is a row not read yet,
    // whose due date is unknown.
    if (!oggi_.isValid() || riga < 0 || riga >= righe_.size()) {
        return Urgenza::Nessuna;
    }
    return UrgenzaMovimento(righe_.DataScadenza(riga), righe_.Chiuso(riga), oggi_,
                            giorniPreavviso_);
}

int ModelloMovimenti::rowCount(const QModelIndex& parent) const {
    // A table has no rows below its cells. The count returned below includes rows announced but
    // not yet read, so it may exceed righe_.size().
    if (parent.isValid()) {
        return 0;
    }
    return static_cast<int>(righeModello_);
}

int ModelloMovimenti::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : NumeroColonne;
}

QVariant ModelloMovimenti::data(const QModelIndex& indice, int ruolo) const {
    if (!indice.isValid() || indice.row() < 0 || indice.row() >= rowCount()) {
        return {};
    }
    if (indice.row() >= righe_.size()) {
        // A repaint asks for many cells of the same unread rows. Remembering the highest row
        // requested keeps it to one signal per new row: after row 230, asking again for 210 to 230
        // sends nothing. Carica resets the mark once it has tried to read.
        if (indice.row() > mancanteChiesta_) {
            mancanteChiesta_ = indice.row();
            // Not read here: a paint is asking, and a reading may wait for a busy archive.
            QMetaObject::invokeMethod(
                const_cast<ModelloMovimenti*>(this),
                [this, riga = indice.row()] {
                    Q_EMIT const_cast<ModelloMovimenti*>(this)->RigaMancante(riga);
                },
                Qt::QueuedConnection);
        }
        return {};
    }
    switch (ruolo) {
        case Qt::DisplayRole:
        case Qt::EditRole:
            return righe_.Cella(indice.row(), indice.column());
        case Qt::TextAlignmentRole:
            // Every cell of a row on one baseline: the amounts stand at the bottom right, so the
            // texts stand at the bottom too (centred, they sat a few pixels higher).
            if (indice.column() == ColPagamento || indice.column() == ColIncasso) {
                return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignBottom));
            }
            return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignBottom));
        case Qt::ToolTipRole: {
            // A text too long for its column ends in "…", an amount may shrink its type: the
            // tooltip reads the whole of either.
            const QVariant cella = righe_.Cella(indice.row(), indice.column());
            if (indice.column() != ColChiuso && !cella.toString().isEmpty()) {
                return cella;
            }
            return {};
        }
        case Qt::BackgroundRole:
            if (indice.row() == evidenziata_) {
                return QColor(192, 192, 255);
            }
            return {};
        case Qt::ForegroundRole: {
            // The highlighted row keeps the ordinary black text: orange on its light blue reads
            // poorly, and its due date stands in the entry row above anyway.
            if (indice.row() == evidenziata_) {
                return {};
            }
            // Closed movements turn grey in every column before urgency is considered, so this
            // colour wins over the due date's.
            if (grigioChiusi_ && righe_.Chiuso(indice.row())) {
                return ColoreChiuso();
            }
            // The due date says it; a receipt's amount too, as the money expected and late.
            const bool colorata = indice.column() == ColData || (indice.column() == ColIncasso &&
                                                                 righe_.Incasso(indice.row()) != 0);
            const QColor colore = colorata ? ColoreUrgenza(UrgenzaRiga(indice.row())) : QColor();
            return colore.isValid() ? QVariant(colore) : QVariant();
        }
        case RuoloUrgenza:
            return static_cast<int>(UrgenzaRiga(indice.row()));
        default:
            return {};
    }
}

// Titles are given for the columns; row headers and other roles go to Qt's own answer. The key
// column has an empty title.
QVariant ModelloMovimenti::headerData(int sezione, Qt::Orientation orientamento, int ruolo) const {
    if (orientamento != Qt::Horizontal || ruolo != Qt::DisplayRole) {
        return QAbstractTableModel::headerData(sezione, orientamento, ruolo);
    }
    switch (sezione) {
        case ColIndice:
            return QString();
        case ColData:
            return QStringLiteral("Data Scad.");
        case ColDescrizione:
            return QStringLiteral("Descrizione");
        case ColCliFor:
            return QStringLiteral("Cliente/Fornitore");
        case ColRiferimento:
            return QStringLiteral("Riferimento");
        case ColModalita:
            return QStringLiteral("Mod. Pagamento");
        case ColPagamento:
            return QStringLiteral("Pagamento");
        case ColIncasso:
            return QStringLiteral("Incasso");
        case ColStato:
            return QStringLiteral("Stato");
        case ColChiuso:
            return QStringLiteral("Chiuso");
        default:
            return {};
    }
}
