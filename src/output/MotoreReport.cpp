#include "output/MotoreReport.h"

#include <QDate>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QImage>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTextLayout>
#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <unordered_map>

#include "archive/Archivio.h"
#include "archive/Lettura.h"
#include "archive/Schema.h"
#include "core/Contesto.h"
#include "core/DateImporti.h"
#include "core/Salvataggio.h"
#include "core/SommaImporti.h"
#include "output/Formula.h"

namespace {

// "{pagina}", "{pagine}" and "{data}" in a foot text.
QString Sostituisci(QString testo, int pagina, int pagine, const QString& data) {
    // The braces belong to the text searched for, so plain words such as "pagina" in the foot stay
    // as they are. Every occurrence is replaced, not just the first.
    testo.replace(QLatin1String("{pagina}"), QString::number(pagina));
    testo.replace(QLatin1String("{pagine}"), QString::number(pagine));
    testo.replace(QLatin1String("{data}"), data);
    return testo;
}

// A cell's text as it is drawn: measured and laid out once on the device, so that drawing it
// shapes it no more (and a text that recurs, a date or a customer, is not shaped again either).
struct TestoCella {
    QString testo;                          // what is drawn; empty: nothing
    double larghezza;                       // once narrowed, the column's room
    double stretto = 1.0;                   // an amount narrowed to its column
    std::unique_ptr<QTextLayout> disposto;  // none: drawn as a string
};

// Widths told without shaping a text: each character's advance and each pair's adjustment
// (kerning, a ligature) measured once on the device. Their sum is never less than the text's
// width, so that a text it puts inside its column fits there; it is the width itself for a text
// of figures whose pairs the font does not adjust (an amount, a date).
class LarghezzeCaratteri {
  public:
    explicit LarghezzeCaratteri(const QFontMetricsF& metrica) : metrica_(metrica) {
        carattere_.fill(-1);
    }

    // -1 for a text with characters it does not measure (beyond the Latin letters, controls).
    double Stima(const QString& testo, bool& esatta) {
        double larghezza = 0;
        esatta = true;
        char16_t prima = 0;
        for (const QChar ch : testo) {
            const char16_t c = ch.unicode();
            if (c < 0x20 || (c >= 0x7F && c < 0xA0) || c >= Limite) {
                return -1;
            }
            larghezza += Carattere(c);
            esatta = esatta && ((c >= u'0' && c <= u'9') || c == u'.' || c == u',' || c == u'-' ||
                                c == u'/' || c == u' ');
            if (prima != 0) {
                const double coppia = Coppia(prima, c);
                if (std::isnan(coppia)) {
                    return -1;
                }
                if (coppia != 0) {
                    esatta = false;
                }
                larghezza += std::max(coppia, 0.0);
            }
            prima = c;
        }
        return larghezza;
    }

  private:
    static constexpr char16_t Limite = 0x250;  // Latin-1 and the Latin extensions
    static constexpr std::size_t CoppieMassime = 1 << 15;

    double Carattere(char16_t c) {
        double& l = carattere_[c];
        if (l < 0) {
            l = metrica_.horizontalAdvance(QString(QChar(c)));
        }
        return l;
    }

    // The pair's width beyond its two characters'; NaN once too many pairs have been seen.
    double Coppia(char16_t a, char16_t b) {
        const quint32 chiave = (quint32{a} << 16) | b;
        if (const auto trovata = coppie_.find(chiave); trovata != coppie_.end()) {
            return trovata->second;
        }
        if (coppie_.size() >= CoppieMassime) {
            return std::numeric_limits<double>::quiet_NaN();
        }
        const QChar due[2] = {QChar(a), QChar(b)};
        const double scarto =
            metrica_.horizontalAdvance(QString(due, 2)) - Carattere(a) - Carattere(b);
        coppie_.emplace(chiave, scarto);
        return scarto;
    }

    const QFontMetricsF& metrica_;
    std::array<double, Limite> carattere_;
    std::unordered_map<quint32, double> coppie_;
};

// A text that a layout draws exactly where QPainter::drawText(QPointF, ...) puts it: no tab, line
// break or other control character, which a layout would treat otherwise.
bool TestoSemplice(const QString& testo) {
    for (const QChar c : testo) {
        const char16_t u = c.unicode();
        if (u < 0x20 || (u >= 0x7F && u < 0xA0) || u == 0x2028 || u == 0x2029) {
            return false;
        }
    }
    return true;
}

// Measures a cell's text for a column `posto` wide. A text longer than its column ends in "…"
// inside it: a column never spills over the next one nor off the page. An amount is never cut
// (123.456.789,… reads as no figure at all): it is narrowed to its column instead.
//
// A text drawn once (most descriptions, references and amounts are distinct) is best shaped
// once, by the drawing itself: when its width can be told from its characters it is drawn as a
// string, as drawText would have drawn it after measuring it. A text that is kept for the cells
// that repeat it is laid out once, and drawn from that layout each time.
std::unique_ptr<TestoCella> MisuraCella(QString testo, const ColonnaReport& col, double posto,
                                        bool tenuto, LarghezzeCaratteri& larghezze,
                                        const QFont& font, const QFontMetricsF& metrica,
                                        QPaintDevice* dispositivo, Qt::LayoutDirection direzione) {
    auto t = std::make_unique<TestoCella>();
    if (testo.isEmpty()) {
        t->larghezza = 0;
        return t;
    }
    if (!tenuto) {
        bool esatta = false;
        const double stima = larghezze.Stima(testo, esatta);
        const bool aSinistra = !(col.allineamento & (Qt::AlignRight | Qt::AlignHCenter));
        if (stima >= 0 && stima <= posto && (aSinistra || esatta)) {
            t->larghezza = stima;
            t->testo = std::move(testo);
            return t;
        }
    }
    std::unique_ptr<QTextLayout> disposto;
    if (TestoSemplice(testo)) {
        disposto = std::make_unique<QTextLayout>(testo, font, dispositivo);
        QTextOption opzione(Qt::AlignLeft | Qt::AlignAbsolute);
        opzione.setWrapMode(QTextOption::NoWrap);
        opzione.setTextDirection(direzione);
        disposto->setTextOption(opzione);
        disposto->setCacheEnabled(true);
        disposto->beginLayout();
        QTextLine linea = disposto->createLine();
        linea.setLineWidth(posto);
        disposto->endLayout();
        t->larghezza = linea.horizontalAdvance();
    } else {
        t->larghezza = metrica.horizontalAdvance(testo);
    }
    if (t->larghezza > posto && col.formato == FormatoColonna::Importo) {
        t->stretto = posto / t->larghezza;
        t->larghezza = posto;
    } else if (t->larghezza > posto) {
        // Cut texts are few: drawn as strings.
        disposto.reset();
        testo = metrica.elidedText(testo, Qt::ElideRight, posto);
        t->larghezza = metrica.horizontalAdvance(testo);
    }
    t->testo = std::move(testo);
    t->disposto = std::move(disposto);
    return t;
}

// Draws a measured text with its baseline starting at `punto`.
void DisegnaCella(QPainter& p, const TestoCella& t, const QPointF& punto) {
    if (t.stretto < 1.0) {
        p.save();
        p.translate(punto);
        p.scale(t.stretto, 1.0);
        if (t.disposto) {
            const QTextLine linea = t.disposto->lineAt(0);
            linea.draw(&p, QPointF(0, -linea.ascent()));
        } else {
            p.drawText(QPointF(0, 0), t.testo);
        }
        p.restore();
    } else if (t.disposto) {
        const QTextLine linea = t.disposto->lineAt(0);
        linea.draw(&p, QPointF(punto.x(), punto.y() - linea.ascent()));
    } else {
        p.drawText(punto, t.testo);
    }
}

// The measured texts of one column by the key of their cells, while the column shows that its
// texts recur: a column of mostly distinct texts (descriptions, references, amounts) is soon
// left to measure each cell, and no column keeps more than a few thousand texts.
class TestiColonna {
  public:
    const TestoCella* Trova(quint64 chiave) {
        if (!attiva_) {
            return nullptr;
        }
        ++cercati_;
        if (const auto trovato = testi_.find(chiave); trovato != testi_.end()) {
            ++trovati_;
            return trovato->second.get();
        }
        return nullptr;
    }

    // Whether a text measured now would be kept.
    bool Tiene() {
        if (attiva_ && cercati_ >= ProvaRipetizioni && trovati_ * 10 < cercati_) {
            attiva_ = false;
            decltype(testi_)().swap(testi_);
        }
        return attiva_ && testi_.size() < TestiMassimi;
    }

    // Keeps the text when Tiene() says so; gives it back either way, valid until the next call.
    const TestoCella* Conserva(quint64 chiave, std::unique_ptr<TestoCella> testo) {
        if (Tiene()) {
            return testi_.emplace(chiave, std::move(testo)).first->second.get();
        }
        ultimo_ = std::move(testo);
        return ultimo_.get();
    }

  private:
    static constexpr qsizetype ProvaRipetizioni = 2048;
    static constexpr std::size_t TestiMassimi = 4096;
    std::unordered_map<quint64, std::unique_ptr<TestoCella>> testi_;
    std::unique_ptr<TestoCella> ultimo_;
    qsizetype cercati_ = 0;
    qsizetype trovati_ = 0;
    bool attiva_ = true;
};

}  // namespace

// Everything measured on one device, in its own units.
struct Report::Misure {
    double mm = 0;  // device units per millimetre
    double larghezza = 0;
    double altezza = 0;
    QFont corpo;
    QFont grassetto;
    QFont titolo;
    QFont aziendaNome;
    double riga = 0;          // height of one row
    double intestazione = 0;  // heading with the column titles
    double piede = 0;
    double totali = 0;
    bool azienda = false;      // the company block is shown
    QStringList righeAzienda;  // under the company's name
    QImage logo;
    QString filtri;      // as drawn, cut to the page
    QStringList titoli;  // of the columns, each cut to its column
    // At least 1, since the page count is obtained by dividing by it.
    int righePerPagina = 1;
    // Counts the extra page the totals may need, so it can exceed what the rows alone would fill.
    int pagine = 1;
};

EsitoReport Report::Prepara(Contesto& c, const RichiestaReport& richiesta) {
    DefinizioneReport definizione;
    QString errore;
    if (!LeggiDefinizioneReport(richiesta.fileReport, definizione, errore)) {
        return EsitoReport::Fallito(errore);
    }
    const DefinizioneTabella* tabella = definizione.tabella;

    QMap<QString, QString> parametri;
    for (const QString& p : richiesta.parametri) {
        // The value may itself hold semicolons: the name ends at the first, the value at the last.
        const qsizetype primo = p.indexOf(QLatin1Char(';'));
        const qsizetype ultimo = p.lastIndexOf(QLatin1Char(';'));
        if (primo <= 0 || ultimo == primo) {
            return EsitoReport::Fallito(
                QStringLiteral("Parametro del report scritto male: \"%1\" (nome;valore;TRUE).")
                    .arg(p));
        }
        if (p.mid(ultimo + 1).trimmed().compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0) {
            parametri.insert(p.left(primo).trimmed().toLower(),
                             p.mid(primo + 1, ultimo - primo - 1));
        }
    }

    Formula formula;
    if (const ErroreFormula e = formula.Analizza(richiesta.formulaSelezione, *tabella); !e.ok()) {
        return EsitoReport::Fallito(
            QStringLiteral("La formula di selezione non è valida, %1.").arg(e.Testo()));
    }
    QString orderBy;
    if (!richiesta.campoOrdinamento.trimmed().isEmpty()) {
        if (const ErroreFormula e = OrdinamentoSql(richiesta.campoOrdinamento, *tabella, orderBy);
            !e.ok()) {
            return EsitoReport::Fallito(
                QStringLiteral("Il campo di ordinamento non è valido, %1.").arg(e.Testo()));
        }
    }

    // One reading: the columns shown, then the fields the totals add up.
    QStringList campi;
    for (const ColonnaReport& col : definizione.colonne) {
        campi << col.campo;
    }
    QStringList sommati;
    for (const TotaleReport& t : definizione.totali) {
        for (const QString& campo : {t.campo, t.meno}) {
            if (!campo.isEmpty() && !sommati.contains(campo)) {
                sommati << campo;
            }
        }
    }
    CondizioneSql condizione = formula.Sql();
    condizione.sql += richiesta.condizioneAggiunta;
    condizione.parametri += richiesta.parametriAggiunti;
    const QString sql = QStringLiteral("SELECT ") + (campi + sommati).join(QStringLiteral(", ")) +
                        QStringLiteral(" FROM ") + Schema::Nome(*tabella) +
                        QStringLiteral(" WHERE ") + condizione.sql + orderBy;

    const int colonne = static_cast<int>(campi.size());
    std::vector<FormatoColonna> formati;
    for (const ColonnaReport& col : definizione.colonne) {
        formati.push_back(col.formato);
    }
    RigheReport righe;
    std::vector<SommaImporti> somme;
    bool troppe = false;
    const ErroreDB e = Opera(c, richiesta.database, Modo::Lettura, [&](Archivio& a) {
        righe = RigheReport(formati);
        troppe = false;
        somme.assign(static_cast<std::size_t>(sommati.size()), SommaImporti());
        Lettura q(a, sql, condizione.parametri);
        while (q.Avanti()) {
            if (!righe.Aggiungi(q)) {
                troppe = true;
                return;
            }
            for (qsizetype i = 0; i < sommati.size(); ++i) {
                somme[static_cast<std::size_t>(i)].Aggiungi(q.Reale(colonne + static_cast<int>(i)));
            }
        }
    });
    if (!e.ok()) {
        return EsitoReport::Fallito(
            QStringLiteral("Non riesco a leggere l'archivio \"%1\": %2")
                .arg(QFileInfo(richiesta.database).fileName(), MessaggioErrore(e)));
    }
    if (troppe) {
        return EsitoReport::Fallito(
            QStringLiteral("La selezione è troppo grande per una stampa (%1 movimenti letti): "
                           "restringerla, per esempio a un anno.")
                .arg(righe.size()));
    }

    const qsizetype numero = righe.size();
    const auto somma = [&](const QString& campo) {
        return somme[static_cast<std::size_t>(sommati.indexOf(campo))].Valore();
    };
    QList<QPair<QString, QString>> totali;
    for (const TotaleReport& t : definizione.totali) {
        if (!t.parametro.isEmpty() &&
            parametri.value(t.parametro.toLower()).trimmed() != QLatin1String("1")) {
            continue;
        }
        switch (t.tipo) {
            case TotaleReport::Tipo::Conteggio:
                totali << qMakePair(t.etichetta, QString::number(numero));
                break;
            case TotaleReport::Tipo::Somma:
                totali << qMakePair(t.etichetta, FormattaTotale(somma(t.campo)));
                break;
            case TotaleReport::Tipo::Saldo:
                totali << qMakePair(t.etichetta, FormattaSaldo(somma(t.campo), somma(t.meno)));
                break;
        }
    }

    definizione_ = definizione;
    parametri_ = parametri;
    azienda_ = richiesta.azienda;
    dataStampa_ = TestoData(QDate::currentDate());
    righe_ = std::move(righe);
    totali_ = totali;
    return {};
}

qsizetype Report::NumeroRighe() const {
    return righe_.size();
}

// An unknown name gives an empty string, so callers cannot tell it from a parameter passed with an
// empty value.
QString Report::Parametro(const QString& nome) const {
    return parametri_.value(nome.toLower());
}

Report::Misure Report::Misura(QPagedPaintDevice& dispositivo) const {
    Misure m;
    m.mm = dispositivo.logicalDpiY() / 25.4;
    m.larghezza = dispositivo.width();
    m.altezza = dispositivo.height();
    m.corpo = QFont(definizione_.famiglia);
    m.corpo.setPointSizeF(definizione_.punti);
    m.grassetto = m.corpo;
    m.grassetto.setBold(true);
    m.titolo = m.grassetto;
    m.titolo.setPointSizeF(definizione_.puntiTitolo);
    m.aziendaNome = m.grassetto;
    m.aziendaNome.setPointSizeF(definizione_.punti * 1.35);

    const QFontMetricsF corpo(m.corpo, &dispositivo);
    const QFontMetricsF titolo(m.titolo, &dispositivo);
    const QFontMetricsF nome(m.aziendaNome, &dispositivo);
    m.riga = corpo.height() * 1.45;
    const double spazio = 2 * m.mm;

    m.azienda = !definizione_.parametroAzienda.isEmpty() &&
                Parametro(definizione_.parametroAzienda).trimmed() == QLatin1String("1");
    double altezzaAzienda = 0;
    if (m.azienda) {
        const auto unisci = [](const QStringList& pezzi, const QString& separatore) {
            QStringList pieni;
            for (const QString& p : pezzi) {
                if (!p.trimmed().isEmpty()) {
                    pieni << p.trimmed();
                }
            }
            return pieni.join(separatore);
        };
        const QString provincia = azienda_.Provincia.trimmed().isEmpty()
                                      ? QString()
                                      : QStringLiteral("(%1)").arg(azienda_.Provincia.trimmed());
        for (const QString& r :
             {azienda_.Indirizzo.trimmed(),
              unisci({azienda_.Cap, azienda_.Comune, provincia}, QStringLiteral(" ")),
              unisci({azienda_.Piva.trimmed().isEmpty()
                          ? QString()
                          : QStringLiteral("P.IVA ") + azienda_.Piva.trimmed(),
                      azienda_.Tel.trimmed().isEmpty()
                          ? QString()
                          : QStringLiteral("Tel. ") + azienda_.Tel.trimmed(),
                      azienda_.Fax.trimmed().isEmpty()
                          ? QString()
                          : QStringLiteral("Fax ") + azienda_.Fax.trimmed()},
                     QStringLiteral("   "))}) {
            if (!r.isEmpty()) {
                m.righeAzienda << r;
            }
        }
        if (!azienda_.Logo.isEmpty()) {
            m.logo.loadFromData(azienda_.Logo);
        }
        const double testo = (azienda_.RagSociale.trimmed().isEmpty() ? 0 : nome.height()) +
                             m.righeAzienda.size() * corpo.height();
        const double logo = m.logo.isNull() ? 0 : definizione_.altezzaLogo * m.mm;
        altezzaAzienda = std::max(testo, logo);
        if (altezzaAzienda > 0) {
            altezzaAzienda += spazio;
        }
    }
    QStringList filtri;
    for (const FiltroIntestazione& f : definizione_.filtri) {
        const QString valore = Parametro(f.parametro);
        if (!valore.trimmed().isEmpty()) {
            filtri << (f.etichetta.isEmpty() ? valore
                                             : f.etichetta + QStringLiteral(": ") + valore);
        }
    }
    m.filtri = corpo.elidedText(filtri.join(QStringLiteral("     ")), Qt::ElideRight, m.larghezza);
    // The heading is the same on every page: its texts are cut once.
    const QFontMetricsF grassetto(m.grassetto, &dispositivo);
    const double margine = 1.5 * m.mm;
    for (const ColonnaReport& c : definizione_.colonne) {
        const double w = c.larghezza * m.mm;
        m.titoli << grassetto.elidedText(c.titolo, Qt::ElideRight, w - 2 * margine);
    }
    m.intestazione = altezzaAzienda + (definizione_.titolo.isEmpty() ? 0 : titolo.height()) +
                     (m.filtri.isEmpty() ? 0 : corpo.height()) + spazio + m.riga;
    m.piede = (definizione_.piedeSinistra.isEmpty() && definizione_.piedeDestra.isEmpty())
                  ? 0
                  : corpo.height() + spazio;
    m.totali = totali_.isEmpty() ? 0 : spazio + totali_.size() * m.riga;

    const double disponibile = m.altezza - m.intestazione - m.piede;
    m.righePerPagina = std::max(1, static_cast<int>(std::floor(disponibile / m.riga)));
    const qsizetype righe = std::max<qsizetype>(NumeroRighe(), 1);  // "no movement" takes a row
    m.pagine = static_cast<int>((righe + m.righePerPagina - 1) / m.righePerPagina);
    const qsizetype sullUltima = righe - static_cast<qsizetype>(m.pagine - 1) * m.righePerPagina;
    // The totals go under the last row; when they do not fit there they get a page of their own,
    // heading included, never a block cut by the page's end.
    if (sullUltima * m.riga + m.totali > disponibile) {
        ++m.pagine;
    }
    return m;
}

double Report::DisegnaIntestazione(QPainter& p, const Misure& m) const {
    const double spazio = 2 * m.mm;
    double y = 0;
    if (m.azienda) {
        double x = 0;
        double altezza = 0;
        if (!m.logo.isNull()) {
            const double h = definizione_.altezzaLogo * m.mm;
            const double w =
                std::min(h * m.logo.width() / std::max(1, m.logo.height()), m.larghezza / 3);
            const QRectF posto(0, 0, w, h);
            p.drawImage(posto, m.logo);
            x = w + 3 * m.mm;
            altezza = h;
        }
        double ya = 0;
        if (!azienda_.RagSociale.trimmed().isEmpty()) {
            p.setFont(m.aziendaNome);
            const QFontMetricsF f(m.aziendaNome, p.device());
            p.drawText(
                QRectF(x, ya, m.larghezza - x, f.height()), Qt::AlignLeft | Qt::AlignVCenter,
                f.elidedText(azienda_.RagSociale.trimmed(), Qt::ElideRight, m.larghezza - x));
            ya += f.height();
        }
        p.setFont(m.corpo);
        const QFontMetricsF f(m.corpo, p.device());
        for (const QString& r : m.righeAzienda) {
            p.drawText(QRectF(x, ya, m.larghezza - x, f.height()), Qt::AlignLeft | Qt::AlignVCenter,
                       f.elidedText(r, Qt::ElideRight, m.larghezza - x));
            ya += f.height();
        }
        altezza = std::max(altezza, ya);
        if (altezza > 0) {
            y += altezza + spazio;
        }
    }
    if (!definizione_.titolo.isEmpty()) {
        p.setFont(m.titolo);
        const QFontMetricsF f(m.titolo, p.device());
        p.drawText(QRectF(0, y, m.larghezza, f.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   definizione_.titolo);
        y += f.height();
    }
    p.setFont(m.corpo);
    const QFontMetricsF corpo(m.corpo, p.device());
    if (!m.filtri.isEmpty()) {
        p.drawText(QRectF(0, y, m.larghezza, corpo.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   m.filtri);
        y += corpo.height();
    }
    y += spazio;

    // Column titles on a grey band, with a rule under them.
    p.fillRect(QRectF(0, y, m.larghezza, m.riga), QColor(225, 225, 225));
    p.setFont(m.grassetto);
    double x = 0;
    const double margine = 1.5 * m.mm;
    for (qsizetype i = 0; i < definizione_.colonne.size(); ++i) {
        const ColonnaReport& c = definizione_.colonne.at(i);
        const double w = c.larghezza * m.mm;
        p.drawText(QRectF(x + margine, y, w - 2 * margine, m.riga),
                   c.allineamento | Qt::AlignVCenter, m.titoli.at(i));
        x += w;
    }
    y += m.riga;
    p.setPen(QPen(Qt::black, 0.25 * m.mm));
    p.drawLine(QPointF(0, y), QPointF(x, y));
    p.setPen(Qt::black);
    return y;
}

EsitoReport Report::Disegna(QPagedPaintDevice& dispositivo,
                            const AvanzamentoReport& avanzamento) const {
    if (!dispositivo.setPageLayout(definizione_.Impaginazione())) {
        return EsitoReport::Fallito(
            QStringLiteral("La stampante non accetta il formato di pagina del report."));
    }
    const Misure m = Misura(dispositivo);
    QPainter p;
    if (!p.begin(&dispositivo)) {
        return EsitoReport::Fallito(QStringLiteral("Non riesco a cominciare la stampa."));
    }
    const int colonne = static_cast<int>(definizione_.colonne.size());
    const qsizetype righe = NumeroRighe();
    const double margine = 1.5 * m.mm;
    std::vector<double> inizio;
    double x = 0;
    for (const ColonnaReport& c : definizione_.colonne) {
        inizio.push_back(x);
        x += c.larghezza * m.mm;
    }
    inizio.push_back(x);
    const QFontMetricsF corpo(m.corpo, &dispositivo);
    // The baseline of a row's text, centred in the row as the titles are.
    const double linea = (m.riga - corpo.height()) / 2 + corpo.ascent();
    const auto testiColonne = std::make_unique<TestiColonna[]>(static_cast<std::size_t>(colonne));
    LarghezzeCaratteri larghezze(corpo);

    qsizetype riga = 0;
    for (int pagina = 1; pagina <= m.pagine; ++pagina) {
        if (avanzamento && !avanzamento(pagina, m.pagine)) {
            p.end();
            return {EsitoReport::Stato::Annullato, QStringLiteral("Stampa annullata.")};
        }
        if (pagina > 1 && !dispositivo.newPage()) {
            p.end();
            return EsitoReport::Fallito(
                QStringLiteral("Non riesco ad aggiungere la pagina %1.").arg(pagina));
        }
        double y = DisegnaIntestazione(p, m);
        p.setFont(m.corpo);
        if (righe == 0 && pagina == 1) {
            p.drawText(QRectF(margine, y, m.larghezza, m.riga), Qt::AlignLeft | Qt::AlignVCenter,
                       QStringLiteral("Nessun movimento selezionato"));
            y += m.riga;
        }
        for (int n = 0; n < m.righePerPagina && riga < righe; ++n, ++riga) {
            if (riga % 2 == 1) {
                p.fillRect(QRectF(0, y, x, m.riga), QColor(242, 242, 242));
            }
            for (int c = 0; c < colonne; ++c) {
                if (righe_.Vuota(riga, c)) {
                    continue;
                }
                const ColonnaReport& col = definizione_.colonne.at(c);
                const double posto = inizio[static_cast<std::size_t>(c) + 1] -
                                     inizio[static_cast<std::size_t>(c)] - 2 * margine;
                TestiColonna& misurati = testiColonne[static_cast<std::size_t>(c)];
                const quint64 chiave = righe_.Chiave(riga, c);
                const TestoCella* t = misurati.Trova(chiave);
                if (t == nullptr) {
                    t = misurati.Conserva(
                        chiave,
                        MisuraCella(righe_.Testo(riga, c), col, posto, misurati.Tiene(), larghezze,
                                    m.corpo, corpo, &dispositivo, p.layoutDirection()));
                }
                if (t->testo.isEmpty()) {
                    continue;
                }
                const double sinistra = inizio[static_cast<std::size_t>(c)] + margine;
                double xt = sinistra;
                if (col.allineamento & Qt::AlignRight) {
                    xt = sinistra + posto - t->larghezza;
                } else if (col.allineamento & Qt::AlignHCenter) {
                    xt = sinistra + (posto - t->larghezza) / 2;
                }
                DisegnaCella(p, *t, QPointF(xt, y + linea));
            }
            y += m.riga;
        }
        if (pagina == m.pagine && !totali_.isEmpty()) {
            y += 2 * m.mm;
            p.setPen(QPen(Qt::black, 0.25 * m.mm));
            p.drawLine(QPointF(0, y - m.mm), QPointF(x, y - m.mm));
            p.setPen(Qt::black);
            p.setFont(m.grassetto);
            const double valori = 45 * m.mm;
            for (const auto& [etichetta, valore] : totali_) {
                p.drawText(QRectF(0, y, x - valori - 2 * m.mm, m.riga),
                           Qt::AlignRight | Qt::AlignVCenter, etichetta);
                p.drawText(QRectF(x - valori, y, valori - margine, m.riga),
                           Qt::AlignRight | Qt::AlignVCenter, valore);
                y += m.riga;
            }
        }
        if (m.piede > 0) {
            p.setFont(m.corpo);
            const double yp = m.altezza - corpo.height();
            p.setPen(QPen(Qt::black, 0.15 * m.mm));
            p.drawLine(QPointF(0, yp - m.mm), QPointF(m.larghezza, yp - m.mm));
            p.setPen(Qt::black);
            const QRectF posto(0, yp, m.larghezza, corpo.height());
            p.drawText(posto, Qt::AlignLeft | Qt::AlignVCenter,
                       Sostituisci(definizione_.piedeSinistra, pagina, m.pagine, dataStampa_));
            p.drawText(posto, Qt::AlignRight | Qt::AlignVCenter,
                       Sostituisci(definizione_.piedeDestra, pagina, m.pagine, dataStampa_));
        }
    }
    if (!p.end()) {
        return EsitoReport::Fallito(QStringLiteral("La stampa non è stata completata."));
    }
    return {};
}

// Writes through QSaveFile, so an existing PDF at that path is replaced only once the new one is
// complete.
EsitoReport ScriviPdf(const Report& report, const QString& percorso,
                      const AvanzamentoReport& avanzamento) {
    QSaveFile file(percorso);
    if (!file.open(QIODevice::WriteOnly)) {
        return EsitoReport::Fallito(QStringLiteral("Non riesco a scrivere il PDF \"%1\": %2.")
                                        .arg(percorso, file.errorString()));
    }
    EsitoReport esito;
    {
        // The writer lives in its own block so that it is destroyed, and done with the file,
        // before the file is concluded below.
        QPdfWriter pdf(&file);
        pdf.setCreator(QStringLiteral("Tarvenna"));
        pdf.setTitle(report.Definizione().titolo);
        esito = report.Disegna(pdf, avanzamento);
    }
    if (!esito.ok()) {
        // Throws away the temporary file, so an existing PDF stays. The outcome is passed on
        // unchanged, which lets the caller tell a cancelled print from a failed one.
        file.cancelWriting();
        return esito;
    }
    // The last bytes of a small PDF are written only by the final flush, which Qt's commit()
    // alone does not check: the shared routine does, and syncs before the rename.
    if (const EsitoSalvataggio salvato = ConcludiSalvataggio(file); !salvato) {
        return EsitoReport::Fallito(
            QStringLiteral(
                "Non riesco a scrivere il PDF \"%1\": %2. Il file di prima non è stato toccato.")
                .arg(percorso, salvato.errore));
    }
    return esito;
}
