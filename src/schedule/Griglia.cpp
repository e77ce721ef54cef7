#include "schedule/Griglia.h"

#include <QColor>
#include <cmath>
#include <string>
#include <string_view>
#include <unordered_map>

#include "archive/Archivio.h"
#include "archive/Lettura.h"
#include "core/Contesto.h"
#include "core/DateImporti.h"
#include "core/SommaCompensata.h"

namespace {
void ImpostaImporti(Totali& t, double incassi, double pagamenti) {
    t.incassi = incassi;
    t.pagamenti = pagamenti;
    t.TotaleIncassi = FormattaTotale(incassi);
    t.TotalePagamenti = FormattaTotale(pagamenti);
    // The balance is taken from the totals as shown, so it always agrees with the two boxes.
    t.Saldo = QStringLiteral("€ ") +
              FormattaImporto(LeggiImporto(t.TotaleIncassi) - LeggiImporto(t.TotalePagamenti));
}

const QString BaseGriglia = QStringLiteral(
    "SELECT Indice, DataScadenza, Descrizione, CliFor, Riferimento, ModalitaPagamento, "
    "Pagamento, Incasso, Stato, Chiuso FROM TabellaMovimenti WHERE Indice > 0");

// The same customer, method, state, date or amount recurs on thousands of rows: every row holds
// one shared copy of its text instead of its own, so a million rows cost little more than the
// distinct values they show. A value is recognised by its stored bytes, before any conversion.
struct HashByte {
    using is_transparent = void;
    std::size_t operator()(std::string_view v) const { return std::hash<std::string_view>{}(v); }
};

class TestiCondivisi {
  public:
    QString Testo(QByteArrayView byte) {
        if (byte.isEmpty()) {
            return {};
        }
        if (!attivo_) {
            return QString::fromUtf8(byte);
        }
        ++letti_;
        const std::string_view chiave(byte.data(), static_cast<std::size_t>(byte.size()));
        if (const auto trovato = testi_.find(chiave); trovato != testi_.end()) {
            return trovato->second;
        }
        QString testo = QString::fromUtf8(byte);
        testi_.emplace(std::string(chiave), testo);
        // A column whose values are mostly distinct (descriptions, references) gains nothing from
        // sharing: stop paying for the lookups.
        if (letti_ >= 1024 && static_cast<qsizetype>(testi_.size()) * 2 > letti_) {
            attivo_ = false;
            testi_ = {};
        }
        return testo;
    }

  private:
    std::unordered_map<std::string, QString, HashByte, std::equal_to<>> testi_;
    qsizetype letti_ = 0;
    bool attivo_ = true;
};

class Condivisi {
  public:
    TestiCondivisi Descrizione, CliFor, Riferimento, ModalitaPagamento, Stato;

    // 'YYYY-MM-DD' as dd/MM/yyyy, by moving characters: the stored text is always well formed.
    QString Data(QByteArrayView iso) {
        if (iso.size() != 10) {
            return QString::fromUtf8(iso);
        }
        const auto cifra = [&](int i) { return static_cast<int>(iso[i] - '0'); };
        const int chiave = ((cifra(0) * 10 + cifra(1)) * 10 + cifra(2)) * 10 + cifra(3);
        const int giorno =
            (chiave * 100 + cifra(5) * 10 + cifra(6)) * 100 + cifra(8) * 10 + cifra(9);
        auto trovato = date_.find(giorno);
        if (trovato == date_.end()) {
            const char c[10] = {iso[8], iso[9], '/',    iso[5], iso[6],
                                '/',    iso[0], iso[1], iso[2], iso[3]};
            trovato = date_.emplace(giorno, QString::fromLatin1(c, 10)).first;
        }
        return trovato->second;
    }

    // Amount text, empty for an amount that shows as 0,00.
    QString Importo(double importo) {
        if (importo == 0) {
            return {};
        }
        if (!importiAttivi_) {
            return Testo(importo);
        }
        ++importiLetti_;
        auto trovato = importi_.find(importo);
        if (trovato == importi_.end()) {
            trovato = importi_.emplace(importo, Testo(importo)).first;
            if (importiLetti_ >= 1024 &&
                static_cast<qsizetype>(importi_.size()) * 2 > importiLetti_) {
                importiAttivi_ = false;
                QString testo = trovato->second;
                importi_ = {};
                return testo;
            }
        }
        return trovato->second;
    }

  private:
    static QString Testo(double importo) {
        QString testo = FormattaImporto(importo);
        if (testo == QLatin1String("0,00")) {
            testo.clear();
        }
        return testo;
    }

    std::unordered_map<int, QString> date_;
    std::unordered_map<double, QString> importi_;
    qsizetype importiLetti_ = 0;
    bool importiAttivi_ = true;
};

// The two sums walked over the selection in the grid's own order with the same compensated
// sum as the refresh, so the totals alone are exactly those the refresh shows: the engine's own
// sum() adds naively and can lose cents beside a very large amount.
void LeggiSomme(Archivio& a, const Filtro& filtro, const Condizioni& cond, Totali& t) {
    SommaCompensata incassi;
    SommaCompensata pagamenti;
    Lettura q(a,
              QStringLiteral("SELECT Pagamento, Incasso FROM TabellaMovimenti WHERE Indice > 0") +
                  cond.sql + OrdineGriglia(filtro),
              cond.parametri);
    while (q.Avanti()) {
        pagamenti.Aggiungi(q.Reale(0));
        incassi.Aggiungi(q.Reale(1));
    }
    ImpostaImporti(t, incassi.Valore(), pagamenti.Valore());
}

qint64 Conta(Archivio& a, const Condizioni& cond) {
    return a
        .Valore(QStringLiteral("SELECT count(*) FROM TabellaMovimenti WHERE Indice > 0") + cond.sql,
                cond.parametri)
        .toLongLong();
}
}  // namespace

ErroreDB CaricaSelezione(Contesto& c, const Filtro& filtro, std::vector<RigaMovimento>& righe,
                         Totali& totali) {
    righe.clear();
    const Condizioni cond = QuerySelezione(filtro);
    std::vector<RigaMovimento> lette;
    Totali contati;
    const ErroreDB e = Opera(c, Modo::Lettura, [&](Archivio& a) {
        lette.clear();
        Condivisi condivisi;
        SommaCompensata incassi;
        SommaCompensata pagamenti;
        Lettura q(a, BaseGriglia + cond.sql + OrdineGriglia(filtro), cond.parametri);
        while (q.Avanti()) {
            RigaMovimento& r = lette.emplace_back();
            r.Indice = q.Intero(0);
            r.DataScadenza = condivisi.Data(q.Byte(1));
            r.Descrizione = condivisi.Descrizione.Testo(q.Byte(2));
            r.CliFor = condivisi.CliFor.Testo(q.Byte(3));
            r.Riferimento = condivisi.Riferimento.Testo(q.Byte(4));
            r.ModalitaPagamento = condivisi.ModalitaPagamento.Testo(q.Byte(5));
            const double pagamento = q.Reale(6);
            const double incasso = q.Reale(7);
            r.Pagamento = condivisi.Importo(pagamento);
            r.Incasso = condivisi.Importo(incasso);
            r.Stato = condivisi.Stato.Testo(q.Byte(8));
            r.Chiuso = static_cast<int>(q.Intero(9));
            pagamenti.Aggiungi(pagamento);
            incassi.Aggiungi(incasso);
        }
        contati.numero = static_cast<qint64>(lette.size());
        contati.TotaleMovimenti = QString::number(contati.numero);
        ImpostaImporti(contati, incassi.Valore(), pagamenti.Valore());
    });
    if (e.ok()) {
        lette.shrink_to_fit();
        righe.swap(lette);
        totali = contati;
    }
    return e;
}

ErroreDB CaricaMovimenti(Contesto& c, const Filtro& filtro, std::vector<RigaMovimento>& righe) {
    Totali totali;
    return CaricaSelezione(c, filtro, righe, totali);
}

ErroreDB CalcolaTotaleMovimenti(Contesto& c, const Filtro& filtro, Totali& totali) {
    const Condizioni cond = QuerySelezione(filtro);
    qint64 numero = 0;
    const ErroreDB e = Opera(c, Modo::Lettura, [&](Archivio& a) { numero = Conta(a, cond); });
    if (e.ok()) {
        totali.numero = numero;
        totali.TotaleMovimenti = QString::number(numero);
    }
    return e;
}

ErroreDB CalcolaTotali(Contesto& c, const Filtro& filtro, Totali& totali) {
    const Condizioni cond = QuerySelezione(filtro);
    Totali letti = totali;
    const ErroreDB e =
        Opera(c, Modo::Lettura, [&](Archivio& a) { LeggiSomme(a, filtro, cond, letti); });
    if (e.ok()) {
        totali = letti;
    }
    return e;
}

void ModelloMovimenti::Imposta(std::vector<RigaMovimento> righe) {
    beginResetModel();
    righe_ = std::move(righe);
    // A refill shows no highlighted row: the row number now names another movement.
    evidenziata_ = -1;
    endResetModel();
}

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
            Q_EMIT dataChanged(index(r, 0), index(r, NumeroColonne - 1), {Qt::BackgroundRole});
        }
    }
}

int ModelloMovimenti::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(righe_.size());
}

int ModelloMovimenti::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : NumeroColonne;
}

QVariant ModelloMovimenti::data(const QModelIndex& indice, int ruolo) const {
    if (!indice.isValid() || indice.row() < 0 || indice.row() >= rowCount()) {
        return {};
    }
    const RigaMovimento& r = righe_[static_cast<std::size_t>(indice.row())];
    switch (ruolo) {
        case Qt::DisplayRole:
        case Qt::EditRole:
            switch (indice.column()) {
                case ColIndice:
                    return r.Indice;
                case ColData:
                    return r.DataScadenza;
                case ColDescrizione:
                    return r.Descrizione;
                case ColCliFor:
                    return r.CliFor;
                case ColRiferimento:
                    return r.Riferimento;
                case ColModalita:
                    return r.ModalitaPagamento;
                case ColPagamento:
                    return r.Pagamento;
                case ColIncasso:
                    return r.Incasso;
                case ColStato:
                    return r.Stato;
                case ColChiuso:
                    return r.Chiuso;
                default:
                    return {};
            }
        case Qt::TextAlignmentRole:
            if (indice.column() == ColPagamento || indice.column() == ColIncasso) {
                return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignBottom));
            }
            return {};
        case Qt::BackgroundRole:
            if (indice.row() == evidenziata_) {
                return QColor(192, 192, 255);
            }
            return {};
        default:
            return {};
    }
}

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
