#include "schedule/Griglia.h"

#include <QColor>
#include <QHash>
#include <QSet>
#include <QSqlQuery>

#include "archive/Archivio.h"
#include "core/Contesto.h"
#include "schedule/DateImporti.h"

namespace {
const QString BaseGriglia = QStringLiteral(
    "SELECT Indice, DataScadenza, Descrizione, CliFor, Riferimento, ModalitaPagamento, "
    "Pagamento, Incasso, Stato, Chiuso FROM TabellaMovimenti WHERE Indice > 0");

// The same customer, method, state, date or amount recurs on thousands of rows: every row holds
// one shared copy of its text instead of its own, so a million rows cost little more than the
// distinct values they show.
class TestiCondivisi {
  public:
    QString Testo(const QVariant& valore) {
        QString testo = valore.toString();
        if (testo.isEmpty()) {
            return {};
        }
        if (!attivo_) {
            return testo;
        }
        ++letti_;
        const auto trovato = testi_.constFind(testo);
        if (trovato != testi_.cend()) {
            return *trovato;
        }
        testi_.insert(testo);
        // A column whose values are mostly distinct (descriptions, references) gains nothing from
        // sharing: stop paying for the lookups.
        if (letti_ >= 1024 && testi_.size() * 2 > letti_) {
            attivo_ = false;
            testi_ = {};
        }
        return testo;
    }

  private:
    QSet<QString> testi_;
    qsizetype letti_ = 0;
    bool attivo_ = true;
};

class Condivisi {
  public:
    TestiCondivisi Descrizione, CliFor, Riferimento, ModalitaPagamento, Stato;

    // 'YYYY-MM-DD' as dd/MM/yyyy, by moving characters: the stored text is always well formed.
    QString Data(const QVariant& valore) {
        const QString iso = valore.toString();
        if (iso.size() != 10) {
            return iso;
        }
        auto trovato = date_.constFind(iso);
        if (trovato == date_.cend()) {
            const QChar c[10] = {iso[8], iso[9], u'/',   iso[5], iso[6],
                                 u'/',   iso[0], iso[1], iso[2], iso[3]};
            trovato = date_.insert(iso, QString(c, 10));
        }
        return *trovato;
    }

    // Amount text, empty for an amount that shows as 0,00.
    QString Importo(const QVariant& valore) {
        const double importo = valore.toDouble();
        if (importo == 0) {
            return {};
        }
        auto trovato = importi_.constFind(importo);
        if (trovato == importi_.cend()) {
            QString testo = FormattaImporto(importo);
            if (testo == QLatin1String("0,00")) {
                testo.clear();
            }
            trovato = importi_.insert(importo, testo);
        }
        return *trovato;
    }

  private:
    QHash<QString, QString> date_;
    QHash<double, QString> importi_;
};

void LeggiSomme(Archivio& a, const Condizioni& cond, Totali& t) {
    // One pass over the selection; the zero amounts are left out of each sum, which changes
    // nothing but makes a sum over no amount at all come back null, that is 0.
    QSqlQuery q = a.Esegui(QStringLiteral("SELECT sum(CASE WHEN Incasso <> 0 THEN Incasso END), "
                                          "sum(CASE WHEN Pagamento <> 0 THEN Pagamento END) "
                                          "FROM TabellaMovimenti WHERE Indice > 0") +
                               cond.sql,
                           cond.parametri);
    double incassi = 0;
    double pagamenti = 0;
    if (q.next()) {
        incassi = q.value(0).isNull() ? 0.0 : q.value(0).toDouble();
        pagamenti = q.value(1).isNull() ? 0.0 : q.value(1).toDouble();
    }
    t.incassi = incassi;
    t.pagamenti = pagamenti;
    t.TotaleIncassi = FormattaTotale(incassi);
    t.TotalePagamenti = FormattaTotale(pagamenti);
    // The balance is taken from the totals as shown, so it always agrees with the two boxes.
    t.Saldo = QStringLiteral("€ ") +
              FormattaImporto(LeggiImporto(t.TotaleIncassi) - LeggiImporto(t.TotalePagamenti));
}

qint64 Conta(Archivio& a, const Condizioni& cond) {
    return a
        .Valore(QStringLiteral("SELECT count(*) FROM TabellaMovimenti WHERE Indice > 0") + cond.sql,
                cond.parametri)
        .toLongLong();
}
}  // namespace

ErroreDB CaricaMovimenti(Contesto& c, const Filtro& filtro, std::vector<RigaMovimento>& righe) {
    righe.clear();
    const Condizioni cond = QuerySelezione(filtro);
    std::vector<RigaMovimento> lette;
    const ErroreDB e = Opera(c, Modo::Lettura, [&](Archivio& a) {
        lette.clear();
        // Counted first in the same transaction, so the rows are reserved once, exactly.
        lette.reserve(static_cast<std::size_t>(Conta(a, cond)));
        Condivisi condivisi;
        QSqlQuery q = a.Esegui(BaseGriglia + cond.sql + OrdineGriglia(filtro), cond.parametri);
        while (q.next()) {
            RigaMovimento& r = lette.emplace_back();
            r.Indice = q.value(0).toLongLong();
            r.DataScadenza = condivisi.Data(q.value(1));
            r.Descrizione = condivisi.Descrizione.Testo(q.value(2));
            r.CliFor = condivisi.CliFor.Testo(q.value(3));
            r.Riferimento = condivisi.Riferimento.Testo(q.value(4));
            r.ModalitaPagamento = condivisi.ModalitaPagamento.Testo(q.value(5));
            r.Pagamento = condivisi.Importo(q.value(6));
            r.Incasso = condivisi.Importo(q.value(7));
            r.Stato = condivisi.Stato.Testo(q.value(8));
            r.Chiuso = q.value(9).toInt();
        }
    });
    if (e.ok()) {
        righe.swap(lette);
    }
    return e;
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
    const ErroreDB e = Opera(c, Modo::Lettura, [&](Archivio& a) { LeggiSomme(a, cond, letti); });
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
